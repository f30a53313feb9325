// Laser marking on the running station: with marking on and the table homed, the hidden
// "3D&Mapping" items order a split-point file and mark it; the laser is off afterwards and after
// the station closes.
#include <QApplication>
#include <QFile>
#include <QTimer>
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
#include "platform/sim/sim_port_latch.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

bool LastPortWriteLaserOn(const Station& st) {
    const auto& w = st.core.PortWrites.Entries;
    return !w.empty() && PortByteLaserOn(st, w.back().Value);
}

// How the station is asked to end in the middle of a run of the marking table; Esc only stops
// the run.
enum class End { Exit, CloseBox, Sigterm, Esc };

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
            if (++looks != at) return;
            stepsAtEnd = st.core.Steps.Entries.size();
            switch (end) {
            case End::Exit: MainMenuItem(st, "mnuExit")->trigger(); break;
            case End::CloseBox: st.windows.Find<main1>()->close(); break;
            case End::Sigterm: start->EndBySignal(SIGTERM); break;
            case End::Esc: st.core.CancelFlag = -1; break;
            }
        };
        return RunsToQuit([this, run, end] {
            run(st);
            if (end == End::Esc) QCoreApplication::exit(0);
        });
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
        {"marking run, Exit", [](Station& st) { RunMarking(st); }, 30, End::Exit, "Marking Interrupted - Stopped"},
        {"marking run, close box", [](Station& st) { RunMarking(st); }, 30, End::CloseBox,
         "Marking Interrupted - Stopped"},
        {"marking run, SIGTERM", [](Station& st) { RunMarking(st); }, 30, End::Sigterm,
         "Marking Interrupted - Stopped"},
        {"homing, Exit", [](Station& st) { HomeMarkingAxes(st); }, 3, End::Exit, "Homing Interrupted - Stopped"},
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
