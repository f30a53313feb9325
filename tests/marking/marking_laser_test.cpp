// The laser during a marking run, from the step record and the record of the port bytes: on only
// between the "LASER ON" caption and the first laser-off, off at once on Esc, and off on every
// other way out of the run.
#include <gtest/gtest.h>

#include <QDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "marking_fixture.h"

namespace {

// A ring round the stone in four lines, rotation driving, height and focus following.
void WriteRing(MarkingStation& ms) {
    ms.WriteMarkFile({{1000, 0, 0}, {1100, 50, 90}, {1000, 100, 180}, {900, 50, 270}, {1000, 0, 360}});
}

const QString LaserOnCaption = "Marking in Progress... LASER ON!!!  ";

}  // namespace

TEST(MarkingLaser, OnOnlyBetweenTheLaserOnCaptionAndTheFirstLaserOff) {
    for (int polarity : {0, 1}) {
        SCOPED_TRACE(polarity);
        MarkingStation ms;
        Station& st = ms.st;
        st.core.LaserPolarity = polarity;
        SetLaserBit(st, false);
        ms.Homed(0, 0, 1000);
        WriteRing(ms);
        RunMarking(st);
        const int on = ms.CaptionIndex(LaserOnCaption), over = ms.CaptionIndex("Marking Over ... LASER OFF");
        ASSERT_GE(on, 0);
        ASSERT_GT(over, on);
        // Steps: off before the caption, on up to "Marking Over", off after.
        const auto& steps = ms.Steps();
        for (size_t i = 0; i < steps.size(); ++i) {
            const bool inside = i >= ms.captions[on].Steps && i < ms.captions[over].Steps;
            ASSERT_EQ(steps[i].LaserOn, inside) << "step " << i;
        }
        EXPECT_EQ(ms.StepsOf(1).size(), 720u + 0u) << "a full turn, and no turn back";
        // Port bytes: the same window; the byte's bit 64 is set for on with polarity 0 only.
        const auto& writes = st.core.PortWrites.Entries;
        ASSERT_GT(ms.captions[over].PortWrites, ms.captions[on].PortWrites);
        for (size_t i = 0; i < writes.size(); ++i) {
            const bool inside = i >= ms.captions[on].PortWrites && i < ms.captions[over].PortWrites;
            ASSERT_EQ(PortByteLaserOn(st, writes[i].Value), inside) << "write " << i;
            ASSERT_EQ((writes[i].Value & 64) != 0, inside == (polarity == 0)) << "write " << i;
        }
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_FALSE(st.marking.DangerShown);
        EXPECT_DOUBLE_EQ(st.marking.Position.MarkAngle, 0);
        EXPECT_TRUE(ms.Messages().empty());
    }
}

TEST(MarkingLaser, EscSwitchesItOffAtOnceAndTheStoneStaysWhereItStopped) {
    // The run lets events through before the laser lights, then after each of the first line's 180
    // rotation steps and after the point: Esc in the middle of the line, and at its end. No step
    // follows it: the stone stands where the run stopped, booked there (2 steps a degree).
    for (int escAt : {6, 182}) {
        SCOPED_TRACE(escAt);
        MarkingStation ms;
        Station& st = ms.st;
        ms.Homed(0, 0, 1000);
        WriteRing(ms);
        int calls = 0;
        size_t stepsAtEsc = 0, writesAtEsc = 0;
        st.seams.MarkingEventsLetThrough = [&] {
            if (++calls != escAt) return;
            st.core.CancelFlag = -1;
            stepsAtEsc = ms.Steps().size();
            writesAtEsc = st.core.PortWrites.Entries.size();
        };
        RunMarking(st);
        ASSERT_GT(stepsAtEsc, 0u);
        EXPECT_TRUE(ms.Steps()[stepsAtEsc - 1].LaserOn);
        for (size_t i = stepsAtEsc; i < ms.Steps().size(); ++i) ASSERT_FALSE(ms.Steps()[i].LaserOn) << i;
        const auto& writes = st.core.PortWrites.Entries;
        ASSERT_GT(writes.size(), writesAtEsc);
        for (size_t i = writesAtEsc; i < writes.size(); ++i)
            ASSERT_FALSE(PortByteLaserOn(st, writes[i].Value));
        EXPECT_GE(ms.CaptionIndex("Marking Interuppted ... LASER OFF "), 0);
        EXPECT_EQ(st.marking.StatusText, "Marking Interrupted - Stopped");
        EXPECT_EQ(ms.Steps().size(), stepsAtEsc) << "a step after Esc";
        EXPECT_EQ(ms.NetRotation(), escAt == 6 ? 5 : 180);
        EXPECT_DOUBLE_EQ(st.marking.Position.MarkAngle, ms.NetRotation() / 2.0);
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        EXPECT_TRUE(ms.Messages().empty());
    }
}

