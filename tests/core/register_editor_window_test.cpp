#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/register/auto_form10.h"
#include "core/register/auto_form12.h"
#include "register_test_support.h"
#include "core/register/register_services.h"

namespace {

struct EditorFixture {
    TestStation ts;
    Station& st = *ts;
    Auto_Form10* ed = nullptr;
    EditorFixture() {
        ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
        StartRegister(st);
        ed = &st.windows.Get<Auto_Form10>(st);
    }
};

TEST(RegisterEditor, HasItsCaptionAndIsLoadedHidden) {
    EditorFixture f;
    EXPECT_EQ(f.ed->windowTitle(), "SETTING REGISTRY");
    EXPECT_FALSE(f.ed->isVisible());
    EXPECT_EQ(f.ed->TxtM4Speed->toolTip(), "Speed in Milliseconds");
    EXPECT_EQ(f.ed->FeedMSteps->toolTip(), "Can't Change - Automatic");
    EXPECT_EQ(f.ed->ChkAlwaysReset->text(), "Always &Reset time.");
    EXPECT_TRUE(f.ed->ChkAlwaysReset->isChecked());  // line 136 holds 1
    EXPECT_FALSE(f.ed->Picture6->isHidden());
    EXPECT_TRUE(f.ed->Picture5->isHidden());
    f.ed->TabStrip1_Click(1);
    EXPECT_TRUE(f.ed->Picture6->isHidden());
    EXPECT_FALSE(f.ed->Picture5->isHidden());
    f.ed->show();
    QTest::keyClick(f.ed, Qt::Key_Escape);
    EXPECT_FALSE(f.ed->isVisible());
}

TEST(RegisterEditor, DutyCycleTexts) {
    struct Case {
        int Time, Ratio;
        const char *Forward, *Reverse;
    };
    EditorFixture f;
    for (const Case& c : {Case{60, 50, "50% Forward: 30", "50% Reverse: 30"},
                          Case{25, 50, "50% Forward: 12", "50% Reverse: 13"},
                          Case{35, 30, "30% Forward: 10", "70% Reverse: 25"}}) {
        f.ed->DutyCycle->setValue(c.Ratio);
        f.ed->DutyTime->setValue(c.Time);
        EXPECT_EQ(f.ed->ScDuty1->text(), c.Forward);
        EXPECT_EQ(f.ed->ScDuty2->text(), c.Reverse);
        EXPECT_EQ(f.ed->DutyTimeVal->text(), QString::number(c.Time));
    }
}

TEST(RegisterEditor, FeedDownStaysBelowFeedUp) {
    EditorFixture f;
    SetRegisterValue(f.st, 2, "5");
    SetRegisterValue(f.st, 3, "0");
    ShowRegisterValues(f.st);
    EXPECT_EQ(f.ed->ScFeedDown->maximum(), 4);
    f.ed->ScFeedDown->setValue(4);
    f.ed->ScFeedUp->setValue(3);
    EXPECT_EQ(f.ed->ScFeedDown->value(), 2);
    EXPECT_EQ(f.ed->ScFeedDown->maximum(), 2);
    f.ed->ScFeedUp->setValue(0);
    EXPECT_EQ(f.ed->ScFeedDown->value(), 0);
    EXPECT_EQ(f.ed->ScFeedDown->maximum(), 0);
    EXPECT_EQ(f.ed->TxtFeedUp->text(), "0");
}

TEST(RegisterEditor, ModeChoiceBoxesDriveTheBrutingPanel) {
    EditorFixture f;
    f.ed->CHKShowCut->setChecked(true);
    auto* cut = Holder<QCheckBox>(f.st, 'B', "ModeCut");
    cut->setChecked(true);
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_EQ(f.st.core.CuttingModeOff, 0);
    f.ed->CHKShowCut->setChecked(false);
    EXPECT_FALSE(cut->isChecked());
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(Holder<QComboBox>(f.st, 'B', "OpnCut")->isEnabled());
    EXPECT_EQ(f.st.core.CuttingModeOff, 1);
    f.ed->CHKShowAuto->setChecked(false);
    EXPECT_FALSE(Holder<QCheckBox>(f.st, 'B', "ModeAuto")->isEnabled());
    EXPECT_FALSE(Holder<QComboBox>(f.st, 'B', "OpnAuto")->isEnabled());
    f.ed->CHKShowZoet->setChecked(false);
    EXPECT_FALSE(Holder<QCheckBox>(f.st, 'B', "ModeZoet")->isEnabled());
}

TEST(RegisterEditor, TimeLimitsAndCycleLabel) {
    EditorFixture f;
    auto* off = Holder<QScrollBar>(f.st, 'S', "OffTime");
    auto* zoet = Holder<QScrollBar>(f.st, 'S', "ZoetTime");
    f.ed->TxtMaxOffTime->setText("90");
    EXPECT_EQ(off->maximum(), 90);
    f.ed->TxtMaxOffTime->setText("40000");  // above 32000 changes nothing
    EXPECT_EQ(off->maximum(), 90);
    f.ed->TxtMaxOffTime->setText("abc");
    EXPECT_EQ(off->maximum(), 60);
    f.ed->TxtMaxZoetTime->setText("0");
    EXPECT_EQ(f.ed->TxtMaxZoetTime->text(), "1");
    EXPECT_EQ(zoet->maximum(), 1);
    f.ed->TxtMaxZoetTime->setText("12abc");
    EXPECT_EQ(zoet->maximum(), 2000);

    auto* label = Holder<QLabel>(f.st, 'B', "LBCyCle");
    f.ed->TxtCycle->setText("/data/cycles/Fine.CYS");
    EXPECT_EQ(label->text(), "Fine");
    EXPECT_EQ(label->toolTip(), "/data/cycles/Fine.CYS");
    f.ed->TxtCycle->setText("C:\\cycles\\Old.CYS");
    EXPECT_EQ(label->text(), "Old");
    f.ed->TxtCycle->setText("nofolder.CYS");  // no folder: nothing changes
    EXPECT_EQ(label->text(), "Old");
}

TEST(RegisterEditor, NumberBoxes) {
    EditorFixture f;
    f.ed->FeedMSteps->setText("16");
    EXPECT_TRUE(f.ed->FeedMSteps_Check());
    EXPECT_TRUE(f.ts.Prompts().History.empty());
    EXPECT_EQ(InformationShown(f.st), "");
    f.ed->FeedMSteps->setText("1x6");
    EXPECT_FALSE(f.ed->FeedMSteps_Check());
    // The box shows without waiting; the text is selected and the box keeps the editor's focus
    // for when the box is closed.
    EXPECT_EQ(InformationShown(f.st), "Insert Only number");
    EXPECT_TRUE(f.ts.Prompts().History.empty());
    EXPECT_EQ(f.ed->FeedMSteps->selectedText(), "1x6");
    EXPECT_EQ(f.ed->focusWidget(), f.ed->FeedMSteps);

    f.ed->PhotoTTime->setText("2.5");
    EXPECT_EQ(f.ed->PhotoTTime->text(), "2");
    f.ed->PhotoTTime->setText("7.5");
    EXPECT_EQ(f.ed->PhotoTTime->text(), "8");
    f.ed->PhotoTTime->setText("8a");
    EXPECT_EQ(f.ed->PhotoTTime->text(), "8");
}

TEST(RegisterEditor, TheFeedSpeedHasAnUpperBound) {
    // The feed pulse delay holds the window while the feed moves: a value past the bound is
    // refused when the box is left, and the box keeps the focus with the text selected.
    for (const char* text : {"100000", "0", "100001", "2000000000", "12.5", "fast"}) {
        SCOPED_TRACE(text);
        EditorFixture f;
        f.ed->TxtM4Speed->setText(text);
        emit f.ed->TxtM4Speed->editingFinished();
        const bool good = QString(text) == "100000" || QString(text) == "0";
        EXPECT_EQ(InformationShown(f.st),
                  good ? "" : "The feed speed must be a whole number from 0 to 100000.");
        if (!good) EXPECT_EQ(f.ed->TxtM4Speed->selectedText(), text);
    }
}

TEST(RegisterEditor, ResetTimeOptionsWriteLine136) {
    EditorFixture f;
    f.ed->ChkAlwaysAsk->setChecked(true);
    EXPECT_EQ(RegisterValue(f.st, 136), "0");
    f.ed->ChkAlwaysReset->setChecked(true);
    EXPECT_EQ(RegisterValue(f.st, 136), "1");
}

TEST(RegisterEditor, LaboratoryTips) {
    EditorFixture f;
    f.ed->TxtLaboratory->setCurrentText("RIR2005");
    f.ed->TxtLaboratory_Click();
    EXPECT_EQ(Holder<QLabel>(f.st, 'S', "RIRPara(0)")->toolTip(),
              QString("Click To Get RIR Crown%1 W.R.T.Bottom").arg(QChar(0xB0)));
    EXPECT_EQ(Holder<QLabel>(f.st, 'S', "RIRPara(1)")->toolTip(),
              QString("Click To Get RIR Bottom%1 W.R.T.Crown").arg(QChar(0xB0)));
    f.ed->TxtLaboratory->setCurrentText("GIA2005");  // not a laboratory the tips know
    f.ed->TxtLaboratory_Click();
    EXPECT_TRUE(Holder<QLabel>(f.st, 'S', "RIRPara(0)")->toolTip().contains("RIR"));
}

TEST(RegisterEditor, SaveBackupAndLoadDefault) {
    EditorFixture f;
    f.ed->TxtM4Steps->setText("2222");
    f.ed->MnuSave->trigger();
    EXPECT_EQ(RegisterLines(f.ts.ReadFile(RegisterName))[20], "[ 20 ] M4steps~2222");
    EXPECT_EQ(f.ed->TxtM4Steps->text(), "2222");
    EXPECT_FALSE(QFileInfo::exists(f.st.FilePath(BackupName)));

    f.ed->TxtM4Steps->setText("3333");
    f.ed->MnuBackup->trigger();
    const QByteArray saved = f.ts.ReadFile(RegisterName);
    EXPECT_EQ(RegisterLines(saved)[20], "[ 20 ] M4steps~3333");
    EXPECT_EQ(f.ts.ReadFile(BackupName), saved);

    // Right after start-up "Load Default" restores the backup, not the built-in lines.
    f.ed->TxtM4Steps->setText("4444");
    f.ed->MnuLoadDefault->trigger();
    EXPECT_EQ(f.ed->TxtM4Steps->text(), "3333");
    EXPECT_EQ(f.st.core.RestoreStage, 1);
    EXPECT_TRUE(f.ts.Prompts().History.empty());
    // The next time it loads the built-in lines.
    f.ed->MnuLoadDefault->trigger();
    EXPECT_EQ(f.ed->TxtM4Steps->text(), "10000");
    EXPECT_EQ(f.ed->TxtM4Speed->text(), "1000");
}

TEST(RegisterEditor, DefaultCycleButtonNamesTheDefaultFileAndSaves) {
    EditorFixture f;
    f.ed->TxtCycle->setText("/elsewhere/my.CYS");
    QFile::remove(DefaultCycleFilePath(f.st));
    f.ed->BtnDCys_Click();
    EXPECT_TRUE(QFileInfo::exists(DefaultCycleFilePath(f.st)));
    EXPECT_EQ(f.ed->TxtCycle->text(), DefaultCycleFilePath(f.st));
    EXPECT_EQ(QString::fromLatin1(RegisterLines(f.ts.ReadFile(RegisterName))[149]),
              "[ 149 ] BRUTING_CYCLE_FILE~System/OrvDefault.CYS");
}

// A small SQLite file made by the test.
void MakeDatabase(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "register_test_maker");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements) ASSERT_TRUE(q.exec(s)) << s.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("register_test_maker");
}

