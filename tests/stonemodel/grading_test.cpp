#include <gtest/gtest.h>

#include "definitions/definitions_services.h"
#include "stonemodel/plan_math.h"
#include "stonemodel/stonemodel_services.h"
#include "class_tables_fixture.h"
#include "test_support.h"

namespace {

// An excellent Brilliant: every graded value in row 4 of its column, every deviation 0.
struct GradingStation {
    TestStation ts;
    Station& st = *ts;
    GradingStation() {
        fixtures::FillBrilliantClassTables(st.definitions);
        auto& sm = st.stonemodel;
        auto& p = sm.Plans;
        p.ShapeType[0] = Shapes::Brilliant;
        p.Diameter[0] = 650;
        p.BottomAngle[0] = 41;  // pavilion depth 43.46
        p.TopAngle[0] = 34.5f;
        p.CrownHeight[0] = 14.5;
        p.Girdle[0] = 3.5;  // graded 2.2 with allowance 130
        p.TotalDepth[0] = 61;
        p.AspectRatio[0] = 1;
        sm.TablePercent = 56;
        sm.CurrentGirdleAllowance = 130;
        auto& m = st.measurement.Stats;
        m.Bot_Min = m.Bot_Max = 41;
        m.Top_Min = m.Top_Max = 34.5;
        m.Crn_Hgt_Min = m.Crn_Hgt_Max = 14.5;
        m.Pav_Hgt_Min = m.Pav_Hgt_Max = 43;
        m.Tbl_Min = m.Tbl_Max = 56;
        m.Grd_Min = m.Grd_Max = 3.5;
        sm.Measured.DiaMin = sm.Measured.DiaMax = sm.Measured.DiaMean = 650;
    }
};

}  // namespace

TEST(Grading, ExcellentPlanGradesExcellentEverywhere) {
    GradingStation g;
    GradeCutAndSymmetry(g.st);
    const auto& sm = g.st.stonemodel;
    for (int q = 0; q < CutQuantity::Count; ++q) {
        EXPECT_EQ(sm.CutClass[q], 5) << q;
        EXPECT_EQ(sm.ClassRank[q], 1) << q;
    }
    EXPECT_EQ(sm.OverallCutClass, 5);
    EXPECT_EQ(sm.OverallClassRank, 1);
    for (int q = 0; q < SymmetryQuantity::Count; ++q) EXPECT_EQ(sm.SymmetryClass[q], 5) << q;
    EXPECT_EQ(sm.OverallSymmetryClass, 5);
    // The grading closes the tables with its own last rows.
    EXPECT_EQ(g.st.definitions.CutClassTable.PavilionAngle[9], 99.99);
    EXPECT_EQ(g.st.definitions.CutClassTable.Table[9], 0);
    EXPECT_EQ(g.st.definitions.SymmetryClassTable.Girdle[5], -20);
}

TEST(Grading, AllFiveInsideTheIdealWindowIsIdealWhateverTheBandsSay) {
    GradingStation g;
    g.st.core.IdealWindow = {34.3, 35, 53, 58, 40.5, 41.5, 59, 62, 1.5, 3.0};
    auto& p = g.st.stonemodel.Plans;
    p.TopAngle[0] = 34.3f;    // on the window's lower edge, held in single precision
    p.AspectRatio[0] = 1.04;  // band 8 of its column
    p.CrownHeight[0] = 18.5;  // band 8 of its column
    GradeCutAndSymmetry(g.st);
    const auto& sm = g.st.stonemodel;
    for (int q = 0; q < CutQuantity::Count; ++q) EXPECT_EQ(sm.CutClass[q], CutCodes::Ideal) << q;
    EXPECT_EQ(sm.OverallCutClass, CutCodes::Ideal);

    // One of the five just outside: graded by the bands again.
    p.TopAngle[0] = 35.1f;
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::LengthWidth], 8);
    EXPECT_EQ(sm.CutClass[CutQuantity::CrownAngle], 5);
    EXPECT_EQ(sm.OverallCutClass, 8);
}

