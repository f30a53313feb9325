// The standard report's statistics on the running station: after one view (Ctrl+S) the
// statistics that no run filled show "---" beside the one view's values; after a run over the
// stone's views (Ctrl+A) every statistic shows what the run measured, the table, which a run with
// the crown from the plan measured in no view, only its mean; after a run that measures the crown
// (Ctrl+Z) the table's extremes too.
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "base/numeric.h"
#include "core/window/main1.h"
#include "definitions/general_slots.h"
#include "core/window/main_window_services.h"
#include "platform/sim/sim_camera.h"
#include "records/records_services.h"
#include "reports/report_texts.h"
#include "reports/report_windows.h"
#include "reports/reports_services.h"
#include "test_support.h"
#include "app/app_services.h"

namespace {

// The statistics cells of the grid, by row: Dev, Min, Max, Avg (the diameter, crown angle, crown
// height, pavilion angle, pavilion depth, table and bezel girdle rows), and the In MM cells that
// take a mean.
struct StatCells {
    const char* Row;
    int Dev, Min, Max, Avg;
};
const StatCells Rows[] = {
    {"Diameter", 1, 2, 3, 4},   {"Crn-Ang", 7, 8, 9, 10},   {"Crn-Hgt", 13, 14, 15, 16},
    {"Pav-Ang", 19, 20, 21, 22}, {"Pav-Depth", 25, 26, 27, 28}, {"Table", 31, 32, 33, 34},
    {"Grd-Bzl", 66, 64, 65, 63},
};
const int MeanMillimetres[] = {52, 53, 54, 72};

double Number(const QString& text) { return num::ReadNumber(QString(text).remove('%').trimmed()); }

// The station's main window shown, with no stepper delays and no message asked yet.
void ShowMainWindowToMeasure(TestStation& ts) {
    ASSERT_TRUE(LoadMainWindow(*ts));
    ts.Prompts().History.clear();
    ts->core.DelayNanosPerCount = 0;
}

}  // namespace