TEST(RegisterEditor, ClassDefinitionDatabase) {
    EditorFixture f;
    const QString good = f.st.FilePath("DBases/Class.mdb");
    const QString other = f.st.FilePath("DBases/Other.mdb");
    QDir().mkpath(f.st.FilePath("DBases"));
    MakeDatabase(
        good, {"CREATE TABLE LABTable (Lab TEXT, Note TEXT)", "INSERT INTO LABTable VALUES ('HRD2005', 'a')",
               "INSERT INTO LABTable VALUES ('RIR2005', 'b')"});
    MakeDatabase(other, {"CREATE TABLE Something (x INTEGER)"});
    f.ed->UsePickedSettingsFile(3, good);
    ASSERT_EQ(f.ed->TxtLaboratory->count(), 2);
    EXPECT_EQ(f.ed->TxtLaboratory->currentText(), "HRD2005");
    EXPECT_EQ(f.ed->TxtClassFile->text(), good);
    f.ed->SetClassMDB(other);
    ASSERT_EQ(f.ts.Prompts().History.size(), 1u);
    EXPECT_EQ(f.ts.Prompts().History[0].Text, "Not a Class defination File");
    EXPECT_EQ(f.ts.Prompts().History[0].Icon, PromptIcon::Information);
    EXPECT_EQ(f.ed->TxtClassFile->text(), good);
    // A file that is no database at all is passed over in silence.
    f.ts.WriteFile("DBases/text.mdb", "not a database\r\n");
    f.ed->SetClassMDB(f.st.FilePath("DBases/text.mdb"));
    EXPECT_EQ(f.ts.Prompts().History.size(), 1u);
    EXPECT_EQ(f.ed->TxtClassFile->text(), good);
}

