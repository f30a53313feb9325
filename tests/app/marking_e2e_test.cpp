// Laser marking on the running station: with marking on and the table homed, the hidden
// "3D&Mapping" items order a split-point file and mark it; the laser is off afterwards and after
// the station closes.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "app/station_start.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "marking/marking_services.h"
#include "marking/marking_windows.h"
#include "platform/sim/sim_port_latch.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

bool LastPortWriteLaserOn(const Station& st) {
    const auto& w = st.core.PortWrites.Entries;
    return !w.empty() && PortByteLaserOn(st, w.back().Value);
}

// How the station is asked to end in the middle of a run of the marking table; Esc only stops
// the run. The first four are asked by the test between two looks; the last three are the
// operator's input, which the window system hands over while the run lets events through: the Esc
// key on the main window, a click on File > Exit and the main window's close box.
enum class End { Exit, CloseBox, Sigterm, Esc, EscKey, ExitClicked, CloseBoxClicked };

bool ByOperator(End end) {
    return end == End::EscKey || end == End::ExitClicked || end == End::CloseBoxClicked;
}

main1* Main(Station& st) { return st.windows.Find<main1>(); }

// A click on an item of a menu of the main window's menu bar, the menu opened by its own click.
void ClickMainMenu(Station& st, const char* menu, const char* item) {
    QMenuBar* bar = Main(st)->menuBar();
    QMenu* m = Main(st)->findChild<QMenu*>(menu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
    QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(MainMenuItem(st, item)).center());
}

// The window system's close of a window: its close box.
void CloseBox(QWidget* w) {
    QCloseEvent e;
    QCoreApplication::sendEvent(w->windowHandle(), &e);
}

// A station started as the program starts it (splash, main window), with marking on, the table
// homed at angle 0, height 0, focus 1000, and a line of "\abc.txt" from 0 to 90 degrees and back;
// the table's switches close at its fifth look. At look `at` of a run the end is asked for, and
// what the station had done by then and by its unload is noted.
struct EndingStation {
    TestStation ts;
    Station& st = *ts;
    // The operator's prompts (a signal puts unattended ones in their place).
    ScriptedPrompts* prompts = &ts.Prompts();
    std::unique_ptr<StationStart> start = std::make_unique<StationStart>(st);
    bool started = WaitUntil([this] { return start->Started(); }, 30000);
    int looks = 0;
    // Called as the end is asked for.
    std::function<void()> onEnd;
    size_t stepsAtEnd = 0, stepsAtUnload = 0;
    bool unloaded = false, busyAtUnload = false;

    EndingStation() {
        st.core.DelayNanosPerCount = 0;
        st.core.MarkingOption = 1;
        st.marking.HomingState = HomingStates::Homed;
        st.marking.Position = {0, 0, 1000};
        ts.WriteFile("abc.txt", "1000 0 0\r\n1000 50 90\r\n1000 0 0\r\n");
        prompts->History.clear();
        if (main1* w = st.windows.Find<main1>())
            QObject::connect(w, &main1::closing, [this] {
                unloaded = true;
                stepsAtUnload = st.core.Steps.Entries.size();
                busyAtUnload = MarkingTableBusy(st);
            });
    }
    ~EndingStation() { QApplication::setQuitOnLastWindowClosed(true); }

    // Runs `run` in the event loop; the end comes at look `at`. True when the program ended
    // (always for Esc, which ends nothing: the loop is left after the run).
    bool Run(const std::function<void(Station&)>& run, int at, End end) {
        st.seams.MarkingEventsLetThrough = [this, at, end] {
            st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = looks >= 5;
            ++looks;
            if (ByOperator(end)) {
                // Handed over in the events of look `at`.
                if (looks == at - 1) QTimer::singleShot(0, Main(st), [this, end] { Operator(end); });
                return;
            }
            if (looks != at) return;
            stepsAtEnd = st.core.Steps.Entries.size();
            switch (end) {
            case End::Exit: MainMenuItem(st, "mnuExit")->trigger(); break;
            case End::CloseBox: st.windows.Find<main1>()->close(); break;
            case End::Sigterm: start->EndBySignal(SIGTERM); break;
            case End::Esc: st.core.CancelFlag = -1; break;
            default: break;
            }
            if (onEnd) onEnd();
        };
        return RunsToQuit([this, run, end] {
            run(st);
            if (end == End::Esc || end == End::EscKey) QCoreApplication::exit(0);
        });
    }
    void Operator(End end) {
        stepsAtEnd = st.core.Steps.Entries.size();
        switch (end) {
        case End::EscKey: QTest::keyClick(Main(st), Qt::Key_Escape); break;
        case End::ExitClicked: ClickMainMenu(st, "mnuFile", "mnuExit"); break;
        case End::CloseBoxClicked: CloseBox(Main(st)); break;
        default: break;
        }
    }
    std::vector<StepEntry> StepsFrom(size_t i) const {
        const auto& s = st.core.Steps.Entries;
        return {s.begin() + std::min(i, s.size()), s.end()};
    }
};

