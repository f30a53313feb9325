#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "stonemodel/plan_math.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

void SetPlan(Station& st, int shape, double diameterPx, double ratio, float ca, double ba, double ch,
             double g, double weightAdjust) {
    auto& sm = st.stonemodel;
    const int k = sm.PlanSlot;
    sm.Plans.ShapeType[k] = static_cast<int16_t>(shape);
    sm.Plans.Diameter[k] = diameterPx;
    sm.Plans.AspectRatio[k] = ratio;
    sm.Plans.TopAngle[k] = ca;
    sm.Plans.BottomAngle[k] = ba;
    sm.Plans.CrownHeight[k] = ch;
    sm.Plans.Girdle[k] = g;
    sm.CurrentWeightAdjust = weightAdjust;
}

}  // namespace

TEST(PlanWeight, BrilliantExampleGivesItsFigures) {
    TestStation ts;
    Station& st = *ts;
    st.definitions.PixelsPerMm = 100;
    st.stonemodel.PlanSlot = 2;  // the current plan, whichever it is
    SetPlan(st, Shapes::Brilliant, 650, 1, 34, 41, 14.4, 3.5, 130);
    EstimatePlanWeight(st);
    const auto& sm = st.stonemodel;
    EXPECT_EQ(num::Format(sm.TablePercent, u"0.00"), "57.30");
    EXPECT_EQ(num::Format(sm.TableWidthMm, u"0.0000"), "3.7246");
    EXPECT_DOUBLE_EQ(sm.Plans.Weight[2], 1.030);
    EXPECT_EQ(sm.Plans.Weight[0], 0);  // only the current plan is weighed
    EXPECT_EQ(num::Format(sm.Spread, u"0.00"), "-1.58");
    EXPECT_EQ(sm.Deduct, 0);
    EXPECT_FLOAT_EQ(sm.Plans.Table[2], sm.TablePercent);
}

