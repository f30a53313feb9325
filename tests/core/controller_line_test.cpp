// The feed's place at a lost line, on a line that says it hides 5 characters past what its device
// reports (station.ini's serial_hidden_buffer), with no job: a move toward the wheel counts every
// pulse whose first edge the device took, a move away only those whose first edge left before the
// last 5 characters that went to the device. The device stops inside the hand-over of the
// character the test names, so that a cut and a loss come exactly where they are meant to; a
// pulse is "3536" away from the wheel, "4546" toward it, its first edge its second character.
#include <QByteArray>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "platform/controller_port.h"
#include "test_support.h"
#include "test_support_port.h"

namespace {

// The station's line on a device that stops inside the hand-over of the character the test names
// (HeldCharacters).
class HeldLine : public ControllerPort, public HeldCharacters {
public:
    ~HeldLine() override {
        Go();
        WriterDetach();
    }
    bool Open(int) override {
        open_ = true;
        WriterAttach(std::chrono::nanoseconds(0));
        return true;
    }
    void Close() override {
        WriterDetach();
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    // The line hangs up as a read finds it: the writer stops, the station counts what went, and
    // the line closes once the device has let go of the character it was being handed.
    void HangUp() {
        Writer().Fail({LineFailure::Failed, 0});
        if (OnLineNews) OnLineNews();
        Go();
        Close();
    }

private:
    LineFault Put(char c) override {
        Take(c);
        return {};
    }
    void WriterLost(const LineFault&) override { Close(); }

    bool open_ = false;
};

class ControllerLine : public ::testing::Test {
protected:
    void SetUp() override {
        ts.WriteFile("station.ini", "[platform]\nserial_hidden_buffer=5\n");
        ASSERT_EQ(st.platform.Ini.Whole("platform/serial_hidden_buffer"), 5);
        auto port = std::make_unique<HeldLine>();
        line = port.get();
        st.platform.Controller = std::move(port);
        st.platform.SimController = nullptr;  // it went with the port it sat behind
        st.core.ControllerPort = 1;
        ASSERT_TRUE(OpenControllerLink(st));
    }

    TestStation ts;
    Station& st = *ts;
    HeldLine* line = nullptr;
};

// A move away from the wheel (1-12) cut while the device is handed its second pulse's first edge
// (6): 7 and 8 finish that pulse, 9-12 never go. A move away follows at once (13-24), as STOP's
// lift follows its cut, and the line hangs up with K of its characters gone to the device, the cut
// move ended by then: the last 5 characters that went are the hidden ones, whatever numbers the cut
// left between them. With K = 1 (8, 7, 6, 5 and 13 hidden) or 2, the cut move's second pulse may
// not have reached the machine: the place stands one pulse away from where it began (the numbers
// would say two, the place further from the wheel than the feed). With K = 3 and more its first
// edge went before the hidden ones.
TEST_F(ControllerLine, ALossCountsTheHiddenCharactersThatWentNotTheNumbersACutLeft) {
    const struct {
        int k;
        int64_t place;
    } cases[] = {{0, -1}, {1, -1}, {2, -1}, {3, -2}, {6, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lost with " << c.k << " characters of the second move gone");
        if (!line->IsOpen()) ASSERT_TRUE(line->Open(1));
        const int64_t from = st.core.Gate.FeedPlace;
        const int taken = static_cast<int>(line->Taken().size());
        line->HoldAt(taken + 6);
        ASSERT_EQ(PulseMotorSteps(st, 3, 0, 0), 3);
        ASSERT_TRUE(WaitUntil([&] { return line->Holding(taken + 6); }));
        CutFeedMoves(st);
        ASSERT_EQ(PulseMotorSteps(st, 3, 0, 0), 3);
        line->HoldAt(taken + 8 + c.k + 1);
        ASSERT_TRUE(WaitUntil([&] { return line->Holding(taken + 8 + c.k + 1); }));
        // The cut move has ended with the line up (its last characters may still be hidden).
        ASSERT_TRUE(WaitUntil([&] { return st.core.LineWork.Moves.size() == 1; }));
        line->HangUp();
        ASSERT_TRUE(WaitLineIdle(st));
        EXPECT_EQ(line->Taken().mid(taken), QByteArray("3536" "3536") + QByteArray("3536" "3536").left(c.k + 1));
        EXPECT_EQ(st.core.Gate.FeedPlace - from, c.place);
    }
}

// A move whose end and loss the station reads in one look (its window thread busy while the last
// characters left and the line hung up) is settled as a loss: of three pulses (12 characters) away
// from the wheel, the third's first edge (10) lay among the last 5 that went; of three ten-step
// commands, all three. Toward the wheel every one the device took counts.
TEST_F(ControllerLine, AMoveThatEndsAsTheLossIsSeenIsSettledAsALoss) {
    const struct {
        const char* what;
        std::function<int32_t()> move;
        int64_t place;
    } cases[] = {
        {"three pulses away", [&] { return PulseMotorSteps(st, 3, 0, 0); }, -2},
        {"three pulses toward the wheel", [&] { return PulseMotorSteps(st, 3, 1, 0); }, 3},
        {"three ten-step commands away", [&] { return FeedTenSteps(st, 0, 3); }, 0},
        {"three ten-step commands toward the wheel", [&] { return FeedTenSteps(st, 1, 3); }, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!line->IsOpen()) ASSERT_TRUE(line->Open(1));
        const int64_t from = st.core.Gate.FeedPlace;
        // The station's look at the line held until the line went.
        const std::function<void()> news = std::exchange(line->OnLineNews, [] {});
        ASSERT_EQ(c.move(), 3);
        ASSERT_TRUE(WaitUntil([&] { return line->Writer().Idle(); }));
        QCoreApplication::processEvents();
        ASSERT_FALSE(st.core.LineWork.Moves.empty());
        line->OnLineNews = news;
        line->HangUp();
        EXPECT_TRUE(st.core.LineWork.Moves.empty());
        EXPECT_EQ(st.core.Gate.FeedPlace - from, c.place);
    }
}

}  // namespace
