// The report windows as the operator sees them: loading, "&Digit", the side view's toggle, the
// girdle plot's pixels, the four plans' windows, printing each page, and their pictures.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include "definitions/definitions_services.h"
#include "platform/platform_services.h"
#include "reports/report_windows.h"
#include "reports/reports_services.h"
#include "test_support.h"

namespace {

void SetSlot(Station& st, GeneralSlot slot, double value) {
    st.definitions.GeneralSettings[SlotIndex(slot)] = value;
}

// A measured round: slot-0 diameter 520 px, L/W 1.45, 100 px to the millimetre.
void Measured(Station& st) {
    st.definitions.PixelsPerMm = 100;
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = 1;
    p.Diameter[0] = 520;
    p.AspectRatio[0] = 1.45;
    p.BottomAngle[0] = 40.8;
    p.TopAngle[0] = 34.5f;
    p.CrownHeight[0] = 14.8;
    p.Girdle[0] = 3;
    p.TotalDepth[0] = 61.6f;
    p.Weight[0] = 0.512;
    auto& s = st.measurement.Stats;
    s.Dia_Mean = 520;
    s.Dia_Min = 515;
    s.Dia_Max = 525;
    s.Top_Min = 34, s.Top_Max = 35, s.Top_Mean = 34.5;
    s.Bot_Min = 40.5, s.Bot_Max = 41, s.Bot_Mean = 40.8;
    s.Crn_Hgt_Min = 14, s.Crn_Hgt_Max = 15.5, s.Crn_Hgt_Mean = 14.8;
    s.Pav_Hgt_Min = 42.5, s.Pav_Hgt_Max = 43.5, s.Pav_Hgt_Mean = 43;
    s.Tbl_Min = 56, s.Tbl_Max = 58, s.Tbl_Mean = 57;
    s.Grd_Min = 3.3, s.Grd_Max = 4.3, s.Grd_Mean = 3.8;
    s.MaxTotalHeight = 62;
    st.stonemodel.UsableHeight = 520 * 0.62;
    auto& d = st.measurement.Directions;
    for (int k = 0; k < 8; ++k) {
        d.Diameter[k] = 515 + k;
        d.Table[k] = 56 + 0.25 * k;
        d.CrownHeight[k] = 14 + 0.2 * k;
        d.CrownAngle[k] = 34 + 0.1 * k;
        d.PavilionAngle[k] = 40.5 + 0.05 * k;
        d.Girdle[k] = 3.3 + 0.1 * k;
        p.Girdle[k] = 1.3 + 0.2 * k;
    }
    st.records.Particulars.Lot = "L77";
    st.records.Particulars.DateText = "01/02/2026";
    // The class and girdle names a station reads at start-up.
    const char* classes[] = {"IDEAL", "EX.  ", "VG.  ", "GOOD ", "FAIR ", "POOR ", "V.POR", "NONE ", "     "};
    for (int i = 0; i < 9; ++i) st.core.ClassNames[i] = classes[i];
    const char* girdles[] = {"EX.THIN", "V. THiN", "THIN   ", "MEDIUM ",
                             "S.THICK", "THICK  ", "V.THICK", "EX.THIK"};
    for (int i = 0; i < 8; ++i) st.core.GirdleNames[i] = girdles[i];
}

// The texts of the labels shown on the page (cells below its lower edge are not seen).
QStringList VisibleTexts(QWidget* page) {
    QStringList texts;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisible() && page->rect().contains(l->geometry().topLeft()) &&
            !l->text().trimmed().isEmpty())
            texts << l->text().simplified();
    return texts;
}

// True when the words of cell stand in text in their order (a label may wrap its words).
bool HoldsWords(const QString& text, const QString& cell) {
    qsizetype from = 0;
    for (const QString& word : cell.split(' ', Qt::SkipEmptyParts)) {
        from = text.indexOf(word, from);
        if (from < 0) return false;
        from += word.size();
    }
    return true;
}

QString OnlyPdf(const QString& folder) {
    const QStringList pdfs = QDir(folder).entryList({"*.pdf"}, QDir::Files);
    return pdfs.size() == 1 ? QDir(folder).filePath(pdfs[0]) : QString();
}

