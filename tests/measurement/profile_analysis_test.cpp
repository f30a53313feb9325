#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"

#include "measure_fixtures.h"
#include "test_support.h"

using fixtures::StoneProfile;

namespace {

const QString CannotMeasure = QString("Can not Measure ??") + "?!!!!";
const double Sqrt2 = std::sqrt(2.0);

struct Analysis : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    StoneProfile stone;
    void SetUp() override { fixtures::Calibrate(st); }
    HalfMeasurementSet& First() { return st.measurement.HalfMeasurements.First; }
    HalfMeasurementSet& Second() { return st.measurement.HalfMeasurements.Second; }
    auto& P() { return st.measurement.ProfileLandmarks; }
    const std::vector<ScriptedPrompts::Asked>& Asked() { return ts.Prompts().History; }
    bool Analyze() {
        fixtures::FillEdges(st, stone, 1300);
        return AnalyzeSideProfile(st);
    }
    // Fills the left edge of rows 0..n-1 with x(r).
    template <typename F>
    void LeftEdge(F x, int n = 300) {
        auto& e = st.measurement.SilhouetteEdges;
        e.Left.assign(n, 0);
        e.Right.assign(n, 0);
        for (int r = 0; r < n; ++r) e.Left[r] = x(r);
    }
};

// ---- Edge fit ----

TEST_F(Analysis, EdgeFitOfStraightEdges) {
    struct Case {
        const char* name;
        double perRow;
        double angle;
    } cases[] = {{"vertical", 0, 90},
                 {"one pixel per row", 1, 45},
                 {"one pixel per row inwards", -1, 45},
                 {"two pixels per row", 2, 90 - std::atan(2.0) / fixtures::Deg}};
    for (const auto& c : cases) {
        LeftEdge([&](int r) { return 200 + c.perRow * r; });
        EXPECT_NEAR(FitEdgeSlope(st, EdgeSide::Left, 100, 160), c.angle, 1e-4) << c.name;
    }
    EXPECT_TRUE(Asked().empty());
}