TEST(RegisterEditor, RecordsDatabase) {
    EditorFixture f;
    QDir().mkpath(f.st.FilePath("DBases"));
    const QString filled = f.st.FilePath("DBases/Saved.Mdb");
    const QString empty = f.st.FilePath("DBases/Empty.Mdb");
    const QString none = f.st.FilePath("DBases/None.Mdb");
    MakeDatabase(filled, {"CREATE TABLE Values0 (RecordNo INTEGER, KAPAN_NO TEXT)",
                          "INSERT INTO Values0 VALUES (3, 'a')", "INSERT INTO Values0 VALUES (9, 'b')",
                          "INSERT INTO Values0 VALUES (5, 'c')"});
    MakeDatabase(empty, {"CREATE TABLE Values0 (RecordNo INTEGER)"});
    MakeDatabase(none, {"CREATE TABLE Values1 (RecordNo INTEGER)"});
    f.ed->SetSaveMDB(filled);
    EXPECT_EQ(f.ed->TxtLastRecord->text(), "9");
    EXPECT_EQ(f.ed->TxtSaveMDB->text(), filled);
    f.ed->SetSaveMDB(empty);
    EXPECT_EQ(f.ed->TxtLastRecord->text(), "0");
    EXPECT_TRUE(f.ts.Prompts().History.empty());
    f.ed->SetSaveMDB(none);
    ASSERT_EQ(f.ts.Prompts().History.size(), 1u);
    EXPECT_EQ(f.ts.Prompts().History[0].Text, "Not a Records Saving File");
    EXPECT_EQ(f.ed->TxtSaveMDB->text(), empty);
}

