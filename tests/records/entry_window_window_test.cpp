// The Entry Window over a results database: its own row display, "&Go" and the step buttons,
// the entry boxes, the save's focus, the scan box and the side panel's record row.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "records/auto_form7.h"
#include "records/entry_window.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "side_panel_station.h"
#include "values_fixture.h"
#include "test_paths.h"

using namespace values_test;

namespace {

QString ScanSample() {
    QFile f(STATION_TEST_DATA "/records/scan_sample.txt");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll());
}

TEST(EntryRowNumbers, GoAndTheStepButtonsMoveTheRowNumber) {
    struct GoCase {
        int64_t No;
        const char* TxtRec;
        const char* TotalRec;
        int64_t Expected;
    } goCases[] = {
        {7, "0", "40", 1},     {7, "999", "40", 40},  {7, "12", "40", 12},
        {7, "12.5", "40", 12}, {7, "13.5", "40", 14}, {7, "abc", "40", 7},           // no number keeps No
        {0, "abc", "40", 1},   {7, "999", "", 999},   {7, "40000", "50000", 40000},  // beyond 16 bits
    };
    for (const GoCase& c : goCases)
        EXPECT_EQ(GoRowNumber(c.No, c.TxtRec, c.TotalRec), c.Expected) << c.TxtRec << " / " << c.TotalRec;

    using S = EntryStep;
    struct StepCase {
        S Step;
        int64_t No;
        const char* TxtRec;
        const char* TotalRec;
        int64_t Expected;
    } stepCases[] = {
        {S::First, 17, "17", "40", 1},
        {S::Last, 17, "17", "40", 40},
        {S::Last, 17, "17", "", 17},
        {S::Next, 7, "7", "40", 8},
        {S::Next, 40, "40", "40", 40},
        {S::Next, 45, "45", "40", 45},
        {S::Next, 7, "7", "", 8},
        {S::Next, 0, "5", "40", 6},
        {S::Next, 0, "x", "40", 1},
        {S::Previous, 7, "7", "40", 6},
        {S::Previous, 1, "1", "40", 1},
        {S::Previous, 7, "7", "", 6},
        {S::Previous, 0, "5", "40", 4},
        {S::Previous, 0, "1", "40", 1},
        // Beyond the highest row "<" comes back to it rather than going further on.
        {S::Previous, 45, "45", "40", 40},
    };
    for (const StepCase& c : stepCases)
        EXPECT_EQ(SteppedRowNumber(c.Step, c.No, c.TxtRec, c.TotalRec), c.Expected)
            << static_cast<int>(c.Step) << " from " << c.No << " / " << c.TotalRec;
}

