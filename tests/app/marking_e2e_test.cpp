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
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <gtest/gtest.h>

#include <QUdpSocket>

#include "app/app_services.h"
#include "app/exit_signals.h"
#include "app/station_start.h"
#include "bruting/auto_form11.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "bruting/form_udp.h"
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
// key on the main window, a click on the File menu (which opens while the run goes on) followed by
// the main window's close box or by a click on the menu's Exit, and the close box alone.
enum class End { Exit, CloseBox, Sigterm, SigtermRaised, Esc, EscKey, MenuThenCloseBox, MenuExitClicked, CloseBoxClicked };

bool ByOperator(End end) {
    return end == End::EscKey || end == End::MenuThenCloseBox || end == End::MenuExitClicked ||
           end == End::CloseBoxClicked;
}

main1* Main(Station& st) { return st.windows.Find<main1>(); }

// A click on a menu of the main window's menu bar, as the window system hands it over.
void ClickMainMenuBar(Station& st, const char* menu) {
    QMenuBar* bar = Main(st)->menuBar();
    QMenu* m = Main(st)->findChild<QMenu*>(menu);
    const QPoint at = bar->mapTo(Main(st), bar->actionGeometry(m->menuAction()).center());
    QTest::mouseClick(Main(st)->windowHandle(), Qt::LeftButton, {}, at);
}

// A click on an item of a menu that stands, as the window system hands it over.
void ClickMenuItem(QMenu* menu, QAction* item) {
    if (!menu->isVisible()) {
        ADD_FAILURE() << "the menu " << menu->objectName().toStdString() << " does not stand";
        return;
    }
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

QMenu* FileMenu(Station& st) { return Main(st)->findChild<QMenu*>("mnuFile"); }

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
    bool unloaded = false, busyAtUnload = false, menuOpened = false;
    // The laser stood lit just after the operator's Exit (File > Exit clicked).
    bool litAfterExit = false;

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
            // The signal itself: the station's handler (which the test puts in place) reads it at
            // the next look.
            case End::SigtermRaised: raise(SIGTERM); break;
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
        if (onEnd) onEnd();
        switch (end) {
        case End::EscKey: QTest::keyClick(Main(st), Qt::Key_Escape); break;
        case End::MenuThenCloseBox:
            ClickMainMenuBar(st, "mnuFile");
            menuOpened = QApplication::activePopupWidget() == FileMenu(st);
            CloseBox(Main(st));
            break;
        case End::MenuExitClicked:
            ClickMainMenuBar(st, "mnuFile");
            menuOpened = QApplication::activePopupWidget() == FileMenu(st);
            if (menuOpened) ClickMenuItem(FileMenu(st), MainMenuItem(st, "mnuExit"));
            litAfterExit = LaserBitOn(st);
            break;
        case End::CloseBoxClicked: CloseBox(Main(st)); break;
        default: break;
        }
    }
    std::vector<StepEntry> StepsFrom(size_t i) const {
        const auto& s = st.core.Steps.Entries;
        return {s.begin() + std::min(i, s.size()), s.end()};
    }
};

std::string Lines(const std::vector<QString>& lines) {
    QStringList l(lines.begin(), lines.end());
    return l.join(" | ").toStdString();
}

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

namespace {

// Exit, the close box and SIGTERM in the middle of a lit line of a marking run, Exit in the middle
// of a homing's seek: the run stops as Esc stops it, and the station's own steps (the unload that
// writes "last.txt" included) come after its last step. Exit, File > Exit clicked by the operator
// included, puts the laser off at once and saves the settings register. One case a test: each
// starts the program twice (once for what Esc at the same look does), which a busy machine makes
// slow.
struct StationEndCase {
    const char* name;
    std::function<void(Station&)> run;
    int at;
    End end;
    const char* caption;  // the run's last status line
};

void PrintTo(const StationEndCase& c, std::ostream* os) { *os << c.name; }

const StationEndCase StationEndCases[] = {
    {"MarkingRunExit", [](Station& st) { RunMarking(st); }, 30, End::Exit, "Marking Interrupted - Stopped"},
    {"MarkingRunCloseBox", [](Station& st) { RunMarking(st); }, 30, End::CloseBox,
     "Marking Interrupted - Stopped"},
    {"MarkingRunSigterm", [](Station& st) { RunMarking(st); }, 30, End::Sigterm, "Marking Interrupted - Stopped"},
    {"HomingExit", [](Station& st) { HomeMarkingAxes(st); }, 3, End::Exit, "Homing Interrupted - Stopped"},
    // The operator's own: what reaches the station while the run holds the rest of the input. The
    // File menu opens, for its Exit; it holds neither the close box nor the Exit.
    {"MarkingRunFileMenuThenCloseBox", [](Station& st) { RunMarking(st); }, 30, End::MenuThenCloseBox,
     "Marking Interrupted - Stopped"},
    {"MarkingRunFileExitClicked", [](Station& st) { RunMarking(st); }, 30, End::MenuExitClicked,
     "Marking Interrupted - Stopped"},
    {"HomingFileExitClicked", [](Station& st) { HomeMarkingAxes(st); }, 3, End::MenuExitClicked,
     "Homing Interrupted - Stopped"},
    {"MarkingRunCloseBoxClicked", [](Station& st) { RunMarking(st); }, 30, End::CloseBoxClicked,
     "Marking Interrupted - Stopped"},
    {"HomingFileMenuThenCloseBox", [](Station& st) { HomeMarkingAxes(st); }, 3, End::MenuThenCloseBox,
     "Homing Interrupted - Stopped"},
};

class TheStationsEnd : public ::testing::TestWithParam<StationEndCase> {};

}  // namespace