TEST(ReportStatistics, AfterOneViewTheStatisticsNoRunFilledShowDashesAndAfterARunTheMeasuredValues) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowToMeasure(ts));
    const SimStone stone = st.platform.SimCamera->Stone();
    const double K = st.definitions.PixelsPerMm;
    ASSERT_GT(K, 0);

    // Ctrl+S alone: one view, measured into plan 0; no run filled the statistics.
    QTest::keyClick(&GetMain1(st), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    const double viewDiameter = st.stonemodel.Plans.Diameter[0];
    ASSERT_NEAR(viewDiameter, stone.Diameter, 0.01 * stone.Diameter);
    GradeForStandardReport(st);
    StandardReportTexts t = FillStandardReport(st, false);
    for (const StatCells& r : Rows) {
        SCOPED_TRACE(r.Row);
        for (int cell : {r.Dev, r.Min, r.Max, r.Avg}) EXPECT_EQ(t.Field[cell], "---") << cell;
    }
    // Nor does a symmetry grade of a deviation that nothing measured (the diameter's "FR" from the
    // start values).
    for (int cell : {0, 6, 12, 18, 24, 30, 36, 67}) EXPECT_EQ(t.Field[cell], "---") << cell;
    for (int cell : MeanMillimetres) EXPECT_EQ(t.Field[cell], "---") << cell;
    // The start values of the statistics (diameter 9.99 to 0.05 mm, table 60 to 50 %) show
    // nowhere (50.0 is also the star and upper-half shares of the plan, which stay).
    for (int i = 0; i < 73; ++i)
        for (const char* start : {"9.99", "0.05", "0.00", "60.0", "-10.0%", "-10.0"})
            EXPECT_NE(t.Field[i], start) << i;
    // The one view's own values stay: its diameter in the L/D cell (400 px at 100 px/mm: 4.00 mm).
    EXPECT_TRUE(t.Field[71].contains("= " + num::Format(viewDiameter / K, u"0.00") + "X"))
        << t.Field[71].toStdString();
    EXPECT_TRUE(t.Header[2].startsWith("Wt=")) << t.Header[2].toStdString();
    EXPECT_NE(t.Header[2], "Wt=0.000");

    // A run over the stone's views: every statistic shows its measured values.
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    const auto& s = st.measurement.Stats;
    GradeForStandardReport(st);
    t = FillStandardReport(st, false);
    for (const StatCells& r : Rows) {
        SCOPED_TRACE(r.Row);
        if (r.Avg == 34) continue;  // the table, below
        for (int cell : {r.Dev, r.Min, r.Max, r.Avg}) EXPECT_NE(t.Field[cell], "---") << cell;
        const int symmetry = r.Dev == 66 ? 67 : r.Dev - 1;  // the bezel girdle's stands apart
        EXPECT_NE(t.Field[symmetry], "---") << symmetry;
        EXPECT_LE(Number(t.Field[r.Min]), Number(t.Field[r.Avg]) + 0.05);
        EXPECT_LE(Number(t.Field[r.Avg]), Number(t.Field[r.Max]) + 0.05);
    }
    for (int cell : MeanMillimetres) EXPECT_NE(t.Field[cell], "---") << cell;
    // The simulated round: 400 px across (4.00 mm), crown 34 and pavilion 41 degrees, girdle 3 %,
    // the same in every view.
    EXPECT_NEAR(Number(t.Field[4]), stone.Diameter / K, 0.03);
    EXPECT_NEAR(Number(t.Field[2]), stone.Diameter / K, 0.03);
    EXPECT_NEAR(Number(t.Field[3]), stone.Diameter / K, 0.03);
    EXPECT_NEAR(Number(t.Field[10]), stone.CrownAngle, 1.0);
    EXPECT_NEAR(Number(t.Field[22]), stone.PavilionAngle, 1.0);
    EXPECT_NEAR(Number(t.Field[63]), stone.GirdlePercent, 1.0);
    EXPECT_EQ(t.Field[4], num::Format(s.Dia_Mean / K, u"0.00"));

    // Ctrl+A takes the crown from the plan, and no view of this new station measured a crown: no
    // direction has a table. Its extremes, their deviation and its symmetry show "---" (not 0.0
    // beside the mean), in the facet report too; the mean is the plan's table from its crown.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(st.measurement.Directions.Table[k], 0) << k;
    const double planTable = st.stonemodel.Plans.Table[st.stonemodel.PlanSlot];
    for (int cell : {30, 31, 32, 33}) EXPECT_EQ(t.Field[cell], "---") << cell;
    EXPECT_EQ(t.Field[34], num::Format(planTable, u"0.0"));
    // The plan's crown as the statistics leave it: 34.5 degrees (plan 0's, which the run takes)
    // and 13.9 % high; 100 - 2 x 13.9 / tan 34.5 = 59.55.
    EXPECT_NEAR(planTable, 59.55, 0.01);
    const FacetReportTexts facets = FillEightFacetReport(st, false);
    EXPECT_EQ(facets.Stat[6], num::Format(planTable, u"0.0"));
    EXPECT_EQ(facets.Stat[7], "---");
    EXPECT_EQ(facets.Stat[8], "---");
    // Grading the largest table: the Avg cell shows that maximum, which nothing measured either.
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::GradeMaximumTable)] = 1;
    EXPECT_EQ(FillStandardReport(st, false).Field[34], "---");
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::GradeMaximumTable)] = 0;

    // Ctrl+Z measures the crown: every view has its table (the simulated stone's 57 %), and the
    // row shows them around the mean.
    ts.Prompts().History.clear();
    QTest::keyClick(&GetMain1(st), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    GradeForStandardReport(st);
    t = FillStandardReport(st, false);
    for (int cell : {30, 31, 32, 33, 34}) EXPECT_NE(t.Field[cell], "---") << cell;
    EXPECT_LE(Number(t.Field[32]), Number(t.Field[34]));
    EXPECT_LE(Number(t.Field[34]), Number(t.Field[33]));
    EXPECT_NEAR(Number(t.Field[32]), stone.TablePercent, 0.5);
    EXPECT_NEAR(Number(t.Field[33]), stone.TablePercent, 0.5);
    UnloadMainWindow(st);
}

namespace {

// The direction cells of the first set that both facet reports share, by row (the cells of
// direction k are the row's first cell + k).
struct DirectionRow {
    const char* Row;
    int First;
};
const DirectionRow FirstSetRows[] = {{"Dia", 0},    {"Tbl", 16},   {"Crn-H", 24},  {"Crn-*", 32},
                                     {"G-Bzl", 40}, {"G-Hlv", 48}, {"G-Min", 56},  {"G-Min 2", 64},
                                     {"Pav-%", 72}, {"Pav-*", 80}, {"Twist", 88}};
// The 16-facet report's second set: its first cell is direction 0, the next ones count down.
const DirectionRow SecondSetRows[] = {{"Dia-hlf", 103}, {"Crn-hlf", 111}, {"Crn-* Hlf", 119}, {"Pav-*-Hlf", 135}};

}  // namespace

