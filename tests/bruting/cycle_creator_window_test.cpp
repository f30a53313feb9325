// The Cycle Creator: the grid typed, loaded, sorted and saved as a cycle file that becomes the
// machine's current cycle.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>

#include "bruting/auto_form11.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/register/auto_form10.h"
#include "core/core_services.h"
#include "core/information_box.h"
#include "core/register/register_services.h"
#include "test_support.h"

namespace {

// One row of a cycle file: threshold, N/A, M2 ratio or time, off-time multiplier, feed steps.
using Row = std::array<const char*, 5>;

// A cycle file as the default writer lays it out.
QByteArray CycleBytes(const std::vector<Row>& rows, bool endLine = true) {
    QByteArray b =
        "Start Bruting Cycles\r\n\r\nTotal Cycles ~ " + QByteArray::number(rows.size()) + "\r\n\r\n";
    const char* labels[5] = {"Pixels    ~", "M1        ~", "M2        ~", "OffTime   ~", "Feed_Step ~"};
    for (size_t r = 0; r < rows.size(); ++r) {
        b += "Cycle No ~" + QByteArray::number(r + 1) + "\r\n";
        for (int v = 0; v < 5; ++v) b += QByteArray(labels[v]) + rows[r][v] + "\r\n";
        b += "\r\n";
    }
    if (endLine) b += "End Cycle\r\n";
    return b;
}

const std::vector<Row> DefaultRows = {{"1000", "0.3", "1", "1", "16"},  {"15", "0.5", "0.9", "1", "16"},
                                      {"10", "0.6", "0.9", "1", "16"},  {"6", "0.8", "0.7", "1.3", "16"},
                                      {"4", "1", "0.5", "1.5", "16"},   {"3", "1.2", "0.3", "2", "16"},
                                      {"2", "1.8", "0.1", "2.5", "16"}, {"1", "2", "0.02", "100000", "16"}};

class CycleCreator : public ::testing::Test {
protected:
    void SetUp() override {
        editor = RegisterHolderWindow(st, 'E');
        // Feed: 16 steps / 8 pulses a step = 2, x 0.25 = 0.5 microns a feed.
        Box("TxtM2Multi")->setText("2");
        Box("M2SpdMax")->setText("300");
        editor->findChild<QComboBox*>("M3MoveSteps")->setCurrentText("8");
        Box("TxtStepMulti")->setText("0.25");
        Box("TxtCycle")->setText("");
        // The N/A column follows only while plan 0 has a diameter, as after start-up.
        st.stonemodel.Plans.Diameter[0] = 500;
    }
    QLineEdit* Box(const char* name) { return editor->findChild<QLineEdit*>(name); }
    Auto_Form11& Creator() {
        Auto_Form11& w = st.windows.Get<Auto_Form11>(st);
        w.show();
        return w;
    }
    QString Path(const QString& name) { return ts.Folder.filePath(name); }
    void WriteCycle(const QString& name, const QByteArray& bytes) { ts.WriteFile(name, bytes); }
    std::string Cell(int row, int col) {
        const QTableWidgetItem* item = Creator().msf->item(row, col);
        return item ? item->text().toStdString() : std::string();
    }
    // Types a value into the cell editor and presses Enter.
    void TypeEnter(const QString& text) {
        Auto_Form11& w = Creator();
        w.Txt->selectAll();
        QTest::keyClicks(w.Txt, text);
        QTest::keyClick(w.Txt, Qt::Key_Return);
    }
    // "+" and the five typed values of a row.
    void AddRow(const std::array<QString, 5>& values) {
        QTest::mouseClick(Creator().BtnPlus, Qt::LeftButton);
        for (const QString& v : values) TypeEnter(v);
    }
    std::vector<std::string> Asked() {
        std::vector<std::string> texts;
        for (const auto& a : ts.Prompts().History) texts.push_back(a.Text.toStdString());
        return texts;
    }

