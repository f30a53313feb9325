// The price calculator and the facet guide as windows: what the operator types and clicks, the
// pop-up menus, hide and unload, and printing a window's page with no printer.
#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "def_fixtures.h"
#include "definitions/frm_price.h"
#include "definitions/marqu.h"
#include "price_fixture.h"

namespace {

struct PriceWindow {
    TestStation ts;
    Station& st = *ts;
    FrmPrice* w = nullptr;
    PriceWindow() {
        CopyPriceSet(ts);
        st.stonemodel.Panel.Text["ScWeight"] = "0.4000";
        ShowPriceCalculator(st);
        w = st.windows.Find<FrmPrice>();
    }
    // A right click released over the node's item.
    void RightClick(const QString& key) {
        QTreeWidgetItem* item = w->ItemOf(key);
        ASSERT_TRUE(item) << key.toStdString();
        w->TreeReleased(Qt::RightButton, w->Tree->visualItemRect(item).center());
    }
    void Choose(QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

QStringList VisibleTexts(QWidget* page) {
    QStringList texts;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) texts << l->text().simplified();
    return texts;
}

QString OnlyPdf(const QString& folder) {
    const QStringList pdfs = QDir(folder).entryList({"*.pdf"}, QDir::Files);
    return pdfs.size() == 1 ? QDir(folder).filePath(pdfs[0]) : QString();
}

// A marquise of CA 34, PA 41, L/W 2 on a 5 mm diameter.
void Marquise(Station& st) {
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = 2;
    p.TopAngle[0] = 34;
    p.BottomAngle[0] = 41;
    p.AspectRatio[0] = 2;
    p.Diameter[0] = 500;
    st.definitions.PixelsPerMm = 100;
    st.definitions.CurrentShapeName = "Marquise";
    st.definitions.FileDefinition.Company = "ACME    ";
    st.records.Particulars.Kapan = "K9";
}

}  // namespace

TEST(PriceWindow, TheOperatorPricesAStoneAndCollectsIt) {
    PriceWindow pw;
    FrmPrice* w = pw.w;
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->TxtWgt->text(), "0.4000");
    EXPECT_EQ(w->CmdShape->currentText(), "Round");
    EXPECT_EQ(w->TxtWithDisc->text(), "3960");
    EXPECT_TRUE(w->TxtPPC->isReadOnly());

    // Typing a weight, then choosing colour, clarity and cut class.
    TypeInto(w->TxtWgt, "0.40");
    pw.Choose(w->Color, "E");
    pw.Choose(w->Clarity, "VVS1");
    pw.Choose(w->CutClass, "VG");
    EXPECT_EQ(w->TxtPPC->text(), "7000");
    EXPECT_EQ(w->TxtDISC->text(), "10");
    EXPECT_EQ(w->TxtWithDisc->text(), "2520");
    // The arrows step the weight by the chosen step.
    pw.Choose(w->CmbSteps, "0.01");
    QTest::mouseClick(w->UpDownUp, Qt::LeftButton);
    EXPECT_EQ(w->TxtWgt->text(), "0.41");
    EXPECT_EQ(w->TxtPPC->text(), "7000");

    // A double-click unlocks the price per carat; a typed price gives an unrounded total.
    QTest::mouseDClick(w->TxtPPC, Qt::LeftButton);
    EXPECT_FALSE(w->TxtPPC->isReadOnly());
    TypeInto(w->TxtPPC, "5001");
    // The new weight read the discount file again: its first cut class, EX, has no discount.
    EXPECT_EQ(w->TxtWithDisc->text(), "2050.41");  // 0.41 x 5001

    // A new plan, then its menu: Add, Paste off (nothing held), Delete on.
    QTest::mouseClick(w->BtnADD, Qt::LeftButton);
    ASSERT_TRUE(w->ItemOf("ROOT1P1"));
    EXPECT_EQ(w->ItemOf("ROOT1P1")->text(0), "Plan 1(0.41 ct,$2050.41)");
    EXPECT_EQ(w->ItemOf("ROOT1P1D1")->text(0), "Round(0.41 ct,$2050.41)");
    pw.RightClick("ROOT1P1");
    EXPECT_TRUE(w->MnuPlans->isVisible());
    EXPECT_TRUE(w->MnuAdd->isEnabled());
    EXPECT_FALSE(w->MnuPaste->isEnabled());
    EXPECT_FALSE(w->MnuCopy->isEnabled());
    w->MnuPlans->hide();
    pw.RightClick("ROOT1P1D1");
    EXPECT_TRUE(w->MnuCopy->isEnabled());
    EXPECT_FALSE(w->MnuAdd->isEnabled());
    w->MnuCopy->trigger();
    w->MnuPlans->hide();
    pw.RightClick("ROOT1P1");
    EXPECT_TRUE(w->MnuPaste->isEnabled());
    w->MnuPaste->trigger();
    w->MnuPlans->hide();
    EXPECT_EQ(w->ItemOf("ROOT1P1")->text(0), "Plan 1(0.82 ct,$4100.82)");
    pw.RightClick("ROOT1");
    EXPECT_TRUE(w->MnuOption->isVisible());
    w->MnuOpnSort->trigger();
    w->MnuOption->hide();
    EXPECT_EQ(w->ItemOf("ROOT1P1")->data(0, Qt::UserRole + 1).toString(), "good");

    // "--" hides: the next showing keeps the tree and the weight.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    pw.st.stonemodel.Panel.Text["ScWeight"] = "1.0000";
    ShowPriceCalculator(pw.st);
    EXPECT_EQ(pw.st.windows.Find<FrmPrice>(), w);
    EXPECT_EQ(w->TxtWgt->text(), "0.41");
    EXPECT_TRUE(w->ItemOf("ROOT1P1D2"));
    // Esc hides it too.
    QTest::keyClick(w->TxtWgt, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());