QList<fourpln*> FourPlansWindows() {
    QList<fourpln*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<fourpln*>(w); f && f->isVisible()) out << f;
    return out;
}

// A printer that takes the page as the system printer does: a PDF printer at its high
// resolution, whose file is kept to be read back.
class KeepingPrinter : public Printer {
public:
    explicit KeepingPrinter(QString path) : path_(std::move(path)) {}
    int Pages = 0;
    bool Available() const override { return true; }
    PrinterResult Print(const PrintPage& page, QWidget*, QString*) override {
        ++Pages;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        return PaintPrinterPage(printer, page) ? PrinterResult::Printed : PrinterResult::Failed;
    }

private:
    QString path_;
};

}  // namespace

TEST(StandardReportWindow, LoadsGradedAndSwitchesDigitsWithoutGradingAgain) {
    TestStation ts;
    Station& st = *ts;
    Measured(st);
    SetSlot(st, GeneralSlot::GradeMaximumTable, 1);
    SetSlot(st, GeneralSlot::GradeMeasuredPavilion, 0);
    ShowStandardReport(st);
    solan1* w = st.windows.Find<solan1>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Standard  Report for Finished Diamond");
    EXPECT_EQ(w->field[71]->text(), "1:1.450 = 5.20X7.54mm");
    // The girdle break and the L/D text stand clear of their titles.
    for (auto [cell, title] : {std::pair{70, 19}, std::pair{71, 20}})
        EXPECT_GT(w->field[cell]->geometry().left(), w->Label1[title]->geometry().right()) << cell;
    EXPECT_EQ(w->field[4]->text(), "5.20");
    EXPECT_EQ(w->Label1[17]->text(), "TblMax");
    EXPECT_EQ(w->Label1[16]->text(), "Pav Depth ");
    EXPECT_EQ(w->field[34]->text(), w->field[33]->text());
    // "&Digit" switches the formats; the grades it shows stay as the load left them.
    st.stonemodel.CutClass.fill(0);
    const QString cut = w->field[11]->text();
    w->Dig->trigger();
    EXPECT_TRUE(w->FineDigits);
    EXPECT_EQ(w->field[4]->text(), "5.200");
    EXPECT_EQ(w->field[11]->text(), "---");  // read from the grades as they are, not graded again
    w->Dig->trigger();
    EXPECT_EQ(w->field[4]->text(), "5.20");
    EXPECT_NE(cut, "");
    // Report 0 again while it is open only raises it; after "E&xit" it loads afresh.
    w->Dig->trigger();
    ShowStandardReport(st);
    EXPECT_EQ(st.windows.Find<solan1>(), w);
    EXPECT_EQ(w->field[4]->text(), "5.200");
    w->exit->trigger();
    EXPECT_FALSE(st.windows.Find<solan1>());
    ShowStandardReport(st);
    ASSERT_TRUE(st.windows.Find<solan1>());
    EXPECT_EQ(st.windows.Find<solan1>()->field[4]->text(), "5.20");
}

