#include <gtest/gtest.h>

#include <cmath>

#include "measure_fixtures.h"
#include "test_support.h"

namespace {

// Edge tables of rows 0..599 that a test shapes row by row; X-line 500, margin 10.
struct PerView : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    void SetUp() override {
        fixtures::Calibrate(st);
        auto& e = st.measurement.SilhouetteEdges;
        e.Left.assign(600, 0);
        e.Right.assign(600, 0);
        Rows(300, 499, 334, 434);  // width 100
        st.measurement.ProfileLandmarks[28] = 300;
    }
    void Rows(int from, int to, double left, double right) {
        auto& e = st.measurement.SilhouetteEdges;
        for (int r = from; r <= to; ++r) {
            e.Left[r] = left;
            e.Right[r] = right;
        }
    }
    DiameterExtremes& Stats() { return st.measurement.ViewDiameterStats; }
    PlanParameters& Plans() { return st.stonemodel.Plans; }
    size_t Reports() { return ts.Prompts().History.size(); }
};

TEST_F(PerView, ViewDiameterTakesTheWidestRowUpToTheTopRow) {
    st.definitions.Calibration1[32] = 10;
    st.definitions.GeneralSettings[58] = 50;
    Plans().Diameter[0] = 400;
    Rows(300, 300, 309, 459);  // the top row itself: width 150
    Rows(299, 299, 200, 600);  // above the top row: not read
    Rows(471, 471, 200, 600);  // below the start row (500 - 3 x 10): not read
    AccumulateViewDiameter(st);
    EXPECT_EQ(Stats().Minimum, 150);
    EXPECT_EQ(Stats().Maximum, 150);
    EXPECT_EQ(Stats().Sum, 150);
    EXPECT_EQ(Stats().Count, 1);
    EXPECT_EQ(st.measurement.ProfileLandmarks[15], 470);
    EXPECT_EQ(st.measurement.ProfileLandmarks[14], 434);
    EXPECT_DOUBLE_EQ(st.stonemodel.UsableHeight, 200 * 1.01 + 400 * 50 * 0.001);

    Rows(300, 300, 334, 434);
    AccumulateViewDiameter(st);
    EXPECT_EQ(Stats().Minimum, 100);
    EXPECT_EQ(Stats().Maximum, 150);
    EXPECT_EQ(Stats().Sum, 250);
    EXPECT_EQ(Stats().Count, 2);
}

