// The class definers and the hot-key libraries, reached through the hidden items of the Window
// menu on a station started on a seeded folder.
#include <QApplication>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/register/auto_form10.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "definitions/auto_form9.h"
#include "definitions/class_definer_windows.h"
#include "platform/sqlite_services.h"
#include "test_support.h"

namespace {

struct DefinitionDatabases : ::testing::Test {
    TestStation ts;
    void SetUp() override {
        ASSERT_TRUE(LoadMainWindow(*ts));
        ts->core.SettingsAccess = true;
    }
    void TearDown() override { UnloadMainWindow(*ts); }
    QAction* Hidden(int i) {
        QAction* a = MainMenuItem(*ts, QStringLiteral("mnuHiddenWindow_%1").arg(i));
        EXPECT_NE(a, nullptr);
        EXPECT_FALSE(a->isVisible());
        return a;
    }
    static void Type(QLineEdit* box, const QString& text) {
        box->selectAll();
        if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // One number of a class database or the hot-key database.
    qint64 Count(const QString& file, const QString& sql) {
        SqliteFile db(ts->FilePath(file), SqliteFile::Access::ReadOnly);
        EXPECT_TRUE(db.IsOpen()) << db.Problem().toStdString();
        QSqlQuery q(db.Db());
        if (!q.exec(sql) || !q.next()) return -1;
        return q.value(0).toLongLong();
    }
    QStringList Texts() {
        QStringList l;
        for (const auto& a : ts.Prompts().History) l << a.Text;
        return l;
    }
};

TEST_F(DefinitionDatabases, CutClassCreateUpdateTwiceAndARefusedName) {
    Hidden(0)->trigger();
    auto* w = ts->windows.Find<Auto_Form15>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Cut Class Definer");
    EXPECT_EQ(w->CmbShapes->itemText(0), "Round");
    ASSERT_EQ(w->Parameters().size(), 7u);  // the seeded cut parameters
    const QString db = "DBases/Class_57.mdb";

    Type(w->NName, "LabA");
    QTest::mouseClick(w->CmdCreate, Qt::LeftButton);
    ASSERT_FALSE(ts.Prompts().History.empty());
    EXPECT_TRUE(ts.Prompts().History.back().Text.contains("BLANK LABORATORY CREATED"));
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLab WHERE LabName = 'LabA'"), 1);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CUT_INCLUDE WHERE LabName = 'LabA'"), 7);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLabA"), 0);
    EXPECT_EQ(w->LabList->currentText(), "LabA");

    // Nothing ticked: refused.
    QTest::mouseClick(w->CmdUpdate, Qt::LeftButton);
    EXPECT_EQ(ts.Prompts().History.back().Title, "SELECTION REQUIRED");
    EXPECT_EQ(ts.Prompts().History.back().Text, "Incomplete Data\nPlease check parameters for Cut Class.");
    // The last row ticked is enough; two UPDATEs leave nine rows.
    w->Check1.back()->setChecked(true);
    Type(w->FirstBox(0, 1), "40.5");
    Type(w->SecondBox(0, 1), "41.5");
    Type(w->SecondBox(6, 9), "4.5");
    Type(w->TCut[0], "EXCELLENT");
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(w->CmdUpdate, Qt::LeftButton);
        EXPECT_EQ(ts.Prompts().History.back().Text, "Data Updated Successfully.");
    }
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLabA"), 9);
    EXPECT_EQ(Count(db,
                    "SELECT count(*) FROM CutLabA WHERE ID = '1' AND PAVA_MIN = '40.5' AND PAVA_MAX = '41.5' "
                    "AND DISNAME = 'EXCELLENT'"),
              1);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CUT_INCLUDE WHERE LabName = 'LabA' AND ISSelect = 1"), 1);

    // Loading the laboratory again shows what was stored.
    w->ChooseLab(w->LabList->currentIndex());
    EXPECT_EQ(w->FirstBox(0, 1)->text(), "40.5");
    EXPECT_EQ(w->SecondBox(6, 9)->text(), "4.5");
    EXPECT_TRUE(w->Check1.back()->isChecked());
    EXPECT_FALSE(w->Check1.front()->isChecked());

    // A value over 7 characters is refused and the rows stay as they were.
    Type(w->FirstBox(0, 1), "12345678");
    QTest::mouseClick(w->CmdUpdate, Qt::LeftButton);
    EXPECT_TRUE(ts.Prompts().History.back().Text.contains("longer than 7"))
        << Texts().join('|').toStdString();
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLabA WHERE PAVA_MIN = '40.5'"), 1);

    // A name that would change the statement never reaches one.
    Type(w->NName, "x');DROP TABLE CutLab;--");
    QTest::mouseClick(w->CmdCreate, Qt::LeftButton);
    EXPECT_EQ(ts.Prompts().History.back().Text, "TABLE NAME CAN'T CONTAIN ANY SYMBOLS LIKE(!,$,#,etc.)");
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLab"), 1);
    // The same laboratory again: "Invalid Name".
    Type(w->NName, "laba");
    QTest::mouseClick(w->CmdCreate, Qt::LeftButton);
    EXPECT_EQ(ts.Prompts().History.back().Title, "Invalid Name");

    // DELETE, answered No, keeps it; Yes removes its row, include rows and table.
    ts.Prompts().Answers = {PromptAnswer::No};
    QTest::mouseClick(w->CmdDelete, Qt::LeftButton);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLab"), 1);
    ts.Prompts().Answers = {PromptAnswer::Yes};
    QTest::mouseClick(w->CmdDelete, Qt::LeftButton);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CutLab"), 0);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM CUT_INCLUDE"), 0);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM sqlite_master WHERE name = 'CutLabA'"), 0);
}