    TestStation ts;
    Station& st = *ts;
    QWidget* editor = nullptr;
};

TEST_F(CycleCreator, TypedRowsAreSavedLargestFirstAndBecomeTheCurrentCycle) {
    Auto_Form11& w = Creator();
    AddRow({"5", "1", "30", "2", "16"});
    // Enter in column 8 of the last row goes back to the first row and hides the editor.
    EXPECT_FALSE(w.Txt->isVisible());
    EXPECT_EQ(w.msf->currentRow(), 2);
    EXPECT_EQ(w.msf->currentColumn(), 1);
    AddRow({"20", "1", "60", "1", "8"});
    AddRow({"10", "1", "45", "1.5", "12"});
    EXPECT_EQ(Cell(3, 2), "20");
    EXPECT_EQ(Cell(3, 6), "36000");  // 60 x 2 x 300
    EXPECT_EQ(Cell(4, 9), "0.375");  // 12 / 8 = 1.5, x 0.25

    w.ChooseFile = [&](bool save) { return save ? Path("abc") : QString(); };
    w.MnuSaveAs->trigger();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(ts.ReadFile("abc.CYS").toStdString(),
              "Start Bruting Cycles\r\n\r\nTotal Cycles ~ 3\r\n\r\n"
              "Cycle No ~1\r\nMicrons    ~20\r\nN/A        ~1\r\nTotal_Time ~60\r\nOffTime   ~1\r\nFeed_Step "
              "~8\r\n\r\n"
              "Cycle No ~2\r\nMicrons    ~10\r\nN/A        ~1\r\nTotal_Time ~45\r\nOffTime   "
              "~1.5\r\nFeed_Step ~12\r\n\r\n"
              "Cycle No ~3\r\nMicrons    ~5\r\nN/A        ~1\r\nTotal_Time ~30\r\nOffTime   ~2\r\nFeed_Step "
              "~16\r\n\r\n"
              "End Cycle\r\n");
    // The grid is sorted too, and numbered again.
    EXPECT_EQ(Cell(2, 1), "20");
    EXPECT_EQ(Cell(4, 1), "5");
    EXPECT_EQ(Cell(4, 0), "3");
    EXPECT_EQ(Box("TxtCycle")->text(), Path("abc.CYS"));
    EXPECT_EQ(w.CurrentFile, Path("abc"));
}

TEST_F(CycleCreator, SavedCycleFillsTheCycleTable) {
    Auto_Form11& w = Creator();
    AddRow({"5", "1", "30", "2", "16"});
    AddRow({"20", "1", "60", "1", "8"});
    w.ChooseFile = [&](bool save) { return save ? Path("abc") : QString(); };
    w.MnuSaveAs->trigger();
    EXPECT_TRUE(Asked().empty());
    // The machine's table holds the saved rows, largest first, and its zero element past them.
    const CycleTable& t = st.core.Cycle;
    ASSERT_EQ(t.Count, 2);
    EXPECT_EQ(t.Threshold[0], 20);
    EXPECT_EQ(t.Threshold[1], 5);
    EXPECT_EQ(t.Threshold[2], 0);
    EXPECT_DOUBLE_EQ(t.OffTimeMultiplier[1], 2);
    EXPECT_DOUBLE_EQ(t.FeedSteps[0], 8);
}

TEST_F(CycleCreator, SaveAppendsTheExtensionUnlessTheNameHoldsItInThatCase) {
    WriteCycle("one.CYS", CycleBytes({{"30", "1", "0.5", "2", "12"}}));
    Auto_Form11& w = Creator();
    w.OpenCycleFile(Path("one.CYS"));
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc.CYS"}, {"abc.cys", "abc.cys.CYS"}, {"def.CYS", "def.CYS"}, {"sub.CYS.x", "sub.CYS.x"}};
    for (const auto& [name, written] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(w.SaveCycleFile(Path(name)));
        EXPECT_TRUE(QFile::exists(Path(written)));
        EXPECT_EQ(Box("TxtCycle")->text(), Path(written));
    }
    EXPECT_FALSE(QFile::exists(Path("abc.cys")));
}

TEST_F(CycleCreator, DefaultCycleSavedAgainCarriesTheStretchTimes) {
    WriteCycle("System/OrvDefault.CYS", CycleBytes(DefaultRows));
    Box("TxtCycle")->setText(Path("System/OrvDefault.CYS"));
    Auto_Form11& w = Creator();  // the load opens the current cycle
    EXPECT_EQ(w.windowTitle(), Path("System/OrvDefault.CYS"));
    ASSERT_EQ(w.DataRows(), 8);
    // Row i runs from its threshold down to the next row's at the next row's feed: 0.5 microns
    // a feed, so 1 x (1000 - 15) / 0.5 = 1970 s; the last row runs down to 0 at its own rate.
    EXPECT_EQ(Cell(2, 6), "1970.0");
    EXPECT_EQ(Cell(2, 5), "1970.0");
    EXPECT_EQ(Cell(9, 6), "200000.0");
    EXPECT_EQ(Cell(1, 5), "Sec");
    EXPECT_EQ(Cell(1, 6), "Sec");

    ASSERT_TRUE(w.SaveCycleFile(Path("again")));
    QStringList lines = QString::fromLatin1(ts.ReadFile("again.CYS")).split("\r\n");
    const char* times[8] = {"1970", "10", "10.4", "6", "4", "5", "200000", "200000"};
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r + 1);
        const int at = 4 + 7 * r;
        EXPECT_EQ(lines[at], "Cycle No ~" + QString::number(r + 1));
        EXPECT_EQ(lines[at + 1], QString("Microns    ~") + DefaultRows[r][0]);
        EXPECT_EQ(lines[at + 2], QString("N/A        ~") + DefaultRows[r][1]);
        EXPECT_EQ(lines[at + 3], QString("Total_Time ~") + times[r]);
        EXPECT_EQ(lines[at + 4], QString("OffTime   ~") + DefaultRows[r][3]);
        EXPECT_EQ(lines[at + 5], QString("Feed_Step ~") + DefaultRows[r][4]);
    }
}