TEST(ReportStatistics, TheFacetReportsShowDashesInEveryDirectionCellNoRunFilledAndTheMeasuredCellsAsNumbers) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowToMeasure(ts));
    const SimStone stone = st.platform.SimCamera->Stone();
    const double K = st.definitions.PixelsPerMm;
    auto eight = [&] {
        SetTotalHeightMeanFromPlan(st);  // as the 8-facet window's load does
        return FillEightFacetReport(st, false);
    };
    auto sixteen = [&] { return FillSixteenFacetReport(st, false, SixteenFacetTotalHeight(st)); };

    // Ctrl+S: one view, into plan 0; no run filled a direction (before, 0.00 mm across and the
    // plan's total height less nothing, 60.7 %, as the pavilion of every direction).
    QTest::keyClick(&GetMain1(st), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    for (const auto& [name, report] : {std::pair{"8-facet", eight()}, std::pair{"16-facet", sixteen()}}) {
        SCOPED_TRACE(name);
        for (const DirectionRow& r : FirstSetRows)
            for (int k = 0; k < 8; ++k) EXPECT_EQ(report.Field[r.First + k], "---") << r.Row << " " << k + 1;
        for (int cell : {18, 19, 20}) EXPECT_EQ(report.Stat[cell], "---") << cell;  // G-Hlv's Avrg/Min/Max
    }
    const FacetReportTexts oneView = sixteen();
    for (const DirectionRow& r : SecondSetRows)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(oneView.Field[r.First - k], "---") << r.Row << " " << k + 1;
    // The stone's record keeps its fields as numbers.
    PackResultRecord(st);
    for (int field = 101; field < 189; ++field)
        EXPECT_FALSE(st.records.ResultWriteBuffer.Field(field).contains('-')) << field;

    // Ctrl+A: every direction measured, with the simulated round's values; the table (the crown
    // from the plan: no view measured one), the girdle halves and minima (no G-minima run) and the
    // twist (never measured) stay unfilled, and so does the 16-facet report's second set.
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    for (const auto& [name, report] : {std::pair{"8-facet", eight()}, std::pair{"16-facet", sixteen()}}) {
        SCOPED_TRACE(name);
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_NEAR(Number(report.Field[0 + k]), stone.Diameter / K, 0.05);
            EXPECT_NEAR(Number(report.Field[80 + k]), stone.PavilionAngle, 1.0);
            EXPECT_NEAR(Number(report.Field[40 + k]), stone.GirdlePercent, 1.0);
            EXPECT_NEAR(Number(report.Field[32 + k]), 34.5, 0.05);  // plan 0's crown, which the run takes
            for (int row : {24, 72}) EXPECT_NE(report.Field[row + k], "---") << row;
            for (int row : {16, 48, 56, 64, 88}) EXPECT_EQ(report.Field[row + k], "---") << row;
        }
    }
    const FacetReportTexts measured = sixteen();
    for (const DirectionRow& r : SecondSetRows)
        for (int k = 0; k < 8; ++k) EXPECT_EQ(measured.Field[r.First - k], "---") << r.Row << " " << k + 1;
    UnloadMainWindow(st);
}

