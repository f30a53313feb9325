// The critical pointers window driven by its boxes, grids and menu.
#include <QAction>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "definitions/crit.h"
#include "definitions/definitions_services.h"
#include "test_support.h"

namespace {

// Each test gets its own station, so its files and prompt history start fresh. Tests write the
// files a window loads on showing before they call Open; a pointer file for another combination
// can come later, since it is read when that entry is chosen.
struct CritFixture : ::testing::Test {
    TestStation ts{false};
    // Access is set before the show because the window decides then which boxes and menu entries
    // are enabled. The pointer comes from the station's own window list, and showing again reuses
    // the same window, so it stays valid across a second show.
    crit* Open(bool access) {
        ts->core.SettingsAccess = access;
        ShowCriticalPointersWindow(*ts);
        return ts->windows.Find<crit>();
    }
    // Selecting everything first makes the typed text replace what the box held. Return then
    // commits the box; in the last box of a group it adds the row or the combination.
    static void Type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // A cell without an item reads as empty text, so the checks on the blank last row hold whether
    // or not that row has items.
    QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
};

TEST_F(CritFixture, RowsShowAscendingAndAnAddedRowIsSavedInItsPlace) {
    // The rows are stored in descending order and with 0.30, so both the sorting and the
    // shortening to 0.3 must happen on load.
    ts.WriteFile("Pointers/_57.pnt", "0.7,0.9,5.6,5.9,1,5\r\n0.30,0.5,4.2,4.4,3,6\r\n");
    crit* w = Open(true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Critical Pointers");
    EXPECT_EQ(w->CmbList->itemText(0), "_57");
    ASSERT_EQ(w->List->rowCount(), 3);  // two rows and the blank last row
    EXPECT_EQ(Cell(w->List, 0, 0), "0.3");
    EXPECT_EQ(Cell(w->List, 1, 0), "0.7");
    EXPECT_EQ(Cell(w->List, 2, 0), "");

    // 0.5 lies between 0.3 and 0.7, so the new row takes index 1 and the 0.7 row moves down to
    // index 2.
    const char* row[6] = {"0.5", "0.7", "4.6", "5", "2", "5"};
    for (int k = 0; k < 6; ++k) Type(w->Txt[k], row[k]);  // Enter in the last box adds the row
    ASSERT_EQ(w->List->rowCount(), 4);
    EXPECT_EQ(Cell(w->List, 1, 0), "0.5");
    EXPECT_TRUE(w->Txt[0]->text().isEmpty());

    // A click on a row copies it into the boxes; Delete on the grid removes it.
    w->List->setCurrentCell(2, 0);
    // Setting the current cell by code does not emit cellClicked, so the signal is raised by hand.
    // The current cell is still needed, because the Delete key below acts on it.
    emit w->List->cellClicked(2, 0);
    EXPECT_EQ(w->Txt[0]->text(), "0.7");
    w->mnuSaveData->trigger();
    EXPECT_EQ(ts.ReadFile("Pointers/_57.pnt"),
              "0.3,0.5,4.2,4.4,3,6\r\n0.5,0.7,4.6,5,2,5\r\n0.7,0.9,5.6,5.9,1,5\r\n");
    QTest::keyClick(w->List, Qt::Key_Delete);
    EXPECT_EQ(w->Rows().size(), 2u);
    // Adding a row with a new Wgt. Min, saving and deleting all go through without a question.
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST_F(CritFixture, ACombinationOverlappingAnotherIsRefusedAndSavedCombinationsChooseTheirTable) {
    ts.WriteFile("Pointers/_57.pls", "E#F~VVS1\r\n");
    crit* w = Open(true);
    ASSERT_EQ(w->CmbList->count(), 2);
    EXPECT_EQ(w->CmbList->itemText(1), "E#F~VVS1");
    // D#E shares the colour E with E#F, and the text VS1 occurs inside VVS1, so both halves
    // overlap. The refusal comes once, after Return in the second box.
    Type(w->Txt1[0], "D#E");
    Type(w->Txt1[1], "VS1");
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "Combination already Exist");
    EXPECT_EQ(w->Combinations().size(), 1u);
    // The lower-case g is kept as typed in the saved file; only the entry in the list is
    // upper-cased.
    Type(w->Txt1[0], "g");
    Type(w->Txt1[1], "SI1");
    ASSERT_EQ(w->Combinations().size(), 2u);
    w->mnuSaveCombination->trigger();
    EXPECT_EQ(ts.ReadFile("Pointers/_57.pls"), "E#F~VVS1\r\ng~SI1\r\n");
    // The saved list is loaded again; its new entry is upper-cased and names its own table.
    ASSERT_EQ(w->CmbList->count(), 3);
    ts.WriteFile("Pointers/G~SI1_57.pnt", "1,2,6,7,1,5\r\n");
    // Entry 0 is the base table and entry 1 is E#F~VVS1, so entry 2 is the new G~SI1, whose table
    // is G~SI1_57.pnt.
    w->ChooseSourceCombination(2);
    ASSERT_EQ(w->Rows().size(), 1u);
    EXPECT_EQ(w->Rows()[0][0], "1");
}

TEST_F(CritFixture, AFileCutShortIsNamedAndNotSavedOver) {
    // The second row ends after three of its six items, so only the first row can be read whole.
    const QByteArray cut = "0.3,0.5,4.2,4.4,3,6\r\n0.7,0.9,5.6\r\n";
    ts.WriteFile("Pointers/_57.pnt", cut);
    crit* w = Open(true);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("_57.pnt"))
        << ts.Prompts().History[0].Text.toStdString();
    EXPECT_EQ(w->Rows().size(), 1u);
    // Saving the one row that was read would drop the rest of the file, so the save is refused
    // with a second prompt and the bytes stay as they were.
    w->mnuSaveData->trigger();
    EXPECT_EQ(ts.ReadFile("Pointers/_57.pnt"), cut);
    EXPECT_EQ(ts.Prompts().History.size(), 2u);
    // Without a destination shape "Save Data &As" writes nothing either; with one it writes there.
    w->mnuSaveDataAs->trigger();
    EXPECT_EQ(ts.Prompts().History.size(), 3u);
    w->CmbShape1->setCurrentIndex(8);
    w->ChooseDestinationShape(8);
    EXPECT_EQ(w->CmbList1->itemText(0), "_T");
    w->mnuSaveDataAs->trigger();
    // The cut blocks saving over the source only: another shape's file takes the one whole row.
    EXPECT_EQ(ts.ReadFile("Pointers/_T.pnt"), "0.3,0.5,4.2,4.4,3,6\r\n");
}

TEST_F(CritFixture, ACombinationFromTheFileThatWouldNameAFileElsewhereIsNotUsed) {
    // Used as a file name, this entry would climb two folders up from Pointers, to a place outside
    // the station's folder.
    ts.WriteFile("Pointers/_57.pls", "../../outside~IF\r\n");
    // A file with a similar name one level up must be neither read into the grid nor written.
    ts.WriteFile("outside~IF_57.pnt", "1,2,3,4,5,6\r\n");
    crit* w = Open(true);
    ASSERT_EQ(w->CmbList->count(), 2);
    w->CmbList->setCurrentIndex(1);
    w->ChooseSourceCombination(1);
    EXPECT_TRUE(w->Rows().empty());
    ASSERT_FALSE(ts.Prompts().History.empty());
    // SaveData is called directly, so the refusal has to lie in the method and not just in the
    // menu.
    w->SaveData();
    EXPECT_EQ(ts.ReadFile("outside~IF_57.pnt"), "1,2,3,4,5,6\r\n");
    EXPECT_FALSE(QFileInfo::exists(ts.Folder.filePath("../OUTSIDE~IF_57.pnt")));
}

TEST_F(CritFixture, LockedTheWindowOnlyShows) {
    ts.WriteFile("Pointers/_57.pnt", "0.3,0.5,4.2,4.4,3,6\r\n");
    crit* w = Open(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Rows().size(), 1u);
    for (QLineEdit* b : w->Txt) EXPECT_FALSE(b->isEnabled());
    for (QLineEdit* b : w->Txt1) EXPECT_FALSE(b->isEnabled());
    for (QAction* a : {w->mnuSaveData, w->mnuSaveDataAs, w->mnuSaveCombination, w->mnuSaveCombinationAs})
        EXPECT_FALSE(a->isEnabled());
    w->List->setCurrentCell(0, 0);
    // The grid itself stays usable for looking, so the Delete key must be ignored by its handler.
    QTest::keyClick(w->List, Qt::Key_Delete);
    EXPECT_EQ(w->Rows().size(), 1u);
    w->SaveData();
    EXPECT_EQ(ts.ReadFile("Pointers/_57.pnt"), "0.3,0.5,4.2,4.4,3,6\r\n");
    // The password opened meanwhile: the next show lets the supervisor edit.
    ts->core.SettingsAccess = true;
    // The enabled state is worked out again on each show, so the window that was locked opens up
    // without being rebuilt.
    ShowCriticalPointersWindow(*ts);
    EXPECT_TRUE(w->Txt[0]->isEnabled());
}

}  // namespace
