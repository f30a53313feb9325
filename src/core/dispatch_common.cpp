// Steps shared by both key-command dispatchers: cursor, repaint, class tables, draw style, the
// run guard and the change check that ends every dispatch.
#include <QCheckBox>
#include <QLabel>

#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/dispatch_internal.h"
#include "core/main1.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

namespace dispatch {

// Does nothing while there is no main window. A code without a case of its own, 11 among them,
// gives the arrow, so it resets the cursor and does not keep the last shape.
void SetMainCursor(Station& st, int cursorCode) {
    main1* w = st.windows.Main.get();
    if (!w) return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursorCode) {
        case 6: shape = Qt::SizeBDiagCursor; break;
        case 7: shape = Qt::SizeVerCursor; break;
        case 8: shape = Qt::SizeFDiagCursor; break;
        case 9: shape = Qt::SizeHorCursor; break;
        case 10: shape = Qt::UpArrowCursor; break;
        case 12: shape = Qt::ForbiddenCursor; break;
        default: shape = Qt::ArrowCursor; break;
    }
    w->setCursor(shape);
}

void RepaintMain(Station& st) {
    if (main1* w = st.windows.Main.get()) {
        w->update();
        if (w->piicture1) w->piicture1->update();
    }
}

// Both loaders get the same problem list and Tell runs after the second, so one report covers both
// tables.
void ReloadClassTables(Station& st) {
    DefinitionProblems problems;
    LoadSymmetryTable(st, problems);
    LoadCutClassTable(st, problems);
    problems.Tell(st);
}

void SetCameraDrawStyle(Station& st, int style) {
    int& current = st.display.DrawStyle;
    // Only the styles 0..2 have a menu item.
    if (current >= 0 && current <= 2) SetDrawStyleMenuItemChecked(st, current, false);
    // Ticked after the old item is unticked: when style equals current, the reverse order would
    // leave the item without its tick.
    if (style >= 0 && style <= 2) SetDrawStyleMenuItemChecked(st, style, true);
    // Stored even outside 0..2: style 5 takes the tick from the old item and gives it to none, and
    // the next call then has nothing to untick.
    current = style;
}

void ShowFirstPlanMesh(Station& st) {
    SetPlanMenuItemChecked(st, 0, true);
    SetSceneMeshVisible(st, 1, true);
}

// setChecked does not emit clicked, so the handler is called by hand, after the tick is set so
// that it reads the new state. A box already in the wanted state is left alone and its handler
// does not run.
void SetModeBox(Station& st, QCheckBox* box, bool ticked, void (*click)(Station&)) {
    if (!box || box->isChecked() == ticked) return;
    box->setChecked(ticked);
    click(st);
}

// The label's text is itself the state: the comparison is exact, so changing the wording or case
// where it is set makes this return false.
bool BrutingRunRunning(Station& st) { return GetAuto_Form5(st).ScAlt3->text() == "RUNNING"; }

bool RunStartRefused(const Station& st) {
    return st.core.CommandRunDepth > 0 || MeasuringRunActive(st);
}

void CallService(Station& st, const QString& name, const std::function<void()>& service) {
    if (st.core.ServiceStandIn)
        st.core.ServiceStandIn(name);
    else
        service();
}