QString StepsText(const std::vector<StepEntry>& steps) {
    QString t;
    for (const auto& s : steps) t += QString::number(s.Axis) + (s.Direction == 0 ? "+" : "-") + ' ';
    return t.trimmed();
}

}  // namespace

TEST(MarkingEndToEnd, ExportThenLaserMarkOnTheRunningStation) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    Station& st = *ts;
    EXPECT_FALSE(LaserBitOn(st)) << "start-up's 240 holds the laser off";
    st.core.DelayNanosPerCount = 0;
    st.core.MarkingOption = 1;
    st.platform.SimPort->HeightHome = true;
    st.platform.SimPort->FocusHome = true;
    HomeMarkingAxes(st);
    ASSERT_EQ(st.marking.StatusText, "Homing Done");
    ts.Prompts().History.clear();
    QFile::copy(STATION_TEST_DATA "/marking/abc4.txt", st.FilePath("abc4.txt"));

    MainMenuItem(st, "mnuMapExport")->trigger();
    EXPECT_EQ(st.marking.StatusText, "Data Ordering Convertion Over ");
    const QStringList ring = QString::fromLatin1(ts.ReadFile("abc.txt")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(ring.size(), 9);
    EXPECT_EQ(ring.front(), ring.back()) << "the ring ends where it starts";

    st.core.Steps.Clear();
    MainMenuItem(st, "mnuMapLaserMark")->trigger();
    EXPECT_TRUE(ts.Prompts().History.empty());
    EXPECT_EQ(st.marking.StatusText, "Marking OVER");
    int laserOnSteps = 0;
    for (const auto& s : st.core.Steps.Entries) laserOnSteps += s.LaserOn ? 1 : 0;
    EXPECT_GT(laserOnSteps, 100);
    EXPECT_EQ(st.core.StepCounter, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_FALSE(LastPortWriteLaserOn(st));

    // A failed ordering does not mark the last "\abc.txt" again.
    QFile::remove(st.FilePath("abc4.txt"));
    st.core.Steps.Clear();
    MainMenuItem(st, "mnuMapSplitExportMark")->trigger();
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "File Not found! ");
    EXPECT_TRUE(st.core.Steps.Entries.empty());

    // The laser left on by '5': Exit and the main window's unload put it off on the port, each
    // with the laser-off byte to the data register and 0 to the control register, twice.
    st.core.EditState = EditStates::TwoClickDistance;
    HandleCommandKey(st, '5');
    ASSERT_TRUE(LastPortWriteLaserOn(st));
    st.platform.SimPort->Writes.clear();
    const size_t writesBeforeExit = st.core.PortWrites.Entries.size();
    EXPECT_TRUE(RunsToQuit([&] { MainMenuItem(st, "mnuExit")->trigger(); }));
    // Nothing Exit writes carries the laser on, the reset's port byte included.
    for (size_t i = writesBeforeExit; i < st.core.PortWrites.Entries.size(); ++i)
        EXPECT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[i].Value)) << "record " << i;
    EXPECT_FALSE(LaserBitOn(st));
    ASSERT_FALSE(st.core.PortWrites.Entries.empty());
    EXPECT_EQ(st.core.PortWrites.Entries.back().Address, 888);
    EXPECT_FALSE(LastPortWriteLaserOn(st));
    const auto& latch = st.platform.SimPort->Writes;
    ASSERT_EQ(latch.size(), 8u);
    for (size_t i = 0; i < latch.size(); ++i) {
        EXPECT_EQ(latch[i].Address, st.core.PortBase + (i % 2 == 0 ? 0 : 2)) << i;
        if (i % 2 == 0) {
            EXPECT_FALSE(PortByteLaserOn(st, latch[i].Value)) << i;
        }
    }
}