TEST_F(Analysis, EdgeFitTakesEveryPairWithFractionalBounds) {
    // Rows 100, 101, 102, 103 at x 0, 1, 3, 10.
    LeftEdge([](int r) { return r == 101 ? 1.0 : r == 102 ? 3.0 : r == 103 ? 10.0 : 0.0; });
    auto angleOf = [](double meanRun) { return 90 - std::atan(meanRun) / fixtures::Deg; };
    struct Case {
        float from, to;
        double mean;
    } cases[] = {
        // A start of 100.4 keeps its fraction: distances 0.6 and 1.6.
        {100.4f, 102, (1 / (101 - 100.4) + 3 / (102 - 100.4)) / 2},
        // An end of 102.5: outer rows up to 101.5, inner rows up to row 102 (halves to even).
        {100, 102.5f, (1.0 + 3.0 / 2 + 2.0) / 3},
        {100, 102, (1.0 + 3.0 / 2 + 2.0) / 3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FitEdgeSlope(st, EdgeSide::Left, c.from, c.to), angleOf(c.mean), 1e-4)
            << c.from << " " << c.to;
}

TEST_F(Analysis, EdgeFitWithoutAPairReportsAndKeepsItsLastResult) {
    LeftEdge([](int r) { return double(r); });
    ASSERT_NEAR(FitEdgeSlope(st, EdgeSide::Left, 10, 50), 45, 1e-9);
    for (auto w : {std::pair<float, float>{100, 100}, {100, 100.9f}, {120, 100}}) {
        ts.Prompts().History.clear();
        st.measurement.MeasureErrorFlag = 0;
        EXPECT_NEAR(FitEdgeSlope(st, EdgeSide::Left, w.first, w.second), 45, 1e-9);
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
        ASSERT_EQ(Asked().size(), 1u);
        EXPECT_EQ(Asked()[0].Text, CannotMeasure);
    }
}

// ---- Landmarks and half-measurements ----

TEST_F(Analysis, ExactProfileGivesItsProportions) {
    // Crown 15 % at 34 degrees leaves a table of 100 - 2 x 15 / tan 34 = 100 - 30 / 0.6745085
    // = 55.52 %; the total is 15 + 3 + 50 tan 41 = 18 + 43.46 = 61.46 %.
    EXPECT_FALSE(st.measurement.SideProfileFlag);
    ASSERT_TRUE(Analyze());
    EXPECT_TRUE(Asked().empty());
    // The direction values are measurements from now on.
    EXPECT_TRUE(st.measurement.SideProfileFlag);
    for (int h : {0, 1}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(First().Diameter[h], 400);
        EXPECT_EQ(First().PavilionAngle[h], 41);
        EXPECT_EQ(First().CrownAngle[h], 34);
        EXPECT_EQ(First().CrownHeight[h], 15);
        EXPECT_EQ(First().Girdle[h], 3);
        EXPECT_EQ(First().Table[h], 55.52);
        EXPECT_NEAR(First().TotalHeight[h], 61.46, 0.5);
        EXPECT_EQ(First().Spare[h], 0);
        EXPECT_TRUE(First().Measured[h]);
    }
    EXPECT_DOUBLE_EQ(st.stonemodel.UsableHeight, 400 * First().TotalHeight[0] * 0.01);
    // Extremes, tops and corners of the view.
    EXPECT_EQ(P()[21], 184);
    EXPECT_EQ(P()[22], 584);
    EXPECT_EQ(P()[28], 255);
    EXPECT_EQ(P()[30], 255);
    EXPECT_EQ(P()[25], 440);  // X-line less the crown height
    EXPECT_EQ(P()[23], 428);  // and less the girdle
    EXPECT_NEAR(P()[34] - P()[33], 55.52 * 4, 1.0);
}

TEST_F(Analysis, HeightCorrectionAndPolishAdjustments) {
    struct Case {
        const char* name;
        int hc;
        int pav, crn, cHgt, grd, tHgt;
        double pa, ca, ch, g, table;
    } cases[] = {
        // Heights 1 % taller: the crown's height and its tangent grow alike, the table stays
        // 100 - 30.3 / (1.01 tan 34) = 55.52.
        {"height correction 10", 10, 0, 0, 0, 0, 0, 40.28, 34.26, 15.15, 3.03, 55.52},
        // 100 - 2 x 15.1 / tan 33.5 = 100 - 30.2 / 0.6618856 = 54.37.
        {"adjustments", 0, 25, -50, 10, 20, 100, 40.25, 33.5, 15.1, 3.2, 54.37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stone.PA = 40;
        auto& c1 = st.definitions.Calibration1;
        auto& gs = st.definitions.GeneralSettings;
        c1[32] = static_cast<int16_t>(c.hc);
        gs[54] = c.pav;
        gs[55] = c.crn;
        gs[56] = c.cHgt;
        gs[57] = c.grd;
        gs[58] = c.tHgt;
        ASSERT_TRUE(Analyze());
        const double k = (1000.0 + c.hc) / 1000;
        const double measuredTotal = (500 - std::min(P()[28], P()[30])) / 4.0;
        for (int h : {0, 1}) {
            EXPECT_EQ(First().PavilionAngle[h], c.pa);
            EXPECT_EQ(First().CrownAngle[h], c.ca);
            EXPECT_EQ(First().CrownHeight[h], c.ch);
            EXPECT_EQ(First().Girdle[h], c.g);
            EXPECT_DOUBLE_EQ(First().TotalHeight[h], measuredTotal * k + c.tHgt / 100.0);
            // The table follows the corrected crown.
            EXPECT_EQ(First().Table[h], c.table);
        }
    }
}

TEST_F(Analysis, OnlyTheLeftHalfIsClamped) {
    struct Case {
        const char* name;
        int second;
        int pav, crn, cHgt, grd;
        double paL, paR, caL, caR, chL, chR, gL, gR;
    } cases[] = {
        {"in range", 0, 0, 0, 0, 0, 41, 41, 34, 34, 15, 15, 3, 3},
        {"above", 0, 3400, 3700, 4000, 5000, 41, 75, 34, 71, 14.4, 55, 4, 53},
        {"below", 0, -3200, -2500, -1600, -400, 41, 9, 34, 9, 14.4, -1, 4, -1},
        {"second set", 1, 3400, 3700, 4000, 5000, 41, 75, 34, 71, 14, 55, 4, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& gs = st.definitions.GeneralSettings;
        gs[54] = c.pav;
        gs[55] = c.crn;
        gs[56] = c.cHgt;
        gs[57] = c.grd;
        st.measurement.SecondSetFlag = static_cast<int16_t>(c.second);
        ASSERT_TRUE(Analyze());
        auto& H = c.second ? Second() : First();
        EXPECT_EQ(H.PavilionAngle[0], c.paL);
        EXPECT_EQ(H.PavilionAngle[1], c.paR);
        EXPECT_EQ(H.CrownAngle[0], c.caL);
        EXPECT_EQ(H.CrownAngle[1], c.caR);
        EXPECT_EQ(H.CrownHeight[0], c.chL);
        EXPECT_EQ(H.CrownHeight[1], c.chR);
        EXPECT_EQ(H.Girdle[0], c.gL);
        EXPECT_EQ(H.Girdle[1], c.gR);
    }
}

TEST_F(Analysis, CrownFromThePlan) {
    st.measurement.CrownFromPlanFlag = 1;
    st.measurement.PresetCrownAngle = 30;
    for (int i : {25, 26, 33, 34}) P()[i] = static_cast<float>(1000 + i);
    struct Case {
        double presetGirdle;
        double chL, chR, g;
    } cases[] = {{2, 16, 16, 2}, {25, 14.4, -7, 25}};
    for (const auto& c : cases) {
        st.measurement.PresetGirdle = c.presetGirdle;
        ASSERT_TRUE(Analyze());
        for (int h : {0, 1}) {
            EXPECT_EQ(First().CrownAngle[h], 30);
            EXPECT_EQ(First().Girdle[h], c.g);
            // The table comes from the corners of the last analysis that measured the crown.
            EXPECT_EQ(First().Table[h], num::RoundTo((1034.0 - 1033.0) / 4, 2));
        }
        EXPECT_EQ(First().CrownHeight[0], c.chL);
        EXPECT_EQ(First().CrownHeight[1], c.chR);
        for (int i : {25, 26, 33, 34}) EXPECT_EQ(P()[i], 1000 + i);
    }
}

TEST_F(Analysis, PrincessRules) {
    // A view where the correction rule does not hold (view 2 of a turning run): the diameter is
    // the diagonal's side and the per-cent values grow by sqrt 2.
    st.stonemodel.Plans.ShapeType[0] = Shapes::Princess;
    st.measurement.ViewWidth = 2000;
    st.measurement.ScaleHeight = 2000;  // a view that holds the 1000-pixel stone
    st.core.XLinePosition = 1200;
    stone = StoneProfile{1000, 1200, 1000, 41, 34, 10, 3};
    st.measurement.ViewIndex = 2;
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(First().Diameter[2], 707);
    EXPECT_EQ(First().Diameter[3], 707);
    EXPECT_EQ(First().CrownHeight[2], 14.14);
    EXPECT_EQ(First().Girdle[2], num::RoundTo(3 * Sqrt2, 2));
    EXPECT_EQ(First().PavilionAngle[2], 41);

    // View 0: the rule holds; with the crown from the plan both crown angles are the preset - 12,
    // and the pavilion comes from the heights over the half diagonal.
    st.measurement.ViewIndex = 0;
    st.measurement.CrownFromPlanFlag = 1;
    st.measurement.PresetCrownAngle = 34;
    st.measurement.PresetGirdle = 3;
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(First().Diameter[0], 1000);
    EXPECT_EQ(First().CrownAngle[0], 22);
    EXPECT_EQ(First().CrownAngle[1], 22);
    const double tot = First().TotalHeight[1];
    EXPECT_EQ(First().PavilionAngle[1],
              num::RoundTo(std::atan((tot - First().CrownHeight[1] - 3) / (50 * Sqrt2)) / fixtures::Deg, 2));
}

TEST_F(Analysis, PrincessRuleSelection) {
    // (shape, two views, view angle, no rotation, view) -> girdle-break slope fitted (window rule)
    struct Case {
        int shape, twoView;
        double viewAngle;
        int noRotation, view;
        bool window;
        double diameter;  // 707 when the correction rule does not hold
    } cases[] = {
        {1, 0, 0, 0, 0, false, 1000},  {6, 0, 0, 0, 4, true, 1000},
        {6, 0, 0, 0, 6, false, 707},   {6, 1, 90, 0, 6, true, 1000},
        {6, 1, 91, 0, 6, true, 1000},  // 91 \ 2 = 45
        {6, 1, 45, 0, 6, false, 707},  {6, 0, 0, 1, 6, true, 1000},
        {6, 1, 45, 1, 6, false, 1000},  // the correction rule needs only no rotation
    };
    st.measurement.ViewWidth = 2000;
    st.measurement.ScaleHeight = 2000;  // a view that holds the 1000-pixel stone
    st.core.XLinePosition = 1200;
    stone = StoneProfile{1000, 1200, 1000, 41, 34, 10, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.twoView << " " << c.viewAngle << " "
                                        << c.noRotation << " " << c.view);
        st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(c.shape);
        st.measurement.TwoViewFlag = static_cast<int16_t>(c.twoView);
        st.core.ViewAngle = c.viewAngle;
        st.measurement.NoRotationFlag = static_cast<int16_t>(c.noRotation);
        st.measurement.ViewIndex = static_cast<int16_t>(c.view);
        First().GirdleBreakSlope[c.view] = -1;
        ASSERT_TRUE(Analyze());
        EXPECT_EQ(First().GirdleBreakSlope[c.view] != -1, c.window);
        EXPECT_EQ(First().Diameter[c.view], c.diameter);
    }
}

TEST_F(Analysis, UnmeasurableViews) {
    struct Case {
        const char* name;
        StoneProfile stone;
        bool narrowStart;  // edges only 4 pixels apart at the start row
    } cases[] = {
        {"left start edge near the border", {130, 500, 400, 41, 34, 15, 3}, false},
        {"right start edge near the border", {640, 500, 400, 41, 34, 15, 3}, false},
        {"start width of 5 pixels or less", {384, 500, 400, 41, 34, 15, 3}, true},
        {"pavilion top above row 30", {384, 80, 100, 41, 34, 15, 3}, false},  // top row 19
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stone = c.stone;
        st.core.XLinePosition = static_cast<float>(stone.X);
        fixtures::FillEdges(st, stone, 1300);
        if (c.narrowStart) {
            auto& e = st.measurement.SilhouetteEdges;
            e.Left[490] = 380;
            e.Right[490] = 384;
        }
        for (auto& d : First().Diameter) d = 123;
        ts.Prompts().History.clear();
        st.measurement.MeasureErrorFlag = 0;
        EXPECT_FALSE(AnalyzeSideProfile(st));
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
        ASSERT_EQ(Asked().size(), 1u);
        EXPECT_EQ(Asked()[0].Text, CannotMeasure);
        EXPECT_EQ(Asked()[0].Title, "Clean the Stone");
        EXPECT_FALSE(First().Measured[0]);
        EXPECT_FALSE(First().Measured[1]);
        EXPECT_EQ(First().Diameter[0], 123);
    }
}

TEST_F(Analysis, AViewWithSeveralFailingFitsIsReportedOnce) {
    // A 60-pixel stone: its crown (9 rows) ends below the first analysed row, so neither crown
    // window holds a pair of rows. The analysis goes on past the first failing fit, but the
    // operator is told once.
    stone = StoneProfile{384, 500, 60, 41, 34, 15, 3};
    fixtures::FillEdges(st, stone);
    EXPECT_FALSE(AnalyzeSideProfile(st));
    EXPECT_FALSE(st.measurement.SideProfileFlag);
    EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].Text, CannotMeasure);
    EXPECT_FALSE(First().Measured[0]);
}