// Expected raw weights of each shape's formula: diameter 5 mm, emerald step values B3 45 and T3 35.
// Ratios sit on both sides of the thresholds; the rows at the thresholds are worked by hand below.
TEST(PlanWeight, EveryShapeFormulaWithItsRatioThresholds) {
    struct Case {
        int shape;
        double ratio;
        float ca;
        double ba, ch, g, taper, corner, wa;
        double raw;
        float table;
    } cases[] = {
        {1, 1.00, 34, 41, 14.4, 3.5, 0, 0, 130, 0.468827631915, 57.3022f},
        {2, 1.49, 34, 41, 14, 3.5, 0, 0, 100, 0.632301601662, 58.4883f},  // k 0.0059
        {2, 1.50, 34, 41, 14, 3.5, 0, 0, 100, 0.625756302751, 58.4883f},  // k 0.0058
        {2, 1.99, 34, 41, 14, 3.5, 0, 0, 100, 0.830170028317, 58.4883f},
        {2, 2.00, 34, 41, 14, 3.5, 0, 0, 100, 0.833924566133, 58.4883f},  // r' 1.999, x 1.0
        {2, 2.05, 34, 41, 14, 3.5, 0, 0, 100, 0.839762038096, 58.4883f},  // r' 1.999, x 1.007
        {2, 2.10, 34, 41, 14, 3.5, 0, 0, 100, 0.845849879488, 58.4883f},  // k 0.0056, no correction
        {3, 1.19, 35, 42, 13, 3.0, 0, 0, 80, 0.552804586927, 62.8682f},   // k 0.0061
        {3, 1.20, 35, 42, 13, 3.0, 0, 0, 80, 0.53917298502, 62.8682f},    // k 0.0059
        {3, 1.49, 35, 42, 13, 3.0, 0, 0, 80, 0.669473123067, 62.8682f},
        {3, 1.50, 35, 42, 13, 3.0, 0, 0, 80, 0.673516920454, 62.8682f},  // r' 1.499, x 1.0
        {3, 1.55, 35, 42, 13, 3.0, 0, 0, 80, 0.683956432721, 62.8682f},  // r' 1.499, x 1.0155
        {3, 1.60, 35, 42, 13, 3.0, 0, 0, 80, 0.694527898482, 62.8682f},  // k 0.0057
        {4, 1.35, 33, 40, 13, 3.5, 0, 0, 90, 0.596757497265, 59.9635f},
        {5, 1.00, 36, 41, 15, 4.0, 0, 0, 90, 0.458856524623, 58.7085f},
        {5, 1.20, 36, 41, 15, 4.0, 0, 0, 90, 0.48730562915, 58.7085f},
        {6, 1.00, 34, 41, 12, 3.0, 40, 0, 100, 0.631976888752, 74.8401f},
        {6, 1.10, 34, 41, 12, 3.0, 70, 0, 100, 0.809763793719, 76.0653f},
        {7, 2.50, 38, 43, 10, 2.0, 80, 0, 50, 1.49566668109, 74.4012f},
        {8, 1.50, 36, 44, 12, 3.0, 30, 0, 60, 0.846700164687, 66.9668f},
        {9, 1.00, 34, 40, 12, 3.0, 0, 0, 70, 0.3771012825, 33.2278f},
        {10, 1.30, 35, 45, 11, 3.0, 60, 20, 80, 0.758027775527, 68.5807f},
        {11, 1.00, 33, 42, 14, 3.0, 0, 0, 60, 0.643288875506, 56.8838f},
        {12, 1.00, 36, 44, 12, 3.0, 30, 0, 60, 0.492287831527, 66.9668f},
    };
    for (const Case& c : cases) {
        plan::WeightInputs in;
        in.Shape = c.shape;
        in.DiameterPx = 500;
        in.PixelsPerMm = 100;
        in.Ratio = c.ratio;
        in.CrownAngle = c.ca;
        in.BottomAngle = c.ba;
        in.CrownHeight = c.ch;
        in.Girdle = c.g;
        in.Taper = c.taper;
        in.Corner = c.corner;
        in.WeightAdjust = c.wa;
        in.B3 = 45;
        in.T3 = 35;
        plan::WeightFigures f;
        plan::EstimateWeight(in, f);
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " ratio " << c.ratio);
        EXPECT_NEAR(f.RawWeight, c.raw, c.raw * 1e-9);
        EXPECT_NEAR(f.TablePercent, c.table, 1e-3);
        EXPECT_DOUBLE_EQ(f.Weight, num::ReadNumber(num::Format(c.raw, u"0.000")));
    }

    // The table's rows at the ratio thresholds, worked by hand: Dm 5 mm, tan 41 = 0.8692867,
    // tan 42 = 0.9004040; a crown factor is 1 + (CA - a) x b.
    // Brilliant: T = 5 x 0.573022 = 2.865112, P = 2.5 x tan 41 = 2.173217, C = 0.72,
    //   g = 5 x (3.5 - 1.3) / 100 = 0.11: W = 0.004843 x (25 x (0.72 + 2.173217 + 0.33)
    //   + 0.72 x 2.865112^2 + 0.72 x 2.865112 x 5) = 0.004843 x 96.80521 = 0.468828.
    // Marquise: H = 5 x (0.81 x 14 + 2.4 x (3.5 - 3)) / 100 + 2.6 x tan 41 = 0.627 + 2.260146
    //   = 2.887146, crown factor (34.5, 0.007) at 34 = 0.9965; r 2.05 counts as 1.999 with k
    //   0.0058 and the factor 1 + 0.14 x 0.05 = 1.007; r 2.1 takes k 0.0056 as it is.
    // Pear: H = 5 x (0.81 x 13 + 2.4 x (3 - 1.6)) / 100 + 2.6 x tan 42 = 0.6945 + 2.341051
    //   = 3.035551, crown factor at 35 = 1.0035; r 1.5 counts as 1.499 with k 0.0059 and the
    //   factor 1.0; r 1.6 takes k 0.0057.
    struct Worked {
        int shape;
        double ratio, raw;
    } worked[] = {
        {1, 1.00, 0.468828},
        {2, 2.05, 0.0058 * 1.999 * 25 * 2.887146 * 0.9965 * 1.007},
        {2, 2.10, 0.0056 * 2.1 * 25 * 2.887146 * 0.9965},
        {3, 1.50, 0.0059 * 1.499 * 25 * 3.035551 * 1.0035},
        {3, 1.60, 0.0057 * 1.6 * 25 * 3.035551 * 1.0035},
    };
    for (const Worked& w : worked) {
        const auto row = std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) {
            return c.shape == w.shape && c.ratio == w.ratio;
        });
        ASSERT_NE(row, std::end(cases)) << w.shape << " " << w.ratio;
        EXPECT_NEAR(row->raw, w.raw, 2e-6) << "shape " << w.shape << " ratio " << w.ratio;
    }
}

