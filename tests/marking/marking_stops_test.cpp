// Every stop of a marking activity puts the laser out at once and ends the activity's moves: the
// manual window's STOP, Esc, the station's end (Exit, the close box and the signals all ask it
// through EndWaitsForMarkingTable) and the laser's deadman, in each wait the laser stays lit
// through (the laser-on wait, the waits after a lit height and a lit focus step) and in the unlit
// moves (a run's approach to its first point, a homing's back-off, the manual sequence's move to
// its target). Read from the step record, the record of the port bytes and the simulated latch,
// which takes what reaches the real port.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/commands/commands_services.h"
#include "core/window/main_window_services.h"
#include "marking_fixture.h"

namespace {

constexpr uint16_t Base = 0x378;

// The waits, in counts of a millisecond: each kind has its own length, so that a look knows which
// wait it is in. The base delay is 0: no other wait is made.
constexpr int32_t LaserOnWait = 40, HeightWait = 50, FocusWait = 60;

// A station on the latch at 0x378 whose waits last a millisecond a count; the table homed at angle
// 0, height 0, focus 1000; plan 0 left of the view centre, as the manual sequence's targets need it.
struct StopStation : MarkingStation {
    SimulatedPortLatch* latch = st.platform.SimPort;
    // The counts of each wait asked, and the looks each took, in order.
    std::vector<int32_t> waits;
    std::vector<int> looks;

    StopStation() {
        st.core.PortBase = Base;
        st.core.PortBaseFileFlag = 1;
        st.core.StartupDoneFlag = true;
        st.core.DelayNanosPerCount = 1e6;
        st.core.StepDelay = {0, HeightWait, FocusWait};
        st.marking.Parameters.LaserOnDelay = LaserOnWait / 500.0;
        latch->HeightHome = latch->FocusHome = true;
        // "para.txt", which a homing reads again, with the same values.
        ts.WriteFile("para.txt", "0.08,0,0,0,0,0,50,0,60,0,-6700,0,8700,0,0.4,0,0.2,0,0,0,0,0,0,0,0,0,500,0,0,0,0,0\r\n");
        Homed(0, 0, 1000);
        auto& p = st.stonemodel.Plans;
        st.stonemodel.PlanSlot = 0;
        p.ShapeType[0] = Shapes::Brilliant;
        p.Obj_Pos_x[0] = 300, p.Obj_Pos_y[0] = 300, p.Diameter[0] = 200;
        p.CrownHeight[0] = 15, p.Girdle[0] = 3;
        st.definitions.PixelsPerMm = 100;
        st.definitions.SideViewCentre = {384, 288};
        st.marking.Panel = ManualMarkingPanel{};
        st.marking.Panel.Upper = 0;
        st.marking.Panel.Table = 1;
        st.seams.DelayAsked = [this](int32_t n) {
            waits.push_back(n);
            looks.push_back(0);
        };
    }