TEST_F(CycleCreator, OneRowFileTakesItsTimeFromItsOwnThreshold) {
    WriteCycle("one.CYS", CycleBytes({{"30", "1.4", "0.5", "2", "12"}}));
    Auto_Form11& w = Creator();
    w.OpenCycleFile(Path("one.CYS"));
    ASSERT_EQ(w.DataRows(), 1);
    // 12 steps / 8 x 0.25 = 0.375 microns a feed; 2 x 30 / 0.375 = 160 s.
    EXPECT_EQ(Cell(2, 9), "0.375");
    EXPECT_EQ(Cell(2, 6), "160.0");
    EXPECT_EQ(Cell(2, 5), "160.0");
    EXPECT_EQ(Cell(2, 2), "30");
    EXPECT_EQ(Cell(2, 4), "1");
    EXPECT_EQ(Cell(1, 5), "Sec");
    EXPECT_EQ(Cell(1, 6), "Sec");
    EXPECT_TRUE(Asked().empty());
}

TEST_F(CycleCreator, FileThatEndsEarlyIsNamedAndKeepsTheRowsRead) {
    QByteArray bytes = CycleBytes({{"20", "1", "0.5", "1", "16"}, {"10", "1", "0.5", "1", "16"}}, false);
    bytes += "Cycle No ~3\r\nPixels    ~5\r\nM1        ~1\r\n";
    WriteCycle("short.CYS", bytes);
    Auto_Form11& w = Creator();
    w.OpenCycleFile(Path("short.CYS"));
    EXPECT_EQ(InformationShown(st), "File Not Proper");
    EXPECT_TRUE(Asked().empty());
    ASSERT_GE(w.DataRows(), 2);
    EXPECT_EQ(Cell(2, 1), "20");
    EXPECT_EQ(Cell(3, 1), "10");
    EXPECT_EQ(Cell(3, 8), "16");

    // A file that ends after its last row without "End Cycle" is whole.
    CloseInformation(st);
    WriteCycle("noend.CYS", CycleBytes({{"20", "1", "0.5", "1", "16"}}, false));
    w.OpenCycleFile(Path("noend.CYS"));
    EXPECT_EQ(InformationShown(st), "");
    EXPECT_EQ(w.DataRows(), 1);
}

