// The brut line measures the bruting target across the girdle in the plan's pose: a row above the
// upper girdle edge of a lying plan, a column right of the right girdle edge of an upright one.
#include <gtest/gtest.h>

#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// Plan 0 of diameter 200 at column 384, girdle edge row 300, 100 px/mm: lying, its upper girdle
// edge is row 300 - 100 = 200; upright, its right girdle edge is column 384 + 100 = 484.
struct LineStation {
    TestStation ts{false};
    Station& st = *ts;
    PlanParameters& p = st.stonemodel.Plans;
    explicit LineStation(double turn) {
        st.definitions.PixelsPerMm = 100;
        st.core.MachineModel = 1;
        st.core.XLinePosition = 500;
        p.Diameter[0] = 200;
        p.Obj_Pos_x[0] = 384;
        p.Obj_Pos_y[0] = 300;
        p.Obj_Rot_z[0] = turn;
    }
};

TEST(BrutLine, TargetOutsideTheGirdleEdgeInEitherPose) {
    const struct {
        double turn;
        bool row;
        double line;  // for a target of 100 microns: 10 pixels outside the edge
    } cases[] = {{90, true, 190}, {270, true, 190}, {0, false, 494}, {180, false, 494}, {10, false, 494}};
    for (const auto& c : cases) {
        LineStation s(c.turn);
        EXPECT_EQ(BrutLineIsRow(s.st), c.row) << c.turn;
        const auto line = BrutLineForTarget(s.st, 100);
        ASSERT_TRUE(line) << c.turn;
        EXPECT_DOUBLE_EQ(*line, c.line) << c.turn;
        s.st.core.BrutLine = *line;
        EXPECT_NEAR(*BrutingTargetOfLine(s.st), 100, 1e-9) << c.turn;
        EXPECT_DOUBLE_EQ(AlongBrutLine(s.st, 11, 22), c.row ? 22 : 11) << c.turn;
    }
}

TEST(BrutLine, TableBlockerModeMeasuresARowFromTheXLine) {
    LineStation s(0);
    s.st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;
    EXPECT_TRUE(BrutLineIsRow(s.st));
    s.st.bruting.BrutTargetOption = 0;
    EXPECT_DOUBLE_EQ(*BrutLineForTarget(s.st, 100), 490);
    s.st.bruting.BrutTargetOption = -1;
    EXPECT_FALSE(BrutLineForTarget(s.st, 100));
}

TEST(BrutLine, HeldOutsideTheGirdleAndCarriedAlongWhenThePlanTurns) {
    // Inside the girdle edge it goes onto the edge, on its own axis.
    LineStation lying(90);
    lying.st.core.BrutLine = 250;
    KeepBrutLineInPlace(lying.st);
    EXPECT_DOUBLE_EQ(lying.st.core.BrutLine, 200);
    LineStation upright(0);
    upright.st.core.BrutLine = 450;
    KeepBrutLineInPlace(upright.st);
    EXPECT_DOUBLE_EQ(upright.st.core.BrutLine, 484);

    // A line shown at 100 microns on the lying plan stays at 100 microns when the plan stands up.
    LineStation s(90);
    s.st.core.BrutLine = 190;
    RecordBrutLineShown(s.st, BrutingTargetOfLine(s.st));
    s.p.Obj_Rot_z[0] = 0;
    KeepBrutLineInPlace(s.st);
    EXPECT_DOUBLE_EQ(s.st.core.BrutLine, 494);
    // A line the operator moved after it was shown is his: it is only held outside the girdle.
    LineStation moved(90);
    moved.st.core.BrutLine = 190;
    RecordBrutLineShown(moved.st, BrutingTargetOfLine(moved.st));
    moved.st.core.BrutLine = 600;
    moved.p.Obj_Rot_z[0] = 0;
    KeepBrutLineInPlace(moved.st);
    EXPECT_DOUBLE_EQ(moved.st.core.BrutLine, 600);
}

}  // namespace