TEST(FacetReportWindows, PrincessSixteenVariantAndAFreshLoadEveryTime) {
    TestStation ts;
    Station& st = *ts;
    Measured(st);
    st.stonemodel.Plans.ShapeType[0] = 6;
    ShowFacetReport(st);
    EIGHT1* eight = st.windows.Find<EIGHT1>();
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->Label1[29]->text(), "Grdbrk");
    EXPECT_EQ(st.stonemodel.RunGradingFlag, 1);
    // "&Digit", then report 6 again: a new window in the coarse formats with the current stone.
    eight->dig->trigger();
    EXPECT_EQ(eight->field[0]->text(), "5.150");
    st.measurement.Directions.Diameter[0] = 600;
    ShowFacetReport(st);
    EIGHT1* again = st.windows.Find<EIGHT1>();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->FineDigits);
    EXPECT_EQ(again->field[0]->text(), "6.00");
    // "E&xit" arms the girdle grading again.
    st.stonemodel.RunGradingFlag = 0;
    again->exit->trigger();
    EXPECT_EQ(st.stonemodel.RunGradingFlag, 1);
    EXPECT_FALSE(st.windows.Find<EIGHT1>());

    // Slot 85 = 2: the 16-facet report without "Tbl-%" and with two "G-min" rows.
    SetSlot(st, GeneralSlot::SixteenFacets, 2);
    ShowFacetReport(st);
    EIGHT2* sixteen = st.windows.Find<EIGHT2>();
    ASSERT_TRUE(sixteen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sixteen));
    const QStringList titles = VisibleTexts(sixteen->Page);
    EXPECT_FALSE(titles.contains("Tbl-%"));
    EXPECT_FALSE(titles.contains("G-Min"));
    EXPECT_EQ(titles.count("G-min"), 2);
    EXPECT_FALSE(sixteen->field[16]->isVisible());
    // Slot 85 = 1 keeps them.
    SetSlot(st, GeneralSlot::SixteenFacets, 1);
    ShowFacetReport(st);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(st.windows.Find<EIGHT2>()));
    EXPECT_TRUE(VisibleTexts(st.windows.Find<EIGHT2>()->Page).contains("Tbl-%"));
}

TEST(SideViewWindow, ToggleBetweenThePlanAndTheMeans) {
    TestStation ts;
    Station& st = *ts;
    Measured(st);
    st.measurement.Stats.Bot_Mean = 41.2;
    ShowSideView(st);
    sid* w = st.windows.Find<sid>();
    ASSERT_TRUE(w);
    const QString deg(QChar(0xB0));
    EXPECT_EQ(w->avrg->text(), "Fi&rst");
    EXPECT_EQ(w->Label1[6]->text(), "Bot=40.8" + deg);
    const QString act = w->Label1[17]->text();
    w->avrg->trigger();
    EXPECT_EQ(w->avrg->text(), "Ave&rage");
    EXPECT_EQ(w->Label1[6]->text(), "Bot=41.2" + deg);
    st.stonemodel.UsableHeight = 100;
    EXPECT_EQ(w->Label1[17]->text(), act);
    w->avrg->trigger();
    EXPECT_EQ(w->avrg->text(), "Fi&rst");
    EXPECT_EQ(w->Label1[6]->text(), "Bot=40.8" + deg);
}

TEST(GirdlePlotWindow, EqualGirdlesDrawTwoHorizontalTraces) {
    TestStation ts;
    Station& st = *ts;
    for (int d = 0; d < 8; ++d) st.stonemodel.Plans.Girdle[d] = 1.3;
    ShowGirdlePlot(st);
    gplot* w = st.windows.Find<gplot>();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QImage page = w->Page->grab().toImage();
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
    for (int x = 160; x <= 380; x += 20) {
        EXPECT_TRUE(dark(x, 50)) << x;
        EXPECT_TRUE(dark(x, 130)) << x;
        EXPECT_FALSE(dark(x, 90)) << x;
        EXPECT_FALSE(dark(x, 49) && dark(x, 51)) << x;
    }
    // The lead-ins start 13 px off the traces at x 150.
    EXPECT_TRUE(dark(150, 63));
    EXPECT_TRUE(dark(150, 117));
    EXPECT_FALSE(dark(140, 50));
    // The drawing survives a repaint.
    w->Page->repaint();
    EXPECT_TRUE(qGray(w->Page->grab().toImage().pixel(200, 50)) < 128);
    EXPECT_EQ(w->Label1[7]->text(), "8");
}

