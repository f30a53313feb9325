// The simulated controller: machine state from the command characters, encoder and status
// frames, scripted faults, and the in-process port around it.
#include <gtest/gtest.h>
#include <limits>

#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "platform/serial_controller_port.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"
#include "core/machine/machine_services.h"

namespace {

struct Collector {
    QByteArray Bytes;
    std::vector<QByteArray> Writes;
    void Attach(SimulatedController& sim) {
        QObject::connect(&sim, &SimulatedController::Outgoing, [this](const QByteArray& b) {
            Bytes += b;
            Writes.push_back(b);
        });
    }
};

TEST(SimulatedController, CountsMalformedFeedPulses) {
    struct Case {
        const char* bytes;
        int malformed;
        int64_t feed;
    } cases[] = {
        {"4546" "3536", 0, 0},  // two sound pulses
        {"46", 1, 0},           // a "6" without its "5"
        {"4536", 1, 0},         // the direction changes inside a pulse: no step
        {"45546", 0, 1},        // a repeated "5" spoils nothing
        {"3536" "66", 2, -1},
    };
    for (const Case& c : cases) {
        SimulatedController sim;
        sim.Receive(c.bytes);
        EXPECT_EQ(sim.MalformedPulses(), c.malformed) << c.bytes;
        EXPECT_EQ(sim.FeedPosition(), c.feed) << c.bytes;
        EXPECT_TRUE(sim.StateText().contains(QString("malformed=%1").arg(c.malformed))) << c.bytes;
    }
}

TEST(SimulatedController, KeepsTheMachineStateFromTheCommandCharacters) {
    SimulatedController sim;
    sim.Receive("1");
    EXPECT_TRUE(sim.StrokeMotorOn());
    sim.Receive("45464546");  // two steps in direction 1
    EXPECT_EQ(sim.FeedPosition(), 2);
    EXPECT_EQ(sim.FeedDirection(), 1);
    sim.Receive("356");  // one step in direction 0
    EXPECT_EQ(sim.FeedPosition(), 1);
    sim.Receive("66");  // a second edge without a first is no step
    EXPECT_EQ(sim.FeedPosition(), 1);
    sim.Receive("GGF");
    EXPECT_EQ(sim.FeedPosition(), 11);
    sim.Receive("AK9I");
    EXPECT_TRUE(sim.ProbeOn());
    EXPECT_TRUE(sim.SlideOn());
    EXPECT_TRUE(sim.RotationOn());
    EXPECT_EQ(sim.SpeedLevel(), 9);
    sim.Receive("BJ2H8x?");
    EXPECT_FALSE(sim.ProbeOn());
    EXPECT_FALSE(sim.SlideOn());
    EXPECT_FALSE(sim.RotationOn());
    EXPECT_FALSE(sim.StrokeMotorOn());
    EXPECT_EQ(sim.SpeedLevel(), 8);
    EXPECT_EQ(sim.ReceivedBytes(),
              "145464546356"
              "66"
              "GGF"
              "AK9I"
              "BJ2H8x?");
    EXPECT_EQ(sim.ReceivedLog().size(), 28u);
}

TEST(SimulatedController, TheEncoderTurnsFasterAtHigherSpeedLevels) {
    SimulatedController sim;  // 3600 counts per turn
    struct Case {
        char level;
        int64_t countsPerSecond;
    } cases[] = {{'7', 300}, {'8', 600}, {'9', 1200}};
    for (const auto& c : cases) {
        sim.Receive(QByteArray(1, c.level));
        sim.SetEncoderCount(0);
        sim.AdvanceEncoder(1.0);
        EXPECT_EQ(sim.EncoderCount(), c.countsPerSecond) << c.level;
    }
    sim.SetEncoderCount(3500);
    sim.AdvanceEncoder(1.0);  // wraps at one turn
    EXPECT_EQ(sim.EncoderCount(), 1100);
    EXPECT_DOUBLE_EQ(sim.EncoderAngle(), 110);
    sim.SetCountsPerRevolution(1000);
    sim.SetEncoderCount(250);
    EXPECT_DOUBLE_EQ(sim.EncoderAngle(), 90);
    // A count set near the end of the range turns on without overflowing.
    sim.SetCountsPerRevolution(3600);
    sim.Receive("9");
    sim.SetEncoderCount(std::numeric_limits<int64_t>::max() - 10);
    sim.AdvanceEncoder(1.0);
    EXPECT_EQ(sim.EncoderCount(), (std::numeric_limits<int64_t>::max() % 3600 - 10 + 1200) % 3600);
}

TEST(SimulatedController, AnswersWithFrames) {
    SimulatedController sim;
    Collector out;
    out.Attach(sim);
    sim.SetEncoderCount(1234);
    sim.Receive("C");  // encoder reset: the count goes to 0 and is sent
    sim.Receive("0");  // run start: a status frame
    EXPECT_EQ(sim.EncoderCount(), 0);
    EXPECT_EQ(out.Bytes, "<C>0</C><U>RUNNING</U>");

    out.Bytes.clear();
    sim.SetFrameIntervalMs(5);
    sim.Receive("I");
    ASSERT_TRUE(WaitUntil([&] { return out.Writes.size() >= 6; }));
    sim.Receive("H");
    const auto frames = out.Writes.size();
    ProcessEventsFor(50);
    EXPECT_EQ(out.Writes.size(), frames);  // still: no more frames
    QString all = QString::fromLatin1(out.Bytes);
    EXPECT_TRUE(all.startsWith("<C>"));
    EXPECT_EQ(all.count("<C>"), all.count("</C>"));
}

TEST(SimulatedController, ScriptedWritesArriveAsTheyWereCut) {
    SimulatedController sim;
    Collector out;
    out.Attach(sim);
    sim.SendInPieces("<C>900</C>abcd", 4);
    ASSERT_EQ(out.Writes.size(), 4u);
    EXPECT_EQ(out.Writes[0], "<C>9");
    EXPECT_EQ(out.Bytes, "<C>900</C>abcd");

    out.Bytes.clear();
    sim.SendGarbage(300, 7);
    EXPECT_EQ(out.Bytes.size(), 300);
    EXPECT_FALSE(out.Bytes.contains('<'));
    sim.Flood(2000);
    EXPECT_EQ(out.Bytes.size(), 2300);
    EXPECT_FALSE(out.Bytes.contains('<'));
}

TEST(SimulatedControllerPort, DeliversThroughTheEventLoopAndHangsUp) {
    SimulatedControllerPort port;
    QByteArray got;
    QStringList errors;
    port.OnReceived = [&](const QByteArray& b) { got += b; };
    port.OnError = [&](const QString& e) { errors << e; };
    const auto hand = [&port](char c) { return port.Writer().Hand({{c, LineCut::Keep, std::chrono::nanoseconds(0)}}); };
    EXPECT_FALSE(port.Open(0));
    EXPECT_EQ(hand('I'), 0u);
    ASSERT_TRUE(port.Open(1));
    EXPECT_NE(hand('C'), 0u);
    EXPECT_TRUE(port.Sim().ReceivedBytes().isEmpty());  // from the event loop, not inside the hand-over
    ASSERT_TRUE(WaitUntil([&] { return port.Sim().ReceivedBytes() == "C"; }));
    ASSERT_TRUE(WaitUntil([&] { return got == "<C>0</C>"; }));

    port.Sim().HangUp();
    ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(hand('I'), 0u);
    ProcessEventsFor(30);
    EXPECT_EQ(errors.size(), 1);
}

TEST(SimulatedControllerPort, TheSidePanelAngleFollowsTheTurningStone) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_NE(st.platform.SimController, nullptr);
    SimulatedController& sim = *st.platform.SimController;
    sim.SetFrameIntervalMs(5);
    st.core.ControllerPort = 1;
    st.core.CountsPerRevolution = 3600;
    ASSERT_TRUE(OpenControllerLink(st));

