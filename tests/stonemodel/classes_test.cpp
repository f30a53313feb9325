/*
 * Checks how a plan's diameter, weight and girdle value are sorted into classes. The edge tables
 * call the plan:: functions directly with plain numbers, while the other tests fill a plan slot of
 * a TestStation, run the station function and read the class it leaves in st.stonemodel. The two
 * routes meet in the same bands, so moving a band means changing the expected values in both. The
 * tests that compare class texts call InitTextTables first.
 */
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "stonemodel/plan_math.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// Charni of a diameter given in whole hundredths of a millimetre, from the bands as decimals.
float ExpectedCharni(int h) {
    if (h <= 90) return 0;
    if (h <= 100) return 0.1f;
    if (h <= 110) return 0.5f;
    if (h <= 115) return 1;
    if (h <= 125) return 2;
    if (h <= 135) return 3;
    if (h <= 145) return 4;
    if (h <= 155) return 5;
    if (h <= 170) return 6;
    if (h <= 190) return 7;
    if (h <= 200) return 7.5f;
    // Above 2.00 mm the bands are 0.1 mm wide, include their upper end and rise by 0.5: 620 falls
    // in 611 to 620, i = 41, giving 28.5. The last band, i = 150, ends at 1710 with 83; anything
    // larger falls through to 0.
    for (int i = 0; i <= 150; ++i)
        if (h > 200 + 10 * i && h <= 210 + 10 * i) return 8 + 0.5f * i;
    return 0;
}

}  // namespace

TEST(PlanClasses, EveryTwoDecimalDiameterGetsItsCharni) {
    TestStation ts;
    Station& st = *ts;
    // 100 px/mm and a calibration whose pixels are not whole hundredths of a millimetre.
    for (double k : {100.0, 37.5}) {
        st.definitions.PixelsPerMm = k;
        // The range starts below the first band and runs past the last one, so both zero results
        // are covered.
        for (int h = 50; h <= 1720; ++h) {
            st.stonemodel.Plans.Diameter[0] = h * k / 100;
            FindCharni(st);
            // Exact float equality holds only if a diameter on a band edge stays in its band after
            // the trip through pixels.
            ASSERT_EQ(st.stonemodel.CHARNI, ExpectedCharni(h)) << h / 100.0 << " mm at " << k << " px/mm";
        }
    }
}

TEST(PlanClasses, CharniEdgesAndDiametersBetweenHundredths) {
    struct Case {
        double mm;
        float charni;
    } cases[] = {{0.9, 0},     {0.9001, 0.1f}, {2.0, 7.5f},  {2.05, 8}, {2.1, 8},
                 {2.15, 8.5f}, {6.2, 28.5f},   {6.2034, 29}, {7.7, 36}, {10.3, 49},
                 {17.1, 83},   {17.1001, 0},   {17.2, 0},    {-1, 0}};
    // Values between hundredths are not rounded first: 6.2 gives 28.5, but 6.2034 already belongs
    // to the next band, 29.
    for (const auto& c : cases) EXPECT_EQ(plan::CharniOf(c.mm), c.charni) << c.mm;
}

TEST(PlanClasses, SizeClassAtItsBandEdges) {
    struct Case {
        double w;
        int cls;
    } cases[] = {{0, 0},      {0.079, 0}, {0.08, 1},   {0.179, 1}, {0.18, 2},   {0.229, 2}, {0.23, 3},
                 {0.299, 3},  {0.3, 4},   {0.379, 4},  {0.38, 5},  {0.449, 5},  {0.45, 6},  {0.499, 6},
                 {0.5, 7},    {0.699, 7}, {0.7, 8},    {0.899, 8}, {0.9, 9},    {0.949, 9}, {0.95, 10},
                 {0.999, 10}, {1.0, 11},  {1.499, 11}, {1.5, 12},  {1.999, 12}, {2.0, 0},   {7.3, 0}};
    // Unlike the charni bands, these include their lower edge: 0.179 is class 1 and 0.18 is class
    // 2. From 2.0 up the class is 0 again, as below 0.08.
    for (const auto& c : cases) EXPECT_EQ(plan::SizeClassOf(c.w), c.cls) << c.w;
}