TEST_F(DefinitionDatabases, SymmetryClassKeepsDeviationAndLimitInTwoTables) {
    Hidden(1)->trigger();
    auto* w = ts->windows.Find<Auto_Form14>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Symmetry Class Definer");
    const QString db = "DBases/Class_57.mdb";
    Type(w->NName, "LabA");
    QTest::mouseClick(w->CmdCreate, Qt::LeftButton);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM SYM_INCLUDE WHERE LabName = 'LabA'"), 6);
    w->Check1[0]->setChecked(true);
    Type(w->FirstBox(0, 2), "0.5");   // "Dev" of the diameter, class 2
    Type(w->SecondBox(0, 2), "1.5");  // its "Limit"
    for (int i = 0; i < 2; ++i) QTest::mouseClick(w->CmdUpdate, Qt::LeftButton);
    EXPECT_EQ(ts.Prompts().History.back().Text, "Data Updated Successfully.");
    EXPECT_EQ(Count(db, "SELECT count(*) FROM SymLabA"), 9);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM DevALabA"), 9);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM SymLabA WHERE ID = '2' AND DIA = '0.5'"), 1);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM DevALabA WHERE ID = '2' AND DIA = '1.5'"), 1);
}

TEST_F(DefinitionDatabases, ABrokenClassListOrDatabaseIsNamedAndNothingIsWritten) {
    ts.WriteFile("DBases/Classes.txt", "Round~\\DBases\\Class_57.mdb\r\nMarquise\\DBases\\Class_m.mdb\r\n");
    Hidden(0)->trigger();
    auto* w = ts->windows.Find<Auto_Form15>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ts.Prompts().History.back().Title, "Corrupted Error");
    EXPECT_TRUE(ts.Prompts().History.back().Text.startsWith(
        "Your Class Defination file not present.\nDefault Registry going to load."));
    EXPECT_EQ(w->CmbShapes->count(), 1);
    EXPECT_EQ(w->CmbShapes->currentIndex(), -1);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QByteArray junk = "this is no database, it only has a name\r\n";
    ts.WriteFile("DBases/Bad.mdb", junk);
    ts.WriteFile("DBases/Classes.txt", "Round~DBases/Bad.mdb\r\n");
    Hidden(0)->trigger();
    EXPECT_TRUE(ts.Prompts().History.back().Text.startsWith("Error Number :"));
    EXPECT_TRUE(ts.Prompts().History.back().Text.contains("DBases/Bad.mdb"))
        << Texts().join('|').toStdString();
    auto* gone = ts->windows.Find<Auto_Form15>();
    EXPECT_TRUE(gone == nullptr || !gone->isVisible());
    EXPECT_EQ(ts.ReadFile("DBases/Bad.mdb"), junk);
}