TEST_F(Analysis, StoneTooSmall) {
    // A minimum above the width: the left diameter becomes the minimum and nothing else of the
    // view is written; the halves are marked as not measured and the run is told so.
    ASSERT_TRUE(Analyze());
    First().PavilionAngle[0] = 77;
    st.definitions.GeneralSettings[29] = 500;
    EXPECT_FALSE(Analyze());
    EXPECT_EQ(First().Diameter[0], 500);
    EXPECT_EQ(First().PavilionAngle[0], 77);
    EXPECT_FALSE(First().Measured[0]);
    EXPECT_FALSE(First().Measured[1]);
    EXPECT_EQ(st.measurement.MeasureErrorFlag, 0);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].Title, "Stone Too Small");

    // Exactly the minimum passes the first test but not the second: the analysis goes on.
    st.definitions.GeneralSettings[29] = 400;
    EXPECT_FALSE(Analyze());
    EXPECT_EQ(Asked().size(), 2u);
    EXPECT_EQ(First().Diameter[0], 400);
    EXPECT_EQ(First().PavilionAngle[0], 41);
    EXPECT_FALSE(First().Measured[0]);
}

TEST_F(Analysis, EdgeFollowingPassesOverSpikes) {
    // Dust above the culet (row 255) within the traced rows: a speck more than 30 pixels from
    // the last followed x is passed over, a nearer one is followed.
    struct Case {
        double jump;
        float top;
    } cases[] = {{35, 255}, {31, 255}, {25, 240}};
    for (const auto& c : cases) {
        fixtures::FillEdges(st, stone, 1300);
        auto& e = st.measurement.SilhouetteEdges;
        e.Left[240] = 384 - c.jump;
        e.Right[240] = 384 + c.jump;
        P()[28] = 230;
        ASSERT_TRUE(AnalyzeSideProfile(st)) << c.jump;
        EXPECT_EQ(P()[28], c.top) << c.jump;
        EXPECT_EQ(P()[30], c.top) << c.jump;
    }
}