namespace {

// A report's page printed where no printer is set up: the PDF it leaves in "Prints", as
// pdftotext reads it (empty unless there is exactly one).
QString PrintedWithoutPrinter(Station& st, ReportWindow& w) {
    const QDir prints(st.FilePath("Prints"));
    QDir(prints).removeRecursively();
    st.platform.Print.reset();
    w.prt->trigger();
    const QStringList pdfs = prints.entryList({"*.pdf"}, QDir::Files);
    return pdfs.size() == 1 ? PdfText(prints.filePath(pdfs[0])) : QString();
}

// Whether the words of `line` stand in a printed text one after the other (a title may end where
// its cell begins, so blanks are not compared).
bool Printed(const QString& text, const QString& line) {
    return QString(text).remove(' ').contains(QString(line).remove(' '));
}

// What the standard report and the 8-facet report say of the culet and the table, on screen and
// on paper: the standard report's Cul-Off and Tbl-Off and the culet opening below its page; the
// 8-facet report's Cul-Opn, Cul-Off and Tbl-Off and its Tot-Hgt row (per cent, millimetres,
// Avrg, Min, Max).
struct ReportsSay {
    std::array<QString, 3> Standard, Facet;
    std::array<QString, 5> TotalHeight;
    // The standard report's Cut column (crown angle, crown height, pavilion angle, pavilion depth,
    // table, bezel girdle); the girdle break and the L/D text of the standard report, then of the
    // 8-facet report.
    std::array<QString, 6> Cut;
    std::array<QString, 2> GirdleBreak, LengthWidth;
    QString StandardPaper, FacetPaper;
};

ReportsSay OpenAndPrintBothReports(TestStation& ts) {
    Station& st = *ts;
    ReportsSay out;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::SixteenFacets)] = 0;
    ShowStandardReport(st);
    ShowFacetReport(st);
    solan1* standard = st.windows.Find<solan1>();
    EIGHT1* facet = st.windows.Find<EIGHT1>();
    if (!standard || !facet || !QTest::qWaitForWindowExposed(standard) ||
        !QTest::qWaitForWindowExposed(facet)) {
        ADD_FAILURE() << "the reports did not show";
        return out;
    }
    out.Standard = {standard->field[56]->text(), standard->field[57]->text(), standard->field[61]->text()};
    out.Facet = {facet->field1[33]->text(), facet->field1[34]->text(), facet->field1[35]->text()};
    out.TotalHeight = {facet->field[8]->text(), facet->field[12]->text(), facet->field1[3]->text(),
                       facet->field1[4]->text(), facet->field1[5]->text()};
    for (int i = 0; i < 6; ++i) out.Cut[i] = standard->field[i < 5 ? 11 + 6 * i : 68]->text();
    out.GirdleBreak = {standard->field[70]->text(), facet->field1[38]->text()};
    out.LengthWidth = {standard->field[71]->text(), facet->field1[39]->text()};
    out.StandardPaper = PrintedWithoutPrinter(st, *standard);
    out.FacetPaper = PrintedWithoutPrinter(st, *facet);
    standard->exit->trigger();
    facet->exit->trigger();
    ts.Prompts().History.clear();  // the notices naming the PDFs
    return out;
}

}  // namespace

// Neither a stone nothing measured nor one view (Ctrl+S) measures the culet opening, the culet
// off-centre or the table off-centre: both reports show "---" for them, grade and all, on screen
// and on paper, where they showed 0.0 graded the best class. A run over the stone's views (Ctrl+A)
// works out both off-centres, a centred stone's 0.0 too; no run measures the culet opening. Report
// 6's total height waits for a view that measured the stone's height.
TEST(ReportStatistics, TheCuletAndTableShowDashesOnScreenAndOnPaperUntilARunMeasuresThem) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowToMeasure(ts));
    const std::array<QString, 3> dashes{"---", "---", "---"};
    const QString unmeasuredStandard = "Cul-Off --- Tbl-Off ---";
    const QString unmeasuredFacet = "Cul-Opn --- Cul-Off --- Tbl-Off --- Star/Upper";

    // Nothing measured.
    ReportsSay say = OpenAndPrintBothReports(ts);
    EXPECT_EQ(say.Standard, dashes);
    EXPECT_EQ(say.Facet, dashes);
    EXPECT_EQ(say.TotalHeight, (std::array<QString, 5>{"---", "---", "---", "---", "---"}));
    EXPECT_TRUE(Printed(say.StandardPaper, unmeasuredStandard)) << say.StandardPaper.toStdString();
    EXPECT_TRUE(Printed(say.FacetPaper, unmeasuredFacet)) << say.FacetPaper.toStdString();
    EXPECT_TRUE(Printed(say.FacetPaper, "Tot-Hgt --- --- --- --- --- Tbl-%")) << say.FacetPaper.toStdString();

    // One view: its height, but no culet or table.
    QTest::keyClick(&GetMain1(st), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    say = OpenAndPrintBothReports(ts);
    EXPECT_EQ(say.Standard, dashes);
    EXPECT_EQ(say.Facet, dashes);
    EXPECT_TRUE(Printed(say.StandardPaper, unmeasuredStandard)) << say.StandardPaper.toStdString();
    EXPECT_TRUE(Printed(say.FacetPaper, unmeasuredFacet)) << say.FacetPaper.toStdString();
    // The one view's height: the simulated round is 14.5 % (table 57 %, crown 34 degrees) + 3 % +
    // 43.5 % (pavilion 41 degrees) = 61.0 % deep, of 4.00 mm across: 2.44 mm.
    const auto& h = say.TotalHeight;
    EXPECT_TRUE(h[0].endsWith('%')) << h[0].toStdString();
    EXPECT_NEAR(Number(h[0]), 61.0, 1.0);
    EXPECT_TRUE(h[1].endsWith(" mm")) << h[1].toStdString();
    EXPECT_NEAR(Number(h[1]), 2.44, 0.05);
    for (int i : {2, 3, 4}) EXPECT_EQ(h[i] + "%", h[0]) << i;
    EXPECT_TRUE(Printed(say.FacetPaper, "Tot-Hgt " + h[0] + " " + h[1])) << say.FacetPaper.toStdString();

    // A run over the views: the simulated round is centred, culet and table.
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    say = OpenAndPrintBothReports(ts);
    EXPECT_EQ(say.Standard, (std::array<QString, 3>{"0.0-EX", "0.0-EX", "---"}));
    EXPECT_EQ(say.Facet, (std::array<QString, 3>{"---", ".0", ".0"}));
    EXPECT_TRUE(Printed(say.StandardPaper, "Cul-Off 0.0-EX Tbl-Off 0.0-EX"))
        << say.StandardPaper.toStdString();
    EXPECT_TRUE(Printed(say.FacetPaper, "Cul-Opn --- Cul-Off .0 Tbl-Off .0 Star/Upper"))
        << say.FacetPaper.toStdString();
    UnloadMainWindow(st);
}