class EntryWindow : public ValuesFixture {
protected:
    void SetUp() override {
        ValuesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PrepareSidePanelStation(st);
        panel = &GetAuto_Form3(st);
        panel->show();
        RefreshProportions(st);
    }
    // Shows the window (loaded on first use) and makes it the active one.
    Auto_Form7& Open() {
        ShowEntryWindow(st, false);
        Auto_Form7& w = GetAuto_Form7(st);
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    void Go(Auto_Form7& w, const QString& number) {
        w.TxtRec->setFocus();
        w.TxtRec->selectAll();
        QTest::keyClicks(w.TxtRec, number);
        QTest::keyClick(w.TxtRec, Qt::Key_Return);
    }
    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Marks the company box so that a row shown again is seen.
    void Mark(Auto_Form7& w) {
        w.TxtEntries[0]->setText("x");
        st.records.Entry.TxtEntries[0] = "x";
    }

    Auto_Form3* panel = nullptr;
    PlanParameters& p = st.stonemodel.Plans;
};

INSTANTIATE_TEST_SUITE_P(Engines, EntryWindow, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

TEST_P(EntryWindow, LoadShowsTheNewestRowAndTheRange) {
    // On a shared table the window opens on this station's own newest row, so that its boxes
    // never start from another station's stone: the newest row (5) is another station's, row 6 was
    // written before rows named their station, and LAST_RECORD names row 5 (as the browser leaves
    // it). The range and the paging still take in every row. A station's own file holds its rows
    // alone.
    const bool shared = GetParam() == Engine::Postgres;
    const QString own = shared ? OwnStationName() : QString();
    const auto row = [&](qint64 n, const QString& station) {
        std::vector<std::pair<QString, QString>> cells{{"COMPANY", "C" + QString::number(n)}};
        if (shared && !station.isNull()) cells.emplace_back("station", station);
        PutRow(n, "F", "K" + QString::number(n), "L", "S", cells);
    };
    row(5, "another-host:0123456789ab");
    row(6, QString());
    EditorBox("TxtLastRecord")->setText("5");
    if (shared) {
        // No row of its own yet: the window opens on none, its boxes as they were.
        LoadEntryState(st);
        EXPECT_EQ(st.records.Entry.TotalRec, "6");
        for (int i = 0; i < 15; ++i) EXPECT_EQ(st.records.Entry.TxtEntries[i], "") << i;
    }
    row(3, own);
    row(4, own);
    Auto_Form7& w = Open();
    EXPECT_EQ(w.windowTitle(), "Entry Window");
    const QString opened = shared ? "4" : "6";
    EXPECT_EQ(w.TxtRec->text(), opened);
    EXPECT_EQ(w.TotalRec->text(), "6");
    EXPECT_EQ(w.TotalRecMin->text(), "3");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C" + opened);
    EXPECT_EQ(w.TxtEntries[4]->text(), "K" + opened);
    EXPECT_EQ(st.records.Entry.No, opened.toLongLong());
    // The side panel's box mirrors the window's.
    EXPECT_EQ(panel->TxtRec->text(), opened);
    // ">I" pages to the newest row, whoever wrote it.
    Click(w.RecDirectLst[3]);
    EXPECT_EQ(w.TxtRec->text(), "6");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C6");
    EXPECT_TRUE(Messages().empty());
}

TEST_P(EntryWindow, GoAndStepsShowTheRowAndWriteItsNumber) {
    std::vector<qint64> rows;
    PutRows({1, 2, 3, 4, 5, 6, 7, 9, 10});  // row 8 is missing
    for (qint64 n = 11; n <= 40; ++n) PutRows({n});
    Auto_Form7& w = Open();

    Go(w, "0");
    EXPECT_EQ(w.TxtRec->text(), "1");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C1");
    Go(w, "999");
    EXPECT_EQ(w.TxtRec->text(), "40");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C40");

    // ">" on the last row and "<" on the first show the same row again.
    Mark(w);
    Click(w.RecDirectNxt[2]);
    EXPECT_EQ(w.TxtRec->text(), "40");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C40");
    Go(w, "1");
    Mark(w);
    Click(w.RecDirectPrv[1]);
    EXPECT_EQ(w.TxtRec->text(), "1");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C1");

    // Row B ">" over the missing row 8: nothing new, the number reads 8; the next shows 9.
    Go(w, "7");
    Click(w.RecDirectNxt[2]);
    EXPECT_EQ(w.TxtRec->text(), "8");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C7");
    Click(w.RecDirectNxt[2]);
    EXPECT_EQ(w.TxtRec->text(), "9");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C9");

    // "I<" shows row 1, ">I" the highest.
    Click(w.RecDirectLst[3]);
    EXPECT_EQ(w.TxtRec->text(), "40");
    Click(w.RecDirectFst[1]);
    EXPECT_EQ(w.TxtRec->text(), "1");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C1");

    // A number box that holds no number keeps the row number.
    Go(w, "abc");
    EXPECT_EQ(w.TxtRec->text(), "1");
    EXPECT_TRUE(Messages().empty());
}

TEST_P(EntryWindow, RowAStepsTheDataFileRecordAndTheRowTogether) {
    // Two stones in the data file and in the database.
    ts.Prompts().Default = PromptAnswer::Yes;
    st.definitions.FileDefinition.DataFileName = "STONES";
    Auto_Form7& w = Open();
    for (const char* serial : {"1", "2"}) {
        st.records.Entry.TxtEntries[4] = "K";
        st.records.Entry.TxtEntries[5] = "L";
        st.records.Entry.TxtEntries[6] = serial;
        Click(w.BtnSave);
    }
    w.TxtRec1->setText("1");
    st.records.Entry.TxtRec1 = "1";
    Click(w.Command5);
    Go(w, "1");
    ASSERT_EQ(st.records.CurrentRecordNumber, 1);
    Click(w.RecDirectNxt[0]);
    EXPECT_EQ(st.records.CurrentRecordNumber, 2);
    EXPECT_EQ(w.TxtRec->text(), "2");
    EXPECT_EQ(w.TxtEntries[6]->text(), "2");
}

TEST_P(EntryWindow, TheDataFileGroupCountsEverySaveAndNamesNoRecordOutsideTheFile) {
    ts.Prompts().Default = PromptAnswer::Yes;
    st.definitions.FileDefinition.DataFileName = "STONES";
    st.records.Entry.TxtRec1 = "0";
    Auto_Form7& w = Open();
    EXPECT_EQ(w.TotalRec1->text(), "0");
    auto identity = [this](const char* serial) {
        st.records.Entry.TxtEntries[4] = "K";
        st.records.Entry.TxtEntries[5] = "L";
        st.records.Entry.TxtEntries[6] = serial;
    };
    // Saves from the window and from the Data menu: the label counts each at once.
    identity("1");
    Click(w.BtnSave);
    EXPECT_EQ(w.TotalRec1->text(), "1");
    identity("2");
    Click(w.BtnSave);
    EXPECT_EQ(w.TotalRec1->text(), "2");
    identity("3");
    SaveRecordFromMenu(st);
    EXPECT_EQ(w.TotalRec1->text(), "3");
    // "<" at record 0 reads nothing and the box stays at 0; ">" then shows record 1.
    w.TxtRec1->setText("0");
    st.records.Entry.TxtRec1 = "0";
    st.records.CurrentRecordNumber = 0;
    Click(w.RecDirectPrv[0]);
    EXPECT_EQ(w.TxtRec1->text(), "0");
    EXPECT_EQ(st.records.CurrentRecordNumber, 0);
    EXPECT_EQ(w.TotalRec1->text(), "3");
    EXPECT_EQ(w.TotalRecMin1->text(), "1");
    Click(w.RecDirectNxt[0]);
    EXPECT_EQ(w.TxtRec1->text(), "1");
    EXPECT_EQ(st.records.CurrentRecordNumber, 1);
}

TEST_P(EntryWindow, ARowShowsEveryColumnAndGivesThePlanOnlyWholeMainValues) {
    const std::vector<std::pair<QString, QString>> whole = {
        {"DIAMETER_AVG", "6.400"}, {"PAVILION_ANGLE", "41.2"},
        {"CROWN_ANGLE", "33.5"},   {"CROWN_HEIGHT_PC", "14.5"},
        {"GIRDLE_PC", "3.2"},      {"Color", "G"},
        {"SHAPE_ID", "4"}};
    PutRow(1, "F", "K1", "L", "1", whole);
    auto partial = whole;
    partial[0].second = "";  // an empty average diameter
    partial[5].second = "H";
    PutRow(2, "F", "K2", "L", "2", partial);
    Auto_Form7& w = Open();

    Go(w, "1");
    EXPECT_EQ(w.TxtEntries[10]->text(), "G");
    EXPECT_EQ(panel->ScMainP[0]->text(), "6.400");
    EXPECT_NEAR(p.Diameter[0], 640, 1e-6);
    EXPECT_NEAR(p.BottomAngle[0], 41.2, 1e-5);
    EXPECT_EQ(p.TopAngle[0], 33.5f);
    EXPECT_EQ(p.ShapeType[st.stonemodel.PlanSlot], 4);

    p.Diameter[0] = 600;
    const QString shownPavilion = panel->ScMainP[1]->text();
    Go(w, "2");
    // Every column is shown, the empty one empties its box; the main values stay.
    EXPECT_EQ(w.TxtEntries[4]->text(), "K2");
    EXPECT_EQ(w.TxtEntries[10]->text(), "H");
    EXPECT_EQ(panel->ScDia->text(), "");
    EXPECT_EQ(panel->ScBotA->text(), "41.2");
    EXPECT_EQ(panel->ScMainP[1]->text(), shownPavilion);
    EXPECT_EQ(p.Diameter[0], 600);
    EXPECT_TRUE(Messages().empty());
}

TEST_P(EntryWindow, EntryBoxesKeepTenCharactersAndEnterMovesOn) {
    Auto_Form7& w = Open();
    QLineEdit* machine = w.TxtEntries[1];
    machine->setFocus();
    QTest::keyClicks(machine, "ABCDEFGHIJK");
    EXPECT_EQ(machine->text(), "ABCDEFGHIJ");
    EXPECT_EQ(st.records.Entry.TxtEntries[1], "ABCDEFGHIJ");
    EXPECT_EQ(w.TxtEntries[1]->toolTip(),
              "When You Double Click here -  next time Focus will be oin this field");
    EXPECT_EQ(w.EntryCaptions[13]->text(), " Girdle Description");

    // Enter moves on as Tab does, with the next box's text selected; after box 13 comes "&SAVE".
    st.records.Entry.TxtEntries[5] = "LOT7";
    w.ShowBoxes();
    w.TxtEntries[4]->setFocus();
    QTest::keyClick(w.TxtEntries[4], Qt::Key_Return);
    EXPECT_TRUE(w.TxtEntries[5]->hasFocus());
    EXPECT_EQ(w.TxtEntries[5]->selectedText(), "LOT7");
    w.TxtEntries[13]->setFocus();
    QTest::keyClick(w.TxtEntries[13], Qt::Key_Return);
    EXPECT_TRUE(w.BtnSave->hasFocus());
}

TEST_P(EntryWindow, ASaveWritesTheRowAndPutsTheFocusInTheDoubleClickedBox) {
    ts.Prompts().Default = PromptAnswer::Yes;
    st.definitions.FileDefinition.DataFileName = "STONES";
    Auto_Form7& w = Open();
    for (auto [i, text] : {std::pair{4, "K9"}, {5, "L9"}, {6, "3"}}) {
        w.TxtEntries[i]->setFocus();
        QTest::keyClicks(w.TxtEntries[i], text);
    }
    QTest::mouseDClick(w.TxtEntries[8], Qt::LeftButton);
    Click(w.BtnSave);
    EXPECT_TRUE(w.TxtEntries[8]->hasFocus());
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Row(1).value("KAPAN_NO").toString(), "K9");
    EXPECT_EQ(w.TxtRec->text(), "1");
    EXPECT_EQ(panel->TxtRec->text(), "1");
    EXPECT_EQ(w.TotalRec->text(), "1");
    EXPECT_EQ(st.records.CurrentRecordNumber, 1);
}

TEST_P(EntryWindow, TheScanBoxTakesWhatTheScannerTyped) {
    Auto_Form7& w = Open();
    const int k = st.stonemodel.PlanSlot;
    const double diameter = p.Diameter[k];

    // A click on the empty box changes nothing: no sample is put in.
    QTest::mouseClick(w.Text1, Qt::LeftButton);
    EXPECT_EQ(w.Text1->text(), "");
    EXPECT_EQ(p.Diameter[k], diameter);

    // A garbled scan is refused and leaves plan and box as they were; so is one whose last value
    // has no ";" after it, since that value is never a field.
    const QString truncated =
        "SI3;101;2.16;63.5;1.48;0.155;8.75;3.39;0.53;15.5;35.50;1.48;43.5;41.02;0.15;4.5";
    for (const QString& bad : {QString("SI3;1;2;x;"), truncated}) {
        w.Text1->setFocus();
        w.Text1->setText(bad);
        QTest::keyClick(w.Text1, Qt::Key_Return);
        EXPECT_EQ(w.Text1->text(), bad);
        EXPECT_EQ(p.Diameter[k], diameter);
        EXPECT_EQ(w.TxtEntries[11]->text(), "");
    }
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].Title, "Entry Window");

    w.Text1->clear();
    w.Text1->setFocus();
    QTest::keyClicks(w.Text1, ScanSample());
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_EQ(w.TxtEntries[11]->text(), "SI3");
    EXPECT_NEAR(p.Diameter[k], 339, 1e-6);
    EXPECT_DOUBLE_EQ(p.CrownHeight[k], 15.5);
    EXPECT_EQ(p.TopAngle[k], 35.5f);
    EXPECT_DOUBLE_EQ(p.BottomAngle[k], 41.02);
    EXPECT_DOUBLE_EQ(p.Girdle[k], 4.5);
    EXPECT_EQ(w.Text1->text(), "");
}