TEST(MarkingLaser, EveryWayOutOfABadRunLeavesTheLaserOff) {
    struct Case {
        const char* name;
        std::function<void(MarkingStation&)> setup;
        std::function<void(MarkingStation&)> run;
        const char* told;
    } cases[] = {
        {"not homed", [](MarkingStation& ms) { ms.st.marking.HomingState = HomingStates::Interrupted; },
         [](MarkingStation& ms) { RunMarking(ms.st); }, "Please Do the Homing ( Intialisation)  First ! "},
        {"no marking file", [](MarkingStation& ms) { QFile::remove(ms.st.FilePath("abc.txt")); },
         [](MarkingStation& ms) { RunMarking(ms.st); }, "\"abc.txt\" is missing."},
        {"marking file ends inside a point",
         [](MarkingStation& ms) { ms.ts.WriteFile("abc.txt", "1000 0 0\r\n1100 50\r\n"); },
         [](MarkingStation& ms) { RunMarking(ms.st); }, "\"abc.txt\" ends inside a point"},
        {"a fault at step 40 of a line",
         [](MarkingStation& ms) {
             auto calls = std::make_shared<int>(0);
             ms.st.seams.MarkingEventsLetThrough = [calls] {
                 if (++*calls == 40) throw std::runtime_error("table driver fault");
             };
         },
         [](MarkingStation& ms) { RunMarking(ms.st); },
         "The marking run stopped on an error (table driver fault)"},
        // Ordering and marking as "Split , E&xport and Mark" chains them.
        {"split file ends inside a point",
         [](MarkingStation& ms) { ms.ts.WriteFile("abc4.txt", "1 2 3\r\n4 5\r\n"); },
         [](MarkingStation& ms) {
             if (OrderMarkPoints(ms.st)) RunMarking(ms.st);
         },
         "\"abc4.txt\" ends inside a point"},
        {"database without its table",
         [](MarkingStation& ms) {
             ms.ts.WriteFile("abc4.txt", "1 2 3\r\n4 5 6\r\n");
             QFile::remove(ms.st.FilePath("db1.mdb"));
             ms.ts.WriteFile("db1.mdb", "");
         },
         [](MarkingStation& ms) {
             if (OrderMarkPoints(ms.st)) RunMarking(ms.st);
         },
         "The marking database \"db1.mdb\" cannot empty its table [ABC-TBL]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        ms.Homed(0, 0, 1000);
        WriteRing(ms);
        c.setup(ms);
        const QStringList files = QDir(st.ProgramFolder()).entryList(QDir::Files);
        const QByteArray markFile = ms.ts.ReadFile("abc.txt");
        c.run(ms);
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_FALSE(ms.LastPortWriteLaserOn());
        const auto messages = ms.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].startsWith(c.told)) << messages[0].toStdString();
        EXPECT_EQ(QDir(st.ProgramFolder()).entryList(QDir::Files), files);
        EXPECT_EQ(ms.ts.ReadFile("abc.txt"), markFile);
    }
}

TEST(MarkingLaser, ARunEndsWithTheLaserOffEvenWhenItWasOnBefore) {
    // The laser switched on by hand before a run that is refused.
    MarkingStation ms;
    Station& st = ms.st;
    LaserOn(st);
    ASSERT_TRUE(LaserBitOn(st));
    ASSERT_TRUE(ms.LastPortWriteLaserOn());
    RunMarking(st);  // not homed
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_FALSE(ms.LastPortWriteLaserOn());
    EXPECT_TRUE(ms.Steps().empty());
}