    // Whether a byte with the laser on reached the latch's data register from write `from` on.
    bool LitOnTheLatchFrom(size_t from) const {
        for (size_t i = from; i < latch->Writes.size(); ++i)
            if (latch->Writes[i].Address == Base && PortByteLaserOn(st, latch->Writes[i].Value)) return true;
        return false;
    }
    // A data write with the laser off reached the latch from write `from` on.
    bool OffOnTheLatchFrom(size_t from) const {
        for (size_t i = from; i < latch->Writes.size(); ++i)
            if (latch->Writes[i].Address == Base && !PortByteLaserOn(st, latch->Writes[i].Value)) return true;
        return false;
    }
    // Net steps of an axis: direction 0 counts up.
    int Net(int axis) const {
        int n = 0;
        for (const auto& s : StepsOf(axis)) n += s.Direction == 0 ? 1 : -1;
        return n;
    }
};

// What was going on when the stop came: the activity, and the wait the stop comes in (its length
// and whether the laser is lit through it).
struct Moment {
    const char* name;
    std::function<void(StopStation&)> setup;
    std::function<void(Station&)> run;
    int32_t wait;
    bool lit;
    const char* status;  // the marking status line at the end
    const char* message = "";  // the manual window's message line at the end
};

const Moment Moments[] = {
    // A line of 180 rotation steps driving 20 height and 20 focus steps, each follower every
    // ninth driver step: the laser-on wait, then a lit height step and a lit focus step at once.
    {"the laser-on wait", [](StopStation& s) { s.WriteMarkFile({{1000, 0, 0}, {1100, 50, 90}}); }, RunMarking,
     LaserOnWait, true, "Marking Interrupted - Stopped"},
    {"the wait after a lit height step", [](StopStation& s) { s.WriteMarkFile({{1000, 0, 0}, {1100, 50, 90}}); },
     RunMarking, HeightWait, true, "Marking Interrupted - Stopped"},
    {"the wait after a lit focus step", [](StopStation& s) { s.WriteMarkFile({{1000, 0, 0}, {1100, 50, 90}}); },
     RunMarking, FocusWait, true, "Marking Interrupted - Stopped"},
    {"an '8' turn's laser-on wait", [](StopStation&) {}, RotateAndMark, LaserOnWait, true, ""},
    // 100 microns up to the first point: 40 unlit height steps.
    {"a run's approach to its first point",
     [](StopStation& s) { s.WriteMarkFile({{1000, 100, 0}, {1000, 100, 90}}); }, RunMarking, HeightWait, false,
     "Marking Interrupted - Stopped"},
    // 51 passes of a height and a focus step.
    {"a homing's back-off", [](StopStation&) {}, HomeMarkingAxes, HeightWait, false,
     "Homing Interrupted - Stopped"},
    // The table group's target at (240, 336): 480 microns down (192 height steps), then the focus.
    {"the manual sequence's move to its target", [](StopStation&) {}, RunManualMarking, HeightWait, false, "",
     "Marking Interuppted ... LASER OFF "},
};

struct Stop {
    const char* name;
    std::function<void(Station&)> stop;
};

const Stop Stops[] = {
    {"the manual window's STOP", StopManualMarking},
    {"Esc", [](Station& st) { HandleCommandKey(st, 27); }},
    {"Exit, the close box or a signal", [](Station& st) { EndWaitsForMarkingTable(st, {}); }},
};

}  // namespace

