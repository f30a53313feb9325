// The controller line's writer against a device the test holds: the order characters go in, what a
// cut drops and what it lets finish, a line that fails on the way, and a close with characters
// still to go. The device stops on the character the test names until the test lets it go, so a
// cut comes exactly between the characters it is meant to.
#include <QCoreApplication>
#include <thread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include "platform/line_writer.h"
#include "test_support.h"

namespace {

using std::chrono::nanoseconds;

class HeldDevice : public LineDevice {
public:
    // The device takes characters at once, but stops inside the hand-over of the character
    // numbered `number` (1 for the first it is handed) until Go().
    void HoldAt(int number) {
        std::lock_guard<std::mutex> g(lock_);
        holdAt_ = number;
    }
    void Go() {
        {
            std::lock_guard<std::mutex> g(lock_);
            holdAt_ = 0;
        }
        changed_.notify_all();
    }
    // The device fails instead of taking the character numbered `number`.
    void FailAt(int number) {
        std::lock_guard<std::mutex> g(lock_);
        failAt_ = number;
    }
    bool Holding() {
        std::lock_guard<std::mutex> g(lock_);
        return holding_;
    }
    QByteArray Taken() {
        std::lock_guard<std::mutex> g(lock_);
        return taken_;
    }

    LineFault Put(char c) override {
        std::unique_lock<std::mutex> lk(lock_);
        const int number = static_cast<int>(taken_.size()) + 1;
        if (number == failAt_) return {LineFailure::Failed, 0};
        if (number == holdAt_) {
            holding_ = true;
            changed_.wait(lk, [&] { return holdAt_ != number; });
            holding_ = false;
        }
        taken_ += c;
        return {};
    }
    LineFault Held(int& held) override {
        held = 0;
        return {};
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    QByteArray taken_;
    int holdAt_ = 0, failAt_ = 0;
    bool holding_ = false;
};

std::vector<LineCharacter> Pulses(int n, char direction) {
    std::vector<LineCharacter> chars;
    for (int i = 0; i < n; ++i) {
        chars.push_back({direction, LineCut::Before, nanoseconds(0)});
        chars.push_back({'5', LineCut::Before, nanoseconds(0)});
        chars.push_back({direction, LineCut::Within, nanoseconds(0)});
        chars.push_back({'6', LineCut::Within, nanoseconds(0)});
    }
    return chars;
}

std::vector<LineCharacter> Command(char c) { return {{c, LineCut::Keep, nanoseconds(0)}}; }

// A cut while the device is handed a pulse's n-th character: the characters that reach the
// device, worked by hand. Five pulses "4546" are handed, then the command "J", then a pulse more.
struct CutCase {
    int heldAt;        // the character the device is being handed when the cut comes
    QByteArray taken;  // what the device has once the line is at rest
    int cutFrom;       // the first character the cut dropped
};

class LineWriterCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(LineWriterCut, StopsBetweenCharactersFinishesThePulseBegunAndKeepsCommands) {
    const CutCase& c = GetParam();
    HeldDevice device;
    LineWriter writer;
    writer.Attach(&device, nanoseconds(0));
    device.HoldAt(c.heldAt);
    ASSERT_EQ(writer.Hand(Pulses(5, '4')), 1u);
    ASSERT_EQ(writer.Hand(Command('J')), 21u);
    ASSERT_EQ(writer.Hand(Pulses(1, '4')), 22u);
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
    writer.Cut(1, 25);
    device.Go();
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    EXPECT_EQ(device.Taken(), c.taken);
    const LineProgress p = writer.Progress();
    EXPECT_FALSE(p.Lost);
    EXPECT_EQ(p.Left, 21u);  // the command is the last to leave
    // The move's characters cut, in two ranges around the command that went.
    ASSERT_EQ(p.Cuts.size(), 2u);
    EXPECT_EQ(p.Cuts[0], std::make_pair(uint64_t(c.cutFrom), uint64_t(20)));
    EXPECT_EQ(p.Cuts[1], std::make_pair(uint64_t(22), uint64_t(25)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineWriterCut,
    ::testing::Values(
        // Held on the second pulse's direction signal: it goes alone, its first edge is cut.
        CutCase{5, "4546" "4" "J", 6},
        // Held on its first edge: the pulse is on the line and goes whole.
        CutCase{6, "4546" "4546" "J", 9},
        // Held on its second direction signal and on its second edge: the same.
        CutCase{7, "4546" "4546" "J", 9}, CutCase{8, "4546" "4546" "J", 9},
        // Held on the third pulse's direction signal.
        CutCase{9, "4546" "4546" "4" "J", 10}));

TEST(LineWriter, ACutOfOneMoveLeavesTheCharactersBeforeItAndAfterIt) {
    HeldDevice device;
    LineWriter writer;
    writer.Attach(&device, nanoseconds(0));
    device.HoldAt(1);
    writer.Hand(Command('7'));             // 1
    writer.Hand(Pulses(2, '3'));           // 2-9: a move handed earlier, not cut
    writer.Hand(Pulses(2, '4'));           // 10-17: the move cut
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
    writer.Cut(10, 17);
    device.Go();
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    EXPECT_EQ(device.Taken(), "7" "3536" "3536");
    const LineProgress p = writer.Progress();
    ASSERT_EQ(p.Cuts.size(), 1u);
    EXPECT_EQ(p.Cuts[0], std::make_pair(uint64_t(10), uint64_t(17)));
    EXPECT_EQ(p.LeftBytes, "7" "3536" "3536");
}

TEST(LineWriter, ALineThatFailsLosesWhatWasStillToGoAndSaysWhereItStopped) {
    HeldDevice device;
    device.FailAt(7);
    LineWriter writer;
    int news = 0;
    writer.OnNews = [&news] { ++news; };
    writer.Attach(&device, nanoseconds(0));
    writer.Hand(Pulses(3, '4'));
    writer.Hand(Command('J'));
    ASSERT_TRUE(WaitUntil([&] { return writer.Fault().What != LineFailure::None; }));
    const LineProgress p = writer.Progress();
    EXPECT_TRUE(p.Lost);
    EXPECT_EQ(p.Fault.What, LineFailure::Failed);
    EXPECT_EQ(p.Left, 6u);
    EXPECT_EQ(p.Handed, 6u);
    EXPECT_TRUE(p.Idle);
    EXPECT_EQ(device.Taken(), "4546" "45");
    // Nothing more goes until the line opens again; the news reach the user-interface thread.
    EXPECT_EQ(writer.Hand(Command('K')), 0u);
    ASSERT_TRUE(WaitUntil([&] { return news > 0; }));
    device.FailAt(0);
    writer.Attach(&device, nanoseconds(0));
    EXPECT_EQ(writer.Fault().What, LineFailure::None);
    EXPECT_EQ(writer.Hand(Command('K')), 14u);
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    EXPECT_EQ(device.Taken(), "4546" "45" "K");
}

TEST(LineWriter, AClosedLineCallsItsDeviceNoMore) {
    HeldDevice device;
    LineWriter writer;
    writer.Attach(&device, nanoseconds(0));
    device.HoldAt(2);
    writer.Hand(Pulses(4, '3'));
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
    // The close waits for the character the device is being handed; nothing goes after it.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        device.Go();
    });
    writer.Detach();
    const QByteArray taken = device.Taken();
    letGo.join();
    ProcessEventsFor(30);
    EXPECT_EQ(device.Taken(), taken);
    EXPECT_GE(taken.size(), 2);
    EXPECT_TRUE(QByteArray("3536353635363536").startsWith(taken)) << taken.toStdString();
    const LineProgress p = writer.Progress();
    if (taken.size() < 16) EXPECT_EQ(p.Fault.What, LineFailure::Closed);
    EXPECT_EQ(writer.Hand(Command('9')), 0u);
}

// The line is not at rest while its last character is being handed to the device: a wait for rest
// (Exit's before it closes the line) would otherwise end, and the device close, with that character
// still to go.
TEST(LineWriter, TheLastCharacterOnItsWayToTheDeviceKeepsTheLineBusy) {
    HeldDevice device;
    LineWriter writer;
    writer.Attach(&device, nanoseconds(0));
    device.HoldAt(1);
    writer.Hand(Command('9'));
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
    EXPECT_FALSE(writer.Idle());
    EXPECT_FALSE(writer.Progress().Idle);
    EXPECT_FALSE(writer.WaitIdle(LineWriter::Clock::now() + std::chrono::milliseconds(30)));
    device.Go();
    ASSERT_TRUE(writer.WaitIdle(LineWriter::Clock::now() + std::chrono::seconds(30)));
    EXPECT_EQ(device.Taken(), "9");
}

}  // namespace
