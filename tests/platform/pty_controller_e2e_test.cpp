// The controller link over the real serial path: the simulated controller program behind a
// pseudo-terminal, the station on a QSerialPort that opens the slave device.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "app/app_services.h"
#include "core/core_services.h"
#include "platform/sim/pty_controller_host.h"
#include "test_support.h"
#include "core/machine/machine_services.h"
#include "sim_controller_program.h"
#include "test_paths.h"

namespace {

class ControllerOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Started()) << sim.Output().toStdString();
        PlatformConfig config;
        config.Controller = "serial";
        config.SerialDevice = sim.Device();
        config.Prompts = "scripted";
        st = std::make_unique<Station>(folder.path(), Platform::Create(config));
        WireStation(*st);
        st->core.ControllerPort = 1;
        st->core.CountsPerRevolution = 3600;
        ASSERT_TRUE(OpenControllerLink(*st));
    }
    void TearDown() override { st.reset(); }
    ScriptedPrompts& prompts() { return static_cast<ScriptedPrompts&>(st->Ask()); }

    SimControllerProgram sim;
    QTemporaryDir folder;
    std::unique_ptr<Station> st;
};

TEST_F(ControllerOverPty, FramesArriveThroughTheSerialPort) {
    ASSERT_TRUE(sim.Run("send <C>900</C>abcd"));
    ASSERT_TRUE(WaitUntil([&] { return st->core.StoneAngle == 90; }));

    ASSERT_TRUE(sim.Run("split 3 <C>450</C>wxyz"));
    ASSERT_TRUE(WaitUntil([&] { return st->core.StoneAngle == 45; }));
    ASSERT_TRUE(WaitUntil([&] { return st->core.ReceiveBuffer.endsWith("wxyz"); }));  // all pieces

    // An open frame after a complete one: nothing until its closing tag.
    ASSERT_TRUE(sim.Run("send <C>100</C><C>2"));
    ProcessEventsFor(200);
    EXPECT_EQ(st->core.StoneAngle, 45);
    ASSERT_TRUE(sim.Run("send 00</C>"));
    ASSERT_TRUE(WaitUntil([&] { return st->core.StoneAngle == 20; }));

    ASSERT_TRUE(sim.Run("send <C>abc</C>abcd"));  // not a count: the angle stays
    ASSERT_TRUE(sim.Run("send <C>9<U>READY</U>"));
    ASSERT_TRUE(WaitUntil([&] { return st->core.ControllerStatus == "READY"; }));
    EXPECT_EQ(st->core.StoneAngle, 20);
    EXPECT_TRUE(st->core.ReceiveBuffer.isEmpty());

    // A long stream without frames keeps the buffer bounded; the next frame still counts.
    qsizetype largest = 0;
    ASSERT_TRUE(sim.Run("flood 20000"));
    ASSERT_TRUE(sim.Run("send <C>300</C>abcd"));
    ASSERT_TRUE(WaitUntil([&] {
        largest = std::max(largest, st->core.ReceiveBuffer.size());
        return st->core.StoneAngle == 30;
    }));
    EXPECT_LE(largest, 4096);
}

TEST_F(ControllerOverPty, CommandsReachTheControllerAndTheStoneTurns) {
    ASSERT_TRUE(sim.Run("interval 10"));
    ASSERT_TRUE(SendMachineCommand(*st, '9'));
    ASSERT_TRUE(SendMachineCommand(*st, 'I'));
    ASSERT_TRUE(WaitUntil([&] { return sim.Received() == "9I"; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return st->core.StoneAngle > 5; }));
    ASSERT_TRUE(SendMachineCommand(*st, 'H'));
    ASSERT_TRUE(WaitUntil([&] { return sim.Received() == "9IH"; }, 5000));
    ASSERT_TRUE(sim.Run("state"));
    EXPECT_TRUE(sim.Output().contains("state rotation=0 speed=9"));
    EXPECT_TRUE(prompts().History.empty());
}

