#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <limits>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/register/program_check.h"
#include "platform/sim/sim_port_latch.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"
#include "test_support_port.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

namespace {

// A station with a recording controller port, the simulated port latch and waits that cost no
// time once start-up is done (the counts waited are still summed in DelayedCounts).
struct MotorFixture : ::testing::Test {
    TestStation ts;
    RecordingControllerPort* port = nullptr;
    SimulatedPortLatch* latch = nullptr;

    void SetUp() override {
        port = UseRecordingPort(*ts);
        latch = ts->platform.SimPort;
        ASSERT_NE(latch, nullptr);
        ts->core.StartupDoneFlag = true;
        ts->core.DelayNanosPerCount = 0;
        SetRegisterValue(*ts, 19, "0");
    }
    Station& st() { return *ts; }
};

QByteArray Repeat(const QByteArray& s, int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// ---- Delay ----

TEST_F(MotorFixture, DelayBeforeStartupReturnsAtOnce) {
    st().core.StartupDoneFlag = false;
    st().core.DelayNanosPerCount = 50;  // a full-length count would wait close to two minutes
    QElapsedTimer t;
    t.start();
    Delay(st(), 1000000);
    Delay(st(), std::numeric_limits<int32_t>::max());
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(st().core.DelayedCounts, 0);
}

TEST_F(MotorFixture, DelayCountsOnlyPositiveCountsAfterStartup) {
    Delay(st(), 0);
    Delay(st(), -5);
    EXPECT_EQ(st().core.DelayedCounts, 0);
    Delay(st(), 1000);
    Delay(st(), 24);
    EXPECT_EQ(st().core.DelayedCounts, 1024);
}

TEST_F(MotorFixture, DelayIsATimedWaitOfTheCalibratedLength) {
    st().core.DelayNanosPerCount = 1e6;  // one millisecond a count
    QElapsedTimer t;
    t.start();
    Delay(st(), 30);
    EXPECT_GE(t.nsecsElapsed(), 30'000'000);
}

// ---- StepMotor ----

TEST_F(MotorFixture, StepMotorPhasesCountersAndInversion) {
    struct Case {
        int axis, direction, inversion, times;
        int phase;
        int32_t counter;
    } cases[] = {
        {1, 0, 0, 8, 0, 8},  // eight half steps bring the phase round
        {1, 0, 0, 3, 3, 3},
        {1, 1, 0, 1, 7, -1},  // 0 wraps back to 7
        {1, 5, 0, 1, 7, -1},  // any direction but 0 counts down
        // Inverted: the phases go the other way, the counter follows the direction asked for.
        {1, 0, 1, 1, 7, 1},
        {1, 5, 1, 1, 1, -1},  // inverted: anything but 0 becomes 0
        {2, 1, 0, 1, 1, -1},  // axis 2 counts down for direction 1
        {2, 0, 0, 1, 7, 1},
        {2, 1, 1, 2, 6, -2},
        {3, 0, 0, 3, 3, 3},
        {3, 1, 0, 9, 7, -9},
        {3, 0, 1, 1, 7, 1},
    };
    for (const auto& c : cases) {
        TestStation fresh;
        Station& s = *fresh;
        s.core.StartupDoneFlag = true;
        s.core.DelayNanosPerCount = 0;
        s.core.StepDelay = {7, 11, 13};
        s.core.AxisInversion[c.axis - 1] = static_cast<int16_t>(c.inversion);
        for (int i = 0; i < c.times; ++i) StepMotor(s, c.axis, c.direction);
        const auto trace = ::testing::Message() << "axis " << c.axis << " dir " << c.direction << " inv "
                                                << c.inversion << " x" << c.times;
        SCOPED_TRACE(trace);
        for (int a = 1; a <= 3; ++a) {
            EXPECT_EQ(s.core.PhaseIndex[a - 1], a == c.axis ? c.phase : 0) << "axis " << a;
            EXPECT_EQ(s.core.StepCounter[a - 1], a == c.axis ? c.counter : 0) << "axis " << a;
        }
        EXPECT_EQ(s.core.AxisOneStepped, c.axis == 1 ? 1 : 0);
        EXPECT_EQ(s.core.DelayedCounts, int64_t(c.times) * s.core.StepDelay[c.axis - 1]);
        EXPECT_EQ(s.core.WritePortByteCalls, 2 * c.times);
    }
}

TEST_F(MotorFixture, StepsAndPortBytesAreRecorded) {
    auto& c = st().core;
    c.AxisInversion = {0, 1, 0};
    c.OutputPortByte = 176;
    StepMotor(st(), 2, 0);  // inverted: the phases go as for direction 1
    {
        // Lit by the marking run that steps: its own laser stays on through its step.
        const MachineHold run(st(), MachineActor::MarkingRun);
        SetLaserBit(st(), true);
        StepMotor(st(), 1, 1);
    }
    ASSERT_EQ(c.Steps.Entries.size(), 2u);
    const StepEntry& h = c.Steps.Entries[0];
    EXPECT_EQ((std::array<int, 4>{h.Axis, h.Direction, h.EffectiveDirection, h.Counter}),
              (std::array<int, 4>{2, 0, 1, 1}));
    EXPECT_FALSE(h.LaserOn);
    const StepEntry& r = c.Steps.Entries[1];
    EXPECT_EQ((std::array<int, 4>{r.Axis, r.Direction, r.EffectiveDirection, r.Counter}),
              (std::array<int, 4>{1, 1, 1, -1}));
    EXPECT_TRUE(r.LaserOn);
    // Two port bytes a step; once axis 1 stepped, its phase pattern (index 7: 1) goes out too.
    ASSERT_EQ(c.PortWrites.Entries.size(), 4u);
    EXPECT_EQ(c.PortWrites.Entries[0].Value, 176);
    EXPECT_EQ(c.PortWrites.Entries[3].Value, 240 | 1);
    WritePort(st(), 888, 32);
    EXPECT_EQ(c.PortWrites.Entries.back().Address, 888);
    EXPECT_EQ(c.PortWrites.Entries.back().Value, 32);
    EXPECT_TRUE(latch->Writes.empty());  // none of it reaches the port

    // Polarity 1: on is bit 64 clear.
    c.LaserPolarity = 1;
    SetLaserBit(st(), false);
    EXPECT_EQ(c.OutputPortByte & 64, 64);
    EXPECT_FALSE(LaserBitOn(st()));
}

TEST(BoundedRecord, KeepsTheLatestEntriesAndCountsThemAll) {
    BoundedRecord<int, 8> r;
    for (int i = 1; i <= 11; ++i) r.Add(i);
    EXPECT_EQ(r.Total, 11);
    EXPECT_EQ(r.Entries, (std::vector<int>{5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(MotorFixture, StepMotorOnAnotherAxisChangesNothing) {
    st().core.PhaseIndex = {2, 3, 4};
    st().core.StepCounter = {5, 6, 7};
    for (int axis : {0, 4, -1}) StepMotor(st(), axis, 0);
    EXPECT_EQ(st().core.PhaseIndex, (std::array<int, 3>{2, 3, 4}));
    EXPECT_EQ(st().core.StepCounter, (std::array<int32_t, 3>{5, 6, 7}));
    EXPECT_EQ(st().core.AxisOneStepped, 0);
    EXPECT_EQ(st().core.DelayedCounts, 0);
    // Stepping never reaches the port.
    EXPECT_TRUE(latch->Writes.empty());
}

// ---- Feed pulses and the stroke motor ----

TEST_F(MotorFixture, PulseMotorStepsSendsDirectionAndPulseCharacters) {
    struct Case {
        int32_t n;
        int direction;
        const char* m4dir;
        QByteArray sent;
    } cases[] = {
        {2, 1, "0", "45464546"},
        {2, 1, "1", "35363536"},
        {1, 0, "0", "3536"},
        {1, 0, "1", "4546"},
        {1, 7, "0", "4546"},  // any direction but 0 is "4" ...
        {1, 7, "1", "4546"},  // ... and with M4Dir 1 only direction 1 becomes "3"
        {1, 1, "", "4546"},   // register line not loaded: not swapped
        {3, 1, "1.0", "353635363536"},
        {0, 1, "0", ""},
        {-4, 1, "0", ""},
    };
    for (const auto& c : cases) {
        port->ClearWritten();
        st().core.DelayedCounts = 0;
        st().core.CancelFlag = -1;
        st().core.StepDelay[0] = 7;
        SetRegisterValue(st(), 19, c.m4dir);
        PulseMotorSteps(st(), c.n, c.direction, 5);
        SCOPED_TRACE(::testing::Message() << c.n << "," << c.direction << " M4Dir " << c.m4dir);
        EXPECT_EQ(port->Written(), c.sent);
        EXPECT_EQ(st().core.CancelFlag, 0);
        // Three step delays of axis 1 and the given delay after each pulse.
        EXPECT_EQ(st().core.DelayedCounts, std::max(0, c.n) * (3 * 7 + 5));
    }
}

// How long a move of feed pulses takes on the line: four characters a pulse, each 10 bits at 9600
// baud (1 041 666 ns, to the nanosecond below), then the pulse's own waits: the step delay after
// each of the first three characters and the feed delay after the fourth, counts of
// DelayNanosPerCount, none before start-up is done. Worked by hand.
TEST_F(MotorFixture, AFeedMoveTakesItsCharactersTimeAndItsPulsesWaits) {
    const struct {
        const char* what;
        int64_t pulses;
        double nanosPerCount;
        int32_t stepDelay, delay;
        bool startupDone;
        int64_t nanos;
    } cases[] = {
        {"no pulse", 0, 50, 10, 20000, true, 0},
        {"1200 pulses, no waits: 4800 characters", 1200, 0, 10, 20000, true, 4'999'996'800},
        // 4 x 1 041 666 + 3 x 10 x 50 + 20000 x 50 = 4 166 664 + 1 500 + 1 000 000 a pulse.
        {"1000 pulses, 10 counts a step, 20000 after the pulse", 1000, 50, 10, 20000, true, 5'168'164'000},
        {"the same before start-up is done", 1000, 50, 10, 20000, false, 4'166'664'000},
        // Below a nanosecond a wait is none, as Delay waits it.
        {"waits under a nanosecond", 3, 0.01, 10, 20, true, 12'499'992},
    };
    for (const auto& c : cases) {
        st().core.DelayNanosPerCount = c.nanosPerCount;
        st().core.StepDelay[0] = c.stepDelay;
        st().core.StartupDoneFlag = c.startupDone;
        EXPECT_EQ(FeedMoveTime(st(), c.pulses, c.delay).count(), c.nanos) << c.what;
    }
}

TEST_F(MotorFixture, ClosedPortSendsNothingButClearsCancel) {
    port->open = false;
    st().core.CancelFlag = -1;
    PulseMotorSteps(st(), 5, 1, 5);
    EXPECT_EQ(st().core.CancelFlag, 0);
    SendM2OnOff(st(), 3, 1, 1);
    EXPECT_TRUE(port->Written().isEmpty());

    st().platform.Controller.reset();  // no controller at all
    st().core.CancelFlag = -1;
    PulseMotorSteps(st(), 5, 1, 5);
    SendM2OnOff(st(), 0, 0, 0);
    EXPECT_EQ(st().core.CancelFlag, 0);
}

TEST_F(MotorFixture, SendM2OnOff) {
    SendM2OnOff(st(), 0, 0, 1);
    SendM2OnOff(st(), 9, 1, 0);
    SendM2OnOff(st(), 9, 1, -1);
    EXPECT_EQ(port->Written(), "121");
}

// ---- The sensor byte ----

TEST_F(MotorFixture, SensorNibbleDecode) {
    // Bits 4..7 of the status register: 8 for bit 6, 4 while bit 7 is clear, 2 bit 5, 1 bit 4.
    struct Case {
        int status, nibble;
    } cases[] = {
        {0, 4},    {240, 11}, {0x80, 0},  {0x40, 12}, {0x20, 6},
        {0x10, 5}, {0x0F, 4}, {0xFF, 11}, {0x70, 15}, {0xC0, 8},
    };
    st().core.PortBaseFileFlag = 1;
    st().core.PortBase = 0x378;
    for (const auto& c : cases) {
        latch->StatusByte = static_cast<uint8_t>(c.status);
        EXPECT_EQ(ReadPortSensorByte(st()), c.nibble * 17) << "status " << c.status;
    }
}

TEST_F(MotorFixture, NibbleReadRegisterSequence) {
    auto& c = st().core;
    c.PortBaseFileFlag = 1;
    c.PortBase = 0x278;
    c.PhaseIndex = {2, 3, 5};
    c.OutputPortByte = 240;
    latch->StatusByte = 0;
    using W = SimulatedPortLatch::Write;
    const uint8_t lowOut = 4 | 128;  // axis 2 phase 3 (low table), axis 3 phase 5 (high table)
    auto expected = [&](uint8_t highOut) {
        std::vector<W> w;
        auto add = [&](uint16_t a, uint8_t v) { w.insert(w.end(), 11, W{a, v}); };
        add(0x27A, 2);
        add(0x278, lowOut);
        add(0x27A, 6);
        add(0x278, lowOut);
        add(0x27A, 2);
        add(0x278, highOut);
        add(0x27A, 0);
        add(0x278, highOut);
        return w;
    };
    ReadPortSensorByte(st());
    EXPECT_EQ(latch->Writes, expected(240));
    EXPECT_EQ(latch->Reads, std::vector<uint16_t>(22, 0x279));

    // After the first axis-1 step the data byte carries axis 1's phase pattern as well.
    latch->Writes.clear();
    c.AxisOneStepped = 1;
    ReadPortSensorByte(st());
    EXPECT_EQ(latch->Writes, expected(6 | 240));
}

// ---- The output port byte ----

TEST_F(MotorFixture, PortBitsChangeOnlyTheirBitsAndGoOutWithTheNextPortWrite) {
    struct Case {
        uint8_t before, mask;
        bool on;
        uint8_t after;
    } cases[] = {
        {240, PortBit::MeasuringLight, false, 208},  // a measuring run's start
        {208, PortBit::MeasuringLight, true, 240},   // its end
        {240, PortBit::TopView, true, 240},          // a set bit stays set
        {0xE0, PortBit::TopView, true, 0xF0},
        {0x0F, PortBit::Lights, true, 0x8F},  // the phase bits stay
        {0x8F, PortBit::Lights, false, 0x0F},
        {0x00, PortBit::Laser, false, 0x00},  // a clear bit stays clear
        {0xFF, PortBit::TopView | PortBit::MeasuringLight, false, 0xCF},
    };
    auto& c = st().core;
    c.PortBaseFileFlag = 1;
    c.PortBase = 0x378;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.before) << " mask " << int(k.mask) << " on " << k.on);
        c.OutputPortByte = k.before;
        latch->Writes.clear();
        SetPortBits(st(), k.mask, k.on);
        EXPECT_EQ(c.OutputPortByte, k.after);
        EXPECT_TRUE(latch->Writes.empty());  // the change alone writes nothing
        ReadPortSensorByte(st());
        EXPECT_EQ(latch->Latch[0x378], k.after);  // the next write carries the byte
    }
    EXPECT_EQ(c.WritePortByteCalls, 0);
}

TEST_F(MotorFixture, SensorReadWithAndWithoutThePortBaseFile) {
    struct Case {
        bool file;
        bool heightHome, focusHome;
        int byte;
    } cases[] = {
        {false, false, false, 0xFF}, {false, true, false, 0xFE}, {false, false, true, 0xEF},
        {true, false, false, 0xFF},  {true, true, false, 0xFE},  {true, true, true, 0xEE},
    };
    for (const auto& c : cases) {
        TestStation fresh;
        if (c.file) fresh.WriteFile("pci.dll", "378\r\n");
        Station& s = *fresh;
        InitDefaults(s);
        auto* sim = s.platform.SimPort;
        sim->HeightHome = c.heightHome;
        sim->FocusHome = c.focusHome;
        SCOPED_TRACE(::testing::Message()
                     << "file " << c.file << " height " << c.heightHome << " focus " << c.focusHome);
        EXPECT_EQ(ReadPortSensorByte(s), c.byte);
        if (c.file) {
            EXPECT_EQ(s.core.PortBase, 0x378);
            EXPECT_EQ(sim->Writes.size(), 88u);
            EXPECT_EQ(sim->Reads, std::vector<uint16_t>(22, 0x379));
        } else {
            // No nibble mode: the status register of a port at base 0, read once, nothing written.
            EXPECT_TRUE(sim->Writes.empty());
            EXPECT_EQ(sim->Reads, std::vector<uint16_t>{1});
        }
    }
}

TEST_F(MotorFixture, WithoutAPortEverySwitchReadsOpen) {
    st().platform.Port.reset();
    st().platform.SimPort = nullptr;
    EXPECT_EQ(ReadPortByte(st(), 1), 0xFF);
    EXPECT_EQ(ReadPortSensorByte(st()), 0xFF);
    st().core.PortBaseFileFlag = 1;
    st().core.PortBase = 0x378;
    EXPECT_EQ(ReadPortSensorByte(st()), 0xFF);
}

// ---- Micron moves ----

TEST_F(MotorFixture, SidePanelMicronMoveAsksThenSendsTheSteps) {
    auto& prompts = ts.Prompts();
    st().core.TwoClickYText = "1.5";
    st().core.TwoClickPressPoint = QPointF(120, 130);
    st().core.DragPoint = QPointF(140, 150);
    SetRegisterValue(st(), 115, "10");
    const int refreshes = st().stonemodel.RefreshCount;
    prompts.Answers = {PromptAnswer::Yes};
    MicronMoveSidePanel(st());
    ASSERT_EQ(prompts.History.size(), 1u);
    EXPECT_EQ(prompts.History[0].Text, "ARE YOU SURE You want to Move the Motor by 1500  Microns ?");
    EXPECT_EQ(prompts.History[0].Title, "CONFIRMATION");
    EXPECT_EQ(prompts.History[0].Icon, PromptIcon::Question);
    EXPECT_EQ(prompts.History[0].Buttons, PromptButtons::YesNo);
    EXPECT_EQ(port->Written(), Repeat("4546", 150));
    EXPECT_EQ(st().core.TwoClickYText, "0");
    EXPECT_EQ(st().core.TwoClickPressPoint, QPointF(0, 0));
    EXPECT_EQ(st().core.DragPoint, QPointF(0, 0));
    EXPECT_EQ(st().stonemodel.RefreshCount, refreshes + 1);
}

TEST_F(MotorFixture, SidePanelMicronMoveNoLeavesEverything) {
    auto& prompts = ts.Prompts();
    st().core.TwoClickYText = "1.5";
    SetRegisterValue(st(), 115, "10");
    const int refreshes = st().stonemodel.RefreshCount;
    prompts.Answers = {PromptAnswer::No};
    MicronMoveSidePanel(st());
    EXPECT_EQ(prompts.History.size(), 1u);
    EXPECT_TRUE(port->Written().isEmpty());
    EXPECT_EQ(st().core.TwoClickYText, "1.5");
    EXPECT_EQ(st().core.TwoClickPressPoint, QPointF(100, 100));
    EXPECT_EQ(st().stonemodel.RefreshCount, refreshes);
}

TEST_F(MotorFixture, MicronMoveStepsAndDirection) {
    struct Case {
        const char* caption;
        const char* step;
        const char* microns;
        QByteArray pulse;
        int steps;
    } cases[] = {
        {"1.5", "10", "1500", "4546", 150},
        {"-0.25", "10", "-250", "3536", 25},
        {"00.015 mm", "10", "15", "4546", 2},  // 1.5 steps: halves to even
        {"0.025", "10", "25", "4546", 2},
        {"0.035", "10", "35", "4546", 4},
        {"1", "-10", "1000", "4546", 100},  // the step's sign does not turn the move
        {"0.3", "0.209", "300", "4546", 1435},
        {"0", "10", "0", "", 0},
        {"abc", "10", "0", "", 0},
    };
    auto& prompts = ts.Prompts();
    for (const auto& c : cases) {
        port->ClearWritten();
        prompts.History.clear();
        prompts.Answers = {PromptAnswer::Yes};
        EXPECT_TRUE(MicronMove(st(), c.caption, 1000, c.step, 0)) << c.caption;
        ASSERT_EQ(prompts.History.size(), 1u);
        EXPECT_EQ(prompts.History[0].Text,
                  QString("ARE YOU SURE You want to Move the Motor by %1  Microns ?").arg(c.microns));
        EXPECT_EQ(port->Written(), Repeat(c.pulse, c.steps)) << c.caption << " / " << c.step;
    }
}

TEST_F(MotorFixture, MicronMoveRefusesAStepOfZeroOrText) {
    auto& prompts = ts.Prompts();
    st().core.TwoClickYText = "1.5";
    for (const char* step : {"0", "", "abc", "0.000", "  "}) {
        prompts.History.clear();
        SetRegisterValue(st(), 115, step);
        MicronMoveSidePanel(st());
        ASSERT_EQ(prompts.History.size(), 1u) << step;
        EXPECT_EQ(prompts.History[0].Buttons, PromptButtons::Ok);
        EXPECT_EQ(prompts.History[0].Icon, PromptIcon::Warning);
        EXPECT_TRUE(prompts.History[0].Text.contains("not moved")) << prompts.History[0].Text.toStdString();
    }
    EXPECT_TRUE(port->Written().isEmpty());
    EXPECT_EQ(st().core.TwoClickYText, "1.5");
}

TEST_F(MotorFixture, MicronMoveRefusesADistanceBeyondTheCount) {
    auto& prompts = ts.Prompts();
    prompts.Answers = {PromptAnswer::Yes};
    EXPECT_FALSE(MicronMove(st(), "1e12", 1000, "0.001", 0));
    EXPECT_FALSE(MicronMove(st(), "1e300", 1000, "1e299", 0));
    ASSERT_EQ(prompts.History.size(), 2u);
    EXPECT_EQ(prompts.History[0].Buttons, PromptButtons::Ok);
    EXPECT_TRUE(port->Written().isEmpty());
}

TEST_F(MotorFixture, ToolWindowMicronMoveTakesTheDistanceByTheTblConOption) {
    struct Case {
        double tblCon;
        int steps;
    } cases[] = {
        {1, 50},  // Y x 1000 = 500 microns
        {0, 40},  // X x 2000 = 400 microns
    };
    auto& prompts = ts.Prompts();
    for (const auto& c : cases) {
        port->ClearWritten();
        st().core.DelayedCounts = 0;
        st().core.StepDelay[0] = 0;
        st().definitions.GeneralSettings[39] = c.tblCon;
        st().core.TwoClickYText = "0.5";
        st().core.TwoClickXText = "-0.2";
        SetRegisterValue(st(), 115, "10");
        SetRegisterValue(st(), 21, "1000");
        const int refreshes = st().stonemodel.RefreshCount;
        prompts.Answers = {PromptAnswer::Yes};
        MicronMoveToolWindow(st());
        SCOPED_TRACE(::testing::Message() << "Tbl/Con " << c.tblCon);
        EXPECT_EQ(port->Written(), Repeat(c.tblCon == 1 ? "4546" : "3536", c.steps));
        EXPECT_EQ(st().core.DelayedCounts, int64_t(c.steps) * 1000);  // M4Speed after each pulse
        // Nothing is reset after the tool window's move.
        EXPECT_EQ(st().core.TwoClickYText, "0.5");
        EXPECT_EQ(st().stonemodel.RefreshCount, refreshes);
    }
}

TEST_F(MotorFixture, ToolWindowMicronMoveHoldsTheFeedDelayToItsBound) {
    // A register written by hand may hold any delay: the pulses wait at most the bound.
    auto& prompts = ts.Prompts();
    for (const char* delay : {"2000000000", "-5", "1e300"}) {
        SCOPED_TRACE(delay);
        port->ClearWritten();
        st().core.DelayedCounts = 0;
        st().core.StepDelay[0] = 0;
        st().definitions.GeneralSettings[39] = 1;
        st().core.TwoClickYText = "0.05";  // 50 microns: 5 steps of 10
        SetRegisterValue(st(), 115, "10");
        SetRegisterValue(st(), 21, delay);
        prompts.Answers = {PromptAnswer::Yes};
        MicronMoveToolWindow(st());
        EXPECT_EQ(port->Written(), Repeat("4546", 5));
        EXPECT_LE(st().core.DelayedCounts, int64_t(5) * program::MaxFeedDelay);
    }
}