TEST(MarkingEndToEnd, TheStationsEndStopsAMarkingRunOrAHomingBeforeItsOwnSteps) {
    // Exit, the close box and SIGTERM in the middle of a lit line of a marking run, Exit in the
    // middle of a homing's seek: the run stops as Esc stops it, and the station's own steps (the
    // unload that writes "last.txt" included) come after its last step.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
        int at;
        End end;
        const char* caption;  // the run's last status line
    } cases[] = {
        {"marking run, Exit", [](Station& st) { RunMarking(st); }, 30, End::Exit,
         "Marking Interrupted - Stopped"},
        {"marking run, close box", [](Station& st) { RunMarking(st); }, 30, End::CloseBox,
         "Marking Interrupted - Stopped"},
        {"marking run, SIGTERM", [](Station& st) { RunMarking(st); }, 30, End::Sigterm,
         "Marking Interrupted - Stopped"},
        {"homing, Exit", [](Station& st) { HomeMarkingAxes(st); }, 3, End::Exit,
         "Homing Interrupted - Stopped"},
        // The operator's own: what reaches the station while the run holds the rest of the input.
        {"marking run, File > Exit clicked", [](Station& st) { RunMarking(st); }, 30, End::ExitClicked,
         "Marking Interrupted - Stopped"},
        {"marking run, the close box clicked", [](Station& st) { RunMarking(st); }, 30, End::CloseBoxClicked,
         "Marking Interrupted - Stopped"},
        {"homing, File > Exit clicked", [](Station& st) { HomeMarkingAxes(st); }, 3, End::ExitClicked,
         "Homing Interrupted - Stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StepEntry> byEsc;
        {
            EndingStation es;
            ASSERT_TRUE(es.started);
            ASSERT_TRUE(es.Run(c.run, c.at, End::Esc));
            ASSERT_EQ(es.st.marking.StatusText, c.caption);
            byEsc = es.st.core.Steps.Entries;
        }
        EndingStation es;
        ASSERT_TRUE(es.started);
        Station& st = es.st;
        st.platform.SimPort->Writes.clear();
        EXPECT_TRUE(es.Run(c.run, c.at, c.end));
        ASSERT_GT(es.stepsAtEnd, 0u);
        ASSERT_TRUE(es.unloaded);
        EXPECT_FALSE(es.busyAtUnload);
        EXPECT_EQ(es.stepsAtUnload, st.core.Steps.Entries.size()) << "no step after the unload";
        EXPECT_EQ(st.marking.StatusText, c.caption);
        EXPECT_EQ(StepsText(st.core.Steps.Entries).toStdString(), StepsText(byEsc).toStdString());
        for (const auto& step : es.StepsFrom(es.stepsAtEnd)) ASSERT_FALSE(step.LaserOn);
        EXPECT_FALSE(LaserBitOn(st));
        for (const auto& w : st.platform.SimPort->Writes)
            if (w.Address == st.core.PortBase) EXPECT_FALSE(PortByteLaserOn(st, w.Value));
        // "last.txt" holds where the table stands at the end.
        const QByteArray last = es.ts.ReadFile("last.txt");
        ASSERT_TRUE(WriteLastPositionFile(st));
        EXPECT_EQ(last, es.ts.ReadFile("last.txt"));
        EXPECT_TRUE(es.prompts->History.empty());
    }
}

TEST(MarkingEndToEnd, TheCloseBoxStopsTheManualMarkingSequenceWithoutHomingAgain) {
    // The table group's rotate-and-mark turn, the close box before its 28th lit step: the laser goes
    // off, the turn goes back by its counter, and the sequence's end homes nothing: no height or
    // focus step after the close box, the stone back where it started, nothing after the unload.
    EndingStation es;
    ASSERT_TRUE(es.started);
    Station& st = es.st;
    st.core.EditState = EditStates::TwoClickDistance;
    st.marking.Panel.Upper = 0;
    st.marking.Panel.Table = 1;
    EXPECT_TRUE(es.Run([](Station& s) { RunManualMarking(s); }, 30, End::CloseBox));
    ASSERT_GT(es.stepsAtEnd, 0u);
    ASSERT_TRUE(es.unloaded);
    EXPECT_FALSE(es.busyAtUnload);
    EXPECT_EQ(es.stepsAtUnload, st.core.Steps.Entries.size());
    EXPECT_EQ(st.marking.Panel.Message, "Marking Interuppted ... LASER OFF ");
    EXPECT_FALSE(st.marking.Panel.Running);
    int lit = 0, net = 0;
    for (const auto& s : st.core.Steps.Entries) {
        lit += s.LaserOn;
        if (s.Axis == 1) net += s.Direction == 0 ? 1 : -1;
    }
    // 27 lit steps, one after each of the looks 3 to 29 (the START and the group's trial look
    // first); the turn goes back by as many.
    EXPECT_EQ(lit, 27);
    EXPECT_EQ(net, 0);
    const std::vector<StepEntry> after = es.StepsFrom(es.stepsAtEnd);
    EXPECT_EQ(StepsText(after).toStdString(), QString("1- ").repeated(27).trimmed().toStdString());
    EXPECT_FALSE(LaserBitOn(st));
}