TEST_F(DefinitionDatabases, HotKeyLibraryCreateSaveAndChooseAgain) {
    Hidden(3)->trigger();
    auto* w = ts->windows.Find<Auto_Form9>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "ALT+FUNCTION KEY");
    ASSERT_EQ(w->KLibrary->count(), 1);
    EXPECT_EQ(w->KLibrary->itemText(0), "ORVIK");
    EXPECT_EQ(w->txtBot[0]->text(), "41.2");  // F1 of the seeded library
    EXPECT_EQ(w->txtTbl[11]->text(), "61.7");

    Type(w->NKLibrary, "Lib1");
    QTest::mouseClick(w->CmdCreate, Qt::LeftButton);
    ASSERT_EQ(w->KLibrary->count(), 2);
    const int lib1 = w->KLibrary->findText("Lib1");
    ASSERT_GE(lib1, 0);
    w->KLibrary->setCurrentIndex(lib1);
    w->ChooseLibrary("Lib1");  // no rows yet: the boxes stay
    EXPECT_EQ(w->txtBot[0]->text(), "41.2");
    for (int r = 0; r < 12; ++r) {
        Type(w->txtBot[r], QString::number(40 + r));
        Type(w->txtTbl[r], r == 5 ? QString() : QString("T%1").arg(r + 1));
    }
    Type(w->TxtCrnA[11], "");
    QTest::mouseClick(w->CmdSave, Qt::LeftButton);
    EXPECT_EQ(Count("DBases/HotKeys.mdb", "SELECT count(*) FROM Lib1"), 12);
    w->ChooseLibrary("ORVIK");
    EXPECT_EQ(w->txtBot[11]->text(), "40");
    w->ChooseLibrary("Lib1");
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(w->txtBot[r]->text(), QString::number(40 + r)) << r;
        EXPECT_EQ(w->txtTbl[r]->text(), r == 5 ? QString() : QString("T%1").arg(r + 1)) << r;
    }
    EXPECT_EQ(w->TxtCrnA[11]->text(), "");

    // SAVE under KeysTable or a name not in the list changes nothing.
    const size_t told = ts.Prompts().History.size();
    for (const char* name : {"KeysTable", "Nope"}) {
        w->KLibrary->setEditText(name);
        QTest::mouseClick(w->CmdSave, Qt::LeftButton);
    }
    EXPECT_EQ(ts.Prompts().History.size(), told + 2);
    EXPECT_EQ(Count("DBases/HotKeys.mdb", "SELECT count(*) FROM KeysTable"), 2);
    EXPECT_EQ(Count("DBases/HotKeys.mdb", "SELECT count(*) FROM sqlite_master WHERE name = 'Nope'"), 0);

    // "CL&OSE" hides the window; the register editor's list then offers the new library.
    QTest::mouseClick(w->CmdClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    auto& editor = ts->windows.Get<Auto_Form10>(*ts);
    EXPECT_GE(editor.CmbLibrary->findText("Lib1"), 0);
    // Closed with an empty list text, the register's library is "Orvik".
    w->KLibrary->setEditText("");
    w->close();
    EXPECT_EQ(HeldRegisterText(*ts, RegisterLine::KeyLibrary), "Orvik");
}

TEST_F(DefinitionDatabases, LockedTheWindowsOnlyShow) {
    ts->core.SettingsAccess = false;
    Hidden(3)->trigger();
    auto* keys = ts->windows.Find<Auto_Form9>();
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->CmdSave->isEnabled());
    EXPECT_FALSE(keys->CmdCreate->isEnabled());
    EXPECT_FALSE(keys->txtBot[0]->isEnabled());
    Hidden(0)->trigger();
    auto* cut = ts->windows.Find<Auto_Form15>();
    ASSERT_NE(cut, nullptr);
    EXPECT_FALSE(cut->CmdUpdate->isEnabled());
    EXPECT_FALSE(cut->CmdCreate->isEnabled());
    EXPECT_FALSE(cut->Check1.front()->isEnabled());
}

}  // namespace