TEST_P(TheStationsEnd, StopsAMarkingRunOrAHomingBeforeItsOwnSteps) {
    const StationEndCase& c = GetParam();
    // What Esc at the same look makes the activity do.
    std::vector<StepEntry> byEsc;
    {
        EndingStation es;
        ASSERT_TRUE(es.started);
        ASSERT_TRUE(es.Run(c.run, c.at, End::Esc));
        ASSERT_EQ(es.st.marking.StatusText, c.caption);
        byEsc = es.st.core.Steps.Entries;
        ASSERT_FALSE(byEsc.empty());
    }
    EndingStation es;
    ASSERT_TRUE(es.started);
    Station& st = es.st;
    st.platform.SimPort->Writes.clear();
    // As on a busy machine, the run's last steps take a while (5 ms a base delay): the main
    // window's clock comes due meanwhile, and so does the end's own watch before the run has
    // wholly ended. The clock waits for the run, as every other window's work does, and the end
    // for the run's end. Once the table stands, the station's own steps wait no more.
    int ticksWhileBusy = 0;
    QTimer standing;
    QObject::connect(&standing, &QTimer::timeout, [&] {
        if (!MarkingTableBusy(st)) st.core.DelayNanosPerCount = 0;
    });
    es.onEnd = [&] {
        QTimer* clock = Main(st)->Timer4;
        QObject::connect(clock, &QTimer::timeout, clock, [&] { ticksWhileBusy += MarkingTableBusy(st); });
        clock->start(1);
        st.core.StepDelay[0] = 1;
        st.core.DelayNanosPerCount = 5e6;
        standing.start(1);
    };
    const QString registerFile = st.FilePath("System/Regis.OVK");
    const bool exits = c.end == End::Exit || c.end == End::MenuExitClicked;
    if (exits) ASSERT_TRUE(QFile::remove(registerFile));
    EXPECT_TRUE(es.Run(c.run, c.at, c.end));
    ASSERT_GT(es.stepsAtEnd, 0u);
    EXPECT_EQ(ticksWhileBusy, 0) << "the main window's clock ran while the table was busy";
    EXPECT_EQ(es.menuOpened, c.end == End::MenuThenCloseBox || c.end == End::MenuExitClicked);
    EXPECT_FALSE(es.litAfterExit) << "the laser stayed on past the Exit";
    if (exits) EXPECT_TRUE(QFile::exists(registerFile)) << "Exit did not save the settings register";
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
    std::vector<QString> asked;
    for (const auto& a : es.prompts->History) asked.push_back(a.Text);
    EXPECT_EQ(Lines(asked), "");
}

INSTANTIATE_TEST_SUITE_P(MarkingEndToEnd, TheStationsEnd, ::testing::ValuesIn(StationEndCases),
                         [](const ::testing::TestParamInfo<StationEndCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MarkingEndToEnd, TheCloseBoxStopsTheManualMarkingSequenceWhereItStands) {
    // The table group's rotate-and-mark turn, the close box before its 27th lit step: the laser goes
    // off, and nothing moves after it (no way back, no homing): the stone stands where the turn left
    // it, booked there, and nothing moves after the unload.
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
    // 26 lit steps, one after each of the looks 4 to 29 (the START's, the group's trial look and the
    // turn's look before it lights first), and none after.
    EXPECT_EQ(lit, 26);
    EXPECT_EQ(net, 26);
    EXPECT_TRUE(es.StepsFrom(es.stepsAtEnd).empty());
    EXPECT_NEAR(st.marking.Position.MarkAngle, 26 / st.core.StepsPerDegree, 0.05);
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
                    const bool first = stepsAtEnd == 0;
                    if (first) {
                        stepsAtEnd = st.core.Steps.Entries.size();
                        litAtInput = LaserBitOn(st);
                    }
                    input(st);
                    if (first) litAfterInput = LaserBitOn(st);
                });
        };
        ranToEnd = RunsToQuit([this, run] {
            run(st);
            QCoreApplication::exit(0);
        });
    }
    bool litAtInput = false, litAfterInput = true, ranToEnd = false;
};

const QString RefusalLine = "Marking table running: only Esc, STOP and Exit act until it stops";

// A marking run, or the manual sequence marking the table group alone.
void RunActivity(Station& st, bool manual) { manual ? RunManualMarking(st) : RunMarking(st); }

// The steps a marking run, or the manual sequence's table turn, makes when the cancel request is
// asked at its look 30 (as Esc asks it); made once for each.
struct CancelledAt30 {
    std::map<bool, std::string> made;
    const std::string& operator()(bool manual) {
        if (!made.count(manual)) {
            MarkingWindowsStation ms;
            EXPECT_TRUE(ms.started);
            if (manual) ms.TableGroupOnly();
            ms.RunWithInput([manual](Station& st) { RunActivity(st, manual); }, 30,
                            [](Station& st) { st.core.CancelFlag = -1; });
            EXPECT_TRUE(ms.ranToEnd);
            made[manual] = StepsText(ms.st.core.Steps.Entries).toStdString();
        }
        return made[manual];
    }
};

// A key as the window system hands it over to a window: through its shortcuts, an open popup and
// its focus.
void WindowKey(QWidget* w, QEvent::Type type, Qt::Key key, const QString& text,
               Qt::KeyboardModifiers mods = {}, bool repeat = false) {
    qt_handleKeyEvent(w->windowHandle(), type, key, mods, text, repeat);
}

// One auto-repeat of a held key, as the window system gives it: a release and a press, both
// marked as repeats.
void Repeat(QWidget* w, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = {}) {
    WindowKey(w, QEvent::KeyRelease, key, text, mods, true);
    WindowKey(w, QEvent::KeyPress, key, text, mods, true);
}

// One auto-repeat as the window system now and then gives one: a plain release and press, at one
// moment.
void PlainRepeat(QWidget* w, Qt::Key key, const QString& text) {
    static ulong moment = 1'000'000;
    ++moment;
    for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent e(type, key, Qt::NoModifier, text);
        e.setTimestamp(moment);
        QCoreApplication::sendEvent(w->windowHandle(), &e);
    }
}

// The main window's Data menu popped up, as code may pop up a menu.
void PopUpDataMenu(Station& st) {
    Main(st)->findChild<QMenu*>("mnuData")->popup(Main(st)->mapToGlobal(QPoint(40, 40)));
}

// A click as the window system hands it over: an open popup takes it first.
void WindowClick(QWidget* target) {
    QWidget* top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target->mapTo(top, target->rect().center()));
}

// The manual window active, the keyboard focus on its START / STOP.
void FocusOnStop(Station& st) {
    frmMarkPanel* p = st.windows.Find<frmMarkPanel>();
    QApplication::setActiveWindow(p);
    p->cmdMark->setFocus();
}

