// The controller line's writer against a device the test holds: the order characters go in, what a
// cut drops and what it lets finish, a line that fails on the way, and a close with characters
// still to go. The device stops on the character the test names until the test lets it go, so a
// cut comes exactly between the characters it is meant to.
#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <deque>
#include <mutex>

#include "platform/line_writer.h"
#include "test_support.h"
#include "test_support_port.h"

namespace {

using std::chrono::nanoseconds;

// The device takes characters at once, but stops inside the hand-over of the one the test names
// (HeldCharacters), or fails instead of taking it.
class HeldDevice : public LineDevice, public HeldCharacters {
public:
    // The device fails instead of taking the character numbered `number`.
    void FailAt(int number) { failAt_ = number; }

    LineFault Put(char c) override {
        if (static_cast<int>(Taken().size()) + 1 == failAt_) return {LineFailure::Failed, 0};
        Take(c);
        return {};
    }
    LineFault Held(int& held) override {
        held = 0;
        return {};
    }

private:
    std::atomic<int> failAt_{0};
};

// A device slower than the line's schedule, as an adapter with a rate of its own may be: it sends
// one character in `time` by its own clock, holding those behind it, and says how many it holds.
class SlowDevice : public LineDevice {
public:
    using Clock = LineWriter::Clock;
    explicit SlowDevice(nanoseconds time) : time_(time) {}
    LineFault Put(char c) override {
        std::lock_guard<std::mutex> g(lock_);
        const auto now = Clock::now();
        free_ = std::max(now, free_) + time_;
        held_.push_back({c, free_});
        puts_.push_back(now);
        return {};
    }
    LineFault Held(int& held) override {
        std::lock_guard<std::mutex> g(lock_);
        SendLocked();
        held = static_cast<int>(held_.size());
        return {};
    }
    // What it has sent so far (a copy of its own: nothing shared with the writer's thread).
    QByteArray Sent() {
        std::lock_guard<std::mutex> g(lock_);
        SendLocked();
        return QByteArray(sent_.constData(), sent_.size());
    }
    // When each character was handed to it.
    std::vector<Clock::time_point> Puts() {
        std::lock_guard<std::mutex> g(lock_);
        return puts_;
    }

private:
    void SendLocked() {
        const auto now = Clock::now();
        while (!held_.empty() && held_.front().second <= now) {
            sent_ += held_.front().first;
            held_.pop_front();
        }
    }
    const nanoseconds time_;
    std::mutex lock_;
    Clock::time_point free_{};
    std::deque<std::pair<char, Clock::time_point>> held_;
    std::vector<Clock::time_point> puts_;
    QByteArray sent_;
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

// The moves handed as their characters, or whole (a pulse's four characters and how many pulses),
// the writer making the characters as they go.
TEST_P(LineWriterCut, StopsBetweenCharactersFinishesThePulseBegunAndKeepsCommands) {
    const CutCase& c = GetParam();
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "moves handed whole" : "moves handed as characters");
        HeldDevice device;
        LineWriter writer;
        writer.Attach(&device, nanoseconds(0));
        device.HoldAt(c.heldAt);
        const auto move = [&](int pulses) {
            return whole ? writer.HandMove(Pulses(1, '4'), pulses) : writer.Hand(Pulses(pulses, '4'));
        };
        ASSERT_EQ(move(5), 1u);
        ASSERT_EQ(writer.Hand(Command('J')), 21u);
        ASSERT_EQ(move(1), 22u);
        ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
        writer.Cut(1, 25);
        device.Go();
        ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
        EXPECT_EQ(device.Taken(), c.taken);
        EXPECT_EQ(writer.AheadCount(), 0);
        const LineProgress p = writer.Progress();
        EXPECT_FALSE(p.Lost);
        EXPECT_EQ(p.Left, 21u);  // the command is the last to leave
        // The move's characters cut, in two ranges around the command that went.
        ASSERT_EQ(p.Cuts.size(), 2u);
        EXPECT_EQ(p.Cuts[0], std::make_pair(uint64_t(c.cutFrom), uint64_t(20)));
        EXPECT_EQ(p.Cuts[1], std::make_pair(uint64_t(22), uint64_t(25)));
    }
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
    // Everything is handed before the device fails: held at its first character meanwhile.
    device.HoldAt(1);
    ASSERT_EQ(writer.HandMove(Pulses(1, '4'), 3), 1u);
    ASSERT_EQ(writer.Hand(Command('J')), 13u);
    device.Go();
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

// What the line may hide past what the device says is counted in characters that went to the
// device: a cut leaves numbers that never went. Three pulses toward the wheel (1-12) cut while the
// device is handed the second one's first edge (6): 7 and 8 finish it, 9-12 never go. Then STOP's
// "7" and "J" (13, 14) and two pulses away (15-22), the device stopped in the hand-over of 16: the
// characters that left are 1-8, 13, 14 and 15.
TEST(LineWriter, WhatTheLineMayHideCountsTheCharactersThatWentNotTheirNumbers) {
    HeldDevice device;
    LineWriter writer;
    writer.Attach(&device, nanoseconds(0));
    device.HoldAt(6);
    ASSERT_EQ(writer.HandMove(Pulses(1, '4'), 3), 1u);
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
    writer.Cut(1, 12);
    ASSERT_EQ(writer.Hand(Command('7')), 13u);
    ASSERT_EQ(writer.Hand(Command('J')), 14u);
    ASSERT_EQ(writer.HandMove(Pulses(1, '3'), 2), 15u);
    // Let go, to stop in the hand-over of the twelfth the device takes: 16.
    device.HoldAt(12);
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(12); }));
    EXPECT_EQ(device.Taken(), "4546" "4546" "7J" "3");
    const struct {
        int hidden;
        uint64_t sure;
    } cases[] = {
        {0, 15}, {1, 14}, {3, 8},
        {5, 6},  // not 10: 9-12 never went
        {10, 1}, {11, 0}, {5000, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(writer.Progress(c.hidden).SureLeft, c.sure) << c.hidden << " hidden";
    device.Go();
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    EXPECT_EQ(writer.Progress(5).SureLeft, 17u);
}

// A character the device takes while the line fails (a read found it down) may reach the machine:
// it is counted handed, as one the device had before.
TEST(LineWriter, ACharacterTheDeviceTakesAsTheLineFailsIsCountedHanded) {
    HeldDevice device;
    LineWriter writer;
    writer.Attach(&device, nanoseconds(0));
    device.HoldAt(6);
    writer.HandMove(Pulses(1, '4'), 3);
    ASSERT_TRUE(WaitUntil([&] { return device.Holding(); }));
    writer.Fail({LineFailure::Failed, 0});
    device.Go();
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    const LineProgress p = writer.Progress();
    EXPECT_TRUE(p.Lost);
    EXPECT_EQ(device.Taken(), "4546" "45");
    EXPECT_EQ(p.Handed, 6u);
    EXPECT_EQ(p.Left, 5u);
}

// ---- A device slower than the line's schedule ----
// Its own clock sends a character in 4 (or 8) times the writer's character time of 250 us.

// A character has left only once the device holds it no more, however soon the line's schedule
// says its time has passed.
TEST(LineWriter, ACharacterLeavesOnlyOnceASlowDeviceHoldsItNoMore) {
    SlowDevice device(std::chrono::milliseconds(1));
    LineWriter writer;
    writer.Attach(&device, std::chrono::microseconds(250));
    writer.HandMove(Pulses(1, '3'), 30);
    QByteArray left;
    uint64_t ahead = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const LineProgress p = writer.Progress();
        left += p.LeftBytes;
        const auto sent = static_cast<uint64_t>(device.Sent().size());
        if (p.Left > sent) ahead = std::max(ahead, p.Left - sent);
        return p.Idle;
    }));
    EXPECT_EQ(ahead, 0u) << "characters counted left while the device still held them";
    left += writer.Progress().LeftBytes;
    EXPECT_EQ(left, QByteArray("3536").repeated(30));
    EXPECT_EQ(device.Sent(), left);
}

