// The machine's verbs on the simulated controller line: the command characters each one sends, and
// the machine state the controller takes from them.
#include <gtest/gtest.h>

#include <functional>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

class MachineVerbs : public ::testing::Test {
protected:
    void SetUp() override {
        ts->core.ControllerPort = 1;
        ASSERT_TRUE(OpenControllerLink(*ts));
        sim = ts->platform.SimController;
        ASSERT_NE(sim, nullptr);
        sim->ClearLog();
    }
    Station& st() { return *ts; }

    TestStation ts;
    SimulatedController* sim = nullptr;
};

// The characters of the controller's command table, verb by verb.
const struct VerbCase {
    const char* Name;
    std::function<void(Station&)> Verb;
    QByteArray Sent;
} VerbCases[] = {
    {"run start", [](Station& st) { StartMachineRun(st); }, "0"},
    {"stroke motor on", [](Station& st) { SwitchStrokeMotor(st, true); }, "1"},
    {"stroke motor off", [](Station& st) { SwitchStrokeMotor(st, false); }, "2"},
    {"speed SLOW", [](Station& st) { SetMachineSpeed(st, MachineSpeed::Slow); }, "7"},
    {"speed MED", [](Station& st) { SetMachineSpeed(st, MachineSpeed::Medium); }, "8"},
    {"speed FAST", [](Station& st) { SetMachineSpeed(st, MachineSpeed::Fast); }, "9"},
    // A level that is none of the three (SpeedLevel before the bruting panel loads) is SLOW.
    {"speed level 0", [](Station& st) { SetMachineSpeed(st, 0); }, "7"},
    {"speed level 10", [](Station& st) { SetMachineSpeed(st, 10); }, "7"},
    {"probe on", [](Station& st) { SwitchProbe(st, true); }, "A"},
    {"probe off", [](Station& st) { SwitchProbe(st, false); }, "B"},
    {"encoder reset", [](Station& st) { ResetEncoder(st); }, "C"},
    {"rotation on", [](Station& st) { SwitchRotation(st, true); }, "I"},
    {"rotation off", [](Station& st) { SwitchRotation(st, false); }, "H"},
    {"slide on", [](Station& st) { SwitchSlide(st, true); }, "K"},
    {"slide off", [](Station& st) { SwitchSlide(st, false); }, "J"},
    {"ten feed steps back, three times", [](Station& st) { FeedTenSteps(st, 0, 3); }, "FFF"},
    {"ten feed steps forward, twice", [](Station& st) { FeedTenSteps(st, 1, 2); }, "GG"},
    {"ten feed steps no times", [](Station& st) { FeedTenSteps(st, 1, 0); }, ""},
    {"end of work", [](Station& st) { EndMachineWork(st); }, "9"},
    // The feed pulses and the stroke motor's own sender, for the whole table.
    {"one feed pulse in direction 0", [](Station& st) { PulseMotorSteps(st, 1, 0, 0); }, "3536"},
    {"one feed pulse in direction 1", [](Station& st) { PulseMotorSteps(st, 1, 1, 0); }, "4546"},
    {"SendM2OnOff on", [](Station& st) { SendM2OnOff(st, 0, 0, 1); }, "1"},
};

TEST_F(MachineVerbs, EachVerbSendsItsCommandCharacters) {
    for (const VerbCase& c : VerbCases) {
        sim->ClearLog();
        c.Verb(st());
        ASSERT_TRUE(WaitLineIdle(st())) << c.Name;
        EXPECT_EQ(sim->ReceivedBytes(), c.Sent) << c.Name;
    }
}

TEST_F(MachineVerbs, TheControllerTakesTheMachineStateFromThem) {
    SwitchStrokeMotor(st(), true);
    SwitchRotation(st(), true);
    SwitchSlide(st(), true);
    SwitchProbe(st(), true);
    SetMachineSpeed(st(), MachineSpeed::Medium);
    StartMachineRun(st());
    FeedTenSteps(st(), 1, 3);
    FeedTenSteps(st(), 0, 1);
    ASSERT_TRUE(WaitLineIdle(st()));
    EXPECT_TRUE(sim->StrokeMotorOn());
    EXPECT_TRUE(sim->RotationOn());
    EXPECT_TRUE(sim->SlideOn());
    EXPECT_TRUE(sim->ProbeOn());
    EXPECT_EQ(sim->SpeedLevel(), 8);
    EXPECT_EQ(sim->RunStarts(), 1);
    EXPECT_EQ(sim->FeedPosition(), 20);

    SwitchStrokeMotor(st(), false);
    SwitchRotation(st(), false);
    SwitchSlide(st(), false);
    SwitchProbe(st(), false);
    EndMachineWork(st());
    ASSERT_TRUE(WaitLineIdle(st()));
    EXPECT_FALSE(sim->StrokeMotorOn());
    EXPECT_FALSE(sim->RotationOn());
    EXPECT_FALSE(sim->SlideOn());
    EXPECT_FALSE(sim->ProbeOn());
    EXPECT_EQ(sim->SpeedLevel(), 9);
    EXPECT_EQ(sim->ReceivedBytes(), "1IKA80GGGF2HJB9");
}

TEST_F(MachineVerbs, AShutLineTakesNothingAndTheVerbsSaySo) {
    CloseControllerLink(st());
    EXPECT_FALSE(StartMachineRun(st()));
    EXPECT_FALSE(SwitchStrokeMotor(st(), true));
    EXPECT_FALSE(SetMachineSpeed(st(), MachineSpeed::Fast));
    EXPECT_FALSE(SwitchProbe(st(), true));
    EXPECT_FALSE(ResetEncoder(st()));
    EXPECT_FALSE(SwitchRotation(st(), true));
    EXPECT_FALSE(SwitchSlide(st(), true));
    EXPECT_FALSE(EndMachineWork(st()));
    FeedTenSteps(st(), 1, 1000);
    ASSERT_TRUE(WaitLineIdle(st()));
    EXPECT_TRUE(sim->ReceivedBytes().isEmpty());

    // Open again, a verb answers that it sent.
    ASSERT_TRUE(OpenControllerLink(st()));
    EXPECT_TRUE(SwitchSlide(st(), true));
    ASSERT_TRUE(WaitLineIdle(st()));
    EXPECT_EQ(sim->ReceivedBytes(), "K");
}

}  // namespace