TEST(PlanWeight, MarquiseAndPearKeepTheOperatorsRatio) {
    TestStation ts;
    Station& st = *ts;
    SetPlan(st, Shapes::Marquise, 500, 2.05, 34, 41, 14, 3.5, 100);
    EstimatePlanWeight(st);
    EXPECT_EQ(st.stonemodel.Plans.AspectRatio[0], 2.05);
    EXPECT_DOUBLE_EQ(st.stonemodel.Plans.Weight[0], 0.840);
    SetPlan(st, Shapes::Pear, 500, 1.5, 35, 42, 13, 3, 80);
    EstimatePlanWeight(st);
    EXPECT_EQ(st.stonemodel.Plans.AspectRatio[0], 1.5);
}

TEST(PlanWeight, EmeraldStepValuesNeverReadCountAsZero) {
    plan::WeightInputs in;
    in.Shape = Shapes::Emerald;
    in.DiameterPx = 500;
    in.Ratio = 1.5;
    in.CrownAngle = 36;
    in.BottomAngle = 44;
    in.CrownHeight = 12;
    in.Girdle = 3;
    in.Taper = 30;
    in.WeightAdjust = 60;
    plan::WeightFigures withSteps, without;
    plan::EstimateWeight(in, without);
    in.B3 = 45;
    in.T3 = 35;
    plan::EstimateWeight(in, withSteps);
    // f drops by 0.0136 x 5 + 0.0034 x 5 with the steps, by 0.0136 x 50 + 0.0034 x 40 without.
    const double fWith =
        1 + 0.02 * 1 + 0.005 * (withSteps.TablePercent - 55) - 0.003 * 7.5 + 0 - 0.068 - 0.017;
    const double fWithout = fWith + 0.068 + 0.017 - 0.68 - 0.136;
    EXPECT_NEAR(without.RawWeight / withSteps.RawWeight, fWithout / fWith, 1e-12);
}

TEST(PlanWeight, TableKeptWhenCrownAngleOrDiameterTooSmall) {
    plan::WeightInputs in;
    in.Shape = Shapes::Brilliant;
    in.DiameterPx = 650;
    in.CrownAngle = 1;  // not above 1 degree
    in.BottomAngle = 41;
    in.CrownHeight = 14.4;
    in.Girdle = 3.5;
    plan::WeightFigures f;
    f.TablePercent = 55.5f;
    f.TableWidthMm = 3.5;
    plan::EstimateWeight(in, f);
    EXPECT_EQ(f.TablePercent, 55.5f);
    EXPECT_EQ(f.TableWidthMm, 3.5);
    in.CrownAngle = 34;
    in.DiameterPx = 1;  // not above 1 pixel
    plan::EstimateWeight(in, f);
    EXPECT_EQ(f.TablePercent, 55.5f);
}