namespace {

// The watched values, each compared with its copy in the change snapshot.
enum class Watched {
    // A new value needs a case in WatchedDiffers and an entry in both key orders below; without
    // the entry that order does not compare it.
    PlanSlot, Diameter, PavilionAngle, CrownAngle, Girdle, CrownHeight, SidePosX, TopPosX,
    TopPosY, Plan0SidePosY, Plan1SidePosX, RotZ, RotX, StoneAngle, RotY, XLine, BrutLine,
    AdjustLine
};

// Nothing is stored in this order, so it decides only how soon the check stops and whether
// StoneAngle, which recomputes the station's angle, is reached.
constexpr Watched CommandKeyOrder[] = {
    Watched::PlanSlot,      Watched::Diameter,      Watched::PavilionAngle, Watched::CrownAngle,
    Watched::Girdle,        Watched::CrownHeight,   Watched::SidePosX,      Watched::TopPosX,
    Watched::TopPosY,       Watched::Plan0SidePosY, Watched::Plan1SidePosX, Watched::RotZ,
    Watched::RotX,          Watched::StoneAngle,    Watched::RotY,          Watched::XLine,
    Watched::BrutLine,      Watched::AdjustLine};

// Here the first difference is stored, so the order decides which copy is updated first: if both
// plan positions changed, plan 1's is taken by this call and plan 0's by the next.
constexpr Watched ShortcutKeyOrder[] = {
    Watched::PlanSlot,      Watched::Diameter,      Watched::PavilionAngle, Watched::CrownAngle,
    Watched::Girdle,        Watched::CrownHeight,   Watched::SidePosX,      Watched::TopPosX,
    Watched::TopPosY,       Watched::Plan1SidePosX, Watched::Plan0SidePosY, Watched::RotZ,
    Watched::RotX,          Watched::StoneAngle,    Watched::RotY,          Watched::XLine,
    Watched::BrutLine,      Watched::AdjustLine};

// The value is cast to the copy's type before comparing. Otherwise a double 0.1 would differ from
// its own float copy at each check.
template <typename T, typename U>
bool Differs(T& copy, U value, bool store) {
    const T now = static_cast<T>(value);
    if (copy == now) return false;
    if (store) copy = now;
    return true;
}

// The stone angle from the encoder and the offset, brought into 0..360 once each way.
void RecomputeStoneAngle(Station& st) {
    auto& c = st.core;
    // At most one turn is added or taken, so the sum must lie within -360..720: 350 + 20 gives 10,
    // -30 gives 330, and exactly 360 stays 360.
    double a = c.EncoderAngle + c.AngleOffset;
    if (a < 0) a += 360;
    if (a > 360) a -= 360;
    c.StoneAngle = a;
}

bool WatchedDiffers(Station& st, Watched item, bool store) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    ChangeSnapshot& s = sm.Snapshot;
    const auto& c = st.core;
    const int k = sm.PlanSlot;
    // Guards the row index k below. With a slot out of range each item compares the slot alone, so
    // no plan value is looked at.
    if (k < 0 || k >= PlanRows) return Differs(s.PlanSlot, k, store);
    switch (item) {
        case Watched::PlanSlot: return Differs(s.PlanSlot, k, store);
        case Watched::Diameter: return Differs(s.Diameter, p.Diameter[k], store);
        case Watched::PavilionAngle: return Differs(s.PavilionAngle, p.BottomAngle[k], store);
        case Watched::CrownAngle: return Differs(s.CrownAngle, p.TopAngle[k], store);
        case Watched::Girdle: return Differs(s.Girdle, p.Girdle[k], store);
        case Watched::CrownHeight: return Differs(s.CrownHeight, p.CrownHeight[k], store);
        case Watched::SidePosX: return Differs(s.PosX, p.Obj_Pos_x[k], store);
        case Watched::TopPosX: return Differs(s.TopPosX, p.Obj_Pos_x_Top[k], store);
        case Watched::TopPosY: return Differs(s.TopPosY, p.Obj_Pos_z[k], store);
        // This item and the next read fixed rows 0 and 1, whichever plan is selected.
        case Watched::Plan0SidePosY: return Differs(s.Plan0PosY, p.Obj_Pos_y[0], store);
        case Watched::Plan1SidePosX: return Differs(s.Plan1PosX, p.Obj_Pos_x[1], store);
        case Watched::RotZ: return Differs(s.RotZ, p.Obj_Rot_z[k], store);
        case Watched::RotX: return Differs(s.RotX, p.Obj_Rot_x[k], store);
        case Watched::StoneAngle:
            // The angle is derived, so it is refreshed before the comparison. This writes the
            // station's StoneAngle even when store is false.
            RecomputeStoneAngle(st);
            return Differs(s.StoneAngle, static_cast<float>(c.StoneAngle), store);
        case Watched::RotY: return Differs(s.RotY, p.Obj_Rot_y[k], store);
        case Watched::XLine: return Differs(s.XLinePosition, c.XLinePosition, store);
        case Watched::BrutLine: return Differs(s.BrutLineRow, c.BrutLineRow, store);
        case Watched::AdjustLine: return Differs(s.AdjustLineColumn, c.AdjustLineColumn, store);
    }
    return false;
}

}  // namespace

// Stops at the first difference. With shortcut keys only that one is stored, so three changed
// values make three calls return true and the fourth false. With command keys the snapshot stays
// as it was, and the same difference is found again.
bool ChangeCheckFinds(Station& st, CheckOrder order) {
    const bool store = order == CheckOrder::ShortcutKeys;
    if (order == CheckOrder::CommandKeys) {
        for (Watched w : CommandKeyOrder)
            if (WatchedDiffers(st, w, store)) return true;
    } else {
        for (Watched w : ShortcutKeyOrder)
            if (WatchedDiffers(st, w, store)) return true;
    }
    return false;
}

void ApplyOverlayStyle(Station& st, int16_t style) {
    auto& d = st.display;
    st.core.OverlayStyle = style;
    // Style 1 only sets the two flags; draw style, selected plan and AllPlansShown keep their
    // values.
    if (style == 1) {
        d.Overlay3D = 0;
        d.PlansHidden = 1;
    } else {
        d.Overlay3D = 1;
        d.PlansHidden = 0;
        ShowFirstPlanMesh(st);
        SetCameraDrawStyle(st, style);
        d.AllPlansShown = 1;
        // The slot is a watched value, so leaving another plan here counts as a change in the next
        // check.
        st.stonemodel.PlanSlot = 0;
    }
    SetRegisterValue(st, GraphTypeLine, QString::number(style));
}

}  // namespace dispatch
