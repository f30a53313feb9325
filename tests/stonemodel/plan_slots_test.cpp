/*
 * Drives the plan functions of a station and compares the state they leave with worked values.
 * Every test gets its own station, sets centres, settings, tables or STD files first, then calls
 * the function and reads back the plan arrays. Four plans share those arrays, and PlanSlot picks
 * the index the calls work on, so several tests move it off zero to show which plan is written.
 * The last test swaps in a view that logs requests, which makes their order checkable as well as
 * the final state.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "base/record_file.h"

#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// A result record of 251 eight-character fields with fields 7..11 set.
QByteArray StandardsRecord(double ch, double rot, double pav, double crown, double girdle) {
    // 251 fields of 8 bytes make 2008. The length must stay exact, because the tests cut records
    // out of a joined file at multiples of 2008.
    QByteArray r(2008, ' ');
    // The text overwrites as many blanks as it has characters, so it stands left-aligned and the
    // record keeps its length. A text of more than eight characters would run into the next field.
    auto put = [&](int field, const QByteArray& text) { r.replace(field * 8, text.size(), text); };
    put(7, QByteArray::number(ch));
    put(8, QByteArray::number(rot));
    put(9, QByteArray::number(pav));
    put(10, QByteArray::number(crown));
    put(11, QByteArray::number(girdle));
    r.replace(100 * 8, 8, "      \r\n");
    return r;
}

// Row n differs from its neighbours by 0.1 in every column, so an expected value names its row:
// row 3 holds 40.3, 33.3, 14.3 and 3.3. The columns end up as bottom angle, top angle, crown
// height and girdle. Row 11 is the last one filled.
void FillStandardsTable(DefinitionsState& d) {
    for (int n = 0; n < 12; ++n)
        d.StandardsTable[n] = {40.0 + n / 10.0, 33.0 + n / 10.0, 14.0 + n / 10.0, 3.0 + n / 10.0};
}

}  // namespace

TEST(PlanSlots, StartupDefaultsOfTheFourPlans) {
    TestStation ts;
    Station& st = *ts;
    st.definitions.SideViewCentre = {400, 300};
    st.definitions.TopViewCentre = {380, 290};
    // The expected diameter of 384 is half of the 768 passed here. The two centres differ in both
    // coordinates, so each position below shows which view it was taken from.
    SetPlanStartupDefaults(st, 768);
    const auto& p = st.stonemodel.Plans;
    const int16_t shapes[4] = {1, 9, 11, 12};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.ShapeType[i], shapes[i]);
        EXPECT_EQ(p.Diameter[i], 384);
        EXPECT_EQ(p.AspectRatio[i], 1);
        EXPECT_EQ(p.TopAngle[i], 34);
        EXPECT_EQ(p.BottomAngle[i], 41);
        EXPECT_EQ(p.CrownHeight[i], 14.4);
        EXPECT_EQ(p.Girdle[i], 3.5);
        EXPECT_EQ(p.PlanAuxValue[i], 2);
        EXPECT_EQ(p.Obj_Pos_x[i], 400);
        EXPECT_EQ(p.Obj_Pos_x_Top[i], 380);
        EXPECT_EQ(p.Obj_Pos_y[i], 290);
    }
    EXPECT_EQ(p.Obj_Pos_z[0], 290);  // the current plan's
    // The other plans take the side view's 300 for z, while plan 0 has the top view's 290.
    EXPECT_EQ(p.Obj_Pos_z[1], 300);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
    EXPECT_EQ(st.stonemodel.CurrentWeightAdjust, 130);
}

TEST(PlanSlots, ApplyPlanShapeForcesTheCodeAndTakesTheShapesValues) {
    TestStation ts;
    Station& st = *ts;
    auto& sm = st.stonemodel;
    // Entry s belongs to shape code s + 1: code 1 must give 100 and Radiant 109, which is entry 9.
    for (int s = 0; s < 12; ++s) st.definitions.ShapeWeightAdjust[s] = 100 + s;
    st.definitions.GeneralSettings[61] = 130;
    // 1.1 has no exact binary form, so its single and double values differ and the exact
    // comparison below can tell them apart.
    st.definitions.GeneralSettings[75] = 1.1;  // Radiant, taken through single precision
    ts.WriteFile("STD1.dpf", StandardsRecord(14, 0, 41, 34, 3.5).repeated(3));

    // The codes lie just below, just above and far below the range 1 to 12. A pass replaces the
    // code with 1, so the bad value has to be set again for the next one.
    for (int16_t bad : {int16_t(0), int16_t(13), int16_t(-4)}) {
        sm.Plans.ShapeType[0] = bad;
        ApplyPlanShape(st);
        EXPECT_EQ(sm.Plans.ShapeType[0], 1);
        EXPECT_EQ(sm.CurrentWeightAdjust, 100);
        EXPECT_EQ(sm.CurrentGirdleAllowance, 130);
        EXPECT_EQ(sm.StandardsFileName, "STD1.dpf");
        EXPECT_EQ(sm.StandardsFileLength, 3 * 2008);
        EXPECT_TRUE(sm.StandardsFile && sm.StandardsFile->IsOpen());
    }

    // The same station goes on with STD1.dpf still open from the loop. Changing to a shape whose
    // file is missing must drop that file and its length, or records of the old shape would be
    // read for the new one.
    sm.PlanSlot = 2;
    sm.Plans.ShapeType[2] = Shapes::Radiant;
    ApplyPlanShape(st);
    EXPECT_EQ(sm.CurrentWeightAdjust, 109);
    EXPECT_EQ(sm.CurrentGirdleAllowance, static_cast<double>(1.1f));
    EXPECT_EQ(sm.StandardsFileName, "STD10.dpf");
    EXPECT_FALSE(sm.StandardsFile);  // no such file: none open
    EXPECT_EQ(sm.StandardsFileLength, 0);
    EXPECT_EQ(ts.ReadFile("STD10.dpf"), QByteArray());  // never created
}

TEST(PlanSlots, ApplyPlanShapeReleasesTheKeyLockOnlyAfterStartup) {
    TestStation ts;
    Station& st = *ts;
    st.core.CommandLock = true;
    st.core.StartupDoneFlag = false;
    // The lock is set once and has to survive this call, so the second call is the one that
    // releases it.
    ApplyPlanShape(st);
    EXPECT_TRUE(st.core.CommandLock);
    st.core.StartupDoneFlag = true;
    ApplyPlanShape(st);
    EXPECT_FALSE(st.core.CommandLock);
}

TEST(PlanSlots, StandardRecordIsReadIntoItsOwnBufferAndTheTableSetsThePlan) {
    TestStation ts;
    Station& st = *ts;
    FillStandardsTable(st.definitions);
    QByteArray file;
    // Record n holds values unlike those of table row n, and a rotation of 45 where 90 is
    // expected. Thirteen records give set 12 a record of its own and one after it, so reading one
    // too far would show as 43 instead of 42.
    for (int n = 1; n <= 13; ++n) file += StandardsRecord(10 + n, 45, 30 + n, 20 + n, 1 + n / 10.0);
    ts.WriteFile("STD1.dpf", file);
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    st.core.TableLock = 1;
    p.Obj_Rot_z[0] = 12;

    // Set numbers count records from 1, so set 3 starts at byte 2 x 2008 = 4016. The table is
    // indexed by the set number itself, and its row 3 wins over the record: the bottom angle is
    // 40.3 and not 33.
    ApplyStandardRecord(st, 3);
    EXPECT_EQ(sm.StandardsRecord, file.mid(2 * 2008, 2008));
    EXPECT_EQ(st.core.TableLock, 0);
    EXPECT_EQ(p.BottomAngle[0], 40.3);
    // The top angle is held in single precision, so it equals 33.3f but not the double 33.3.
    EXPECT_EQ(p.TopAngle[0], 33.3f);
    EXPECT_EQ(p.CrownHeight[0], 14.3);
    EXPECT_EQ(p.Girdle[0], 3.3);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
    EXPECT_EQ(st.records.CurrentRecordNumber, 0);  // the data file's navigation is not touched

    // Set 0 (a plain shape key): record 0 does not exist, the buffer keeps record 3, the table's
    // row 0 is applied.
    p.Obj_Rot_z[0] = 12;
    ApplyStandardRecord(st, 0);
    EXPECT_EQ(sm.StandardsRecord, file.mid(2 * 2008, 2008));
    EXPECT_EQ(p.BottomAngle[0], 40.0);
    EXPECT_EQ(p.TopAngle[0], 33.0f);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);

    // A set beyond the table's twelve rows keeps what the record holds.
    ApplyStandardRecord(st, 12);
    // From record 12: 10 + 12 = 22, 30 + 12 = 42, 20 + 12 = 32 and 1 + 1.2 = 2.2.
    EXPECT_EQ(p.CrownHeight[0], 22);
    EXPECT_EQ(p.BottomAngle[0], 42);
    EXPECT_EQ(p.TopAngle[0], 32);
    EXPECT_EQ(p.Girdle[0], 2.2);
    // The rotation is 90 here too, although the record says 45 and no table row applies.
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
}

TEST(PlanSlots, MissingStandardsFileLeavesTheTablesValues) {
    TestStation ts;
    Station& st = *ts;
    FillStandardsTable(st.definitions);
    auto& p = st.stonemodel.Plans;
    // With plan 1 current the values must land at index 1. The set number 5 picks the table row,
    // not the plan.
    st.stonemodel.PlanSlot = 1;
    p.ShapeType[1] = Shapes::Marquise;
    ApplyStandardRecord(st, 5);
    EXPECT_FALSE(st.stonemodel.StandardsFile);
    EXPECT_TRUE(st.stonemodel.StandardsRecord.isEmpty());
    EXPECT_EQ(p.BottomAngle[1], 40.5);
    EXPECT_EQ(p.TopAngle[1], 33.5f);
    EXPECT_EQ(p.CrownHeight[1], 14.5);
    EXPECT_EQ(p.Girdle[1], 3.5);
    EXPECT_EQ(p.Obj_Rot_z[1], 90);
    EXPECT_EQ(p.ShapeType[1], Shapes::Marquise);
}

TEST(PlanSlots, ResetStoneModelStartsANewStoneOnPlanZero) {
    TestStation ts;
    Station& st = *ts;
    st.definitions.SideViewCentre = {400, 300};
    st.definitions.TopViewCentre = {380, 290};
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    // Plan 2 is current, yet plan 0's fields are the ones disturbed, because the reset returns to
    // plan 0 and places that one.
    sm.PlanSlot = 2;
    p.Obj_Pos_x[0] = 1;
    p.Obj_Pos_x_Top[0] = 2;
    p.Obj_Pos_z[0] = 3;
    p.Obj_Rot_x[0] = 10;
    p.Obj_Rot_y[0] = 20;
    p.Obj_Rot_z[0] = 30;
    st.core.ViewAngle = 15;
    // The stone angle is the encoder angle plus its offset, 20 + 5. All three must be cleared
    // together, since a refresh forms the sum again from the other two.
    st.core.StoneAngle = 25;
    st.core.EncoderAngle = 20;
    st.core.AngleOffset = 5;
    sm.World_Rot_x = 12;
    st.measurement.FrozenFlag = 1;
    // Tables changed in memory only: the reset reads the shape's tables again.
    st.definitions.CutClassTable.Rank[0] = -123;
    st.definitions.SymmetryClassTable.Diameter[0] = -123;
    // Earlier steps may have refreshed already, so the test counts the difference: one reset, one
    // refresh.
    const int refreshes = sm.RefreshCount;

    ResetStoneModel(st);
    EXPECT_EQ(sm.PlanSlot, 0);
    EXPECT_EQ(p.Obj_Pos_x[0], 400);
    EXPECT_EQ(p.Obj_Pos_x_Top[0], 380);
    EXPECT_EQ(p.Obj_Pos_z[0], 290);
    EXPECT_EQ(p.Obj_Rot_x[0], 0);
    EXPECT_EQ(p.Obj_Rot_y[0], 0);
    EXPECT_EQ(p.Obj_Rot_z[0], 30);  // keeps its value
    EXPECT_EQ(st.core.ViewAngle, 0);
    EXPECT_EQ(st.core.StoneAngle, 0);
    EXPECT_EQ(st.core.EncoderAngle, 0);
    EXPECT_EQ(st.core.AngleOffset, 0);
    EXPECT_EQ(sm.World_Rot_x, 0);
    EXPECT_EQ(st.measurement.FrozenFlag, 0);
    EXPECT_NE(st.definitions.CutClassTable.Rank[0], -123);
    EXPECT_NE(st.definitions.SymmetryClassTable.Diameter[0], -123);
    EXPECT_EQ(sm.RefreshCount, refreshes + 1);

    // Top view: plan 0 turned to face the camera. Photo mode keeps the frozen frame.
    st.core.ViewFlag = 0;
    st.measurement.PhotoMode = 1;
    st.measurement.FrozenFlag = 1;
    ResetStoneModel(st);
    EXPECT_EQ(p.Obj_Rot_x[0], -90);
    EXPECT_EQ(st.measurement.FrozenFlag, 1);
    EXPECT_EQ(st.measurement.PhotoMode, 1);
}

// The class serves just as a template argument for the window lookup, so a declaration is enough
// and the window's header stays out of this test.
class main1;

namespace {

// Stands in for the main window: records what the station asks of it, and the state it is told
// to show again.
struct RecordingView : MainView {
    // Held by reference, so a log entry shows the station's state at the moment of the request and
    // not a copy from when the view was made.
    const Station& St;
    QStringList& Asked;
    RecordingView(const Station& st, QStringList& asked) : St(st), Asked(asked) {}
    void Repaint() override { Asked << "Repaint"; }
    void ClearStill() override { Asked << "ClearStill"; }
    void StateChanged(MainViewPart part) override {
        const auto& ticks = St.core.PlanMenuChecked;
        if (part == MainViewPart::Freeze) Asked << QString("Freeze %1").arg(St.measurement.ViewFrozen);
        // Logs the ticks of plans 0 and 1 as 1 or 0. Requests for parts other than these two leave
        // no entry.
        if (part == MainViewPart::MenuTicks) Asked << QString("Plan ticks %1 %2").arg(ticks[0]).arg(ticks[1]);
    }
};

}  // namespace

TEST(PlanSlots, ResetStoneModelShowsTheNewStoneThroughTheView) {
    // The stone model reaches the main window only through the station's view: it makes no
    // window, and the view is asked for the live video, the Plan menu and the redraw in that order.
    const struct {
        int16_t PhotoMode;
        QStringList Asked;
    } cases[] = {
        {0, {"ClearStill", "Freeze 0", "Plan ticks 1 1", "Plan ticks 1 0", "Repaint"}},
        // A stored picture stays: nothing of the live video or of plan 0's item.
        {1, {"Plan ticks 0 0", "Repaint"}},
    };
    for (const auto& c : cases) {
        TestStation ts;
        Station& st = *ts;
        QStringList asked;
        st.SetView(std::make_unique<RecordingView>(st, asked));
        // Plan 1 starts ticked. With live video plan 0 is ticked first, giving "1 1", and plan 1
        // is cleared after it, giving "1 0". With a stored picture plan 1 is just cleared, giving
        // "0 0".
        st.core.PlanMenuChecked = {false, true, false, false};
        st.measurement.PhotoMode = c.PhotoMode;
        st.measurement.ViewFrozen = true;
        ResetStoneModel(st);
        EXPECT_EQ(asked, c.Asked) << "photo mode " << c.PhotoMode;
        EXPECT_EQ(st.measurement.ViewFrozen, c.PhotoMode == 1);
        EXPECT_EQ(st.windows.Find<main1>(), nullptr);
    }
}
