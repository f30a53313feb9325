// What the report windows show, from the station's state without a window: the standard report's
// cells and formats, the facet reports' rows, the side view's two sets, the girdle plot's traces
// and the four plans.
#include <gtest/gtest.h>

#include <cmath>

#include "definitions/definitions_services.h"
#include "reports/report_texts.h"
#include "test_support.h"

namespace {

void SetSlot(Station& st, GeneralSlot slot, double value) {
    st.definitions.GeneralSettings[SlotIndex(slot)] = value;
}

// A measured round: slot-0 diameter 520 px, L/W 1.45, 100 px to the millimetre; view diameters
// 495 to 505 around a mean of 500, so a cell that takes the one diameter for the other shows it.
struct Measured {
    TestStation ts;
    Station& st = *ts;
    Measured() {
        st.definitions.PixelsPerMm = 100;
        auto& p = st.stonemodel.Plans;
        p.Diameter[0] = 520;
        p.AspectRatio[0] = 1.45;
        auto& s = st.measurement.Stats;
        s.Dia_Mean = 500;
        s.Dia_Min = 495;
        s.Dia_Max = 505;
        s.Tbl_Min = 56;
        s.Tbl_Max = 58;
        s.Tbl_Mean = 57;
        s.Grd_Min = 3.3;
        s.Grd_Max = 4.3;
        s.Grd_Mean = 3.8;
        s.Grd_Min_Max = 0;
        st.stonemodel.UsableHeight = 520 * 0.62;  // 62 % deep
        for (int i = 0; i < 10; ++i) st.core.ClassNames[i] = QString("C%1xyz").arg(i).left(5);
    }
};

}  // namespace

TEST(StandardReport, LengthAndDiameterCellsInBothFormatSets) {
    Measured m;
    const StandardReportTexts coarse = FillStandardReport(m.st, false);
    // 520 px at 100 px/mm is 5.20 mm wide; 5.20 x 1.45 = 7.54 mm long.
    EXPECT_EQ(coarse.Field[71], "1:1.450 = 5.20X7.54mm");
    // The diameter row is the view diameters': mean 500, minimum 495, maximum 505 px.
    EXPECT_EQ(coarse.Field[4], "5.00");
    EXPECT_EQ(coarse.Field[2], "4.95");
    EXPECT_EQ(coarse.Field[3], "5.05");
    // (505 - 495) x 100 / 500 = 2.0 %
    EXPECT_EQ(coarse.Field[1], "2.0%");
    // The total height by plan 0's diameter: 100 x 322.4 / 520 = 62.0 % (by the mean 500 it would
    // read 64.5); 322.4 px = 3.224 mm.
    EXPECT_EQ(coarse.Field[45], "62.0");
    EXPECT_EQ(coarse.Field[46], "3.224mm");
    const StandardReportTexts fine = FillStandardReport(m.st, true);
    EXPECT_EQ(fine.Field[71], "1:1.450 = 5.200X7.540mm");
    EXPECT_EQ(fine.Field[4], "5.000");
    EXPECT_EQ(fine.Field[1], "2.00%");
    EXPECT_EQ(fine.Field[45], "62.00");
    // The In MM row keeps its format and takes the mean: 500 px = 5.000 mm, 57 % of it 2.850 mm.
    EXPECT_EQ(coarse.Field[50], "5.000");
    EXPECT_EQ(coarse.Field[72], "2.850");
    EXPECT_EQ(fine.Field[72], "2.850");
}

TEST(StandardReport, GirdleMinimaDerivedFromTheBezelGirdleLessTheWeightAdjustment) {
    Measured m;
    m.st.stonemodel.CurrentWeightAdjust = 130;
    const StandardReportTexts t = FillStandardReport(m.st, false);
    // (4.3 - 1.30) x 500 / 100 = 15.0 px, shown as 100 x 15 / 500 = 3.0 %; min 2.0, mean 2.5.
    const auto& s = m.st.measurement.Stats;
    EXPECT_NEAR(s.Grd_Min_Max, 15.0, 1e-9);
    EXPECT_NEAR(s.Grd_Min_Min, 10.0, 1e-9);
    EXPECT_NEAR(s.Grd_Min_Mean, 12.5, 1e-9);
    EXPECT_EQ(t.Field[39], "3.0");
    EXPECT_EQ(t.Field[38], "2.0");
    EXPECT_EQ(t.Field[40], "2.5");
    EXPECT_EQ(t.Field[37], "1.0%");
    // Measured minima are kept as they are: 100 x 26 / 500.
    m.st.measurement.Stats.Grd_Min_Max = 26;
    EXPECT_EQ(FillStandardReport(m.st, false).Field[39], "5.2");
}