TEST_F(PerView, ViewDiameterThatIsNoDiameterIsReportedAndNotAccumulated) {
    // Widest on the first row of the search (the outline still widens below it: the girdle lies
    // under the search), or so wide that the refresh would cut it to the view's 576 rows.
    struct Case {
        const char* name;
        double shrinkPerRow;  // each row above the start row is narrower by this much
        double left, right;   // edges of the start row
        QString title;
    } cases[] = {
        {"still widening at the foot of the search", 0.5, 334, 434, "Stone Too Small"},
        {"as wide as the view is high", 0, 96, 672, "Clean the Stone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r = 300; r <= 499; ++r)
            Rows(r, r, c.left + c.shrinkPerRow * (470 - r), c.right - c.shrinkPerRow * (470 - r));
        Stats().Reset();
        st.stonemodel.UsableHeight = -1;
        ts.Prompts().History.clear();
        EXPECT_FALSE(AccumulateViewDiameter(st));
        ASSERT_EQ(Reports(), 1u);
        EXPECT_EQ(ts.Prompts().History[0].Title, c.title);
        EXPECT_EQ(Stats().Count, 0);
        EXPECT_EQ(Stats().Sum, 0);
        EXPECT_EQ(st.stonemodel.UsableHeight, -1);
    }
    // One row narrower than the view's height is a diameter.
    Rows(300, 499, 96.5, 672);
    Stats().Reset();
    EXPECT_TRUE(AccumulateViewDiameter(st));
    EXPECT_EQ(Stats().Sum, 575.5);
}

TEST_F(PerView, AGirdleBandThatBeginsOnTheFirstRowIsADiameter) {
    // A band of width 100 with noise of a few tenths, whose first row (470) is the widest by 0.2:
    // the outline does not widen below the search, so the band's width is the view's diameter.
    for (int r = 300; r < 470; ++r) Rows(r, r, 334 + (r % 2 ? 0.1 : -0.1), 434 + (r % 3 ? 0.1 : 0.0));
    Rows(470, 470, 333.8, 434.2);
    EXPECT_TRUE(AccumulateViewDiameter(st));
    EXPECT_EQ(Reports(), 0u);
    EXPECT_FLOAT_EQ(Stats().Maximum, 100.4f);
    EXPECT_EQ(Stats().Count, 1);
}

TEST_F(PerView, RadiusDeviationAgainstPlanZerosOutline) {
    Plans().Obj_Pos_x[0] = 384;
    Plans().Diameter[0] = 200;  // outline 284 .. 484
    Rows(305, 305, 250, 520);   // five rows below the top: read
    Rows(304, 304, 100, 700);   // four rows below the top: not read
    Stats().Minimum = 999;
    Stats().Maximum = -100;
    AccumulateRadiusDeviation(st);
    EXPECT_EQ(st.measurement.OutlinePoints[0], 284);
    EXPECT_EQ(st.measurement.OutlinePoints[4], 484);
    EXPECT_EQ(Stats().Minimum, 34);
    EXPECT_EQ(Stats().Maximum, 36);
    EXPECT_EQ(Stats().Sum, 0);

    // A silhouette wholly inside the outline: gaps, negative deviations.
    Rows(300, 499, 334, 434);
    Stats().Minimum = 999;
    Stats().Maximum = -100;
    AccumulateRadiusDeviation(st);
    EXPECT_EQ(Stats().Minimum, -50);
    EXPECT_EQ(Stats().Maximum, -50);
}

TEST_F(PerView, UnusableStartEdgeReportsAndAccumulatesNothing) {
    for (double right : {5.0, 760.0}) {
        Rows(470, 470, 2, right);
        st.stonemodel.UsableHeight = -1;
        Stats().Reset();
        const size_t before = Reports();
        AccumulateViewDiameter(st);
        AccumulateRadiusDeviation(st);
        EXPECT_EQ(Reports(), before + 2);
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
        EXPECT_EQ(Stats().Count, 0);
        EXPECT_EQ(Stats().Minimum, 999);
        EXPECT_EQ(st.stonemodel.UsableHeight, -1);
    }
}

TEST_F(PerView, GirdleDiameterPrefersTheUpperOfEqualRowsWithinBounds) {
    // Height 200: the scan starts 10 rows above the X-line and ends 40 rows below the top.
    struct Case {
        const char* name;
        int lowRow, highRow;
        double width;
        int best;
    } cases[] = {
        {"upper row within bounds", 400, 380, 200, 380},
        {"near the X-line", 485, 470, 200, 470},
        {"below 8 per cent of the width", 485, 470, 500, 485},
        {"outside the zone", 485, 339, 200, 485},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const double left = 384 - c.width / 2;
        Rows(c.lowRow, c.lowRow, left, left + c.width);
        Rows(c.highRow, c.highRow, left, left + c.width);
        FindGirdleDiameter(st);
        EXPECT_EQ(Plans().Obj_Pos_y[0], c.best);
        EXPECT_EQ(Plans().Diameter[0], c.width);
        EXPECT_EQ(Plans().Obj_Pos_x[0], st.definitions.SideViewCentre.x());
        EXPECT_EQ(st.stonemodel.UsableHeight, 200);
        EXPECT_EQ(st.measurement.StoneTopRow, 300);
    }
}

TEST_F(PerView, GirdleDiameterPlacesTheCurrentPlan) {
    st.stonemodel.PlanSlot = 1;
    st.measurement.ViewIndex = 3;
    st.definitions.SideViewCentre = {380, 288};
    st.definitions.TopViewCentre = {400, 250};
    st.definitions.PixelsPerMm = 100;
    st.definitions.SecondViewPixelsPerMm = 50;
    Rows(420, 420, 300, 500);
    FindGirdleDiameter(st);
    EXPECT_EQ(Plans().Diameter[3], 200);
    EXPECT_EQ(Plans().Obj_Pos_x[1], 400);  // half the width from the left edge
    EXPECT_EQ(Plans().Obj_Pos_y[1], 420);
    EXPECT_EQ(Plans().Obj_Pos_x[0], 380);
    EXPECT_EQ(Plans().Obj_Pos_x_Top[1], 400 - 50 * (380 - 400) / 100.0);

    // "Center" 1 leaves the positions to the operator; "Fancy" forces it back to 0.
    Plans().Obj_Pos_x[1] = 7;
    Plans().Obj_Pos_x_Top[1] = 8;
    st.definitions.GeneralSettings[17] = 1;
    FindGirdleDiameter(st);
    EXPECT_EQ(Plans().Obj_Pos_x[1], 7);
    EXPECT_EQ(Plans().Obj_Pos_x_Top[1], 8);
    st.definitions.GeneralSettings[33] = 1;
    FindGirdleDiameter(st);
    EXPECT_EQ(Plans().Obj_Pos_x[1], 400);
}

// ---- Tilt check ----

// Plan 0 of diameter 200 and crown height 10 %: both start rows 500 - 18 = 482; the silhouette
// is 200 wide (300 .. 500) from row 300 down; the test places the two extreme points.
struct Tilt : PerView {
    void SetUp() override {
        PerView::SetUp();
        Rows(300, 499, 300, 500);
        auto& p = Plans();
        p.Diameter[0] = 200;
        p.CrownHeight[0] = 10;
        p.Girdle[0] = 3;
        p.Obj_Rot_x[0] = p.Obj_Rot_z[0] = 77;
        p.Obj_Pos_x[0] = p.Obj_Pos_y[0] = p.Obj_Pos_z[0] = -1;
        st.definitions.SideViewCentre = {384, 288};
        st.definitions.TopViewCentre = {384, 250};
    }
    void Extremes(int leftRow, double left, int rightRow, double right) {
        auto& e = st.measurement.SilhouetteEdges;
        e.Left[leftRow] = left;
        e.Right[rightRow] = right;
    }
};

TEST_F(Tilt, WidthNotAboveOnePerCentKeepsThePlan) {
    Extremes(400, 299, 400, 501);  // exactly 1.01 x 200
    AnalyzeTiltedProfile(st);
    EXPECT_EQ(Plans().Diameter[0], 200);
    EXPECT_EQ(Plans().Obj_Rot_z[0], 77);
    EXPECT_EQ(Plans().Obj_Pos_y[0], -1);
}

TEST_F(Tilt, RotationsDiameterAndPosition) {
    // Extreme points at x 290 and 530: width 240, middle c = 410, d = 384 - 410 = -26.
    // Rows 470 and 326 lie 144 = 0.6 x 240 apart: the 3-4-5 triangle, sine 3/5 and cosine 4/5,
    // an angle of 36.869897645844 degrees, and a diameter of 240 / 0.8 = 300.
    // Position y is the middle row between the extreme points (398), with no girdle taken off.
    // A view at 90 degrees sees the tilt about the x axis with the opposite sign and the offset
    // from the centre along z; extremes on one row are no tilt and keep the width.
    const double a = 36.869897645844;
    struct Case {
        const char* name;
        int leftRow, rightRow;
        double viewAngle;
        double diameter, rotZ, rotX, x, z, y;
    } cases[] = {
        {"level", 398, 398, 0, 240, 0, 0, 410, 250, 398},
        {"right side higher", 470, 326, 0, 300, a, 0, 410, 250, 398},
        {"left side higher", 326, 470, 0, 300, -a, 0, 410, 250, 398},
        {"right side higher, view turned 90", 470, 326, 90, 300, 0, -a, 384, 250 - 26, 398},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Extremes(c.leftRow, 290, c.rightRow, 530);
        st.core.ViewAngle = c.viewAngle;
        AnalyzeTiltedProfile(st);
        EXPECT_NEAR(Plans().Diameter[0], c.diameter, 1e-9);
        EXPECT_NEAR(Plans().Obj_Rot_z[0], c.rotZ, 1e-9);
        EXPECT_NEAR(Plans().Obj_Rot_x[0], c.rotX, 1e-9);
        EXPECT_NEAR(Plans().Obj_Pos_x[0], c.x, 1e-9);
        EXPECT_NEAR(Plans().Obj_Pos_z[0], c.z, 1e-9);
        EXPECT_NEAR(Plans().Obj_Pos_y[0], c.y, 1e-9);
    }
}

TEST_F(Tilt, ALevelGirdleBandPlacesThePlanOnItsPavilionSideEdge) {
    // A girdle band 240 wide (290 .. 530) on rows 380 .. 392, the crown below it and the pavilion
    // above it 200 wide: the extreme points are the band's highest row on either side, no tilt,
    // and the plan's girdle (3 % of 240, 7.2 rows) hangs from row 380 into the band.
    Rows(380, 392, 290, 530);
    AnalyzeTiltedProfile(st);
    EXPECT_EQ(Plans().Diameter[0], 240);
    EXPECT_EQ(Plans().Obj_Rot_z[0], 0);
    EXPECT_EQ(st.measurement.ProfileLandmarks[11], 380);
    EXPECT_EQ(st.measurement.ProfileLandmarks[5], 380);
    EXPECT_EQ(Plans().Obj_Pos_y[0], 380);
}

TEST_F(Tilt, SineOfOneOrMore) {
    // Diameter 150: start rows 486.5; width 170 with a row difference of 170 (s = 1 or -1) or
    // 175 (no angle).
    struct Case {
        int leftRow, rightRow;
        bool rotated;
    } cases[] = {{475, 305, true}, {305, 475, true}, {480, 305, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftRow);
        SetUp();
        Plans().Diameter[0] = 150;
        Rows(300, 499, 300, 450);
        Extremes(c.leftRow, 290, c.rightRow, 460);
        AnalyzeTiltedProfile(st);
        EXPECT_EQ(Plans().Diameter[0], 170);
        EXPECT_EQ(Plans().Obj_Rot_z[0], c.rotated ? 0 : 77);
        EXPECT_EQ(Plans().Obj_Rot_x[0], c.rotated ? 0 : 77);
        EXPECT_EQ(Plans().Obj_Pos_y[0], c.rotated ? (c.leftRow + c.rightRow) / 2.0 : -1);
        EXPECT_TRUE(std::isfinite(Plans().Obj_Pos_x[0]));
    }
}

TEST_F(Tilt, RecentringOptions) {
    struct Case {
        const char* name;
        int overlayStyle, fancy, slot;
        double centerOption;
        bool placed;
        double x, z;
    } cases[] = {
        {"style 3", 3, 0, 0, 0, true, 400, 250 - 16},
        {"fancy outline", 0, 1, 0, 0, false, -1, -1},
        {"plan 0, Center 1", 0, 0, 0, 1, false, -1, -1},
        {"plan 1, Center 1", 0, 0, 1, 1, true, 400, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        st.core.ViewAngle = 90;
        if (c.overlayStyle != 3) st.core.ViewAngle = 0;
        st.core.OverlayStyle = static_cast<int16_t>(c.overlayStyle);
        st.measurement.FancyOutlineMode = static_cast<int16_t>(c.fancy);
        st.definitions.GeneralSettings[17] = c.centerOption;
        st.stonemodel.PlanSlot = c.slot;
        Plans().Diameter[c.slot] = 200;
        Plans().CrownHeight[c.slot] = 10;
        Plans().Obj_Pos_x[c.slot] = Plans().Obj_Pos_z[c.slot] = -1;
        Extremes(420, 290, 398, 510);
        AnalyzeTiltedProfile(st);
        EXPECT_NEAR(Plans().Obj_Pos_x[c.slot], c.x, 1e-9);
        EXPECT_NEAR(Plans().Obj_Pos_z[c.slot], c.z, 1e-9);
    }
}

TEST_F(Tilt, StartRowsComeFromTheCurrentPlanAndPlanZero) {
    st.stonemodel.PlanSlot = 2;
    Plans().Diameter[2] = 100;
    Plans().CrownHeight[2] = 20;
    AnalyzeTiltedProfile(st);
    EXPECT_EQ(st.measurement.ProfileLandmarks[15], 500 - 100 * 20 * 0.009f);
    EXPECT_EQ(st.measurement.ProfileLandmarks[1], 500 - 200 * 10 * 0.009f);
}

TEST_F(Tilt, UnusableStartEdgeLeavesThePlan) {
    Rows(482, 482, 5, 500);
    AnalyzeTiltedProfile(st);
    EXPECT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(Plans().Diameter[0], 200);
    EXPECT_EQ(Plans().Obj_Rot_z[0], 77);
}

}  // namespace