namespace {

// The visible windows, menus apart, by name and title.
std::string VisibleWindows() {
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w))
            names << w->objectName() + " \"" + w->windowTitle() + "\"";
    names.sort();
    return names.join(", ").toStdString();
}

std::string Lines(const std::vector<QString>& lines) {
    QStringList l(lines.begin(), lines.end());
    return l.join(" | ").toStdString();
}

// A station with both marking windows shown, the table homed at angle 0, height 0, focus 1000.
struct MarkingWindowsStation : EndingStation {
    std::vector<QString> captions;
    MarkingWindowsStation() {
        ShowMarkingWindows(st, true);
        // The marking window's load read the positions of "last.txt".
        st.marking.Position = {0, 0, 1000};
        prompts->History.clear();
        st.seams.MarkingRefresh = [this] {
            if (captions.empty() || captions.back() != st.marking.StatusText)
                captions.push_back(st.marking.StatusText);
        };
    }
    mark11* Marking() { return st.windows.Find<mark11>(); }
    frmMarkPanel* Manual() { return st.windows.Find<frmMarkPanel>(); }
    // The manual sequence marks the table group alone (a rotate-and-mark turn).
    void TableGroupOnly() {
        st.core.EditState = EditStates::TwoClickDistance;
        st.marking.Panel.Upper = 0;
        st.marking.Panel.Table = 1;
    }
    // Runs `run` in the event loop; `input` (when given) comes in at look `at` as the window
    // system hands it over, `times` times. The loop is left after the run.
    void RunWithInput(const std::function<void(Station&)>& run, int at,
                      const std::function<void(Station&)>& input, int times = 1) {
        st.seams.MarkingEventsLetThrough = [this, at, input, times] {
            // A homing after the run finds the switches at once.
            st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = looks >= at;
            if (++looks != at - 1 || !input) return;
            for (int i = 0; i < times; ++i)
                QTimer::singleShot(0, Main(st), [this, input] {
                    if (stepsAtEnd == 0) {
                        stepsAtEnd = st.core.Steps.Entries.size();
                        litAtInput = LaserBitOn(st);
                    }
                    input(st);
                });
        };
        ranToEnd = RunsToQuit([this, run] {
            run(st);
            QCoreApplication::exit(0);
        });
    }
    bool litAtInput = false, ranToEnd = false;
};

const QString RefusalLine = "Marking table running: only Esc, STOP and Exit act until it stops";

}  // namespace