TEST(StandardReport, TitlesAndTableMeanFollowTheGradingSettings) {
    Measured m;
    SetSlot(m.st, GeneralSlot::GradeMeasuredPavilion, 0);
    SetSlot(m.st, GeneralSlot::GradeMaximumTable, 1);
    SetSlot(m.st, GeneralSlot::GradeMeasuredHeight, 0);
    const auto titles = StandardReportTitles(m.st);
    EXPECT_EQ(titles[0], "Pav Depth ");
    EXPECT_EQ(titles[1], "TblMax");
    EXPECT_EQ(titles[2], "Tot Height");
    const StandardReportTexts t = FillStandardReport(m.st, false);
    EXPECT_EQ(t.Field[34], "58.0");
    EXPECT_EQ(t.Field[34], t.Field[33]);
    SetSlot(m.st, GeneralSlot::GradeMeasuredPavilion, 1);
    SetSlot(m.st, GeneralSlot::GradeMaximumTable, 0);
    SetSlot(m.st, GeneralSlot::GradeMeasuredHeight, 1);
    EXPECT_EQ(StandardReportTitles(m.st), (std::array<QString, 3>{"Act Pav-Hgt", "Table ", "Act Height"}));
    EXPECT_EQ(FillStandardReport(m.st, false).Field[34], "57.0");
}

TEST(StandardReport, ClassCellsByCode) {
    Measured m;
    auto& sm = m.st.stonemodel;
    // Every statistic measured: a row's symmetry cell grades its deviation.
    auto& s = m.st.measurement.Stats;
    s.Top_Min = 33.5, s.Top_Max = 34.5, s.Top_Mean = 34;
    s.Crn_Hgt_Min = 14.5, s.Crn_Hgt_Max = 15.5, s.Crn_Hgt_Mean = 15;
    s.Bot_Min = 40.5, s.Bot_Max = 41.5, s.Bot_Mean = 41;
    s.Pav_Hgt_Min = 42.5, s.Pav_Hgt_Max = 43.5, s.Pav_Hgt_Mean = 43;
    struct Case {
        int code;
        QString cut, sym;
    };
    // A run filled the culet and table off-centre (0.0, a centred stone).
    m.st.measurement.Directions.PavilionAngle[0] = 41;
    // Codes count from 1; 8 (in no band) names entry 7; 0 has no entry: the cut cell shows
    // "---", the symmetry cell is not written.
    const Case cases[] = {{1, "C0xyz", "C0"}, {8, "C7xyz", "C7"}, {0, "---", ""}};
    for (const Case& c : cases) {
        sm.CutClass.fill(static_cast<int16_t>(c.code));
        sm.SymmetryClass.fill(static_cast<int16_t>(c.code));
        sm.OverallCutClass = static_cast<int16_t>(c.code);
        sm.OverallSymmetryClass = static_cast<int16_t>(c.code);
        const StandardReportTexts t = FillStandardReport(m.st, false);
        for (int cell : {11, 17, 23, 29, 35, 41, 47, 49, 68})
            EXPECT_EQ(t.Field[cell], c.cut) << c.code << " " << cell;
        for (int cell : {0, 6, 12, 18, 24, 30, 36, 48, 67})
            EXPECT_EQ(t.Field[cell], c.sym) << c.code << " " << cell;
        // The off-centre cells only with a symmetry code.
        EXPECT_EQ(t.Field[56].isEmpty(), c.code == 0);
        if (c.code != 0) EXPECT_EQ(t.Field[56], "0.0-" + c.sym);
    }
}