TEST(GraphSettings, StyleShowAndColourOfTheGuideLines) {
    EditorFixture f;
    Auto_Form12& g = f.st.windows.Get<Auto_Form12>(f.st);
    EXPECT_EQ(g.windowTitle(), "Graph Settings");
    g.Lines[4]->SetBorderColor(255);
    g.CmbLineStyle[4]->setCurrentText("4");
    EXPECT_EQ(g.Lines[4]->BorderStyle(), 4);
    EXPECT_EQ(g.ViewLines[4]->BorderStyle(), 4);
    EXPECT_EQ(g.ViewLines44->BorderStyle(), 4);
    EXPECT_EQ(g.ViewLines[4]->BorderColor(), 255);
    EXPECT_EQ(g.ViewLines44->BorderColor(), 255);
    g.CheckB[4]->setChecked(false);
    EXPECT_TRUE(g.ViewLines[4]->isHidden());
    EXPECT_TRUE(g.ViewLines44->isHidden());
    g.CheckB[4]->setChecked(true);
    EXPECT_FALSE(g.ViewLines[4]->isHidden());
    EXPECT_FALSE(g.ViewLines44->isHidden());
    // The register's line style 3 of the X line reached its sample and preview.
    EXPECT_EQ(g.Lines[0]->BorderStyle(), 3);
    EXPECT_EQ(g.ViewLines[0]->BorderColor(), 255);
}

}  // namespace