TEST(Grading, EqualHighestRanksGoToTheLaterParameter) {
    GradingStation g;
    auto& c = g.st.definitions.CutClassTable;
    c.Rank = {9, 8, 3, 2, 1, 2, 3, 4, 9};
    c.PavilionHeight = {30, 31, 32, 33, 34, 35, 36, 37, 40};  // 43.46 lies in band 9
    g.st.stonemodel.Plans.TopAngle[0] = 29;                   // band 1
    GradeCutAndSymmetry(g.st);
    const auto& sm = g.st.stonemodel;
    EXPECT_EQ(sm.CutClass[CutQuantity::CrownAngle], 1);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionDepth], 9);
    EXPECT_EQ(sm.OverallCutClass, 9);  // the pavilion depth's class
    EXPECT_EQ(sm.OverallClassRank, 9);

    // A higher rank wins wherever it stands.
    c.Rank = {9, 8, 3, 2, 1, 2, 3, 4, 7};
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.OverallCutClass, 1);
    EXPECT_EQ(sm.OverallClassRank, 9);
}

TEST(Grading, ValuesOnALimitBelongToTheBandThePartsColumnRunsTo) {
    GradingStation g;
    auto& sm = g.st.stonemodel;
    auto& p = sm.Plans;
    sm.TablePercent = 61;     // L(3) of the descending table column: band 3
    p.BottomAngle[0] = 40.4;  // L(3) of an ascending column: band 4
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::Table], 3);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionAngle], 4);

    // A limit widened by 0.02 (30.1 typed in row 4) and a single-precision crown angle on it.
    auto& c = g.st.definitions.CutClassTable;
    c.CrownAngle[4] = 30.1 - 0.02;
    c.CrownAngle[3] = 29.5;
    c.CrownAngle[2] = 29;
    c.CrownAngle[1] = 28.5;
    c.CrownAngle[0] = 28;
    p.TopAngle[0] = 30.08f;
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::CrownAngle], 5);

    // The length-to-width column in single precision: 1.496 typed as 1.5 - 0.004.
    c.LWRatio = {0.9f, 0.95f, 0.97f, 0.98f, 0.99f, static_cast<float>(1.5f - 0.004), 1.6f, 1.7f, 1.8f};
    p.AspectRatio[0] = 1.496;
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::LengthWidth], 6);
}

TEST(Grading, ValueOutsideEveryBandIsOutOfBandNotThePreviousGrade) {
    GradingStation g;
    auto& sm = g.st.stonemodel;
    GradeCutAndSymmetry(g.st);
    ASSERT_EQ(sm.CutClass[CutQuantity::PavilionAngle], 5);

    sm.Plans.BottomAngle[0] = 37.9;  // below L(0)
    sm.Plans.AspectRatio[0] = 100;   // at or above L(9)
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionAngle], CutCodes::OutOfBand);
    EXPECT_EQ(sm.ClassRank[CutQuantity::PavilionAngle], 0);
    EXPECT_EQ(sm.CutClass[CutQuantity::LengthWidth], CutCodes::OutOfBand);
    EXPECT_EQ(sm.CutClass[CutQuantity::CrownAngle], 5);
    // The rest grade the stone: its pavilion depth (38.9) lies in the worst band.
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionDepth], 1);
    EXPECT_EQ(sm.OverallCutClass, 1);

    // Back inside: graded again.
    sm.Plans.BottomAngle[0] = 41;
    sm.Plans.AspectRatio[0] = 1;
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionAngle], 5);
    EXPECT_EQ(sm.OverallCutClass, 5);
}

TEST(Grading, ANewProgramFolderHoldsUsualBrilliantBands) {
    GradingStation g;
    // The seeded tables instead of the fixture's.
    g.st.definitions.CutClassTable = {};
    g.st.definitions.SymmetryClassTable = {};
    LoadShapeClassTables(g.st);
    ASSERT_TRUE(g.ts.Prompts().History.empty());
    GradeCutAndSymmetry(g.st);
    const auto& sm = g.st.stonemodel;
    EXPECT_EQ(sm.OverallCutClass, 5);
    EXPECT_EQ(sm.OverallSymmetryClass, 5);
    // Every parameter out of every band: no class at all.
    auto& p = g.st.stonemodel.Plans;
    p.BottomAngle[0] = 20;
    p.TopAngle[0] = 20;
    p.CrownHeight[0] = 1;
    p.Girdle[0] = 0;
    g.st.stonemodel.CurrentGirdleAllowance = 130;  // graded -1.3
    p.TotalDepth[0] = 30;
    p.AspectRatio[0] = 0.5;
    g.st.stonemodel.TablePercent = 90;
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.OverallCutClass, CutCodes::OutOfBand);
}