TEST(MarkingStops, EveryStopPutsTheLaserOutAtOnceAndEndsTheMoveAtItsNextStep) {
    // The stop comes at the second look inside the wait, as the window system hands it over there.
    for (const Moment& m : Moments) {
        for (const Stop& s : Stops) [&] {
            SCOPED_TRACE(std::string(m.name) + ", " + s.name);
            StopStation ss;
            Station& st = ss.st;
            m.setup(ss);
            bool stopHere = false;
            std::optional<size_t> stoppedIn;
            size_t stepsAtStop = 0, latchAtStop = 0, recordAtStop = 0;
            bool litAtStop = false, litJustAfter = true, offOnTheLatch = false;
            st.seams.MarkingEventsLetThrough = [&] {
                if (!std::exchange(stopHere, false)) return;
                stepsAtStop = ss.Steps().size();
                latchAtStop = ss.latch->Writes.size();
                recordAtStop = st.core.PortWrites.Entries.size();
                litAtStop = LaserBitOn(st);
                s.stop(st);
                litJustAfter = LaserBitOn(st);
                offOnTheLatch = ss.OffOnTheLatchFrom(latchAtStop);
            };
            const auto look = st.events.WaitLook;
            st.events.WaitLook = [&] {
                if (++ss.looks.back() == 2 && !stoppedIn && ss.waits.back() == m.wait && LaserBitOn(st) == m.lit) {
                    stoppedIn = ss.waits.size() - 1;
                    stopHere = true;
                }
                return look();
            };
            m.run(st);
            ASSERT_TRUE(stoppedIn) << "no such wait";
            EXPECT_EQ(litAtStop, m.lit);
            EXPECT_FALSE(litJustAfter) << "the laser stayed lit past the stop";
            if (m.lit) EXPECT_TRUE(offOnTheLatch) << "the laser-off byte did not reach the port at the stop";
            EXPECT_FALSE(ss.LitOnTheLatchFrom(latchAtStop));
            EXPECT_EQ(ss.looks[*stoppedIn], 2) << "the wait went on past its stop";
            EXPECT_EQ(ss.Steps().size(), stepsAtStop) << "a step after the stop";
            for (size_t i = recordAtStop; i < st.core.PortWrites.Entries.size(); ++i)
                ASSERT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[i].Value)) << "record " << i;
            EXPECT_EQ(st.marking.StatusText, m.status);
            if (*m.message) EXPECT_EQ(st.marking.Panel.Message, m.message);
            EXPECT_EQ(st.marking.LaserOffFlag, 1);
            EXPECT_FALSE(st.marking.DangerShown);
            // The table is booked where its steps left it: 2 steps a degree, 0.4 a micron of
            // height, 0.2 of focus (the homing books its provisional places).
            if (st.marking.HomingState == HomingStates::Homed) {
                EXPECT_NEAR(st.marking.Position.MarkAngle, ss.Net(1) / 2.0, 0.05);
                EXPECT_DOUBLE_EQ(st.marking.Position.MarkHeight, ss.Net(2) / 0.4);
                EXPECT_NEAR(st.marking.Position.MarkFocus, 1000 + ss.Net(3) / 0.2, 1e-6);
            } else {
                EXPECT_EQ(st.marking.HomingState, HomingStates::Interrupted);
            }
            EXPECT_FALSE(st.marking.Panel.Running);
            EXPECT_TRUE(ss.Messages().empty());
            // The station's end waits for the activity to stand, then goes on.
            if (st.core.End != StationEnd::NotAsked) {
                EXPECT_TRUE(WaitUntil([&] { return st.core.End == StationEnd::UnderWay; }));
            }
        }();
    }
}

TEST(MarkingStops, TheDeadmansStopEndsTheRunWhereItStands) {
    // A lit wait of 2.5 s, past the deadman's 2 s bound (set here, past where "para.txt" would
    // hold it): the laser goes off by itself at the bound, the run's next look finds it and the
    // wait ends there; no step follows, lit or dark.
    const Moment lit[] = {Moments[0], Moments[1], Moments[2]};
    for (const Moment& m : lit) [&] {
        SCOPED_TRACE(m.name);
        StopStation ss;
        Station& st = ss.st;
        m.setup(ss);
        constexpr int32_t Long = 2500;
        if (m.wait == LaserOnWait) st.marking.Parameters.LaserOnDelay = Long / 500.0;
        if (m.wait == HeightWait) st.core.StepDelay[1] = Long;
        if (m.wait == FocusWait) st.core.StepDelay[2] = Long;
        std::optional<size_t> trippedIn;
        size_t stepsAtTrip = 0;
        const auto look = st.events.WaitLook;
        st.events.WaitLook = [&] {
            ++ss.looks.back();
            if (!trippedIn && LaserDeadmanTripped(st)) {
                trippedIn = ss.waits.size() - 1;
                stepsAtTrip = ss.Steps().size();
            }
            return look();
        };
        m.run(st);
        ASSERT_TRUE(trippedIn);
        EXPECT_EQ(ss.waits[*trippedIn], Long);
        // 2 s of 10 ms looks, where the whole wait would take 250.
        EXPECT_LT(ss.looks[*trippedIn], 240) << "the wait went on past the deadman's stop";
        EXPECT_EQ(ss.Steps().size(), stepsAtTrip) << "a step after the deadman's stop";
        EXPECT_TRUE(ss.OffOnTheLatchFrom(0)) << "the deadman's laser-off byte on the port";
        EXPECT_FALSE(ss.LitOnTheLatchFrom(0));
        EXPECT_EQ(st.marking.StatusText.toStdString(),
                  "LASER OFF by its deadman: no step for 2 s while it was on. The run stopped.");
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
    }();
}