TEST(FourPlansWindow, ANewWindowEachTimeWithTheTiedPlanTwoHighlighted) {
    TestStation ts;
    Station& st = *ts;
    Measured(st);
    st.stonemodel.Plans.ShapeType[1] = 11;
    ShowFourPlans(st);
    ShowFourPlans(st);
    const QList<fourpln*> windows = FourPlansWindows();
    ASSERT_EQ(windows.size(), 2);
    fourpln* w = windows[0];
    EXPECT_EQ(w->Label2[0]->text(), "BRILLIANT");
    EXPECT_EQ(w->Label2[1]->text(), "Round");
    EXPECT_EQ(w->Label1[2]->text(), "plan-2");
    EXPECT_EQ(w->Label1[2]->palette().color(QPalette::Window), QColor(0, 255, 255));
    EXPECT_EQ(w->Label2[5]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_NE(w->Label1[1]->palette().color(QPalette::Window), QColor(0, 255, 255));
    EXPECT_EQ(w->Label2[25]->text(), "0.00");
    for (fourpln* f : windows) f->close();
    // Report 0 twice leaves one standard report.
    ShowStandardReport(st);
    ShowStandardReport(st);
    int standard = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<solan1*>(top) && top->isVisible()) ++standard;
    EXPECT_EQ(standard, 1);
}

TEST(ReportPrinting, EveryPageGoesToAPdfAndToThePrinterAsTextHoldingItsVisibleCells) {
    TestStation ts;
    Station& st = *ts;
    Measured(st);
    ShowStandardReport(st);
    ShowFacetReport(st);
    ShowSideView(st);
    ShowGirdlePlot(st);
    ShowFourPlans(st);
    QList<ReportWindow*> windows = {st.windows.Find<solan1>(), st.windows.Find<EIGHT1>(),
                                    st.windows.Find<sid>(), st.windows.Find<gplot>()};
    windows << FourPlansWindows()[0];
    QTemporaryDir dir;
    for (ReportWindow* w : windows) {
        ASSERT_TRUE(w);
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Without a printer: a PDF in "Prints".
        st.platform.Print.reset();
        QDir(st.FilePath("Prints")).removeRecursively();
        w->prt->trigger();
        const QString pdf = OnlyPdf(st.FilePath("Prints"));
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_TRUE(ts.Prompts().History.back().Text.contains(pdf));
        // With a printer the page goes to it as texts and lines, not as a picture of the window.
        const QString printed = dir.filePath(w->objectName() + ".pdf");
        auto* printer = new KeepingPrinter(printed);
        st.platform.Print.reset(printer);
        w->prt->trigger();
        EXPECT_EQ(printer->Pages, 1);
        for (const QString& file : {pdf, printed}) {
            EXPECT_FALSE(PdfFonts(file).isEmpty()) << file.toStdString();
            const QString text = PdfText(file);
            for (const QString& cell : VisibleTexts(w->Page))
                EXPECT_TRUE(HoldsWords(text, cell))
                    << file.toStdString() << ": " << cell.toStdString() << "\n"
                    << text.toStdString();
        }
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(PdfText(dir.filePath("solan1.pdf")).contains("1:1.450 = 5.20X7.54mm"));
}

TEST(ReportPictures, EachWindowLooksAsItsBaseline) {
    TestStation ts;
    Station& st = *ts;
    Measured(st);
    st.stonemodel.Plans.Weight[1] = 0.25;
    ShowStandardReport(st);
    ShowFacetReport(st);
    SetSlot(st, GeneralSlot::SixteenFacets, 1);
    ShowFacetReport(st);
    ShowSideView(st);
    ShowGirdlePlot(st);
    ShowFourPlans(st);
    // The dates of today stay out of the pictures.
    st.windows.Find<sid>()->Label1[16]->clear();
    const std::pair<ReportWindow*, const char*> pages[] = {
        {st.windows.Find<solan1>(), "reports/solan1"}, {st.windows.Find<EIGHT2>(), "reports/eight2"},
        {st.windows.Find<sid>(), "reports/sid"},       {st.windows.Find<gplot>(), "reports/gplot"},
        {FourPlansWindows()[0], "reports/fourpln"},
    };
    for (auto [w, name] : pages) {
        ASSERT_TRUE(w) << name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(MatchesBaseline(w->Page->grab().toImage(), name, 40, 200));
    }
    SetSlot(st, GeneralSlot::SixteenFacets, 0);
    ShowFacetReport(st);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(st.windows.Find<EIGHT1>()));
    EXPECT_TRUE(
        MatchesBaseline(st.windows.Find<EIGHT1>()->Page->grab().toImage(), "reports/eight1", 40, 200));
}
