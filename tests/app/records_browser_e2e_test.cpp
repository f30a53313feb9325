// The records browser on the running station: "&Entry Report" opens it over the saved stones,
// FIND and a double click show a row and its page without writing it, SAVE after an edit adds a
// row, the page prints to a PDF, and a bruting run closes it and keeps it (and the register
// editor) shut until PAUSE or RESET.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/passw.h"
#include "records/auto_form6.h"
#include "records/entry_window.h"
#include "records/records_services.h"
#include "test_support.h"

namespace {

// Saves a stone of the given kapan, lot and serial as the Entry Window's "&SAVE" does.
void SaveStone(TestStation& ts, const QString& kapan, const QString& lot, const QString& serial) {
    Station& st = *ts;
    auto& e = st.records.Entry.TxtEntries;
    e[4] = kapan;
    e[5] = lot;
    e[6] = serial;
    ShowEntryBoxes(st);
    ts.Prompts().Answers = {PromptAnswer::Yes};
    ClickEntryButton(st, EntryButton::Save);
}

QPoint ItemCentre(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QPoint(-1, -1) : tree->visualItemRect(found[0]).center();
}

// A bruting CUT run can start on the panel.
void ReadyCutRun(Station& st) {
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
    SetHeldRegisterText(st, RegisterLine::CutLift, "2");
    Auto_Form5& b = GetAuto_Form5(st);
    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
    b.ModeCut->setChecked(true);
}

TEST(RecordsBrowserE2e, EntryReportShowsAFoundRowWithItsPageSavesAnEditAndPrints) {
    TestStation ts;
    Station& st = *ts;
    QDir(st.ProgramFolder()).mkpath("Reports");
    ts.WriteFile("Reports/Summary.rpt", "report");
    ASSERT_TRUE(LoadMainWindow(st));
    SaveStone(ts, "K7", "L1", "1");
    SaveStone(ts, "K8", "L1", "2");
    SaveStone(ts, "K7", "L2", "3");
    const QMap<QString, QString> row3 = ValuesRow(st, 3);
    ASSERT_EQ(row3.value("KAPAN_NO").trimmed(), "K7");
    const QMap<QString, QString> row1 = ValuesRow(st, 1);
    ts.Prompts().History.clear();

    QAction* item = MainMenuItem(st, "mnuEntryReport");
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    Auto_Form6* w = st.windows.Find<Auto_Form6>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(w->TotalRecMin->text(), "1");
    EXPECT_EQ(w->TotalRec->text(), "3");

    // The report is chosen in the tree, kapan K7 typed and FIND pressed.
    const QPoint at = ItemCentre(w->RTree, "Summary");
    ASSERT_GE(at.x(), 0);
    QTest::mouseClick(w->RTree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(w->CRViewer1->isVisible());
    w->TxtEntries[4]->setFocus();
    w->TxtEntries[4]->selectAll();
    QTest::keyClicks(w->TxtEntries[4], "K7");
    w->TxtEntries[5]->clear();
    w->TxtEntries[6]->clear();
    for (int i : {5, 6}) st.records.Browser.TxtEntries[i].clear();
    QTest::mouseClick(w->BtnFind, Qt::LeftButton);
    ASSERT_TRUE(w->LView->isVisible());
    ASSERT_EQ(w->LView->count(), 2);
    EXPECT_EQ(w->LView->item(0)->text(), "1");
    EXPECT_EQ(w->LView->item(1)->text(), "3");

    // A double click on row 1 shows it and its page; no row is written.
    QListWidgetItem* first = w->LView->item(0);
    const QPoint p = w->LView->visualItemRect(first).center();
    QTest::mouseClick(w->LView->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(w->LView->viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(w->CRViewer1->isVisible());
    EXPECT_FALSE(w->LView->isVisible());
    EXPECT_EQ(w->TxtRec->text(), "1");
    EXPECT_EQ(w->TxtEntries[6]->text().trimmed(), "1");
    EXPECT_EQ(st.records.Browser.ReportName, "Summary");
    EXPECT_FALSE(w->CRViewer1->Page->pixmap().isNull());
    EXPECT_EQ(ValuesRow(st, 1), row1);
    EXPECT_EQ(ValuesRow(st, 3), row3);
    EXPECT_TRUE(ValuesRow(st, 4).isEmpty());

    // The page printed on a machine without a printer is a PDF holding the row.
    QTest::mouseClick(w->CRViewer1->BtnPrint, Qt::LeftButton);
    const QStringList pdfs = QDir(st.FilePath("Prints")).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = PdfText(st.FilePath("Prints/" + pdfs[0]));
    EXPECT_TRUE(text.contains("Summary")) << text.toStdString();
    EXPECT_TRUE(text.contains("KAPAN_NO")) << text.toStdString();
    EXPECT_TRUE(text.contains("Row 1")) << text.toStdString();

    // SAVE after the serial was edited adds one row.
    w->TxtEntries[6]->setFocus();
    w->TxtEntries[6]->selectAll();
    QTest::keyClicks(w->TxtEntries[6], "77");
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    const QMap<QString, QString> added = ValuesRow(st, 4);
    EXPECT_EQ(added.value("SERIAL_NO").trimmed(), "77");
    EXPECT_EQ(added.value("KAPAN_NO").trimmed(), "K7");
    EXPECT_TRUE(ValuesRow(st, 5).isEmpty());
    EXPECT_EQ(w->TotalRec->text(), "4");
    EXPECT_TRUE(w->TxtEntries[0]->hasFocus());

    // START on the bruting panel closes the browser.
    ReadyCutRun(st);
    QTest::mouseClick(GetAuto_Form5(st).BtnStart, Qt::LeftButton);
    EXPECT_EQ(st.windows.Find<Auto_Form6>(), nullptr);
    BtnReset_Click(st);
    UnloadMainWindow(st);
}

TEST(RecordsBrowserE2e, ARunKeepsEntryReportAndTheRegisterEditorShutUntilPauseOrReset) {
    TestStation ts;
    Station& st = *ts;
    // "Allow" (settings slot 24) 1 in the seeded settings record.
    QByteArray clrs = ts.ReadFile("CLRS");
    qToLittleEndian<qint16>(1, clrs.data() + 2 * 24);
    ts.WriteFile("CLRS", clrs);
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    QAction* report = MainMenuItem(st, "mnuEntryReport");
    QAction* registry = MainMenuItem(st, "mnuOpenRegistry");
    auto enterPassword = [&] {
        ShowPasswordWindow(st);
        passw* p = st.windows.Find<passw>();
        ASSERT_NE(p, nullptr);
        QTest::keyClicks(p->Text1, "973");
        QTest::keyClick(p->Text1, Qt::Key_Return);
        QTest::keyClick(&w, 'u');
    };
    ReadyCutRun(st);
    Auto_Form5& b = GetAuto_Form5(st);

    // The password typed during a run does not open the register editor's item.
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    EXPECT_FALSE(report->isEnabled());
    EXPECT_FALSE(registry->isEnabled());
    enterPassword();
    ASSERT_TRUE(st.core.SettingsAccess);
    EXPECT_FALSE(registry->isEnabled());
    EXPECT_FALSE(report->isEnabled());

    BtnPause_Click(st);
    EXPECT_TRUE(report->isEnabled());
    EXPECT_TRUE(registry->isEnabled());

    // With the password entered before: START (once PAUSE's lift has left the line) shuts both,
    // RESET opens them.
    ASSERT_TRUE(WaitLineIdle(st));
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    EXPECT_FALSE(report->isEnabled());
    EXPECT_FALSE(registry->isEnabled());
    BtnReset_Click(st);
    EXPECT_TRUE(report->isEnabled());
    EXPECT_TRUE(registry->isEnabled());
    UnloadMainWindow(st);
}

}  // namespace
