// Plan slots as a whole: start-up values, a new stone, standard sets.
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "base/result_record.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// A standards buffer of another length, an empty one included, is not decoded by
// ApplyStandardRecord.
constexpr int StandardsRecordLength = resultrec::RecordLength;

double RecordField(const QByteArray& record, int i) { return ResultRecord::NumberOf(record, i); }

}  // namespace

// Gives all slots the same proportions and different shapes, then makes slot 0 current and places
// it separately.
void SetPlanStartupDefaults(Station& st, double scaleWidthPx) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const auto& d = st.definitions;
    // cenxTop and cenyTop hold the side view's centre, cenxElev and cenyElev the top view's; keep
    // this in mind when reading the assignments below.
    const double cenxTop = d.SideViewCentre.x(), cenyTop = d.SideViewCentre.y();
    const double cenxElev = d.TopViewCentre.x(), cenyElev = d.TopViewCentre.y();
    static constexpr int16_t StartShapes[PlanSlots] = {Shapes::Brilliant, Shapes::Triangle, Shapes::Trilliant,
                                                       Shapes::SquareRadiant};
    sm.PlanSlot = 0;
    for (int i = 0; i < PlanSlots; ++i) {
        p.ShapeType[i] = StartShapes[i];
        p.Diameter[i] = scaleWidthPx / 2;
        p.AspectRatio[i] = 1;
        // These proportions belong together: crown height 14.4 at 34 degrees leaves a table of 100
        // - 28.8 / tan 34, about 57.3 percent.
        p.TopAngle[i] = 34;
        p.BottomAngle[i] = 41;
        p.CrownHeight[i] = 14.4;
        p.Girdle[i] = 3.5;
        p.TaperAngle[i] = 0;
        p.Corner[i] = 0;
        p.TotalDepth[i] = 0;
        p.Weight[i] = 0;
        p.Obj_Pos_x[i] = cenxTop;
        p.Obj_Pos_y[i] = cenyElev;
        p.Obj_Pos_z[i] = cenyTop;
        p.Obj_Pos_x_Top[i] = cenxElev;
        p.PlanAuxValue[i] = 2;
        p.PlanCutName[i].clear();
    }
    // Has to follow the loop, which set Obj_Pos_z from the other centre. Only the current slot
    // gets its rotations here; those of the other slots are not touched.
    const int k = sm.PlanSlot;
    p.Obj_Pos_x_Top[k] = cenxElev;
    p.Obj_Pos_z[k] = cenyElev;
    p.Obj_Pos_x[k] = cenxTop;
    p.Obj_Rot_x[k] = 0;
    p.Obj_Rot_y[k] = 0;
    p.Obj_Rot_z[k] = 90;
    // The two adjustments have different scales: the weight formulas use 130 as 13 percent off or
    // as 1.3 off the girdle, the grading as 1.3 off the girdle.
    sm.CurrentWeightAdjust = 130;
    sm.CurrentGirdleAllowance = 130;
}

// Returns the view and plan 0 to their starting position. A refused command returns before
// anything has changed. The direct writes cover position and rotation, not the angles, heights or
// diameter.
void ResetStoneModel(Station& st) {
    // A running or paused job works on this stone: a new one would bring its own target.
    if (RefuseMachineCommand(st, GuardedCommand::NewStone)) return;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    auto& c = st.core;
    const auto& d = st.definitions;
    // Live video again, unless the picture is a stored one.
    if (st.measurement.PhotoMode == 0) {
        st.View().ClearStill();
        SetViewFrozen(st, false);
        st.measurement.FrozenFlag = 0;
        st.measurement.PhotoMode = 0;
        TickPlanMenuItem(st, 0, true);
    }
    // Plan 0 shown, plan 1 hidden.
    Tell(st.events.PlanVisibilityChanged, 1, true);
    // The visibility event counts plans from 1, while slots and menu items count from 0: event
    // number 2 and menu item 1 are the same plan.
    Tell(st.events.PlanVisibilityChanged, 2, false);
    TickPlanMenuItem(st, 1, false);
    sm.PlanSlot = 0;
    p.Obj_Pos_x_Top[0] = d.TopViewCentre.x();
    p.Obj_Pos_z[0] = d.TopViewCentre.y();
    p.Obj_Pos_x[0] = d.SideViewCentre.x();
    p.Obj_Rot_x[0] = 0;
    p.Obj_Rot_y[0] = 0;
    // The view: its rotations and both parts of the encoder angle.
    sm.World_Rot_x = 0;
    c.ViewAngle = 0;
    c.StoneAngle = 0;
    c.EncoderAngle = 0;
    c.AngleOffset = 0;
    // Comes after the general reset because it replaces the x rotation of 0 set there.
    if (c.ViewFlag == 0) {
        p.Obj_Rot_x[0] = -90;
        if (Setting(st, GeneralSlot::SecondCamera) == 0) p.Obj_Pos_z[0] = d.TopViewCentre.y();
    }
    LoadShapeClassTables(st);
    ApplyPlanShape(st);
    st.View().Repaint();
    RefreshProportions(st);
}

// Applies standard set n from two sources in turn, the record file and then the standards table.
// The table row is written last, so its two angles, girdle and crown height win wherever n has a
// row.
void ApplyStandardRecord(Station& st, int32_t n) {
    auto& sm = st.stonemodel;
    st.core.TableLock = 0;
    ApplyPlanShape(st);

    // Record n holds standard set n; records count from 1, so set 0 reads nothing and the buffer
    // keeps what it held.
    if (sm.StandardsFile) {
        QByteArray record;
        // Reading into a local first means that a failed read leaves the earlier buffer whole.
        if (sm.StandardsFile->Read(n, record)) sm.StandardsRecord = record;
    }
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    if (sm.StandardsRecord.size() == StandardsRecordLength) {
        const QByteArray& r = sm.StandardsRecord;
        p.CrownHeight[k] = RecordField(r, 7);
        p.Obj_Rot_z[k] = RecordField(r, 8);
        p.BottomAngle[k] = RecordField(r, 9);
        p.TopAngle[k] = static_cast<float>(RecordField(r, 10));
        p.Girdle[k] = RecordField(r, 11);
    }
    // The turn ends at 90 whatever the record holds.
    p.Obj_Rot_z[k] = 90;
    ApplyPlanShape(st);

    // Unlike the records, table rows count from 0, so set 0 is valid here. The size is cast to
    // signed so that a negative n is compared as negative.
    if (n >= 0 && n < static_cast<int32_t>(st.definitions.StandardsTable.size())) {
        const StandardRow& s = st.definitions.StandardsTable[n];
        p.BottomAngle[k] = s.PavilionAngle;
        p.TopAngle[k] = static_cast<float>(s.CrownAngle);
        p.Girdle[k] = s.Girdle;
        p.CrownHeight[k] = s.CrownHeight;
    }
    if (st.core.StartupDoneFlag) FindRIR_1(st);
}