TEST(Grading, SettingsChooseMeasuredTableHeightAndPavilionDepth) {
    GradingStation g;
    auto& gs = g.st.definitions.GeneralSettings;
    auto& sm = g.st.stonemodel;
    gs[87] = 1;
    g.st.measurement.Stats.Tbl_Max = 66.04;  // rounds to 66.0: band 1 of the table
    gs[81] = 1;
    sm.UsableHeight = 650 * 0.6449;  // 64.49 %, rounds to 64.5: band 7
    gs[88] = 1;                      // pavilion depth = 64.5 - 14.5 - 3.5 = 46.5: band 8
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::Table], 1);
    EXPECT_EQ(sm.CutClass[CutQuantity::TotalDepth], 7);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionDepth], 8);
}

TEST(Grading, MeasuringRunFlagTakesTheRunsHeightOnce) {
    GradingStation g;
    auto& sm = g.st.stonemodel;
    sm.UsableHeight = 387;  // 387 / 600 = 64.5 %: band 7
    sm.Measured.DiaMean = 600;
    sm.Measured.GirdleMinimaMean = 1.2;  // band 3
    sm.RunGradingFlag = 1;
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::TotalDepth], 7);
    EXPECT_EQ(sm.CutClass[CutQuantity::Girdle], 3);
    EXPECT_EQ(sm.RunGradingFlag, 0);
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::TotalDepth], 5);

    sm.RunGradingFlag = 2;  // height from the run, girdle from the plan
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::TotalDepth], 7);
    EXPECT_EQ(sm.CutClass[CutQuantity::Girdle], 5);
    EXPECT_EQ(sm.RunGradingFlag, 0);
}

TEST(Grading, PavilionDepthByShape) {
    GradingStation g;
    auto& sm = g.st.stonemodel;
    auto& c = g.st.definitions.CutClassTable;
    c.PavilionHeight = {10, 20, 30, 40, 43, 44, 50, 60, 70};
    sm.Plans.BottomAngle[0] = 41;
    sm.Plans.ShapeType[0] = Shapes::Princess;  // 50 tan 41 x sqrt 2 = 61.5: band 8
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionDepth], 8);
    sm.Plans.ShapeType[0] = Shapes::Emerald;  // the value itself is the depth: 41, band 4
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.CutClass[CutQuantity::PavilionDepth], 4);
}

TEST(Grading, SymmetryAtARowsLimitTakesTheLaterBand) {
    GradingStation g;
    auto& stats = g.st.measurement.Stats;
    auto& sm = g.st.stonemodel;
    g.st.definitions.SymmetryClassTable.PavilionAngle = {5, 3, 0.3, 0.2, 0.1, 0, 0, 0};
    stats.Bot_Min = 41.0;
    stats.Bot_Max = 41.3;             // 0.3, exactly the row 2 limit: code 3
    stats.Top_Max = 34.5 + 5;         // the row 0 limit itself: code 1
    stats.Crn_Hgt_Max = 14.5 + 5.1;   // above row 0: no band
    stats.Tbl_Min = 56 + 25;          // -25, below the closing row: no band
    sm.Measured.DiaMax = 650 * 1.02;  // 2 %: code 3
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::PavilionAngle], 3);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::CrownAngle], 1);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::CrownHeight], SymmetryNoBand);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::Table], SymmetryNoBand);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::Diameter], 3);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::Girdle], 5);
    EXPECT_EQ(sm.OverallSymmetryClass, 1);  // the smallest code
}

TEST(Grading, SymmetryWithNoMeasuredDiameterTakesMean100) {
    GradingStation g;
    auto& sm = g.st.stonemodel;
    sm.Measured.DiaMean = 0;
    sm.Measured.DiaMin = 0;
    sm.Measured.DiaMax = 1;  // 1 % of the mean 100
    GradeCutAndSymmetry(g.st);
    EXPECT_EQ(sm.Measured.DiaMean, 100);
    EXPECT_EQ(sm.SymmetryClass[SymmetryQuantity::Diameter], 4);
}

TEST(Grading, EveryDeviationInNoBandGivesOverall8) {
    plan::GradingTables t;
    for (auto& col : t.Symmetry) col = {1, 0.8, 0.6, 0.4, 0.2, -20};
    std::array<float, SymmetryQuantity::Count> dev;
    dev.fill(1.1f);
    const plan::SymmetryGrade s = plan::GradeSymmetry(dev, t);
    EXPECT_EQ(s.Overall, SymmetryNoBand);
}
