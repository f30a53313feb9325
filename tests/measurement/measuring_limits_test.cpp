// A measurement is never plainly wrong in silence: over stone sizes from far below to beyond
// what the view holds, and over X-lines between two rows, the 8-view run on the simulated stone
// either measures it within the run tests' tolerances or ends with exactly one message and
// leaves plan 0 as it was.
#include <gtest/gtest.h>

#include "definitions/definitions_services.h"
#include "sim_fixture.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

const QString CannotMeasure = QString("Can not Measure ??") + "?!!!!";
const QString TooSmall = QString("Stone too small to Measure ??") + "?!!!!";

enum class Outcome { Measured, TooSmall, CannotMeasure };

const char* Name(Outcome o) {
    switch (o) {
    case Outcome::Measured: return "measured";
    case Outcome::TooSmall: return "Stone Too Small";
    case Outcome::CannotMeasure: return "Can not Measure";
    }
    return "";
}

struct PlanValues {
    double Diameter, Pavilion, Crown, CrownHeight, Girdle, Total, Table;
    bool operator==(const PlanValues&) const = default;
};

PlanValues Plan0(const Station& st) {
    const auto& p = st.stonemodel.Plans;
    return {p.Diameter[0], p.BottomAngle[0], p.TopAngle[0], p.CrownHeight[0],
            p.Girdle[0],   p.TotalDepth[0],  p.Table[0]};
}

// The simulated stone of the given diameter in front of the camera, plan 0 as an earlier stone
// left it, and the presets of a Ctrl+A run (crown angle, girdle and crown height from plan 0).
void PrepareCtrlARun(TestStation& ts, double diameter) {
    Station& st = *ts;
    SimStone stone;
    stone.Diameter = diameter;
    simfix::Camera(st).SetStone(stone);
    auto& p = st.stonemodel.Plans;
    p.Diameter[0] = 300;
    p.BottomAngle[0] = 40.5;
    p.TopAngle[0] = 33;
    p.CrownHeight[0] = 14;
    p.Girdle[0] = 3.5;
    RefreshProportions(st);
    ts.Prompts().History.clear();
    auto& m = st.measurement;
    m.CrownFromPlanFlag = 1;
    m.PresetCrownAngle = p.TopAngle[0];
    m.PresetGirdle = p.Girdle[0];
    m.PresetCrownHeight = p.CrownHeight[0];
}

// A station calibrated to the simulated camera, whose stone has its table plane on `xLine`
// (between two rows when it has a fraction), with the X-line on it.
struct LimitStation {
    TestStation ts;
    Station& st = *ts;
    LimitStation(double diameter, double xLine) {
        SimPlacement place = simfix::Camera(st).Placement();
        place.XLineRow = xLine;
        simfix::Camera(st).SetPlacement(place);
        simfix::CalibrateToSimulator(st);
        auto& gs = st.definitions.GeneralSettings;
        gs[38] = 0;
        gs[68] = 0;
        gs[17] = 0;
        simfix::WatchCaptures(st, nullptr);
        PrepareCtrlARun(ts, diameter);
    }
};

// Each X-line a test of its own, over every stone size.
class MeasuringLimitsOnAnXLine : public ::testing::TestWithParam<double> {};

TEST_P(MeasuringLimitsOnAnXLine, EveryStoneSizeIsMeasuredOrReported) {
    struct Size {
        double diameter;
        Outcome expected;
    } sizes[] = {
        {60, Outcome::TooSmall},       {100, Outcome::TooSmall},      {150, Outcome::TooSmall},
        {200, Outcome::Measured},      {400, Outcome::Measured},      {575, Outcome::Measured},
        {600, Outcome::CannotMeasure}, {700, Outcome::CannotMeasure}, {740, Outcome::CannotMeasure},
    };
    const double xLine = GetParam();
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << "stone " << s.diameter << " px, X-line " << xLine);
        LimitStation ls(s.diameter, xLine);
        Station& st = ls.st;
        const PlanValues before = Plan0(st);
        MeasureAllFacets(st);

        const auto& asked = ls.ts.Prompts().History;
        Outcome got = Outcome::Measured;
        if (!asked.empty())
            got = asked[0].Text.startsWith(TooSmall) ? Outcome::TooSmall : Outcome::CannotMeasure;
        const PlanValues after = Plan0(st);
        const SimStone& stone = simfix::Camera(st).Stone();
        const auto truth = simfix::TrueProportions(stone);
        EXPECT_EQ(Name(got), Name(s.expected));
        if (got == Outcome::Measured) {
            // The tolerances of the run tests; crown height and girdle are measured together,
            // the girdle is the preset.
            EXPECT_NEAR(after.Diameter, stone.Diameter, 0.005 * stone.Diameter);
            EXPECT_NEAR(after.Pavilion, stone.PavilionAngle, 0.3);
            EXPECT_NEAR(after.CrownHeight + after.Girdle, truth.CrownHeight + truth.Girdle, 0.5);
            EXPECT_NEAR(after.Total, truth.Total, 0.5);
        } else {
            // Exactly one message, and plan 0 keeps the earlier stone.
            EXPECT_EQ(asked.size(), 1u);
            EXPECT_TRUE(after == before);
            EXPECT_EQ(st.stonemodel.RunGradingFlag, 0);
        }
        EXPECT_EQ(st.core.StepCounter[0], 0);
    }
}

