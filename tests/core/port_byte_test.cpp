// The output port's byte and the laser's deadman, on the byte alone with a short bound: the
// station's thread is whatever the test thread does meanwhile (here: nothing, or a wait).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/port_byte.h"
#include "platform/sim/sim_port_latch.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr auto Bound = 30ms;
constexpr uint16_t Base = 888;

struct DeadmanCase {
    const char* name;
    bool litWhenSet;    // LaserPolarity 0: the laser is lit while bit 64 is set
    uint8_t litByte;    // the byte with the laser on (and other bits that must stay)
    uint8_t offByte;    // the same byte with the laser at its off level
    uint8_t dataByte;   // what the data register of the port held: a phase pattern and the laser on
    uint8_t dataOff;    // what the deadman writes there
};

const DeadmanCase Cases[] = {
    {"polarity 0: lit while set", true, 0xF0, 0xB0, 0x46 | 0x80, 0x06 | 0x80},
    {"inverted: lit while clear", false, 0xB0, 0xF0, 0x09 | 0x20, 0x49 | 0x20},
};

bool Lit(const SharedPortByte& b, const DeadmanCase& c) { return ((b & 64) != 0) == c.litWhenSet; }

TEST(LaserDeadman, ALaserOnWithoutAStepGoesOffOnTheByteAndThePortAndStaysOff) {
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        SimulatedPortLatch port;
        port.WriteByte(Base, c.dataByte);
        port.Writes.clear();
        SharedPortByte b(c.offByte);
        b.SetLaserLevel(64, c.litWhenSet);
        b.Arm(Bound, &port, Base);
        b = c.litByte;
        ASSERT_TRUE(Lit(b, c));
        // Nobody steps: the watch switches the laser off by itself.
        ASSERT_TRUE(WaitUntil([&] { return !Lit(b, c); }, 5000));
        EXPECT_TRUE(b.Tripped());
        EXPECT_EQ(uint8_t(b), c.offByte) << "only the laser bit changed";
        EXPECT_GE(b.LongestLitWithoutStep(), Bound);
        // The data register's byte with the laser off, 0 to the control register, twice.
        const std::vector<SimulatedPortLatch::Write> expected = {
            {Base, c.dataOff}, {Base + 2, 0}, {Base, c.dataOff}, {Base + 2, 0}};
        EXPECT_EQ(port.Writes, expected);
        // The run's next writes do not light it again, whole or by its bit; other bits still change.
        b = c.litByte;
        EXPECT_FALSE(Lit(b, c));
        b.SetBits(64, c.litWhenSet);
        EXPECT_FALSE(Lit(b, c));
        b.SetBits(128, false);
        EXPECT_EQ(b & 128, 0);
        // The activity's end ends the hold: the laser may be switched on again.
        b.Disarm();
        EXPECT_FALSE(b.Tripped());
        b.SetBits(64, c.litWhenSet);
        EXPECT_TRUE(Lit(b, c));
        EXPECT_EQ(port.Writes.size(), 4u);
    }
}

TEST(LaserDeadman, StepsKeepALitLaserOnAndADarkOrUnwatchedLaserIsLeftAlone) {
    const DeadmanCase& c = Cases[0];
    SimulatedPortLatch port;
    // Armed, lit and stepped: a step every few milliseconds (well within the bound) while the
    // test thread does nothing else.
    {
        SharedPortByte b(c.offByte);
        b.Arm(1000ms, &port, Base);
        b = c.litByte;
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(2ms);
            b.Stepped();
        }
        EXPECT_TRUE(Lit(b, c));
        EXPECT_FALSE(b.Tripped());
        EXPECT_LT(b.LongestLitWithoutStep(), 1000ms);
        b = c.offByte;
        b.Disarm();
    }
    // Armed but dark, and lit but not armed ('5' outside a run): nothing happens.
    {
        SharedPortByte dark(c.offByte);
        dark.Arm(Bound, &port, Base);
        SharedPortByte unwatched(c.litByte);
        std::this_thread::sleep_for(Bound * 4);
        EXPECT_FALSE(dark.Tripped());
        EXPECT_EQ(uint8_t(dark), c.offByte);
        EXPECT_TRUE(Lit(unwatched, c));
        dark.Disarm();
    }
    EXPECT_TRUE(port.Writes.empty());
}

TEST(LaserDeadman, NestedArmsWatchUntilTheLastDisarm) {
    const DeadmanCase& c = Cases[0];
    SharedPortByte b(c.offByte);
    b.Arm(Bound, nullptr, Base);
    b.Arm(Bound, nullptr, Base);
    b.Disarm();
    b = c.litByte;
    ASSERT_TRUE(WaitUntil([&] { return !Lit(b, c); }, 5000)) << "still watched after the inner disarm";
    b.Disarm();
    b = c.litByte;
    EXPECT_TRUE(Lit(b, c));
}

}  // namespace