TEST(MarkingLaser, ARunOrHomingAskedForDuringARunIsIgnored) {
    MarkingStation ms;
    Station& st = ms.st;
    ms.Homed(0, 0, 1000);
    WriteRing(ms);
    RunMarking(st);
    const QString alone = StepText(ms.Steps());
    st.core.Steps.Clear();
    int calls = 0;
    st.seams.MarkingEventsLetThrough = [&] {
        if (++calls != 3) return;
        EXPECT_GT(st.core.CommandRunDepth, 0) << "the key dispatchers start no run meanwhile";
        RunMarking(st);
        HomeMarkingAxes(st);
    };
    RunMarking(st);
    EXPECT_EQ(StepText(ms.Steps()), alone);
    EXPECT_EQ(st.core.CommandRunDepth, 0);
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
}

TEST(MarkingLaser, EscAnywhereInARingLeavesTheStoneWhereTheCountersSay) {
    // Homed at 0; a ring from the first angle F: F, F + 100, F + 200, F + 270, F + 360, lines of
    // 200, 200, 140 and 180 rotation steps (2 steps a degree). The way to F is 0, +200 or -120
    // steps (300 degrees the short way). Esc after K lit rotation steps: the counters say the
    // stone stands at F + K / 2 degrees, within one turn, and it stays there. A whole line (one
    // that does not end where it starts) goes back to where the run began.
    const QString stopped = "Marking Interrupted - Stopped";
    struct Case {
        double first;
        int escAt;  // lit rotation steps; -1: no Esc
        double booked;
        const char* caption;
    } cases[] = {
        {0, 10, 5, "early"},
        {0, 300, 150, "mid"},
        {0, 710, 355, "late"},
        {100, 10, 105, "early"},
        {100, 300, 250, "mid"},
        {100, 710, 95, "late"},
        {300, 10, 305, "early"},
        {300, 300, 90, "mid"},
        {300, 710, 295, "late"},
        // A line that does not end where it starts: back at its first point by the counters.
        {100, -1, 100, "open line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.first).arg(c.caption).toStdString());
        MarkingStation ms;
        Station& st = ms.st;
        st.core.PortBase = 0x378;
        ms.Homed(0, 0, 1000);
        const double F = c.first;
        if (c.escAt < 0)
            ms.WriteMarkFile({{1000, 0, F}, {1000, 0, F + 100}});
        else
            ms.WriteMarkFile({{1000, 0, F},
                              {1000, 0, F + 100},
                              {1000, 0, F + 200},
                              {1000, 0, F + 270},
                              {1000, 0, F + 360}});
        size_t stepsAtEsc = 0;
        st.seams.MarkingEventsLetThrough = [&] {
            if (stepsAtEsc != 0 || c.escAt < 0) return;
            int lit = 0;
            for (const auto& s : ms.StepsOf(1)) lit += s.LaserOn;
            if (lit != c.escAt) return;
            st.core.CancelFlag = -1;
            stepsAtEsc = ms.Steps().size();
        };
        const auto captions = st.seams.MarkingRefresh;
        double booked = -1;
        const QString bookedAt = c.escAt < 0 ? "Marking OVER" : stopped;
        st.seams.MarkingRefresh = [&] {
            captions();
            if (booked < 0 && st.marking.StatusText == bookedAt) booked = st.marking.Position.MarkAngle;
        };
        st.platform.SimPort->Writes.clear();
        RunMarking(st);
        EXPECT_DOUBLE_EQ(booked, c.booked);
        // The stone ends where it was booked (a whole turn counts as none).
        const int net = ms.NetRotation();
        const double end = c.escAt < 0 ? 0 : c.booked;
        EXPECT_EQ(((net - static_cast<int>(end * 2)) % 720 + 720) % 720, 0) << net;
        EXPECT_DOUBLE_EQ(st.marking.Position.MarkAngle, end);
        EXPECT_EQ(st.marking.StatusText, c.escAt < 0 ? "Marking OVER" : stopped);
        if (c.escAt < 0) continue;
        EXPECT_GT(stepsAtEsc, 0u);
        int litAfterEsc = 0;
        for (size_t i = stepsAtEsc; i < ms.Steps().size(); ++i) litAfterEsc += ms.Steps()[i].LaserOn;
        EXPECT_EQ(litAfterEsc, 0);
        // Esc put the laser-off byte on the port.
        const auto& latch = st.platform.SimPort->Writes;
        EXPECT_FALSE(latch.empty());
        for (const auto& w : latch) {
            if (w.Address == 0x378) {
                EXPECT_FALSE(PortByteLaserOn(st, w.Value));
            }
        }
    }
}

TEST(MarkingLaser, WorkLeftWaitingFromBeforeARunIsDoneBeforeTheLaserLights) {
    // Work posted just before a lit run starts, as window work left from before waits for the
    // event loop, is done at the run's first look, which comes before the laser lights: done at a
    // lit look, its time would count against the deadman's bound and could cut a lawful run.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
    } cases[] = {
        {"a marking run", RunMarking},
        {"an '8' turn", RotateAndMark},
        // Strokes that light first thing: crown-8 "Min" and crown-16 "Lin".
        {"crown-8 strokes, Min",
         [](Station& st) {
             st.marking.Panel.Min = 1;
             MarkCrown8Lines(st);
         }},
        {"crown-16 strokes, Lin",
         [](Station& st) {
             st.marking.Panel.Line = 1;
             MarkCrown16Lines(st);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        st.definitions.PixelsPerMm = 100;
        st.stonemodel.PlanSlot = 0;
        st.stonemodel.Plans.Diameter[0] = 600;
        st.stonemodel.Plans.ShapeType[0] = Shapes::Brilliant;
        ms.Homed(0, 0, 1000);
        WriteRing(ms);
        QObject window;
        bool done = false, doneLit = true;
        size_t litStepsBefore = 0;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                done = true;
                doneLit = LaserBitOn(st);
                litStepsBefore = ms.LaserOnSteps().size();
            },
            Qt::QueuedConnection);
        c.run(st);
        ASSERT_TRUE(done);
        EXPECT_FALSE(doneLit) << "done at a lit look";
        EXPECT_EQ(litStepsBefore, 0u);
        EXPECT_GT(ms.LaserOnSteps().size(), 0u) << "the run lit the laser after it";
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingLaser, ADwellMadeByRepeatingAPointIsCutByTheDeadmanPastItsBound) {
    // A point repeated in "\abc.txt" makes no step and no timed wait of the run's own: its lit look
    // is no progress, and a dwell of such looks longer than the deadman's bound is cut as a stand of
    // the laser without a step. The figures of a dwell made so: repeats at 50 ns a count, each look
    // taking 1 ms. 500 repeats stand lit about half a second and the run ends as it should; 3 000
    // stand lit past 2 s: the laser goes off by itself at the bound and the run stops, saying why.
    for (const int repeats : {500, 3000}) {
        SCOPED_TRACE(repeats);
        MarkingStation ms;
        Station& st = ms.st;
        st.core.StartupDoneFlag = true;
        st.core.DelayNanosPerCount = 50;
        ms.Homed(0, 0, 1000);
        QByteArray file = "1000 0 0\r\n";
        for (int i = 0; i < repeats; ++i) file += "1000 0 0\r\n";
        ms.ts.WriteFile("abc.txt", file);
        int litLooks = 0;
        st.seams.MarkingEventsLetThrough = [&] {
            if (!LaserBitOn(st)) return;
            ++litLooks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        RunMarking(st);
        EXPECT_TRUE(ms.Steps().empty()) << "a repeated point makes no step";
        const auto litMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               st.core.OutputPortByte.LongestLitWithoutStep())
                               .count();
        if (repeats == 500) {
            EXPECT_EQ(litLooks, 500);
            EXPECT_LT(litMs, 2000);
            EXPECT_EQ(st.marking.StatusText, "Marking OVER");
        } else {
            EXPECT_LT(litLooks, 3000) << "the dwell went on past the bound";
            EXPECT_GE(litMs, 2000);
            EXPECT_LT(litMs, 3000);
            EXPECT_GE(ms.CaptionIndex("Marking Interuppted ... LASER OFF "), 0);
            EXPECT_EQ(st.marking.StatusText.toStdString(),
                      "LASER OFF by its deadman: no step for 2 s while it was on. The run stopped.");
        }
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
    }
}