// On a row, and between two rows: below, on and above the half.
INSTANTIATE_TEST_SUITE_P(MeasuringLimits, MeasuringLimitsOnAnXLine, ::testing::Values(520.0, 519.4, 519.5, 519.6),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return CaseName("XLine " + QString::number(info.param).toStdString());
                         });

TEST(MeasuringLimits, ANewStationsMinimumDiameterAgreesWithItsTraceMargin) {
    // The seeded settings hold "DIa-M" 19: 190 pixels, 1.90 mm at 100 pixels a millimetre. The
    // per-view diameter search starts three trace margins (30 rows) above the X-line, so a
    // brilliant of the usual crown and girdle (17.5 % of the diameter) needs about 180 pixels
    // before its girdle clears the start row on every X-line within a row: 190 is the first ten
    // that is measured everywhere, and a stone below it is refused at once.
    for (double diameter : {180.0, 190.0}) {
        SCOPED_TRACE(diameter);
        TestStation ts;
        Station& st = *ts;
        ApplyStartupSettings(st);
        ASSERT_EQ(st.definitions.GeneralSettings[29], 190);
        ASSERT_EQ(st.definitions.Calibration1[15], 10);
        st.core.DelayNanosPerCount = 0;
        simfix::WatchCaptures(st, nullptr);
        PrepareCtrlARun(ts, diameter);
        const auto& p = st.stonemodel.Plans;
        MeasureAllFacets(st);
        const auto& asked = ts.Prompts().History;
        if (diameter < 190) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].Text, TooSmall + "Minimum allowed on this machine is ....1.90 mm");
            EXPECT_EQ(p.Diameter[0], 300);
        } else {
            EXPECT_TRUE(asked.empty()) << asked[0].Text.toStdString();
            EXPECT_NEAR(p.Diameter[0], diameter, 0.005 * diameter);
        }
    }
}

TEST(MeasuringLimits, ABlurredNoisyStoneAtTheMinimumIsMeasuredAndSmallerOnesAreStillRefused) {
    // A soft, noisy picture of a 2.00 mm brilliant (200 pixels) on X-lines where its girdle band
    // begins on the first row of the diameter search, and the blur and noise make that row the
    // widest by a fraction of a pixel. The outline does not widen below that row, so the stone is
    // measured; stones whose girdle lies below the search are still refused.
    struct Case {
        double diameter, xLine;
        Outcome expected;
    } cases[] = {{200, 514.0, Outcome::Measured},  {200, 514.5, Outcome::Measured},
                 {200, 516.75, Outcome::Measured}, {200, 517.25, Outcome::Measured},
                 {150, 514.5, Outcome::TooSmall},  {100, 517.25, Outcome::TooSmall}};
    SimCameraFaults soft;
    soft.BlurRadius = 1;
    soft.NoiseAmplitude = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stone " << c.diameter << " px, X-line " << c.xLine);
        LimitStation ls(c.diameter, c.xLine);
        Station& st = ls.st;
        simfix::Camera(st).SetFaults(soft);
        MeasureAllFacets(st);
        const auto& asked = ls.ts.Prompts().History;
        Outcome got = Outcome::Measured;
        if (!asked.empty())
            got = asked[0].Text.startsWith(TooSmall) ? Outcome::TooSmall : Outcome::CannotMeasure;
        EXPECT_EQ(Name(got), Name(c.expected));
        if (got == Outcome::Measured)
            EXPECT_NEAR(st.stonemodel.Plans.Diameter[0], c.diameter, 0.005 * c.diameter);
    }
}

}  // namespace