    // The commands reach the controller through the line's writer and the event loop.
    ToggleRotation(st);  // ROTATE
    ASSERT_TRUE(WaitUntil([&] { return sim.RotationOn(); }));
    ASSERT_TRUE(WaitUntil([&] { return st.core.StoneAngle > 1; }));
    ToggleRotation(st);  // STILL
    ASSERT_TRUE(WaitUntil([&] { return !sim.RotationOn(); }));
    ProcessEventsFor(30);
    EXPECT_DOUBLE_EQ(st.core.StoneAngle, num::RoundTo(sim.EncoderAngle(), 2));

    SidePanelReset(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sim.EncoderCount(), 0);
    ASSERT_TRUE(WaitUntil([&] { return st.core.StoneAngle == 0; }));
    EXPECT_EQ(sim.ReceivedBytes(), "IHC");
}

TEST(SerialControllerPort, PortNumbersMapToDevices) {
    SerialControllerPort byNumber("", "/dev/ttyS%1");
    EXPECT_EQ(byNumber.DeviceFor(1), "/dev/ttyS0");
    EXPECT_EQ(byNumber.DeviceFor(4), "/dev/ttyS3");
    EXPECT_EQ(byNumber.DeviceFor(0), "");
    EXPECT_FALSE(byNumber.Open(0));
    SerialControllerPort fixed("/dev/pts/77", "/dev/ttyS%1");
    EXPECT_EQ(fixed.DeviceFor(0), "/dev/pts/77");
    SerialControllerPort missing("/nonexistent/tty", "");
    EXPECT_FALSE(missing.Open(1));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Writer().Hand({{'I', LineCut::Keep, std::chrono::nanoseconds(0)}}), 0u);
}

}  // namespace