TEST(PlanClasses, WeightClassSetsSizeAndCharniOfTheCurrentPlan) {
    TestStation ts;
    Station& st = *ts;
    InitTextTables(st);
    auto& sm = st.stonemodel;
    // A slot other than 0 shows that the current plan is the one read.
    sm.PlanSlot = 1;
    sm.Plans.Weight[1] = 0.08;
    sm.Plans.Diameter[1] = 205;
    st.definitions.PixelsPerMm = 100;
    WeightClass(st);
    EXPECT_EQ(sm.SizeClass, 1);
    EXPECT_EQ(CurrentSizeText(st), "+11 ");
    EXPECT_EQ(sm.CHARNI, 8);

    // From 2 ct up the text is the weight rounded to a whole number, halves to even: 2.5 gives
    // 2.00 and 3.5 gives 4.00.
    struct Case {
        double w;
        const char* text;
    } texts[] = {{1.999, "+1.5"}, {0.4, "2.5p"}, {0.6, "+0.5"},  {2.0, "2.00"},
                 {2.5, "2.00"},   {3.5, "4.00"}, {12.7, "13.00"}};
    for (const auto& c : texts) {
        sm.Plans.Weight[1] = c.w;
        WeightClass(st);
        EXPECT_EQ(CurrentSizeText(st), c.text) << c.w;
    }
}

TEST(PlanClasses, GirdleClassAtItsBandEdgesWithTheWeightsAllowance) {
    struct Case {
        double v, w;
        int cls;
    } cases[] = {// 1 ct and above: no allowance.
                 {0.09, 1, 0},
                 {0.1, 1, 1},
                 {0.5, 1, 1},
                 {0.51, 1, 2},
                 {1.2, 1, 2},
                 {1.21, 1, 3},
                 {1.7, 1, 3},
                 {1.71, 1, 4},
                 {2.95, 1, 4},
                 {2.96, 1, 5},
                 {4.2, 1, 5},
                 {4.21, 1, 6},
                 {5.69, 1, 6},
                 {5.7, 1, 7},
                 {12, 1, 7},
                 {-0.2, 1, 0},
                 // A measured girdle minus the allowance: 2.51 - 1.30 lands just below 1.21 in binary.
                 {2.51 - 1.30, 1, 3},
                 // 0.3 up to 0.7 ct: +0.2; below 0.3 ct: +0.3.
                 {0.45, 0.25, 2},
                 {0.45, 0.8, 1},
                 {0.31, 0.3, 2},
                 {0.3, 0.3, 1},
                 {0.31, 0.699, 2},
                 {0.31, 0.7, 1},
                 {-0.2, 0.29, 1},
                 {-0.21, 0.29, 0}};
    // The allowance is added before the bands are applied: 0.45 on 0.25 ct counts as 0.75, class
    // 2, while on 0.8 ct it stays 0.45, class 1.
    for (const auto& c : cases)
        EXPECT_EQ(plan::GirdleClassOf(c.v, c.w), c.cls) << c.v << " on " << c.w << " ct";
}

TEST(PlanClasses, GradeGirdleThicknessUsesTheCurrentPlansWeight) {
    TestStation ts;
    Station& st = *ts;
    InitTextTables(st);
    st.stonemodel.PlanSlot = 3;
    st.stonemodel.Plans.Weight[3] = 0.25;
    // Without the 0.3 allowance for 0.25 ct, 0.45 would be class 1.
    GradeGirdleThickness(st, 0.45);
    EXPECT_EQ(st.stonemodel.GirdleClass, 2);
    EXPECT_EQ(st.core.GirdleNames[st.stonemodel.GirdleClass], "THIN   ");
}