// A key pressed and let go on the manual window, where the focus is (on its STOP).
void KeyOnStop(Station& st, Qt::Key key, const QString& text) {
    QWidget* p = st.windows.Find<frmMarkPanel>();
    WindowKey(p, QEvent::KeyPress, key, text);
    WindowKey(p, QEvent::KeyRelease, key, text);
}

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
        std::function<void(Station&)> before = {};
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
        // The manual window's START keys while no sequence runs: STOP's keys act only as STOP.
        {"Alt+S on the manual window (its START's mnemonic)",
         [](Station& st) {
             QWidget* p = st.windows.Find<frmMarkPanel>();
             WindowKey(p, QEvent::KeyPress, Qt::Key_Alt, {}, Qt::AltModifier);
             WindowKey(p, QEvent::KeyPress, Qt::Key_S, "s", Qt::AltModifier);
             WindowKey(p, QEvent::KeyRelease, Qt::Key_S, "s", Qt::AltModifier);
             WindowKey(p, QEvent::KeyRelease, Qt::Key_Alt, {});
         },
         [](Station& st) { QApplication::setActiveWindow(st.windows.Find<frmMarkPanel>()); }},
        {"Space on the manual window's START", [](Station& st) { KeyOnStop(st, Qt::Key_Space, " "); },
         FocusOnStop},
        {"the Cycle Creator's Ctrl+O (its File > Open)",
         [](Station& st) { QTest::keyClick(st.windows.Find<Auto_Form11>(), Qt::Key_O, Qt::ControlModifier); },
         [](Station& st) {
             ShowCycleCreator(st);
             st.windows.Find<Auto_Form11>()->ChooseFile = [&st](bool) {
                 st.Ask().Message("Open ran");
                 return QString();
             };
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
        if (c.before) c.before(st);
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
    // Esc typed on the main window or on a marking window, and the manual window's STOP (clicked,
    // or by its own keys), at look 30 of a lit line of a marking run or of the manual sequence's
    // turn: the laser goes off as the input comes, the run stops there as the cancel request asked
    // between the looks stops it, nothing moves after it, and nothing is told.
    struct Case {
        const char* name;
        bool manual;
        std::function<void(Station&)> input;
        std::function<void(Station&)> before = {};
    } cases[] = {
        {"marking run, Esc on the main window", false,
         [](Station& st) { QTest::keyClick(Main(st), Qt::Key_Escape); }},
        {"marking run, Esc on the marking window", false,
         [](Station& st) { QTest::keyClick(st.windows.Find<mark11>()->Command6, Qt::Key_Escape); }},
        {"manual sequence, STOP", true,
         [](Station& st) { QTest::mouseClick(st.windows.Find<frmMarkPanel>()->cmdMark, Qt::LeftButton); }},
        {"manual sequence, Esc on the manual window", true,
         [](Station& st) { QTest::keyClick(st.windows.Find<frmMarkPanel>()->cmdMark, Qt::Key_Escape); }},
        // Esc typed in another of the station's windows is the run's Esc too.
        {"marking run, Esc on the bruting panel", false,
         [](Station& st) { QTest::keyClick(st.windows.Find<Auto_Form5>()->BtnStart, Qt::Key_Escape); },
         [](Station& st) { GetAuto_Form5(st).show(); }},
        {"manual sequence, Esc on the Cycle Creator", true,
         [](Station& st) { QTest::keyClick(st.windows.Find<Auto_Form11>(), Qt::Key_Escape); },
         [](Station& st) { ShowCycleCreator(st); }},
        // STOP's own keys, as the window system hands them to the manual window: its mnemonic
        // Alt+S (Alt pressed first, let go last), and Space, Return or Enter with the focus on it.
        {"manual sequence, Alt+S on the manual window", true,
         [](Station& st) {
             QWidget* p = st.windows.Find<frmMarkPanel>();
             WindowKey(p, QEvent::KeyPress, Qt::Key_Alt, {}, Qt::AltModifier);
             WindowKey(p, QEvent::KeyPress, Qt::Key_S, "s", Qt::AltModifier);
             WindowKey(p, QEvent::KeyRelease, Qt::Key_S, "s", Qt::AltModifier);
             WindowKey(p, QEvent::KeyRelease, Qt::Key_Alt, {});
         },
         [](Station& st) { QApplication::setActiveWindow(st.windows.Find<frmMarkPanel>()); }},
        {"manual sequence, Space on STOP", true, [](Station& st) { KeyOnStop(st, Qt::Key_Space, " "); },
         FocusOnStop},
        {"manual sequence, Return on STOP", true, [](Station& st) { KeyOnStop(st, Qt::Key_Return, "\r"); },
         FocusOnStop},
        {"manual sequence, Enter on STOP", true, [](Station& st) { KeyOnStop(st, Qt::Key_Enter, "\r"); },
         FocusOnStop},
        // A feed pulse asked at the same look (a jog's tick) leaves the cancel request standing.
        {"marking run, Esc on the main window and a feed pulse", false,
         [](Station& st) {
             QTest::keyClick(Main(st), Qt::Key_Escape);
             PulseMotorSteps(st, 1, 0, 0);
         }},
    };
    CancelledAt30 byCancel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&c](Station& st) { RunActivity(st, c.manual); };
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        if (c.manual) ms.TableGroupOnly();
        if (c.before) c.before(st);
        ms.RunWithInput(run, 30, c.input);
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_TRUE(ms.litAtInput);
        EXPECT_FALSE(ms.litAfterInput) << "the laser stayed on past the input";
        EXPECT_EQ(StepsText(st.core.Steps.Entries).toStdString(), byCancel(c.manual));
        EXPECT_TRUE(ms.StepsFrom(ms.stepsAtEnd).empty()) << "a step after the stop";
        int lit = 0;
        for (const auto& s : st.core.Steps.Entries) lit += s.LaserOn;
        if (c.manual) {
            // 26 lit steps, one after each of the looks 4 to 29 (the START's, the group's trial look
            // and the turn's look before it lights first); the interrupted sequence homes nothing.
            EXPECT_EQ(lit, 26);
            EXPECT_FALSE(st.marking.Panel.Running);
            EXPECT_EQ(st.marking.Panel.Message, "Marking Interuppted ... LASER OFF ");
            EXPECT_EQ(st.marking.HomingState, HomingStates::Homed);
        } else {
            EXPECT_EQ(st.marking.StatusText, "Marking Interrupted - Stopped");
        }
        EXPECT_EQ(std::count(ms.captions.begin(), ms.captions.end(), RefusalLine), 0);
        EXPECT_EQ(ms.prompts->Beeps, 0);
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingEndToEnd, EscAndStopEndALongLitWaitAtOnce) {
    // The laser-on wait of a marking run, of an '8' turn and of the manual sequence's turn, 10 s
    // long here (a millisecond a count): Esc typed on the main window or the manual window's STOP
    // clicked, as the window system hands them over at the second look inside the wait. The laser
    // goes off there, the wait ends at that look (a few looks in all where the wait alone takes
    // hundreds), and no step is lit.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
        int at;  // the look of the input: the second one inside the wait
        std::function<void(Station&)> input;
    } cases[] = {
        {"marking run, Esc", [](Station& st) { RunMarking(st); }, 3,
         [](Station& st) { QTest::keyClick(Main(st), Qt::Key_Escape); }},
        {"'8' turn, Esc", [](Station& st) { RotateAndMark(st); }, 3,
         [](Station& st) { QTest::keyClick(Main(st), Qt::Key_Escape); }},
        // The sequence's START and the group's trial take a look each before the turn's.
        {"manual sequence, STOP", [](Station& st) { RunManualMarking(st); }, 5,
         [](Station& st) { QTest::mouseClick(st.windows.Find<frmMarkPanel>()->cmdMark, Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        ms.TableGroupOnly();
        st.core.StepDelay[0] = 1;
        st.core.DelayNanosPerCount = 1e6;
        st.marking.Parameters.LaserOnDelay = 20;
        ms.RunWithInput(c.run, c.at, c.input);
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_TRUE(ms.litAtInput) << "the input came outside the lit wait";
        EXPECT_LT(ms.looks, c.at + 10) << "the wait went on after the stop";
        EXPECT_TRUE(std::none_of(st.core.Steps.Entries.begin(), st.core.Steps.Entries.end(),
                                 [](const StepEntry& s) { return s.LaserOn; }));
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingEndToEnd, AMenuAtALitLookTakesNoneOfTheRunsStops) {
    // At look 30 of a lit line a menu comes up: the operator clicks the main window's File menu, or
    // a menu pops up; then Esc comes once, or the manual window's STOP is clicked, as the window
    // system hands them over (where a popup stands, to the popup). Only the File menu stands
    // meanwhile (for its Exit): what else is clicked or popped up on it opens nothing and runs
    // nothing, told once. The run stops at that look as the cancel request asked there stops it:
    // the laser off, no lit step after it, and no menu left standing.
    const auto esc = [](Station& st) {
        WindowKey(Main(st), QEvent::KeyPress, Qt::Key_Escape, "\x1b");
        WindowKey(Main(st), QEvent::KeyRelease, Qt::Key_Escape, "\x1b");
    };
    const auto clickFile = [](Station& st) { ClickMainMenuBar(st, "mnuFile"); };
    struct Case {
        const char* name;
        bool manual;
        std::function<void(Station&)> menu, stop;
        bool fileStands = false;  // the File menu stands as the stop comes
        bool told = false;        // the refusal is told
    } cases[] = {
        {"marking run, the File menu clicked, then Esc", false, clickFile, esc, true},
        {"marking run, the File menu clicked, its Print, its Data and its Rough clicked and the Data "
         "menu popped up, then Esc",
         false,
         [](Station& st) {
             ClickMainMenuBar(st, "mnuFile");
             QMenu* file = FileMenu(st);
             for (const char* item : {"mnuPrint", "mnuData", "mnuRough"}) {
                 QAction* a = MainMenuItem(st, item);
                 ClickMenuItem(file, a ? a : file->findChild<QMenu*>(item)->menuAction());
                 QCoreApplication::processEvents();
             }
             PopUpDataMenu(st);
         },
         esc, true, true},
        // A click beside the File menu closes it, as it would; it acts on what it fell on as the
        // rest of the input does.
        {"marking run, the File menu clicked, then the Settings menu clicked, then Esc", false,
         [](Station& st) {
             ClickMainMenuBar(st, "mnuFile");
             QCoreApplication::processEvents();
             ClickMainMenuBar(st, "mnuSettings");
         },
         esc, false, true},
        {"marking run, the Data menu popped up, then Esc", false, [](Station& st) { PopUpDataMenu(st); },
         esc},
        {"manual sequence, the Data menu popped up, then STOP clicked", true,
         [](Station& st) { PopUpDataMenu(st); },
         [](Station& st) { WindowClick(st.windows.Find<frmMarkPanel>()->cmdMark); }},
        {"manual sequence, the File menu clicked, then STOP clicked", true, clickFile,
         [](Station& st) { WindowClick(st.windows.Find<frmMarkPanel>()->cmdMark); }, true},
    };
    CancelledAt30 byCancel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        if (c.manual) ms.TableGroupOnly();
        const std::string windows = VisibleWindows();
        QWidget* popupAtStop = nullptr;
        ms.RunWithInput([&c](Station& s) { RunActivity(s, c.manual); }, 30, [&](Station& s) {
            c.menu(s);
            QCoreApplication::processEvents();
            popupAtStop = QApplication::activePopupWidget();
            c.stop(s);
        });
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_TRUE(ms.litAtInput);
        EXPECT_EQ(popupAtStop, c.fileStands ? FileMenu(st) : nullptr) << "a menu stood at the lit look";
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(VisibleWindows(), windows);
        std::vector<QString> asked;
        for (const auto& a : ms.prompts->History) asked.push_back(a.Text);
        EXPECT_EQ(Lines(asked), "");
        EXPECT_EQ(std::count(ms.captions.begin(), ms.captions.end(), RefusalLine), c.told ? 1 : 0);
        EXPECT_EQ(ms.prompts->Beeps, c.told ? 1 : 0);
        EXPECT_EQ(StepsText(st.core.Steps.Entries).toStdString(), byCancel(c.manual));
        for (const auto& step : ms.StepsFrom(ms.stepsAtEnd)) ASSERT_FALSE(step.LaserOn);
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingEndToEnd, AKeyHeldThroughAnActivitysEndDoesNothingUntilItIsReleased) {
    // A key pressed before or during an activity and held past its end, with the window system's
    // auto-repeats during it and after it (one of them, for '5' and '8', given as a plain release
    // and press at one moment, as the window system now and then gives one): '5' pressed at a lit
    // look of a marking run, '8' that starts a rotate-and-mark turn, Alt+S that starts the manual
    // sequence. None of its repeats acts after the end (the laser stays off, the table still, no
    // second turn or sequence) nor is told during it as input of its own; its release does nothing
    // either. Pressed anew, it acts again.
    enum class Held { FiveInARun, Eight, AltS };
    struct Case {
        const char* name;
        Held held;
    } cases[] = {
        {"'5' pressed at a lit look of a marking run", Held::FiveInARun},
        {"'8' that starts a rotate-and-mark turn", Held::Eight},
        {"Alt+S that starts the manual sequence", Held::AltS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        main1* m = Main(st);
        frmMarkPanel* p = ms.Manual();
        QWidget* window = c.held == Held::AltS ? static_cast<QWidget*>(p) : m;
        const Qt::Key key = c.held == Held::FiveInARun ? Qt::Key_5
                            : c.held == Held::Eight    ? Qt::Key_8
                                                       : Qt::Key_S;
        const QString text = c.held == Held::FiveInARun ? "5" : c.held == Held::Eight ? "8" : "s";
        const Qt::KeyboardModifiers mods = c.held == Held::AltS ? Qt::AltModifier : Qt::NoModifier;
        st.core.EditState = EditStates::TwoClickDistance;
        ms.TableGroupOnly();
        QApplication::setActiveWindow(window);
        int activities = 0, repeatsDuring = 0;
        bool active = false;
        st.seams.MarkingEventsLetThrough = [&] {
            ++ms.looks;
            if (st.marking.HoldDepth > 0 && !active) ++activities;
            active = st.marking.HoldDepth > 0;
            if (c.held == Held::FiveInARun && ms.looks == 30) {
                ms.stepsAtEnd = st.core.Steps.Entries.size();
                WindowKey(window, QEvent::KeyPress, key, text, mods);
            } else if ((c.held != Held::FiveInARun || ms.looks > 30) && ms.looks % 10 == 0) {
                Repeat(window, key, text, mods);
                ++repeatsDuring;
            }
        };
        const auto press = [&] {
            if (c.held == Held::AltS) WindowKey(window, QEvent::KeyPress, Qt::Key_Alt, {}, Qt::AltModifier);
            WindowKey(window, QEvent::KeyPress, key, text, mods);
        };
        if (c.held == Held::FiveInARun) {
            ASSERT_TRUE(RunsToQuit([&] {
                RunMarking(st);
                QCoreApplication::exit(0);
            }));
        } else {
            press();
            // The manual window's START takes its shortcut as a click a moment later.
            ASSERT_TRUE(WaitUntil([&] { return activities > 0 && st.marking.HoldDepth == 0; }, 10000));
        }
        ASSERT_EQ(activities, 1);
        EXPECT_GT(repeatsDuring, 0);
        EXPECT_EQ(ms.prompts->Beeps, c.held == Held::FiveInARun ? 1 : 0) << "a repeat was told as input";
        ASSERT_FALSE(LaserBitOn(st));
        // Past the end: the repeats at their rate, then the release.
        st.seams.MarkingEventsLetThrough = {};
        const size_t steps = st.core.Steps.Entries.size(), writes = st.core.PortWrites.Entries.size();
        for (int i = 0; i < 4; ++i) {
            if (i == 1 && c.held != Held::AltS)
                PlainRepeat(window, key, text);
            else
                Repeat(window, key, text, mods);
            ProcessEventsFor(40);
        }
        WindowKey(window, QEvent::KeyRelease, key, text, mods);
        if (c.held == Held::AltS) WindowKey(window, QEvent::KeyRelease, Qt::Key_Alt, {});
        ProcessEventsFor(200);
        EXPECT_EQ(st.core.Steps.Entries.size(), steps) << "the table moved after the activity";
        EXPECT_EQ(activities, 1) << "another activity started";
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        for (size_t i = writes; i < st.core.PortWrites.Entries.size(); ++i)
            ASSERT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[i].Value)) << "the laser came on";
        EXPECT_FALSE(st.marking.Panel.Running);
        // Pressed anew, '5' is the operator's own again: the laser comes on, and goes off.
        ProcessEventsFor(20);
        WindowKey(m, QEvent::KeyPress, Qt::Key_5, "5");
        WindowKey(m, QEvent::KeyRelease, Qt::Key_5, "5");
        EXPECT_TRUE(LaserBitOn(st));
        ProcessEventsFor(20);
        WindowKey(m, QEvent::KeyPress, Qt::Key_5, "5");
        WindowKey(m, QEvent::KeyRelease, Qt::Key_5, "5");
        EXPECT_FALSE(LaserBitOn(st));
    }
}

namespace {

// The station's log lines of a category while it lives (qInstallMessageHandler, as the station's
// diagnostic log takes them).
struct LogLines {
    static inline std::vector<QString>* lines = nullptr;
    static inline QtMessageHandler before = nullptr;
    std::vector<QString> taken;
    LogLines() {
        lines = &taken;
        before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (lines) lines->push_back(QString(context.category) + ": " + text);
            if (before) before(type, context, text);
        });
    }
    ~LogLines() {
        qInstallMessageHandler(before);
        lines = nullptr;
    }
};

}  // namespace