TEST_F(CycleCreator, TheMessageOfTheModalCreatorCanBeClosed) {
    // Opened from the register editor's "New", the creator is modal: the information box is its
    // own window, which the creator does not block.
    QByteArray bytes = CycleBytes({{"20", "1", "0.5", "1", "16"}}, false);
    bytes += "Cycle No ~2\r\nPixels    ~5\r\n";
    WriteCycle("short.CYS", bytes);
    ShowCycleCreatorModal(st);
    Auto_Form11& w = *st.windows.Find<Auto_Form11>();
    ASSERT_EQ(QApplication::activeModalWidget(), &w);
    w.OpenCycleFile(Path("short.CYS"));
    EXPECT_EQ(InformationShown(st), "File Not Proper");
    FrmMSG* box = st.windows.Find<FrmMSG>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &w);
    EXPECT_TRUE(box->isWindow());
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(InformationShown(st), "");
    EXPECT_TRUE(w.isVisible());
    w.close();
}

TEST_F(CycleCreator, EditorKeysCheckWhatIsTypedAndMoveThroughTheTypedColumns) {
    Auto_Form11& w = Creator();
    QTest::mouseClick(w.BtnPlus, Qt::LeftButton);
    ASSERT_TRUE(w.Txt->isVisible());

    TypeEnter("0");
    EXPECT_EQ(Asked(), std::vector<std::string>{"Zero not allowed"});
    EXPECT_EQ(ts.Prompts().History[0].Buttons, PromptButtons::OkCancel);
    EXPECT_TRUE(w.Txt->isVisible());
    EXPECT_EQ(w.msf->currentColumn(), 1);

    ts.Prompts().History.clear();
    TypeEnter("x");
    EXPECT_EQ(Asked(), std::vector<std::string>{"Please correct the data..."});
    EXPECT_TRUE(w.Txt->isVisible());
    EXPECT_EQ(w.msf->currentColumn(), 1);

    ts.Prompts().History.clear();
    TypeEnter("25");
    EXPECT_EQ(w.msf->currentColumn(), 3);
    EXPECT_EQ(Cell(2, 1), "25");
    EXPECT_EQ(Cell(2, 2), "25");
    // Ctrl+Left goes back a typed column, Ctrl+Right forward.
    QTest::keyClick(w.Txt, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(w.msf->currentColumn(), 1);
    EXPECT_EQ(w.Txt->text(), "25");
    QTest::keyClick(w.Txt, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(w.msf->currentColumn(), 3);
    // Esc empties and hides the editor; what it held is not stored.
    QTest::keyClicks(w.Txt, "7");
    QTest::keyClick(w.Txt, Qt::Key_Escape);
    EXPECT_FALSE(w.Txt->isVisible());
    EXPECT_EQ(Cell(2, 3), "");
    EXPECT_TRUE(Asked().empty());
}

TEST_F(CycleCreator, EmptyCellStopsAddSortAndSave) {
    Auto_Form11& w = Creator();
    QTest::mouseClick(w.BtnPlus, Qt::LeftButton);
    TypeEnter("25");
    TypeEnter("1");
    w.ChooseFile = [&](bool) { return Path("incomplete"); };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"+", [&] { QTest::mouseClick(w.BtnPlus, Qt::LeftButton); }},
        {"S", [&] { QTest::mouseClick(w.BtnSort, Qt::LeftButton); }},
        {"Save As", [&] { w.MnuSaveAs->trigger(); }},
    };
    for (const auto& [what, press] : cases) {
        SCOPED_TRACE(what);
        ts.Prompts().History.clear();
        press();
        EXPECT_EQ(Asked(), std::vector<std::string>{"Please fill all the data before add new one."});
        EXPECT_EQ(w.DataRows(), 1);
        EXPECT_EQ(w.msf->currentColumn(), 2);
        EXPECT_TRUE(w.Txt->isVisible());
    }
    EXPECT_FALSE(QFile::exists(Path("incomplete.CYS")));
}

