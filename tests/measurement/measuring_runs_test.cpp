#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <vector>

#include "measurement/cover_windows.h"
#include "sim_fixture.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

const QString CannotMeasure = QString("Can not Measure ??") + "?!!!!";

// A station on the simulated camera, calibrated, with the general settings of a plain run:
// one diameter sample per view ("8/16" 0), a turn after the last view ("ROT-7" 0), the
// measurements placing the plan ("Center" 0).
struct SimRun : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    SimStone stone;
    std::vector<int32_t> captureCounters;

    void SetUp() override {
        simfix::CalibrateToSimulator(st);
        auto& gs = st.definitions.GeneralSettings;
        gs[38] = 0;
        gs[68] = 0;
        gs[17] = 0;
        simfix::WatchCaptures(st, [this](int32_t c) { captureCounters.push_back(c); });
    }
    void UseStone(const SimStone& s, int shape) {
        stone = s;
        simfix::Camera(st).SetStone(s);
        st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(shape);
    }
    const std::vector<ScriptedPrompts::Asked>& Asked() { return ts.Prompts().History; }
    const PlanParameters& Plans() { return st.stonemodel.Plans; }
};

// ---- Accuracy on the simulated stone ----

TEST_F(SimRun, RoundBrilliantGivesPlanZeroItsTrueProportions) {
    // Tolerances: 0.5 % of the true diameter, 0.3 degree on the angles, 0.5 per cent of the
    // diameter on crown height, girdle and total height.
    UseStone(SimStone{}, Shapes::Brilliant);
    const auto truth = simfix::TrueProportions(stone);
    MeasureAllFacets(st);

    EXPECT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(Plans().BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_NEAR(Plans().TopAngle[0], stone.CrownAngle, 0.3);
    EXPECT_NEAR(Plans().CrownHeight[0], truth.CrownHeight, 0.5);
    EXPECT_NEAR(Plans().Girdle[0], truth.Girdle, 0.5);
    EXPECT_NEAR(Plans().TotalDepth[0], truth.Total, 0.5);
    EXPECT_NEAR(st.stonemodel.UsableHeight, truth.Total * stone.Diameter / 100, 0.005 * stone.Diameter);
    const auto& s = st.measurement.Stats;
    EXPECT_NEAR(s.Dia_Min, stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(s.Dia_Max, stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_LT(s.Bot_Max - s.Bot_Min, 0.3);
    EXPECT_LT(s.Tik_out, 0.5);
    // Eight views and view 0 again after the full turn; the stage is home again.
    EXPECT_EQ(captureCounters, (std::vector<int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800}));
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_EQ(st.measurement.ViewDiameterStats.Count, 8);
    EXPECT_EQ(st.stonemodel.RunGradingFlag, 2);
    EXPECT_EQ(st.stonemodel.Measured.DiaMean, s.Dia_Mean);
    // Plan placed on the stone: the girdle centre on the axis, the outline's top on the girdle.
    EXPECT_NEAR(Plans().Obj_Pos_x[0], simfix::Camera(st).Placement().AxisColumn, 1.5);
    EXPECT_DOUBLE_EQ(Plans().Obj_Rot_z[0], 90);
    EXPECT_FALSE(MeasuringRunActive(st));
}

TEST_F(SimRun, CrownFromThePlanKeepsThePresets) {
    // As Ctrl+A starts it: crown angle, girdle and crown height from the plan.
    UseStone(SimStone{}, Shapes::Brilliant);
    const auto truth = simfix::TrueProportions(stone);
    auto& m = st.measurement;
    m.CrownFromPlanFlag = 1;
    m.PresetCrownAngle = 34.5;
    m.PresetGirdle = 3.2;
    m.PresetCrownHeight = 14;
    MeasureAllFacets(st);
    EXPECT_TRUE(Asked().empty());
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(Plans().BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_FLOAT_EQ(Plans().TopAngle[0], 34.5f);
    EXPECT_DOUBLE_EQ(Plans().Girdle[0], 3.2);
    // Crown height and girdle together are measured; the girdle is the preset.
    EXPECT_NEAR(Plans().CrownHeight[0], truth.CrownHeight + truth.Girdle - 3.2, 0.5);
    EXPECT_NEAR(Plans().TotalDepth[0], truth.Total, 0.5);
}

TEST_F(SimRun, OvalMinimumAndMaximumDiameters) {
    // Tolerance 0.5 % of each axis; the views are 90 degrees apart for a fancy shape.
    SimStone oval;
    oval.Diameter = 440;
    oval.SecondDiameter = 330;
    UseStone(oval, Shapes::Oval);
    MeasureAllFacets(st);
    EXPECT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
    const auto& v = st.measurement.ViewDiameterStats;
    EXPECT_NEAR(v.Minimum, 330, 0.005 * 330);
    EXPECT_NEAR(v.Maximum, 440, 0.005 * 440);
    // Lengths in the even directions, widths in the odd ones; the plan takes the length and
    // the ratio.
    for (int k = 1; k <= 7; ++k) EXPECT_NEAR(Plans().Diameter[k], k % 2 ? 330 : 440, 0.005 * 440) << k;
    EXPECT_NEAR(Plans().Diameter[0], 440, 0.005 * 440);
    EXPECT_NEAR(Plans().AspectRatio[0], 440.0 / 330, 0.01);
    EXPECT_EQ(captureCounters, (std::vector<int32_t>{0, 200, 400, 600, 800, 1000, 1200, 1400, 1600}));
    EXPECT_EQ(st.core.StepCounter[0], 0);
}

TEST_F(SimRun, OffAxisStoneDeviationExtremesInTheFortyViewRun) {
    // The stone sits 10 px off the rotation axis (towards the camera at angle 0). The 8-view
    // run measures its diameter, then the 40 views turn it through 175.5 degrees while the
    // outline stays on the axis ("Center" 1 leaves the plan where a new stone puts it).
    // Tolerance: 1 px on the extremes, 0.5 % on the diameter.
    SimStone s;
    s.OffsetY = 10;
    UseStone(s, Shapes::Brilliant);
    st.definitions.GeneralSettings[17] = 1;
    st.stonemodel.Plans.Obj_Pos_x[0] = st.definitions.SideViewCentre.x();
    MeasureAllFacets(st);
    ASSERT_TRUE(Asked().empty());
    EXPECT_NEAR(Plans().Diameter[0], s.Diameter, 0.005 * s.Diameter);

    captureCounters.clear();
    MeasureDiaDeviation(st);
    EXPECT_TRUE(Asked().empty());
    const auto& v = st.measurement.ViewDiameterStats;
    EXPECT_NEAR(v.Minimum, -10, 1.0);
    EXPECT_NEAR(v.Maximum, 10, 1.0);
    ASSERT_GE(captureCounters.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(captureCounters[i], 10 * i);
    EXPECT_EQ(st.mapping3d.StoredFrames.size(), 40u);
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_EQ(CoverWindow(st), nullptr);
    EXPECT_EQ(st.measurement.PortBit32Flag, 1);

    // The re-measure on the stored views gives the same extremes without touching the stage.
    const int captures = simfix::Camera(st).Captures;
    st.measurement.FrozenFlag = 1;
    RemeasureDiaDeviation(st);
    EXPECT_EQ(simfix::Camera(st).Captures, captures);
    EXPECT_NEAR(v.Minimum, -10, 1.0);
    EXPECT_NEAR(v.Maximum, 10, 1.0);
}

}  // namespace