TEST_F(Analysis, SecondSetAndTheClosingView) {
    ASSERT_TRUE(Analyze());
    const auto first = First();
    st.measurement.SecondSetFlag = 1;
    st.measurement.ViewIndex = 16;
    st.definitions.Calibration1[32] = 10;
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(Second().Diameter[16], 400);
    EXPECT_EQ(Second().Diameter[17], 400);
    // atan(1.01 x tan 41) = atan(1.01 x 0.8692867) = atan(0.8779796) = 41.28 degrees.
    EXPECT_EQ(Second().PavilionAngle[17], 41.28);
    EXPECT_TRUE(Second().Measured[16]);
    // The first set is left alone.
    EXPECT_EQ(First().PavilionAngle, first.PavilionAngle);
    EXPECT_EQ(First().Diameter, first.Diameter);
    EXPECT_EQ(First().Table, first.Table);
}

// ---- Accuracy against rendered stones ----

TEST(AnalysisAccuracy, RenderedBrilliantsAreMeasuredWithinTolerance) {
    // Tolerances: 0.3 degree on the angles, 0.5 per cent of the diameter on crown height,
    // girdle, total height and table, one pixel on the diameter. The trace runs with an edge
    // spread of -1, the calibration with which it stops at the culet.
    struct Case {
        double pa, ca, ch, g;
    } cases[] = {{40.8, 32, 13, 2},
                 {41.0, 34, 15, 3},
                 {41.5, 35, 16, 4},
                 {41.2, 33, 14, 2.5},
                 {40.9, 34.5, 13.5, 3.5}};
    for (double d : {300.0, 440.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "D " << d << " PA " << c.pa << " CA " << c.ca << " CH " << c.ch << " G " << c.g);
            TestStation ts;
            Station& st = *ts;
            fixtures::Calibrate(st);
            const StoneProfile stone{384, 500, d, c.pa, c.ca, c.ch, c.g};
            ASSERT_TRUE(TraceSilhouette(st, fixtures::RenderProfile(stone)));
            ASSERT_TRUE(AnalyzeSideProfile(st));
            const auto& H = st.measurement.HalfMeasurements.First;
            for (int h : {0, 1}) {
                EXPECT_NEAR(H.Diameter[h], d, 1.0);
                EXPECT_NEAR(H.PavilionAngle[h], c.pa, 0.3);
                EXPECT_NEAR(H.CrownAngle[h], c.ca, 0.3);
                EXPECT_NEAR(H.CrownHeight[h], c.ch, 0.5);
                EXPECT_NEAR(H.Girdle[h], c.g, 0.5);
                EXPECT_NEAR(H.TotalHeight[h], stone.TotalPercent(), 0.5);
                EXPECT_NEAR(H.Table[h], stone.TablePercent(), 0.5);
            }
        }
    }
}

}  // namespace