TEST_F(CycleCreator, TenRowsWidenGridAndWindowForTheScrollBar) {
    std::vector<Row> rows;
    const char* thresholds[10] = {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10"};
    for (const char* t : thresholds) rows.push_back({t, "1", "1", "1", "16"});
    const std::pair<int, std::pair<int, int>> cases[] = {{9, {10065, 10215}}, {10, {10315, 10465}}};
    Auto_Form11& w = Creator();
    for (const auto& [count, widths] : cases) {
        SCOPED_TRACE(count);
        WriteCycle("rows.CYS", CycleBytes(std::vector<Row>(rows.begin(), rows.begin() + count)));
        w.OpenCycleFile(Path("rows.CYS"));
        ASSERT_EQ(w.DataRows(), count);
        EXPECT_EQ(w.GridWidthTwips, widths.first);
        EXPECT_EQ(w.WindowWidthTwips, widths.second);
        EXPECT_EQ(w.width(), qRound(widths.second / 15.0));
    }
}

TEST_F(CycleCreator, ZeroPulsesPerStepLeaveDerivedCellsEmptyAndRefuseTheSave) {
    editor->findChild<QComboBox*>("M3MoveSteps")->setCurrentText("0");
    WriteCycle("System/OrvDefault.CYS", CycleBytes(DefaultRows));
    Box("TxtCycle")->setText(Path("System/OrvDefault.CYS"));
    Auto_Form11& w = Creator();
    EXPECT_EQ(Cell(2, 9), "");
    EXPECT_EQ(Cell(2, 6), "");
    EXPECT_EQ(Cell(2, 5), "");
    EXPECT_FALSE(w.SaveCycleFile(Path("zero")));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_NE(Asked()[0].find("not saved"), std::string::npos) << Asked()[0];
    EXPECT_FALSE(QFile::exists(Path("zero.CYS")));
    EXPECT_EQ(Box("TxtCycle")->text(), Path("System/OrvDefault.CYS"));
}

TEST_F(CycleCreator, CancelledDialogsAndUnwritableFilesChangeNothing) {
    WriteCycle("one.CYS", CycleBytes({{"30", "1", "0.5", "2", "12"}}));
    Box("TxtCycle")->setText(Path("one.CYS"));
    const QByteArray before = ts.ReadFile("one.CYS");
    Auto_Form11& w = Creator();
    w.ChooseFile = [](bool) { return QString(); };
    w.MnuOpen->trigger();
    w.MnuSaveAs->trigger();
    EXPECT_EQ(w.DataRows(), 1);
    EXPECT_EQ(w.CurrentFile, Path("one.CYS"));
    EXPECT_TRUE(Asked().empty());

    // A folder that does not exist: the operator is told, the current cycle stays.
    EXPECT_FALSE(w.SaveCycleFile(Path("missing/folder/x")));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_NE(Asked()[0].find("could not be written"), std::string::npos);
    EXPECT_EQ(Box("TxtCycle")->text(), Path("one.CYS"));
    EXPECT_EQ(ts.ReadFile("one.CYS"), before);
}

TEST_F(CycleCreator, MinusRemovesTheCurrentRowAndNewEmptiesTheGrid) {
    WriteCycle(
        "rows.CYS",
        CycleBytes({{"30", "1", "1", "1", "8"}, {"20", "1", "1", "1", "8"}, {"10", "1", "1", "1", "8"}}));
    Auto_Form11& w = Creator();
    w.OpenCycleFile(Path("rows.CYS"));
    w.msf->setCurrentCell(3, 1);
    QTest::mouseClick(w.BtnMinus, Qt::LeftButton);
    ASSERT_EQ(w.DataRows(), 2);
    EXPECT_EQ(Cell(3, 1), "10");
    EXPECT_EQ(Cell(3, 0), "2");
    w.MnuNew->trigger();
    EXPECT_EQ(w.DataRows(), 0);
    EXPECT_EQ(Cell(0, 1), "Diameter");
    EXPECT_EQ(w.CurrentFile, QString());
}

// A running or paused job keeps the cycle rows its START took: a cycle file picked on the bruting
// panel's cycle label, the register editor's "..." or "Default", and the Cycle Creator's Save and
// Save As are each refused with the guard's line before any file dialog opens (a save says the
// cycle is not saved), the cycle in force, the file it names and the files as they were. The load
// each leads to is refused again where it takes the file. With no job each makes its cycle the one
// in force.
TEST_F(CycleCreator, EveryCycleLoadIsRefusedWhileAJobHoldsTheCycle) {
    WriteCycle("BIG.CYS", CycleBytes({{"0", "1", "1", "1", "1000"}}));
    WriteCycle("one.CYS", CycleBytes({{"30", "1", "0.5", "2", "12"}}));
    auto useOne = [&] {
        Box("TxtCycle")->setText(Path("one.CYS"));
        LoadCycleFile(st, QString());
        ASSERT_DOUBLE_EQ(st.core.Cycle.FeedSteps[0], 12);
    };
    ASSERT_NO_FATAL_FAILURE(useOne());
    Auto_Form10& registerEditor = st.windows.Get<Auto_Form10>(st);
    Auto_Form5& panel = GetAuto_Form5(st);
    Auto_Form11& w = Creator();
    w.OpenCycleFile(Path("BIG.CYS"));
    // A file dialog that opens is seen and closed unanswered; the Cycle Creator's asks for its file
    // through ChooseFile.
    QStringList dialogs;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialogs << dialog->windowTitle();
            dialog->reject();
        }
    });
    watch.start(10);
    w.ChooseFile = [&](bool) {
        dialogs << "the Cycle Creator's";
        return Path("saved");
    };
    auto clickLabel = [&] {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, panel.LBCyCle->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, panel.LBCyCle->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.LBCyCle, &press);
        QCoreApplication::sendEvent(panel.LBCyCle, &release);
    };
    const std::string loaded = "no bruting cycle is loaded (its rows would become the job's feed)";
    const std::string saved =
        "the cycle is not saved (saved, it would become the cycle in force and its rows the job's feed)";
    const struct {
        const char* what;
        std::function<void()> byOperator;  // where a file would be asked for
        std::function<void()> withFile;    // the file given: the load itself
        const std::string& refused;
        double feedSteps;  // row 1's, once loaded
    } loads[] = {
        {"the bruting panel's cycle label", clickLabel, [&] { UseCycleFile(st, Path("BIG.CYS")); }, loaded, 1000},
        {"the register editor's \"...\"", [&] { registerEditor.BtnCycle->click(); },
         [&] { registerEditor.UsePickedSettingsFile(1, Path("BIG.CYS")); }, loaded, 1000},
        {"the register editor's \"Default\"", [&] { registerEditor.BtnDCys->click(); },
         [&] { registerEditor.BtnDCys->click(); }, loaded, 16},
        {"the Cycle Creator's Save As", [&] { w.MnuSaveAs->trigger(); }, [&] { w.SaveCycleFile(Path("saved")); },
         saved, 1000},
        {"the Cycle Creator's Save of a new cycle",
         [&] {
             w.CurrentFile.clear();
             w.MnuSave->trigger();
         },
         [&] { w.SaveCycleFile(Path("saved")); }, saved, 1000},
        {"the Cycle Creator's Save",
         [&] {
             w.CurrentFile = Path("saved");
             w.MnuSave->trigger();
         },
         [&] { w.SaveCycleFile(Path("saved")); }, saved, 1000},
    };
    for (const RunState run : {RunState::Running, RunState::Paused}) {
        const std::string state = run == RunState::Running ? "running" : "paused";
        for (const auto& l : loads) {
            for (const bool byOperator : {true, false}) {
                SCOPED_TRACE(std::string(l.what) + (byOperator ? "" : " with its file") + ", the job " + state);
                st.bruting.Run = run;
                ts.Prompts().History.clear();
                dialogs.clear();
                (byOperator ? l.byOperator : l.withFile)();
                EXPECT_EQ(dialogs.join(", ").toStdString(), "") << "a file dialog opened";
                ASSERT_EQ(Asked().size(), 1u);
                EXPECT_EQ(Asked()[0], "A bruting job is " + state + ", so " + l.refused + "; RESET ends the job first.");
                EXPECT_DOUBLE_EQ(st.core.Cycle.FeedSteps[0], 12);
                EXPECT_EQ(Box("TxtCycle")->text(), Path("one.CYS"));
                EXPECT_FALSE(QFile::exists(Path("saved.CYS")));
            }
        }
    }
    st.bruting.Run = RunState::Reset;
    for (const auto& l : loads) {
        SCOPED_TRACE(l.what);
        ASSERT_NO_FATAL_FAILURE(useOne());
        l.withFile();
        EXPECT_DOUBLE_EQ(st.core.Cycle.FeedSteps[0], l.feedSteps);
    }
}

}  // namespace