TEST(MarkingEndToEnd, FiveThenCtrlAPutsTheLaserOutBeforeTheMeasuringRunsFirstStep) {
    // As the operator types them on the main window, marking on and in the two-click state: '5'
    // lights the laser; Ctrl+A measures the stone, turning the stage. The laser goes out before the
    // run's first step (no step had been made when the marking window showed it off), no step is
    // lit, the port gets the laser-off byte, and the log says why.
    EndingStation es;
    ASSERT_TRUE(es.started);
    Station& st = es.st;
    st.core.EditState = EditStates::TwoClickDistance;
    QApplication::setActiveWindow(Main(st));
    QTest::keyClick(Main(st), Qt::Key_5, Qt::NoModifier);
    ASSERT_TRUE(LaserBitOn(st)) << "'5' did not light the laser";
    const size_t steps = st.core.Steps.Entries.size();
    std::optional<size_t> stepsWhenOff;
    st.seams.MarkingRefresh = [&] {
        if (!stepsWhenOff && st.marking.LaserOffFlag == 1) stepsWhenOff = st.core.Steps.Entries.size();
    };
    st.platform.SimPort->Writes.clear();
    LogLines log;
    QTest::keyClick(Main(st), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(stepsWhenOff) << "the laser stayed on";
    EXPECT_EQ(*stepsWhenOff, steps) << "a step before the laser went out";
    ASSERT_GT(st.core.Steps.Entries.size(), steps) << "the measuring run turned nothing";
    for (size_t i = steps; i < st.core.Steps.Entries.size(); ++i) ASSERT_FALSE(st.core.Steps.Entries[i].LaserOn) << i;
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
    const auto& latch = st.platform.SimPort->Writes;
    ASSERT_FALSE(latch.empty());
    for (const auto& w : latch)
        if (w.Address == st.core.PortBase) EXPECT_FALSE(PortByteLaserOn(st, w.Value));
    EXPECT_EQ(std::count(log.taken.begin(), log.taken.end(),
                         "station.core: the laser left on by '5' goes off before a step of the table or the stage"),
              1);
}

TEST(MarkingEndToEnd, AStopInAnUnlitMoveEndsItAtItsNextStepAndSigtermEndsTheStation) {
    // A homing's back-off and a run's approach to its first point, each height step followed by a
    // wait of 1 s ("para.txt"'s item 7 at its bound; a millisecond a count), which takes a look
    // every 10 ms: Esc, the close box, or SIGTERM raised and caught by the station's own handler, at
    // the 20th look, inside the first wait. The wait ends at the look that reads it, the move ends
    // there (no step follows, where the back-off would go on for 102 s and the approach for 40 s),
    // and the station ends on the close box and SIGTERM, nothing moving after the unload.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
        const char* status;
    } cases[] = {
        {"a homing's back-off", [](Station& s) { HomeMarkingAxes(s); }, "Homing Interrupted - Stopped"},
        {"a run's approach", [](Station& s) { RunMarking(s); }, "Marking Interrupted - Stopped"},
    };
    for (const auto& c : cases) {
        for (End end : {End::Esc, End::CloseBox, End::SigtermRaised}) {
            SCOPED_TRACE(std::string(c.name) + (end == End::Esc        ? ", Esc"
                                                : end == End::CloseBox ? ", the close box"
                                                                       : ", SIGTERM"));
            EndingStation es;
            ASSERT_TRUE(es.started);
            Station& st = es.st;
            ExitSignals exitSignals([&es](int signal) { es.start->EndBySignal(signal); });
            es.ts.WriteFile("para.txt",
                            "10,0,0,0,0,0,1000,0,1000,0,-6700,0,8700,0,0.4,0,0.2,0,0,0,0,0,0,0,0,0,500,0,0,0,0,0\r\n");
            LoadMarkingParameters(st);
            es.ts.WriteFile("abc.txt", "1000 100 0\r\n1000 100 90\r\n");
            st.core.StepDelay[0] = 0;
            st.core.DelayNanosPerCount = 1e6;
            es.prompts->History.clear();
            EXPECT_TRUE(es.Run(c.run, 20, end));
            EXPECT_EQ(es.stepsAtEnd, 1u) << "the stop came outside the first wait";
            EXPECT_EQ(st.core.Steps.Entries.size(), es.stepsAtEnd) << "a step after the stop";
            EXPECT_LT(es.looks, 30) << "the move went on past its stop";
            EXPECT_EQ(st.marking.StatusText, c.status);
            if (end != End::Esc) {
                ASSERT_TRUE(es.unloaded) << "the station did not end";
                EXPECT_FALSE(es.busyAtUnload);
                EXPECT_EQ(es.stepsAtUnload, st.core.Steps.Entries.size());
            }
            EXPECT_FALSE(LaserBitOn(st));
        }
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
    // own start, yet the end's stop stands: the homing makes no step, the table is not homed, and
    // the station ends after it.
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
    EXPECT_EQ(es.stepsAtUnload, 0u);
    EXPECT_EQ(es.stepsAtUnload, st.core.Steps.Entries.size());
    ASSERT_TRUE(es.unloaded);
    EXPECT_FALSE(es.busyAtUnload);
    EXPECT_FALSE(LaserBitOn(st));
}

namespace {

// Prompts whose message box holds the station's thread until `release` says so (at most 10 s), as
// a box nobody answers yet does.
struct HeldPrompts : ScriptedPrompts {
    std::function<bool()> release;
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (release && !release() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ScriptedPrompts::Ask(text, title, icon, buttons, defaultButton);
    }
};

// The deadman's line, with its bound of 2 s.
const QString DeadmanLine = "LASER OFF by its deadman: no step for 2 s while it was on. The run stopped.";

}  // namespace

TEST(MarkingEndToEnd, AtALitLookHeldByALockOrABoxTheLaserGoesOffByItselfAndTheRunStops) {
    // The station's thread is held at look 30 of a lit line of a marking run or of the manual
    // sequence's lit turn: by a lock another thread holds, or by a message box not yet answered.
    // Another thread watches the port byte: the laser bit goes off by itself 2 s after the run's
    // last step (the deadman's bound; its watch may wake a little late, never a whole second), and
    // the simulated port gets the laser-off byte. Once the thread goes on, no step is lit any more,
    // the run stops at its next look as Esc stops it (nothing moves after it, as after Esc), and the
    // status line says why.
    enum class Hold { Lock, Box };
    struct Case {
        const char* name;
        bool manual;
        Hold hold;
    } cases[] = {
        {"marking run, a lock", false, Hold::Lock},
        {"marking run, a box", false, Hold::Box},
        {"manual sequence, a lock", true, Hold::Lock},
    };
    CancelledAt30 byCancel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Hold hold = c.hold;
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        if (c.manual) ms.TableGroupOnly();
        auto owned = std::make_unique<HeldPrompts>();
        HeldPrompts* prompts = owned.get();
        st.platform.Ask = std::move(owned);

        std::atomic<bool> sawOff{false}, done{false};
        std::mutex lock;
        std::thread other;
        prompts->release = [&] { return done.load(); };
        std::vector<SimulatedPortLatch::Write> portWrites;
        ms.RunWithInput(
            [&c](Station& s) { RunActivity(s, c.manual); }, 30,
            [&](Station& s) {
                s.platform.SimPort->Writes.clear();
                std::promise<void> taken;
                other = std::thread([&] {
                    std::lock_guard held(lock);
                    taken.set_value();
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (std::chrono::steady_clock::now() < until) {
                        if (!LaserBitOn(s)) {
                            sawOff = true;
                            break;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    done = true;
                });
                taken.get_future().wait();
                const size_t stepsBefore = s.core.Steps.Entries.size();
                if (hold == Hold::Lock) {
                    std::lock_guard waited(lock);
                } else {
                    s.Ask().Message("A message at a lit look");
                }
                EXPECT_EQ(s.core.Steps.Entries.size(), stepsBefore) << "nothing stepped while held";
                portWrites = s.platform.SimPort->Writes;
            });
        other.join();
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_TRUE(ms.litAtInput);
        EXPECT_TRUE(sawOff) << "the laser stayed on while the station's thread was held";
        // How long the laser stood lit without a step when the deadman put it off, as the deadman
        // measured it: its bound, and at most what its thread took to wake.
        const auto litMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               st.core.OutputPortByte.LongestLitWithoutStep())
                               .count();
        std::cout << "laser off after " << litMs << " ms lit without a step\n";
        EXPECT_GE(litMs, 2000);
        EXPECT_LT(litMs, 3000);
        // The deadman's write: the data register's byte with the laser off, then 0 to the control
        // register, twice.
        ASSERT_EQ(portWrites.size(), 4u);
        for (size_t i = 0; i < portWrites.size(); ++i) {
            EXPECT_EQ(portWrites[i].Address, st.core.PortBase + (i % 2 == 0 ? 0 : 2)) << i;
            if (i % 2 == 0) {
                EXPECT_FALSE(PortByteLaserOn(st, portWrites[i].Value)) << i;
            } else {
                EXPECT_EQ(portWrites[i].Value, 0) << i;
            }
        }
        for (const auto& s : ms.StepsFrom(ms.stepsAtEnd)) ASSERT_FALSE(s.LaserOn);
        // It stops at the look where it was held, as the cancel request asked there stops it.
        EXPECT_EQ(StepsText(st.core.Steps.Entries).toStdString(), byCancel(c.manual));
        if (c.manual) {
            EXPECT_EQ(st.marking.HomingState, HomingStates::Homed) << "the interrupted sequence did not home";
            EXPECT_FALSE(st.marking.Panel.Running);
            EXPECT_EQ(st.marking.Panel.Message.toStdString(), DeadmanLine.toStdString());
        } else {
            EXPECT_NE(std::find(ms.captions.begin(), ms.captions.end(), "Marking Interrupted - Stopped"),
                      ms.captions.end());
        }
        EXPECT_EQ(st.marking.StatusText.toStdString(), DeadmanLine.toStdString());
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_FALSE(LaserDeadmanTripped(st)) << "the run's end ends the hold on the laser";
    }
}

namespace {

// Input the window system holds for the station until its thread reads events again, as a key or
// a click that came while a run took no look: posted, read at the next event processing.
void PostKey(QWidget* w, Qt::Key key, const QString& text) {
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void PostClick(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Prompts that note whether a marking activity held the station when each question was asked.
struct HoldNotingPrompts : ScriptedPrompts {
    Station* st = nullptr;
    std::vector<bool> held;
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton) override {
        held.push_back(st && st->marking.HoldDepth > 0);
        return ScriptedPrompts::Ask(text, title, icon, buttons, defaultButton);
    }
};

}  // namespace

TEST(MarkingEndToEnd, InputThatCameWhileTheRunTookNoLookIsDroppedAtItsEnd) {
    // On its way back to the first point ("Going to Initial Position") a marking run takes no
    // look: a key or a click that comes then waits for the station's thread. The run's end reads
    // it and drops it: nothing of it runs after the run, the laser stays off, the table still.
    struct Case {
        const char* name;
        std::function<void(Station&)> input;
    } cases[] = {
        {"'5' on the main window", [](Station& st) { PostKey(Main(st), Qt::Key_5, "5"); }},
        {"the manual window's START", [](Station& st) { PostClick(st.windows.Find<frmMarkPanel>()->cmdMark); }},
        {"the marking window's MARK", [](Station& st) { PostClick(st.windows.Find<mark11>()->Command6); }},
        {"the bruting panel's START", [](Station& st) { PostClick(GetAuto_Form5(st).BtnStart); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        ms.TableGroupOnly();
        GetAuto_Form5(st).show();
        ProcessEventsFor(50);
        ms.prompts->History.clear();
        const RunState jobState = st.bruting.Run;
        bool posted = false;
        const auto record = st.seams.MarkingRefresh;
        st.seams.MarkingRefresh = [&, record] {
            record();
            if (!posted && st.marking.StatusText == "Going to Initial Position") {
                posted = true;
                c.input(st);
            }
        };
        ms.RunWithInput([](Station& s) { RunMarking(s); }, 0, {});
        ASSERT_TRUE(ms.ranToEnd);
        ASSERT_TRUE(posted);
        const size_t steps = st.core.Steps.Entries.size();
        ProcessEventsFor(200);
        EXPECT_EQ(st.core.Steps.Entries.size(), steps) << "the table moved after the run";
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        EXPECT_FALSE(st.marking.Panel.Running);
        EXPECT_EQ(st.bruting.Run, jobState) << "a job started";
        std::vector<QString> asked;
        for (const auto& a : ms.prompts->History) asked.push_back(a.Text);
        EXPECT_EQ(Lines(asked), "");
        EXPECT_EQ(st.marking.StatusText, "Marking OVER");
    }
}

TEST(MarkingEndToEnd, AReleaseWhosePressCameBeforeOrDuringTheActivityDoesNothing) {
    // The manual window's STOP pressed at look 30 of the manual sequence's lit turn and let go
    // after the sequence ended; its START pressed before a marking run and let go after the run.
    // Neither release starts a sequence; the button no longer shows pressed and reads "&START".
    struct Case {
        const char* name;
        bool manual;       // the activity is the manual sequence (else a marking run)
        bool pressDuring;  // pressed at look 30 (else before the activity)
    } cases[] = {
        {"STOP pressed during the manual sequence", true, true},
        {"START pressed before a marking run", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        ms.TableGroupOnly();
        QPushButton* button = ms.Manual()->cmdMark;
        if (!c.pressDuring) QTest::mousePress(button, Qt::LeftButton);
        std::function<void(Station&)> press;
        if (c.pressDuring) press = [button](Station&) { QTest::mousePress(button, Qt::LeftButton); };
        const auto run = [&c](Station& s) { c.manual ? RunManualMarking(s) : RunMarking(s); };
        ms.RunWithInput(run, 30, press);
        ASSERT_TRUE(ms.ranToEnd);
        if (c.pressDuring) ASSERT_GT(ms.stepsAtEnd, 0u);
        const size_t steps = st.core.Steps.Entries.size();
        QTest::mouseRelease(button, Qt::LeftButton);
        ProcessEventsFor(100);
        EXPECT_EQ(st.core.Steps.Entries.size(), steps) << "the release started the sequence";
        EXPECT_FALSE(st.marking.Panel.Running);
        EXPECT_FALSE(button->isDown());
        EXPECT_EQ(button->text(), "&START");
        EXPECT_FALSE(LaserBitOn(st));
        // The next click is the operator's own again: it starts the sequence.
        st.seams.MarkingEventsLetThrough = {};
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_GT(st.core.Steps.Entries.size(), steps);
    }
}

TEST(MarkingEndToEnd, OtherWindowsTimersAndSocketsWaitForTheRunsEnd) {
    // At look 30 of a lit line the main window's timers (the minute hand-off, the preview tick,
    // the clock, the live preview) and the side panel's come due, and a datagram reaches the UDP
    // window's socket. None of their work runs while the run goes on; each runs once it has ended.
    MarkingWindowsStation ms;
    ASSERT_TRUE(ms.started);
    Station& st = ms.st;
    main1* w = Main(st);
    Form_UDP& udp = st.windows.Get<Form_UDP>(st);
    ASSERT_TRUE(udp.Winsock1->bind(QHostAddress::LocalHost, 0));
    QUdpSocket sender;
    const std::vector<std::pair<std::string, QTimer*>> timers = {
        {"main Timer1", w->Timer1}, {"main Timer3", w->Timer3}, {"main Timer4", w->Timer4},
        {"main Timer5", w->Timer5}, {"side panel Timer1", GetAuto_Form3(st).Timer1},
    };
    std::map<std::string, std::pair<int, int>> ran;  // during the run, after it
    auto note = [&st, &ran](const std::string& name) {
        auto& [during, after] = ran[name];
        ++(MarkingTableBusy(st) || st.marking.HoldDepth > 0 ? during : after);
    };
    for (const auto& [name, t] : timers) {
        ran[name];
        QObject::connect(t, &QTimer::timeout, t, [note, name = name, t = t] {
            note(name);
            t->stop();
        });
    }
    ran["UDP socket"];
    QObject::connect(udp.Winsock1, &QUdpSocket::readyRead, udp.Winsock1, [note] { note("UDP socket"); });
    ms.RunWithInput([](Station& s) { RunMarking(s); }, 30, [&](Station&) {
        for (const auto& [name, t] : timers) t->start(1);
        sender.writeDatagram("M0\r\n", QHostAddress::LocalHost, udp.Winsock1->localPort());
    });
    ASSERT_TRUE(ms.ranToEnd);
    EXPECT_TRUE(ms.litAtInput);
    WaitUntil([&] {
        for (const auto& [name, n] : ran)
            if (n.second == 0) return false;
        return true;
    });
    for (const auto& [name, n] : ran) {
        EXPECT_EQ(n.first, 0) << name << " ran during the run";
        EXPECT_GT(n.second, 0) << name << " did not run after it";
    }
    EXPECT_EQ(st.marking.StatusText, "Marking OVER");
}

TEST(MarkingEndToEnd, AFocusChangeDuringTheRunChecksTheLeftBoxOnlyAfterIt) {
    // The operator typed into the manual window's focus box; at look 30 of a lit line the main
    // window becomes the active one. The box's check is not made while the run goes on (no box
    // stands at a lit look) and the run's refreshes leave the typed text: the check is made when
    // the run has ended, and takes a good value or says why and puts back the value in force.
    struct Case {
        const char* typed;
        const char* asked;  // the check's message, empty for none
        const char* inForce;
    } cases[] = {
        {"5000", "Value Must Be Between -3000 & 3000", "0"},
        {"-250", "", "-250"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        auto owned = std::make_unique<HoldNotingPrompts>();
        HoldNotingPrompts* prompts = owned.get();
        prompts->st = &st;
        st.platform.Ask = std::move(owned);
        frmMarkPanel* p = ms.Manual();
        p->txtFocus->setEnabled(true);
        QApplication::setActiveWindow(p);
        p->txtFocus->setFocus();
        p->txtFocus->selectAll();
        QTest::keyClicks(p->txtFocus, c.typed);
        ASSERT_TRUE(p->txtFocus->hasFocus());
        bool checked = false;
        QObject::connect(p->txtFocus, &QLineEdit::editingFinished, p, [&] {
            checked = true;
            EXPECT_EQ(st.marking.HoldDepth, 0) << "checked while the run held the station";
        });
        ms.RunWithInput([](Station& s) { RunMarking(s); }, 30,
                        [](Station& s) { QApplication::setActiveWindow(Main(s)); });
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_TRUE(ms.litAtInput);
        EXPECT_TRUE(WaitUntil([&] { return checked; }));
        std::vector<QString> asked;
        for (const auto& a : prompts->History) asked.push_back(a.Text);
        EXPECT_EQ(Lines(asked), c.asked);
        for (bool held : prompts->held) EXPECT_FALSE(held) << "a box stood while the run held the station";
        EXPECT_EQ(st.marking.Panel.Focus, c.inForce);
        EXPECT_EQ(p->txtFocus->text(), c.inForce);
        EXPECT_EQ(st.marking.StatusText, "Marking OVER");
    }
}

TEST(MarkingEndToEnd, EveryRunOfTheManualSequenceTellsItsRefusedInputAfresh) {
    // The manual sequence turns the table group twice, each turn a run of its own; at the fifth
    // look of each a key meant for the main window comes in. Each turn refuses it and tells it
    // once, with a beep.
    MarkingWindowsStation ms;
    ASSERT_TRUE(ms.started);
    Station& st = ms.st;
    ms.TableGroupOnly();
    st.marking.Panel.Trial = "2";
    int runs = 0, runStart = 0;
    bool active = false;
    st.seams.MarkingEventsLetThrough = [&] {
        ++ms.looks;
        if (st.marking.RunActive && !active) ++runs, runStart = ms.looks;
        active = st.marking.RunActive;
        if (active && ms.looks == runStart + 5)
            QTimer::singleShot(0, Main(st), [&st] { QTest::keyClick(Main(st), 'v'); });
    };
    EXPECT_TRUE(RunsToQuit([&] {
        RunManualMarking(st);
        QCoreApplication::exit(0);
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ms.prompts->Beeps, 2);
    EXPECT_TRUE(ms.prompts->History.empty());
    EXPECT_EQ(st.marking.Panel.Message, "Manual Marking OVER");
}

TEST(MarkingEndToEnd, AfterARunThatRefusedInputTheStatusLinesShowWhatTheyShowedBefore) {
    // The table was homed ("Homing Done" in both lines). A rotate-and-mark turn, or the manual
    // sequence's, refuses a key typed at its fifth look and tells it in the status line and the
    // manual window's message line. Once the turn has ended, a line that still tells the refusal
    // shows what the activity showed there before it: the homing's caption went at the
    // activity's start, so the status line shows nothing; the manual window's line shows the
    // sequence's own end, or nothing after the turn alone.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
        const char* message;  // the manual window's message line at the end
    } cases[] = {
        {"an '8' turn", [](Station& st) { RotateAndMark(st); }, ""},
        {"the manual sequence", [](Station& st) { RunManualMarking(st); }, "Manual Marking OVER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingWindowsStation ms;
        ASSERT_TRUE(ms.started);
        Station& st = ms.st;
        ms.TableGroupOnly();
        ShowMarkingStatus(st, "Homing Done");
        st.marking.Panel.Message = "Homing Done";
        ms.captions.clear();
        ms.RunWithInput(c.run, 5, [](Station& s) { QTest::keyClick(Main(s), 'v'); });
        ASSERT_TRUE(ms.ranToEnd);
        EXPECT_EQ(std::count(ms.captions.begin(), ms.captions.end(), RefusalLine), 1);
        EXPECT_EQ(ms.prompts->Beeps, 1);
        EXPECT_FALSE(st.marking.StatusShown);
        EXPECT_FALSE(ms.Marking()->Label7->isVisible());
        EXPECT_EQ(st.marking.Panel.Message.toStdString(), c.message);
        EXPECT_EQ(ms.Manual()->Label5->text().toStdString(), c.message);
    }
}