// A cut lets go no more than the device holds and the rest of the pulse begun: the writer keeps no
// more than two characters in a device that is slow to send them.
TEST(LineWriter, ACutOnASlowDeviceLetsNoMoreGoThanThePulseOnTheLine) {
    SlowDevice device(std::chrono::milliseconds(2));
    LineWriter writer;
    writer.Attach(&device, std::chrono::microseconds(250));
    writer.HandMove(Pulses(1, '4'), 100);
    ASSERT_TRUE(WaitUntil([&] { return device.Sent().size() >= 20; }));
    writer.Cut(1, 400);
    const qsizetype sentAtCut = device.Sent().size();
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    const QByteArray sent = device.Sent();
    // Two in the device, one on its way to it, and the two that finish a pulse whose edge went.
    EXPECT_LE(sent.size() - sentAtCut, 5) << sent.size() << " sent, " << sentAtCut << " at the cut";
    EXPECT_TRUE(QByteArray("4546").repeated(100).startsWith(sent));
    const LineProgress p = writer.Progress();
    ASSERT_EQ(p.Cuts.size(), 1u);
    EXPECT_EQ(p.Cuts[0], std::make_pair(uint64_t(sent.size()) + 1, uint64_t(400)));
}

// A writer held up by a device slower than its schedule goes on from at most a character's time
// behind it: the wait after each pulse (20 ms) still comes before the next, never made up by
// sending the next pulse as soon as the device has room.
TEST(LineWriter, AWriterHeldUpByASlowDeviceKeepsEachPulsesWait) {
    SlowDevice device(std::chrono::milliseconds(8));
    LineWriter writer;
    writer.Attach(&device, std::chrono::microseconds(250));
    std::vector<LineCharacter> pulse = Pulses(1, '4');
    pulse[3].After = std::chrono::milliseconds(20);
    writer.HandMove(pulse, 6);
    ASSERT_TRUE(WaitUntil([&] { return writer.Idle(); }));
    const std::vector<SlowDevice::Clock::time_point> puts = device.Puts();
    ASSERT_EQ(puts.size(), 24u);
    // A busy machine only lengthens the waits; half of it is the least a wait kept can show.
    for (size_t k = 4; k < puts.size(); k += 4)
        EXPECT_GE(puts[k] - puts[k - 1], std::chrono::milliseconds(10)) << "before pulse " << k / 4 + 1;
}

}  // namespace