TEST_F(ControllerOverPty, AHangUpClosesTheLinkAndIsReportedOnce) {
    ASSERT_TRUE(sim.Run("send <C>900</C>abcd"));
    ASSERT_TRUE(WaitUntil([&] { return st->core.StoneAngle == 90; }));
    sim.Command("hangup");
    ASSERT_TRUE(WaitUntil([&] { return !ControllerLinkOpen(*st); }));
    ProcessEventsFor(300);
    ASSERT_EQ(prompts().History.size(), 1u);
    // The cause is the device's own: the controller's end of the line went away.
    EXPECT_TRUE(prompts().History[0].Text.startsWith(
        "The line to the machine controller was lost (the line on " + sim.Device() + " hung up: "))
        << prompts().History[0].Text.toStdString();
    EXPECT_FALSE(SendMachineCommand(*st, 'I'));
    EXPECT_EQ(st->core.StoneAngle, 90);
}

// The program as an operator's trial meets the line: at 9600 baud it takes the station's characters
// one at a time, at the line's rate; "hangup N" drops the line once N more characters have
// arrived, whatever the station wrote after them being lost; "back" brings a new line that the
// --link path names, where the station finds it again.
TEST(SimControllerProgramLine, ReadsAtTheLinesRateHangsUpInTheMiddleAndComesBackOnItsLink) {
    QTemporaryDir folder;
    const QString link = folder.filePath("controller-line");
    SimControllerProgram sim({"--baud", "9600", "--link", link});
    ASSERT_TRUE(sim.Started()) << sim.Output().toStdString();
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = link;
    config.Prompts = "scripted";
    Station st(folder.path(), Platform::Create(config));
    WireStation(st);
    st.core.ControllerPort = 1;
    ASSERT_TRUE(OpenControllerLink(st));

    ASSERT_TRUE(sim.Run("hangup 5"));
    // Handed to the line's writer, which writes them at the line's rate.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(SendMachineCommand(st, i % 2 ? 'B' : 'A'));
    ASSERT_TRUE(sim.WaitFor("hungup"));
    ASSERT_TRUE(WaitUntil([&] { return st.core.LinkLost; }, 60000));
    // The line went once five had arrived, with what else it had carried by the time it went (more
    // when the program waited on a busy machine); each character a "recv" line of its own.
    const QString received = sim.Received();
    EXPECT_TRUE(received.startsWith("ABABA")) << received.toStdString();
    EXPECT_EQ(sim.Output().count("recv "), received.size());
    // The station's writer says no more left than arrived, and the device had at most the next two
    // (the one on the line and the one after it), lost with the line.
    const LineProgress p = st.platform.Controller->Writer().Progress();
    EXPECT_TRUE(p.Lost);
    EXPECT_LE(p.Left, static_cast<uint64_t>(received.size()));
    EXPECT_GE(p.Handed, static_cast<uint64_t>(received.size()));
    EXPECT_LE(p.Handed, static_cast<uint64_t>(received.size()) + 2);
    auto& prompts = static_cast<ScriptedPrompts&>(st.Ask());
    ASSERT_EQ(prompts.History.size(), 1u);
    EXPECT_TRUE(prompts.History[0].Text.startsWith(
        "The line to the machine controller was lost (the line on " + link + " hung up: "))
        << prompts.History[0].Text.toStdString();

    ASSERT_TRUE(sim.Run("back"));
    EXPECT_TRUE(sim.Output().contains("back /dev/"));
    ASSERT_TRUE(ControllerLineBack(st));
    EXPECT_TRUE(SendMachineCommand(st, 'B'));
    EXPECT_TRUE(WaitUntil([&] { return sim.Received() == received + "B"; }, 60000)) << sim.Received().toStdString();
    CloseControllerLink(st);
}

TEST(PtyControllerHost, TheSlaveDeviceCarriesBytesBothWays) {
    PtyControllerHost host;
    ASSERT_TRUE(host.Start());
    EXPECT_TRUE(host.SlaveName().startsWith("/dev/"));
    TestStation ts;
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = host.SlaveName();
    config.Prompts = "scripted";
    Station st(ts.Folder.path(), Platform::Create(config));
    WireStation(st);
    st.core.CountsPerRevolution = 3600;
    ASSERT_TRUE(OpenControllerLink(st));
    ASSERT_TRUE(SendMachineCommand(st, 'C'));  // answered with "<C>0</C>"
    ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes() == "C"; }));
    host.Sim().SendInPieces("xxxx<C>1800</C>", 2, 5);
    ASSERT_TRUE(WaitUntil([&] { return st.core.StoneAngle == 180; }));
    CloseControllerLink(st);
}

}  // namespace