TEST(MarkingEndToEnd, AtALitLookTheOperatorsInputForOtherWindowsRunsNothing) {
    // At look 30 of a lit line of a marking run a save, a report, a key command and clicks meant
    // for the marking windows come in, each twice, as the window system hands them over. None of
    // them runs: nothing is asked, no window comes or goes, the manual window's boxes stay; the run
    // makes the same steps, lit alike, with the same waits (its machine time, the laser-on time
    // included) and ends as it would have. The refusal is told once, in the status line, with a
    // beep.
    struct Case {
        const char* name;
        std::function<void(Station&)> input;
    } cases[] = {
        {"Ctrl+3 on the main window (a report, which saves first)",
         [](Station& st) { QTest::keyClick(Main(st), Qt::Key_3, Qt::ControlModifier); }},
        {"File > Data > Save",
         [](Station& st) {
             QMenu* data = Main(st)->findChild<QMenu*>("mnuData");
             if (!data->isVisible()) data->popup(Main(st)->mapToGlobal(QPoint(40, 40)));
             QTest::mouseClick(data, Qt::LeftButton, {},
                               data->actionGeometry(MainMenuItem(st, "mnuDataSave")).center());
         }},
        {"'v' on the main window (the Entry Window)", [](Station& st) { QTest::keyClick(Main(st), 'v'); }},
        {"the marking window's Mark Points button",
         [](Station& st) { QTest::mouseClick(st.windows.Find<mark11>()->Command4, Qt::LeftButton); }},
        {"the manual window's All box",
         [](Station& st) { QTest::mouseClick(st.windows.Find<frmMarkPanel>()->chkAll, Qt::LeftButton); }},
        {"the marking window's close box",
         [](Station& st) {
             if (mark11* m = st.windows.Find<mark11>()) CloseBox(m);
         }},
    };
    MarkingWindowsStation alone;
    ASSERT_TRUE(alone.started);
    alone.RunWithInput([](Station& st) { RunMarking(st); }, 30, {});
    ASSERT_TRUE(alone.ranToEnd);
    ASSERT_EQ(alone.st.marking.StatusText, "Marking OVER");
    ASSERT_TRUE(alone.prompts->History.empty());
    const auto& stepsAlone = alone.st.core.Steps.Entries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        const int all = st.marking.Panel.All;
        const std::string windows = VisibleWindows();
        ms.RunWithInput([](Station& s) { RunMarking(s); }, 30, c.input, 2);
        ASSERT_TRUE(ms.ranToEnd);
        ASSERT_GT(ms.stepsAtEnd, 0u);
        EXPECT_TRUE(ms.litAtInput);
        std::vector<QString> asked;
        for (const auto& a : ms.prompts->History) asked.push_back(a.Text);
        EXPECT_EQ(Lines(asked), "");
        EXPECT_EQ(VisibleWindows(), windows);
        EXPECT_NE(ms.Marking(), nullptr);
        EXPECT_EQ(st.marking.Panel.All, all);
        const auto& steps = st.core.Steps.Entries;
        ASSERT_EQ(StepsText(steps).toStdString(), StepsText(stepsAlone).toStdString());
        for (size_t i = 0; i < steps.size(); ++i) ASSERT_EQ(steps[i].LaserOn, stepsAlone[i].LaserOn) << i;
        EXPECT_EQ(st.core.DelayedCounts, alone.st.core.DelayedCounts);
        EXPECT_EQ(st.marking.StatusText, "Marking OVER");
        // Told once, and only that apart from the run's own captions.
        std::vector<QString> captions = ms.captions;
        EXPECT_EQ(std::count(captions.begin(), captions.end(), RefusalLine), 1);
        captions.erase(std::remove(captions.begin(), captions.end(), RefusalLine), captions.end());
        EXPECT_EQ(Lines(captions), Lines(alone.captions));
        EXPECT_EQ(ms.prompts->Beeps, 1);
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingEndToEnd, EscAndStopReachTheRunWhileTheRestIsRefused) {
    // Esc typed on the main window or on a marking window, and a click on the manual window's
    // STOP, at look 30 of a lit line of a marking run or of the manual sequence's turn: the run
    // stops there as the cancel request asked between the looks stops it, and nothing is told.
    struct Case {
        const char* name;
        bool manual;
        std::function<void(Station&)> input;
    } cases[] = {
        {"marking run, Esc on the main window", false,
         [](Station& st) { QTest::keyClick(Main(st), Qt::Key_Escape); }},
        {"marking run, Esc on the marking window", false,
         [](Station& st) { QTest::keyClick(st.windows.Find<mark11>()->Command6, Qt::Key_Escape); }},
        {"manual sequence, STOP", true,
         [](Station& st) { QTest::mouseClick(st.windows.Find<frmMarkPanel>()->cmdMark, Qt::LeftButton); }},
        {"manual sequence, Esc on the manual window", true,
         [](Station& st) { QTest::keyClick(st.windows.Find<frmMarkPanel>()->cmdMark, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&c](Station& st) { c.manual ? RunManualMarking(st) : RunMarking(st); };
        MarkingWindowsStation byCancel;
        ASSERT_TRUE(byCancel.started);
        if (c.manual) byCancel.TableGroupOnly();
        byCancel.RunWithInput(run, 30, [](Station& st) { st.core.CancelFlag = -1; });
        ASSERT_TRUE(byCancel.ranToEnd);

        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        if (c.manual) ms.TableGroupOnly();
        ms.RunWithInput(run, 30, c.input);
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_TRUE(ms.litAtInput);
        EXPECT_EQ(StepsText(st.core.Steps.Entries).toStdString(),
                  StepsText(byCancel.st.core.Steps.Entries).toStdString());
        int lit = 0;
        for (const auto& s : st.core.Steps.Entries) lit += s.LaserOn;
        if (c.manual) {
            // 27 lit steps, one after each of the looks 3 to 29 (the START and the group's trial
            // look first); the interrupted sequence then homes the table again.
            EXPECT_EQ(lit, 27);
            EXPECT_FALSE(st.marking.Panel.Running);
            EXPECT_EQ(st.marking.StatusText, "Homing Done");
        } else {
            EXPECT_EQ(st.marking.StatusText, "Marking Interrupted - Stopped");
        }
        EXPECT_EQ(std::count(ms.captions.begin(), ms.captions.end(), RefusalLine), 0);
        EXPECT_EQ(ms.prompts->Beeps, 0);
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingEndToEnd, TheStationsEndWaitsForARunThatTakesLongerThanALookToStop) {
    // The manual sequence's table group: the close box or SIGTERM at look 30 of its lit turn. From
    // then on every wait of a step lasts 5 ms a base delay, so the turn back by its counter (27
    // steps, each after a base delay) takes far longer than one look of the end's wait (20 ms), and
    // the sequence looks at its
    // events again after it before it ends. The station's end comes only after the sequence's last
    // step: nothing is unloaded while the table is busy, and the stone is back where it started.
    for (End end : {End::CloseBox, End::Sigterm}) {
        SCOPED_TRACE(end == End::CloseBox ? "close box" : "SIGTERM");
        EndingStation es;
        ASSERT_TRUE(es.started);
        Station& st = es.st;
        st.core.EditState = EditStates::TwoClickDistance;
        st.marking.Panel.Upper = 0;
        st.marking.Panel.Table = 1;
        es.onEnd = [&st] {
            st.core.StepDelay[0] = 1;
            st.core.DelayNanosPerCount = 5e6;
        };
        EXPECT_TRUE(es.Run([](Station& s) { RunManualMarking(s); }, 30, end));
        ASSERT_GT(es.stepsAtEnd, 0u);
        ASSERT_TRUE(es.unloaded);
        EXPECT_FALSE(es.busyAtUnload);
        EXPECT_EQ(es.stepsAtUnload, st.core.Steps.Entries.size()) << "no step after the unload";
        EXPECT_FALSE(st.marking.Panel.Running);
        int net = 0;
        for (const auto& s : st.core.Steps.Entries)
            if (s.Axis == 1) net += s.Direction == 0 ? 1 : -1;
        EXPECT_EQ(net, 0);
        EXPECT_EQ(es.StepsFrom(es.stepsAtEnd).size(), 27u);
        EXPECT_FALSE(LaserBitOn(st));
    }
}

namespace {

// The operator's prompts, with something that happens while the first message shows.
struct PromptsWithAnEvent : ScriptedPrompts {
    std::function<void()> whileShown;
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton) override {
        if (auto event = std::exchange(whileShown, {})) event();
        return ScriptedPrompts::Ask(text, title, icon, buttons, defaultButton);
    }
};

}  // namespace

TEST(MarkingEndToEnd, ASignalWhileAHomingShowsItsMessageStopsTheHoming) {
    // "para.txt" is missing: the homing's reading of the parameters says so, and SIGTERM comes
    // while that message shows. The homing clears the cancel request after the message, at its
    // own start, so the end's request must stand at its first look: the seek makes no step (the
    // switches would close at its fifth look), the table is not homed, and the station ends after
    // the homing's last step.
    EndingStation es;
    ASSERT_TRUE(es.started);
    Station& st = es.st;
    QFile::remove(st.FilePath("para.txt"));
    auto owned = std::make_unique<PromptsWithAnEvent>();
    PromptsWithAnEvent* prompts = owned.get();
    prompts->whileShown = [&es] { es.start->EndBySignal(SIGTERM); };
    st.platform.Ask = std::move(owned);
    st.core.Steps.Clear();
    // The end comes from the message, not at a look.
    EXPECT_TRUE(es.Run([](Station& s) { HomeMarkingAxes(s); }, 0, End::Sigterm));
    ASSERT_EQ(prompts->History.size(), 1u);
    EXPECT_TRUE(prompts->History[0].Text.contains("\"para.txt\" is missing"))
        << prompts->History[0].Text.toStdString();
    EXPECT_EQ(st.marking.StatusText.toStdString(), "Homing Interrupted - Stopped");
    EXPECT_EQ(st.marking.HomingState, HomingStates::Interrupted);
    // The 51 backing-off steps of each axis and the one of each in the seek's first cycle, which
    // ends at its look.
    EXPECT_EQ(es.stepsAtUnload, 104u);
    EXPECT_EQ(es.stepsAtUnload, st.core.Steps.Entries.size());
    ASSERT_TRUE(es.unloaded);
    EXPECT_FALSE(es.busyAtUnload);
    EXPECT_FALSE(LaserBitOn(st));
}