TEST(PlanWeight, ZeroDiameterLeavesSpreadAndUnknownShapeWeighsNothing) {
    plan::WeightInputs in;
    in.Shape = Shapes::Brilliant;
    in.DiameterPx = 0;
    in.CrownAngle = 34;
    in.BottomAngle = 41;
    in.CrownHeight = 14.4;
    in.Girdle = 3.5;
    plan::WeightFigures f;
    f.Spread = -12;
    plan::EstimateWeight(in, f);
    EXPECT_EQ(f.Spread, -12);
    EXPECT_EQ(f.Deduct, 2);

    in.Shape = 13;
    in.DiameterPx = 650;
    plan::EstimateWeight(in, f);
    EXPECT_EQ(f.RawWeight, 0);
    EXPECT_EQ(f.Weight, 0);
}

TEST(PlanWeight, DeductBands) {
    struct Case {
        double spread;
        int deduct;
    } cases[] = {{0, 0},   {4.99, 0},  {-4.99, 0}, {5, 1},      {-5, 1}, {9.99, 1}, {10, 2},
                 {-12, 2}, {14.99, 2}, {15, 3},    {-19.99, 3}, {20, 4}, {-20, 4},  {80, 4}};
    for (const auto& c : cases) EXPECT_EQ(plan::DeductOf(c.spread), c.deduct) << c.spread;
}

// The published estimate for round brilliants, diameter^2 x depth x 0.0061 (millimetres, depth =
// crown height + girdle + pavilion depth), agrees with the Brilliant formula within 5 % over usual
// proportions: diameters 3..10 mm, crown 32..36 deg, pavilion 40..42 deg, table 53..62 %, girdle
// 2.5..4.5 %, weight adjustment 130.
TEST(PlanWeight, BrilliantAgreesWithPublishedRoundEstimateWithinFivePerCent) {
    for (double dm : {3.0, 4.5, 6.5, 8.0, 10.0})
        for (float ca : {32.0f, 33.0f, 34.0f, 35.0f, 36.0f})
            for (double ba : {40.0, 40.5, 41.0, 41.5, 42.0})
                for (double table : {53.0, 55.0, 57.0, 60.0, 62.0})
                    for (double g : {2.5, 3.0, 3.5, 4.0, 4.5}) {
                        const double ch = (100 - table) / 2 * std::tan(ca * num::DegreeFactor);
                        plan::WeightInputs in;
                        in.Shape = Shapes::Brilliant;
                        in.DiameterPx = dm * 100;
                        in.PixelsPerMm = 100;
                        in.CrownAngle = ca;
                        in.BottomAngle = ba;
                        in.CrownHeight = ch;
                        in.Girdle = g;
                        in.WeightAdjust = 130;
                        plan::WeightFigures f;
                        plan::EstimateWeight(in, f);
                        const double depthMm = dm * (ch + g + 50 * std::tan(ba * num::DegreeFactor)) / 100;
                        const double published = dm * dm * depthMm * 0.0061;
                        EXPECT_NEAR(f.RawWeight / published, 1.0, 0.05)
                            << dm << " mm, crown " << ca << ", pavilion " << ba << ", table " << table
                            << ", girdle " << g;
                    }
}

TEST(PlanWeight, AWeightSetsTheStarValueBackAndNoWeightLeavesIt) {
    struct Case {
        int shape;
        double star;
    } cases[] = {{Shapes::Brilliant, 50}, {13, 7}};  // shape 13 weighs nothing
    for (const Case& c : cases) {
        TestStation ts;
        Station& st = *ts;
        st.definitions.PixelsPerMm = 100;
        SetPlan(st, c.shape, 650, 1, 34, 41, 14.4, 3.5, 130);
        st.stonemodel.StarValue = 7;
        EstimatePlanWeight(st);
        EXPECT_EQ(st.stonemodel.StarValue, c.star) << c.shape;
    }
}