    // "X" unloads: the next showing starts afresh from the side panel.
    ShowPriceCalculator(pw.st);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    EXPECT_FALSE(pw.st.windows.Find<FrmPrice>());
    ShowPriceCalculator(pw.st);
    FrmPrice* again = pw.st.windows.Find<FrmPrice>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->TxtWgt->text(), "1.0000");
    EXPECT_FALSE(again->ItemOf("ROOT1P1"));
    EXPECT_TRUE(again->ItemOf("ROOT1"));
}

TEST(PriceWindow, AnEmptyTreeOffersOnlyANewRoot) {
    PriceWindow pw;
    FrmPrice* w = pw.w;
    pw.RightClick("ROOT1");
    w->MnuOpnDelete->trigger();
    w->MnuOption->hide();
    EXPECT_EQ(w->Tree->topLevelItemCount(), 0);
    w->TreeReleased(Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(w->MnuOption->isVisible());
    EXPECT_FALSE(w->MnuOpnSort->isEnabled());
    EXPECT_FALSE(w->MnuOpnDelete->isEnabled());
    w->MnuNewRoot->trigger();
    w->MnuOption->hide();
    ASSERT_TRUE(w->ItemOf("ROOT1"));
    EXPECT_EQ(w->Tree->currentItem(), w->ItemOf("ROOT1"));
}

TEST(FacetGuideWindow, ShowsTheCurrentStoneAtEveryShowing) {
    TestStation ts;
    Station& st = *ts;
    Marquise(st);
    ShowFacetGuide(st);
    Marqu* w = st.windows.Find<Marqu>();
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Fancy Shape Facet Angle / Location");
    EXPECT_EQ(w->Facets[1]->text(),
              "Top Wing  Facet =  32.0   -     Location = 33.75[Blue       ]  " + QString(QChar(0xB0)));
    EXPECT_TRUE(w->Facets[4]->isVisible());
    EXPECT_FALSE(w->Facets[5]->isVisible());
    EXPECT_EQ(w->ShapeName->text(), "Marquise");
    // A second report while it is open shows the new stone.
    st.stonemodel.Plans.TopAngle[0] = 35;
    ShowFacetGuide(st);
    EXPECT_EQ(st.windows.Find<Marqu>(), w);
    EXPECT_TRUE(w->Facets[1]->text().startsWith("Top Wing  Facet =  33.0 "));
    // A brilliant hides the shape, the ratio and the facet lines.
    st.stonemodel.Plans.ShapeType[0] = 1;
    ShowFacetGuide(st);
    EXPECT_FALSE(w->ShapeName->isVisible());
    EXPECT_FALSE(w->Facets[0]->isVisible());
    // The font of the page: every line takes it; the bold items stay bold.
    w->ApplyFont(QFont("DejaVu Serif", 11));
    EXPECT_EQ(w->Facets[0]->font().family(), "DejaVu Serif");
    EXPECT_EQ(w->Items[3]->font().pointSize(), 11);
    EXPECT_TRUE(w->Items[9]->font().bold());
    EXPECT_TRUE(w->Items[10]->font().italic());
    // "E&xit" unloads it.
    w->MnuExit->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !st.windows.Find<Marqu>(); }));
}

TEST(FacetGuideWindow, PrintWithNoPrinterWritesEveryVisibleLineToAPdf) {
    TestStation ts;
    Station& st = *ts;
    Marquise(st);
    ShowFacetGuide(st);
    Marqu* w = st.windows.Find<Marqu>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QStringList lines = VisibleTexts(w->centralWidget());
    ASSERT_GT(lines.size(), 30);
    // "&Print": the page as it shows, the button included.
    w->MnuPrint->trigger();
    const QString pdf = OnlyPdf(st.FilePath("Prints"));
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = PdfText(pdf);
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("PRINT"));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains(pdf));
    // "&PRINT": without the button, which shows again after.
    QDir(st.FilePath("Prints")).removeRecursively();
    QTest::mouseClick(w->CmdPrint, Qt::LeftButton);
    const QString second = OnlyPdf(st.FilePath("Prints"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_FALSE(PdfText(second).contains("PRINT"));
    EXPECT_TRUE(PdfText(second).contains("Top Wing Facet = 32.0"));
    EXPECT_TRUE(w->CmdPrint->isVisible());
}

TEST(FacetGuideWindow, LooksAsItsBaseline) {
    TestStation ts;
    Station& st = *ts;
    Marquise(st);
    st.stonemodel.Plans.CrownHeight[0] = 15;
    st.stonemodel.Plans.Girdle[0] = 3;
    st.records.CurrentRecordNumber = 7;
    ShowFacetGuide(st);
    Marqu* w = st.windows.Find<Marqu>();
    w->resize(760, 420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // The date and time of the stone change from run to run: they stay out of the picture.
    w->Items[1]->clear();
    EXPECT_TRUE(MatchesBaseline(w->centralWidget()->grab().toImage(), "definitions/facet_guide", 40, 400));
}

TEST(RecordEditorPrint, WritesTheWindowsPageToAPdfWithNoPrinter) {
    TestStation ts;
    Station& st = *ts;
    auto* w = qobject_cast<RecordEditorWindow*>(ShowDefinitionWindow(st, DefinitionWindow::filldef));
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->prt->trigger();
    const QString pdf = OnlyPdf(st.FilePath("Prints"));
    ASSERT_FALSE(pdf.isEmpty());
    ASSERT_FALSE(ts.Prompts().History.empty());
    EXPECT_TRUE(ts.Prompts().History.back().Text.contains(pdf));
    const QString text = PdfText(pdf);
    for (const QString& line : VisibleTexts(w->centralWidget()))
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    w->close();
}