TEST_P(EntryWindow, TheSidePanelRecordRowWorksTheWindow) {
    PutRows({1, 2, 3});
    Auto_Form7& w = Open();
    // The two row-number boxes mirror each other.
    w.TxtRec->setText("2");
    EXPECT_EQ(panel->TxtRec->text(), "2");
    panel->TxtRec->setFocus();
    panel->TxtRec->selectAll();
    QTest::keyClicks(panel->TxtRec, "1");
    EXPECT_EQ(w.TxtRec->text(), "1");
    // Enter in the side panel's box is its "&Go".
    QTest::keyClick(panel->TxtRec, Qt::Key_Return);
    EXPECT_EQ(w.TxtEntries[0]->text(), "C1");
    Click(panel->RecDirectNxt);
    EXPECT_EQ(w.TxtRec->text(), "2");
    EXPECT_EQ(w.TxtEntries[0]->text(), "C2");
    Click(panel->RecDirectPrv);
    EXPECT_EQ(panel->TxtRec->text(), "1");
    panel->TxtRec->setText("3");
    Click(panel->Command4);
    EXPECT_EQ(w.TxtEntries[0]->text(), "C3");

    // "&V- Data" and the save picture hide a shown window and show a hidden one; "E&XIT" hides.
    Click(panel->Command3);
    EXPECT_FALSE(w.isVisible());
    QTest::mouseClick(panel->BtnPSave, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    Click(w.Command3);
    EXPECT_FALSE(w.isVisible());
    QTest::mouseClick(panel->ImageEntry, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(Messages().empty());
}

TEST_P(EntryWindow, PrintButtonsAskForTheReportsOfTheirSettingsAndEscUnloads) {
    std::vector<int> reports;
    st.events.ReportWanted = [&](int n) { reports.push_back(n); };
    st.definitions.GeneralSettings[35] = 4;
    st.definitions.GeneralSettings[37] = 12;
    Auto_Form7& w = Open();
    Click(w.Command1);
    Click(w.Command2);
    EXPECT_EQ(reports, (std::vector<int>{4, 12}));
    for (QPushButton* hidden : w.RecDirect) EXPECT_FALSE(hidden->isVisible());

    // Esc in a box does not unload; Esc to the window itself does.
    w.TxtEntries[1]->setFocus();
    QTest::keyClick(w.TxtEntries[1], Qt::Key_Escape);
    EXPECT_EQ(st.windows.Find<Auto_Form7>(), &w);
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(st.windows.Find<Auto_Form7>(), nullptr);
}

}  // namespace