// On a stone that nothing measured the plan's start values read as measured: the Cut column
// graded them "EX", and both reports gave the plan's L/D ratio and girdle break ("1 : 1.000 =
// 3.84X3.84mm", "00.0"). They show "---" on screen and on paper until a view or a run measured
// the stone; a run's width then stands in the L/D text and its grades in the Cut column. The
// girdle break of a round stays "---": only a Princess's views measure one.
TEST(ReportStatistics, TheCutGradesTheLengthToWidthAndTheGirdleBreakShowDashesOnAStoneNothingMeasured) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_NO_FATAL_FAILURE(ShowMainWindowToMeasure(ts));
    const QString dashes = "---";
    ReportsSay say = OpenAndPrintBothReports(ts);
    for (const QString& cell : say.Cut) EXPECT_EQ(cell, dashes);
    EXPECT_EQ(say.GirdleBreak, (std::array<QString, 2>{dashes, dashes}));
    EXPECT_EQ(say.LengthWidth, (std::array<QString, 2>{dashes, dashes}));
    EXPECT_TRUE(Printed(say.StandardPaper, "Girdle Brk --- L/D-Ratio ---")) << say.StandardPaper.toStdString();
    EXPECT_TRUE(Printed(say.FacetPaper, "Girdle-Break --- L/D-Ratio ---")) << say.FacetPaper.toStdString();
    // No grade stands on the standard report's page.
    const QStringList words = say.StandardPaper.split(' ');
    for (const QString& name : st.core.ClassNames)
        if (!name.trimmed().isEmpty()) EXPECT_FALSE(words.contains(name.trimmed())) << name.toStdString();

    // A run over the stone's views: the simulated round, 400 px across.
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    say = OpenAndPrintBothReports(ts);
    const double K = st.definitions.PixelsPerMm;
    const QString width = num::Format(st.measurement.Stats.Dia_Mean / K, u"0.00");
    EXPECT_EQ(say.LengthWidth[0], "1:1.000 = " + width + "X" + width + "mm");
    EXPECT_EQ(say.LengthWidth[1], " 1 : 1.000 = " + width + "X" + width + "mm");
    EXPECT_TRUE(Printed(say.StandardPaper, "L/D-Ratio 1:1.000 = " + width + "X" + width + "mm"))
        << say.StandardPaper.toStdString();
    EXPECT_EQ(say.GirdleBreak, (std::array<QString, 2>{dashes, dashes}));
    // The rows the run measured are graded; the table's extremes it did not (the crown from the
    // plan), and grading its mean grades the plan's table.
    for (int i : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(i);
        const QString& cut = say.Cut[i];
        EXPECT_NE(cut, dashes);
        EXPECT_TRUE(std::find(st.core.ClassNames.begin(), st.core.ClassNames.end(), cut) != st.core.ClassNames.end())
            << cut.toStdString();
    }
    UnloadMainWindow(st);
}