TEST(StandardReport, HeaderLine) {
    Measured m;
    auto& sm = m.st.stonemodel;
    m.st.records.Particulars.Lot = "L77";
    m.st.records.Particulars.DateText = "01/02/2026";
    sm.Plans.Weight[0] = 1.2345;
    const struct {
        double userWeight;
        const char* text;
    } cases[] = {{0, "U.Wt= 0"}, {1.25, "U.Wt= 1.25"}, {-2, "U.Wt=-2"}};
    for (const auto& c : cases) {
        sm.UserWeight = c.userWeight;
        const auto h = FillStandardReport(m.st, false).Header;
        EXPECT_EQ(h[3], c.text);
        EXPECT_EQ(h[0], "Date=01/02/2026");
        EXPECT_EQ(h[1], "Lot_no=L77");
        EXPECT_EQ(h[2], "Wt=1.235");
    }
    SetSlot(m.st, GeneralSlot::ReportDateToday, 1);
    EXPECT_EQ(FillStandardReport(m.st, false).Header[0], "Date=" + QDate::currentDate().toString("ddMMyyyy"));
}

// The header's weight is the plan's once a view or a run measured the stone: before that, on a
// fresh station, it is only the start-up plan's weight, and the standard, facet and side-view
// reports print "---" there. The operator's own weight prints either way.
TEST(StandardReport, TheHeadersWeightPrintsOnlyOnceAViewOrARunMeasuredTheStone) {
    struct Case {
        const char* Label;
        double Height, MeanDiameter;  // what a view (the height) and a run (the mean) leave
        const char* Weight;
        const char* SideView;  // its weight line: 84.16 of 90 cents is 93.51 %
    };
    const Case cases[] = {
        {"nothing measured", 0, 0, "Wt=---", "Wt=--- / 90.0 Cents = --- %"},
        {"one view", 312, 0, "Wt=0.842", "Wt= 84.2 / 90.0 Cents = 93.51 %"},
        {"a run", 0, 505, "Wt=0.842", "Wt= 84.2 / 90.0 Cents = 93.51 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TestStation ts;
        Station& st = *ts;
        auto& sm = st.stonemodel;
        sm.Plans.Weight[sm.PlanSlot] = 0.8416;
        sm.UserWeight = 0.9;
        sm.UsableHeight = c.Height;
        st.measurement.Stats.Dia_Mean = c.MeanDiameter;
        for (const auto& header : {FillStandardReport(st, false).Header, FillStandardReport(st, true).Header,
                                   FillEightFacetReport(st, false).Header}) {
            EXPECT_EQ(header[2], c.Weight);
            EXPECT_EQ(header[3], "U.Wt= 0.9");
        }
        EXPECT_EQ(ShowFirstSideView(st)[0], c.SideView);
        EXPECT_EQ(ShowAverageSideView(st)[0], c.SideView);
    }
}

TEST(StandardReport, BeforeAnyRunTheCellsThatDivideByTheMeanDiameterShowDashes) {
    TestStation ts;
    Station& st = *ts;
    GradeForStandardReport(st);
    const StandardReportTexts t = FillStandardReport(st, false);
    for (int cell : {1, 37, 38, 39, 40, 41, 45, 46, 47, 48, 49, 50, 51})
        EXPECT_EQ(t.Field[cell], "---") << cell;
    for (const QString& cell : t.Field) EXPECT_NE(cell, "4.7");
    // The derived G-min statistics are 0 when nothing was measured.
    EXPECT_EQ(st.measurement.Stats.Grd_Min_Max, 0);
}

// A statistic that no run filled keeps its start values (crown 34 to 34, pavilion 41 to 41 with no
// mean, table 60 to 50, view diameters 999 to 5 px): its cells show "---" in the standard report
// and in the facet reports; a statistic a run filled shows its values, also when its extremes
// happen to equal the start values.
TEST(ReportStatistics, AStatisticNoRunFilledShowsDashesAndAMeasuredOneItsValues) {
    struct Cells {
        const char* Row;
        int Dev, Min, Max, Avg;  // standard report
        int FacetMean;           // facet reports: mean, minimum, maximum from here
    };
    const Cells crown{"Crn-Ang", 7, 8, 9, 10, 12}, crownHeight{"Crn-Hgt", 13, 14, 15, 16, 9},
        pavilion{"Pav-Ang", 19, 20, 21, 22, 27}, pavilionHeight{"Pav-Depth", 25, 26, 27, 28, 24},
        table{"Table", 31, 32, 33, 34, 6}, girdle{"Grd-Bzl", 66, 64, 65, 63, 15};
    Measured m;  // measured: view diameters, table and girdle; the angles and heights are not
    auto& s = m.st.measurement.Stats;
    auto check = [&](const Cells& c, const std::array<QString, 4>& standard, const std::array<QString, 3>& facet) {
        SCOPED_TRACE(c.Row);
        const StandardReportTexts t = FillStandardReport(m.st, false);
        EXPECT_EQ((std::array<QString, 4>{t.Field[c.Dev], t.Field[c.Min], t.Field[c.Max], t.Field[c.Avg]}), standard);
        const FacetReportTexts f = FillEightFacetReport(m.st, false);
        EXPECT_EQ((std::array<QString, 3>{f.Stat[c.FacetMean], f.Stat[c.FacetMean + 1], f.Stat[c.FacetMean + 2]}),
                  facet);
    };
    const std::array<QString, 4> dashes4{"---", "---", "---", "---"};
    const std::array<QString, 3> dashes3{"---", "---", "---"};
    for (const Cells& c : {crown, crownHeight, pavilion, pavilionHeight}) check(c, dashes4, dashes3);
    check(table, {"2.0%", "56.0", "58.0", "57.0"}, {"57.0", "56.0", "58.0"});
    check(girdle, {"1.0", "3.3", "4.3", "3.8"}, {"3.8", "3.3", "4.3"});
    // The In MM cells of the unmeasured heights, and the girdle names of an unmeasured girdle; the
    // symmetry cell of an unmeasured row grades no deviation.
    StandardReportTexts t = FillStandardReport(m.st, false);
    for (int cell : {6, 12, 18, 24}) EXPECT_EQ(t.Field[cell], "---") << cell;
    for (int cell : {0, 30, 36, 67}) EXPECT_NE(t.Field[cell], "---") << cell;
    EXPECT_EQ(t.Field[52], "---");
    EXPECT_EQ(t.Field[53], "---");
    EXPECT_EQ(t.Field[54], "0.190");  // 3.8 % of 5.00 mm
    // A stone measured at exactly 41 degrees in every direction shows it.
    s.Bot_Min = s.Bot_Max = s.Bot_Mean = 41;
    check(pavilion, {"0.0*", "41.0", "41.0", "41.0"}, {"41.0", "41.0", "41.0"});
    s.Top_Min = 33.5;
    s.Top_Max = 34.5;
    s.Top_Mean = 34;
    check(crown, {"1.0*", "33.5", "34.5", "34.0"}, {"34.0", "33.5", "34.5"});

    // Nothing measured: the diameter, table and girdle rows and the girdle names show "---".
    TestStation fresh;
    GradeForStandardReport(*fresh);
    t = FillStandardReport(*fresh, false);
    for (int cell : {0, 1, 2, 3, 4, 30, 31, 32, 33, 34, 36, 58, 59, 60, 63, 64, 65, 66, 67, 72})
        EXPECT_EQ(t.Field[cell], "---") << cell;
    const FacetReportTexts f = FillEightFacetReport(*fresh, false);
    for (int cell : {0, 1, 2, 6, 7, 8, 15, 16, 17}) EXPECT_EQ(f.Stat[cell], "---") << cell;
}

// The culet and table off-centre are worked out by a run whose direction 0 has a pavilion angle;
// until then they hold 0 (or an earlier run's values), which grades as the best class. They show
// "---", grade and all, until a run filled them, then what it measured, 0 included. No run
// measures the culet opening (the spare value of every view is 0); a record may carry one.
TEST(ReportStatistics, TheOffCentresAndTheCuletOpeningShowOnlyWhatARunFilledWithTheirGrades) {
    Measured m;
    auto& st = m.st;
    auto& s = st.measurement.Stats;
    auto& sym = st.stonemodel.SymmetryClass;
    sym[SymmetryQuantity::Tkout] = 5;
    sym[SymmetryQuantity::TableOffCentre] = 4;
    sym[SymmetryQuantity::Tkopn] = 3;
    struct Case {
        const char* What;
        double Pavilion0, CuletOff, TableOff, CuletOpening;
        // Standard report: Cul-Off, Tbl-Off, the culet opening; report 6: Cul-Opn, Cul-Off, Tbl-Off.
        std::array<QString, 3> Standard, Facet;
    };
    const Case cases[] = {
        {"nothing measured", 0, 0, 0, 0, {"---", "---", "---"}, {"---", "---", "---"}},
        {"an earlier run's, no direction measured since", 0, 0.44, 1.26, 0, {"---", "---", "---"},
         {"---", "---", "---"}},
        {"a centred stone", 40.5, 0, 0, 0, {"0.0-C4", "0.0-C3", "---"}, {"---", ".0", ".0"}},
        {"off centre", 40.5, 0.44, 1.26, 0, {"0.4-C4", "1.3-C3", "---"}, {"---", ".4", "1.3"}},
        {"a record's culet opening", 40.5, 0.44, 1.26, 0.62, {"0.4-C4", "1.3-C3", "0.6-C2"}, {".6", ".4", "1.3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        st.measurement.Directions.PavilionAngle[0] = c.Pavilion0;
        s.Tik_out = c.CuletOff;
        s.Tbl_out = c.TableOff;
        s.Tik_opn_Max = c.CuletOpening;
        const StandardReportTexts t = FillStandardReport(st, false);
        EXPECT_EQ((std::array<QString, 3>{t.Field[56], t.Field[57], t.Field[61]}), c.Standard);
        const FacetReportTexts eight = FillEightFacetReport(st, false);
        EXPECT_EQ((std::array<QString, 3>{eight.Stat[33], eight.Stat[34], eight.Stat[35]}), c.Facet);
        const FacetReportTexts sixteen = FillSixteenFacetReport(st, false, SixteenFacetTotalHeight(st));
        EXPECT_EQ((std::array<QString, 3>{sixteen.Stat[33], sixteen.Stat[34], sixteen.Stat[35]}), c.Facet);
    }
}

// The total height is measured by one view and by every run; a stone nothing measured has none
// (its start value 0), in the standard report's height cells and in report 6's Tot-Hgt row.
TEST(ReportStatistics, TheTotalHeightShowsOnlyOnceAViewMeasuredTheStone) {
    Measured m;
    auto& st = m.st;
    st.stonemodel.UsableHeight = 0;
    const StandardReportTexts t = FillStandardReport(st, false);
    for (int cell : {45, 46, 51}) EXPECT_EQ(t.Field[cell], "---") << cell;
    SetTotalHeightMeanFromPlan(st);
    const FacetReportTexts eight = FillEightFacetReport(st, false);
    const FacetReportTexts sixteen = FillSixteenFacetReport(st, false, SixteenFacetTotalHeight(st));
    for (const FacetReportTexts& f : {eight, sixteen}) {
        EXPECT_EQ(f.Field[8], "---");
        EXPECT_EQ(f.Field[12], "---");
        for (int cell : {3, 4, 5}) EXPECT_EQ(f.Stat[cell], "---") << cell;
    }
    // Measured 322.4 px high: 62 % of plan 0's 520 px, 64.5 % of the mean 500 px, 3.22 mm.
    st.stonemodel.UsableHeight = 322.4;
    SetTotalHeightMeanFromPlan(st);
    const FacetReportTexts measured = FillEightFacetReport(st, false);
    EXPECT_EQ(measured.Field[8], "62.0%");
    EXPECT_EQ(measured.Field[12], "3.22 mm");
    for (int cell : {3, 4, 5}) EXPECT_EQ(measured.Stat[cell], "62.0") << cell;
    EXPECT_EQ(FillSixteenFacetReport(st, false, SixteenFacetTotalHeight(st)).Stat[3], "64.5");
    EXPECT_EQ(FillStandardReport(st, false).Field[46], "3.224mm");
}

TEST(FacetReports, EightFacetRowsAndThePrincessGirdleBreaks) {
    Measured m;
    auto& st = m.st;
    auto& d = st.measurement.Directions;
    for (int k = 0; k < 8; ++k) {
        d.Diameter[k] = 500 + k;
        d.CrownHeight[k] = 15;
        d.Girdle[k] = 3;
        st.stonemodel.Plans.GirdleBreakSlope[k] = 1.5 + k;
        st.measurement.Gminima_[8 + k] = 13;
    }
    SetTotalHeightMeanFromPlan(st);
    // By plan 0's diameter: 100 x 322.4 / 520 = 62 % (by the mean 500 it would be 64.5)
    EXPECT_NEAR(st.measurement.Stats.MaxTotalHeight, 62, 1e-9);
    FacetReportTexts t = FillEightFacetReport(st, false);
    EXPECT_EQ(t.Field[0], "5.00");
    EXPECT_EQ(t.Field[7], "5.07");
    // The diameter row's mean, minimum and maximum are the view diameters'.
    EXPECT_EQ(t.Stat[0], "5.00");
    EXPECT_EQ(t.Stat[1], "4.95");
    EXPECT_EQ(t.Stat[2], "5.05");
    EXPECT_EQ(t.Field[8], "62.0%");
    EXPECT_EQ(t.Field[12], "3.22 mm");
    // Pavilion per cent: 62 - 15 - 3.
    EXPECT_EQ(t.Field[72], "44.0");
    // G-min second set by the mean view diameter: 100 x 13 / 500 = 2.6.
    EXPECT_EQ(t.Field[64], "2.6");
    EXPECT_EQ(t.Stat[30], "  --");
    EXPECT_EQ(t.Stat[31], "---");
    EXPECT_EQ(t.Stat[39], " 1 : 1.450 = 5.20X7.54mm");
    // A round's girdle break is a planned value, which no run measured.
    st.stonemodel.Plans.GirdleBreak[0] = 5;
    EXPECT_EQ(FillEightFacetReport(st, false).Stat[38], "---");
    // The start-up star and upper values share 50 : 50.
    EXPECT_EQ(t.Stat[36], "50.0");
    EXPECT_EQ(t.Stat[37], "50.0");
    EXPECT_EQ(FillEightFacetReport(st, true).Field[0], "5.000");
    // A princess shows girdle breaks in the second G-min row.
    st.stonemodel.Plans.ShapeType[0] = 6;
    st.measurement.Stats.GirdleBreakSum = 5;
    EXPECT_TRUE(PrincessFacetReport(st));
    t = FillEightFacetReport(st, false);
    EXPECT_EQ(t.Field[64], "1.5");
    EXPECT_EQ(t.Field[71], "8.5");
    EXPECT_EQ(t.Stat[21], "5.0");
    // A measured princess's girdle break.
    EXPECT_EQ(t.Stat[38], "05.0");
    EXPECT_EQ(FillStandardReport(st, false).Field[70], "05.0");
}

TEST(FacetReports, SixteenFacetSecondSetAndUnmeasuredStatistics) {
    Measured m;
    auto& d = m.st.measurement.Directions;
    d.SecondDiameter[0] = 480;
    d.SecondCrownAngle[2] = 33.5;
    const FacetReportTexts t = FillSixteenFacetReport(m.st, false, SixteenFacetTotalHeight(m.st));
    EXPECT_EQ(t.Field[103], "4.80");
    EXPECT_EQ(t.Field[117], "33.5");
    // The sixteen-facet window takes the mean view diameter: 100 x 322.4 / 500 = 64.48 %.
    EXPECT_EQ(t.Field[8], "64.5%");
    for (int c : {40, 41, 42, 43, 44, 45, 46, 47, 48, 52, 53, 54}) EXPECT_EQ(t.Stat[c], "---") << c;
    // Before a run nothing divides by the mean diameter.
    TestStation fresh;
    const FacetReportTexts none = FillSixteenFacetReport(*fresh, false, SixteenFacetTotalHeight(*fresh));
    EXPECT_EQ(none.Field[8], "---");
    EXPECT_EQ(none.Stat[3], "---");
    EXPECT_EQ(none.Field[56], "---");
    EXPECT_EQ(FillEightFacetReport(*fresh, false).Field[48], "---");
}

TEST(SideView, FirstAndAverageSets) {
    Measured m;
    auto& st = m.st;
    auto& p = st.stonemodel.Plans;
    p.BottomAngle[0] = 40.75;
    p.TopAngle[0] = 34.5f;
    p.Girdle[0] = 3;
    p.CrownHeight[0] = 15;
    p.TotalDepth[0] = 61.5f;
    p.Weight[0] = 0.5;
    st.stonemodel.UserWeight = 1;
    st.measurement.Stats.Bot_Mean = 41.2;
    const auto first = ShowFirstSideView(st);
    EXPECT_EQ(first[0], "Wt= 50.0 / 100.0 Cents = 50.00 %");
    // 50 x tan(40.75) = 43.07 %; 5.2 mm x 0.4307 = 2.24 mm
    EXPECT_EQ(first[3], "Pav=43.1 % 2.24 mm");
    EXPECT_EQ(first[5], "Dia=5.20 mm ");
    EXPECT_EQ(first[6], "Bot=40.8" + QString(QChar(0xB0)));
    EXPECT_EQ(first[17], "Act=3.22mm");
    const auto avg = ShowAverageSideView(st);
    EXPECT_EQ(avg[6], "Bot=41.2" + QString(QChar(0xB0)));
    // The average set is the view diameters' mean, not plan 0's 520.
    EXPECT_EQ(avg[5], "Dia=5.00 mm ");
    EXPECT_TRUE(avg[17].isNull());
    // A user weight of 0 does not divide.
    st.stonemodel.UserWeight = 0;
    EXPECT_EQ(ShowFirstSideView(st)[0], "Wt= 50.0 / 00.0 Cents = --- %");
}

TEST(GirdlePlot, EqualGirdlesOfOnePointThreeDrawFlatTraces) {
    TestStation ts;
    for (int d = 0; d < 8; ++d) ts->stonemodel.Plans.Girdle[d] = 1.3;
    const std::vector<QLineF> lines = GirdlePlotLines(*ts);
    ASSERT_EQ(lines.size(), 18u);
    // Lead-ins: from 50 + 13 down to 50, and from 130 - 13 up to 130.
    EXPECT_EQ(lines[0], QLineF(150, 63, 159, 50));
    EXPECT_EQ(lines[9], QLineF(150, 117, 159, 130));
    for (int d = 0; d < 8; ++d) {
        EXPECT_DOUBLE_EQ(lines[1 + d].y2(), 50);
        EXPECT_DOUBLE_EQ(lines[10 + d].y2(), 130);
    }
    EXPECT_EQ(lines[8].p2(), QPointF(382, 50));
}

TEST(FourPlans, ShapesCellsAndTheHighlightedPlan) {
    TestStation ts;
    Station& st = *ts;
    st.definitions.PixelsPerMm = 100;
    auto& p = st.stonemodel.Plans;
    const struct {
        int type;
        const char* text;
    } shapes[] = {{1, "BRILLIANT"}, {3, "  PEAR"}, {8, "EMARALD "}, {10, "RADIANT"},
                  {11, "Round"},    {12, "Round"}, {0, "Round"}};
    for (const auto& c : shapes) {
        p.ShapeType[1] = static_cast<int16_t>(c.type);
        EXPECT_EQ(FillFourPlans(st).Cell[1], c.text) << c.type;
    }
    p.Diameter[0] = 650;
    p.TotalDepth[0] = 61.25f;
    p.Weight = {1.0, 0.5, 0.25, 0.125};
    const FourPlansTexts t = FillFourPlans(st);
    EXPECT_EQ(t.Cell[8], "6.50");
    EXPECT_EQ(t.Cell[12], "61.3");
    EXPECT_EQ(t.Cell[16], "1.00");
    EXPECT_EQ(t.Cell[24], "1.88");  // 1.875
    EXPECT_EQ(t.Cell[25], "0.00");
    EXPECT_TRUE(t.Cell[20].isEmpty());
    EXPECT_EQ(t.RowTitle[1], "plan-2");
    // No plan has a price: the tie goes to plan 2.
    EXPECT_EQ(t.BestPlan, 1);
}
