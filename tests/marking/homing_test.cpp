// Homing the height and focus axes against their switches, over models of when each switch
// closes; the real port writes of the sensor reads never carry the laser on.
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "marking_fixture.h"

namespace {

constexpr int Never = -1;

// Runs the homing with the height switch closing at seek cycle `height`, the focus switch at
// `focus` (1: closed from the start) and Esc after cycle `esc`; returns the cycles run.
int Home(MarkingStation& ms, int height, int focus, int esc = Never) {
    Station& st = ms.st;
    SimulatedPortLatch* latch = st.platform.SimPort;
    int cycle = 0;
    auto closeFor = [&](int next) {
        latch->HeightHome = height != Never && next >= height;
        latch->FocusHome = focus != Never && next >= focus;
    };
    closeFor(1);
    st.seams.MarkingEventsLetThrough = [&] {
        ++cycle;
        if (cycle == esc) st.core.CancelFlag = -1;
        closeFor(cycle + 1);
    };
    HomeMarkingAxes(st);
    return cycle;
}

}  // namespace

TEST(Homing, OverTheSwitchModels) {
    struct Case {
        const char* name;
        int height, focus, esc;
        int cycles;
        double markHeight, markFocus;
        int16_t state;
        const char* status;
        int heightSeekSteps, focusSeekSteps;
    } cases[] = {
        {"both closed from the start", 1, 1, Never, 1, -6700, 8700, 2, "Homing Done", 0, 0},
        {"focus at 3, Esc after 5", Never, 3, 5, 5, -5000, 8700, 1, "Homing Interrupted - Stopped", 5, 2},
        {"height at 4, focus at 2", 4, 2, Never, 4, -6700, 8700, 2, "Homing Done", 3, 1},
        // Both found in the 2500th cycle: homed.
        {"both at 2500", 2500, 2500, Never, 2500, -6700, 8700, 2, "Homing Done", 2499, 2499},
        {"never", Never, Never, Never, 2501, -5000, 5000, 1, "Homing Interrupted - Stopped", 2501, 2501},
        {"height only", 1, Never, Never, 2501, -6700, 5000, 1, "Homing Interrupted - Stopped", 0, 2501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        st.platform.SimPort->Reads.clear();
        EXPECT_EQ(Home(ms, c.height, c.focus, c.esc), c.cycles);
        EXPECT_EQ(st.marking.Position.MarkHeight, c.markHeight);
        EXPECT_EQ(st.marking.Position.MarkFocus, c.markFocus);
        EXPECT_EQ(st.marking.HomingState, c.state);
        EXPECT_EQ(st.marking.StatusText, c.status);
        // 51 back-off passes (height direction 0, focus direction 1), then the seek steps
        // (height direction 1, focus direction 0); three sensor reads a cycle.
        const auto height = ms.StepsOf(2), focus = ms.StepsOf(3);
        ASSERT_EQ(height.size(), 51u + c.heightSeekSteps);
        ASSERT_EQ(focus.size(), 51u + c.focusSeekSteps);
        EXPECT_EQ(StepText({height.begin(), height.begin() + 2}), "2+ 2+");
        EXPECT_EQ(StepText({focus.begin(), focus.begin() + 2}), "3- 3-");
        if (c.heightSeekSteps > 0) {
            EXPECT_EQ(StepText({height.back()}), "2-");
        }
        if (c.focusSeekSteps > 0) {
            EXPECT_EQ(StepText({focus.back()}), "3+");
        }
        EXPECT_EQ(st.core.StepCounter[1], 51 - c.heightSeekSteps);
        EXPECT_EQ(st.core.StepCounter[2], -51 + c.focusSeekSteps);
        EXPECT_EQ(st.platform.SimPort->Reads.size(), 3u * c.cycles);
        EXPECT_TRUE(ms.StepsOf(1).empty()) << "homing leaves the rotation alone";
    }
}

TEST(Homing, TheSensorReadsPutTheLaserOffLevelOnThePort) {
    // In nibble mode every sensor read writes the port byte to the real port: after start-up's
    // 240 the laser bit is at its off level, whichever the polarity.
    for (int polarity : {0, 1}) {
        SCOPED_TRACE(polarity);
        MarkingStation ms;
        Station& st = ms.st;
        ms.ts.WriteFile("pci.dll", "378\r\n");
        ms.ts.WriteFile("para.txt",
                        polarity ? QByteArray("10,0,0,0,0,0,10,0,10,0,-6700,0,8700,0,0.4,0,0.2,0,0,0,0,0,"
                                              "0,0,0,0,500,0,1,0,0,0\r\n")
                                 : QByteArray());
        if (!polarity) QFile::remove(st.FilePath("para.txt"));
        InitDefaults(st);
        st.core.MarkingOption = 1;
        ASSERT_EQ(st.core.PortBaseFileFlag, 1);
        SimulatedPortLatch* latch = st.platform.SimPort;
        latch->Writes.clear();
        Home(ms, 3, 2);
        EXPECT_EQ(st.core.LaserPolarity, polarity);
        // Each read writes the data register 44 times: 22 with the height and focus phases, then
        // 22 with the port byte.
        int dataWrites = 0;
        for (const auto& w : latch->Writes) {
            if (w.Address != 0x378) continue;
            if (dataWrites++ % 44 >= 22) {
                EXPECT_EQ(w.Value & 64, polarity ? 64 : 0) << "the laser off level";
            }
        }
        EXPECT_EQ(dataWrites, 3 * 3 * 44);  // 3 cycles, 3 reads a cycle
    }
}
