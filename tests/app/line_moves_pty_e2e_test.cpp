// Feed moves on a line at the machine's rate: the simulated controller behind a pseudo-terminal
// whose far end reads 9600 baud (960 characters a second) and stamps each character as it
// arrives, with a new folder's moves of a thousand pulses (about four seconds on the line). STOP,
// PAUSE and Esc, given through the window system while a move is on the line, cut it between
// characters: nothing of it goes after the pulse the line had begun (counted in the order the far
// end took the characters), and the station's place and the machine's agree. Input that would move the machine while a lift is on the line is refused at
// once and does nothing after it.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "pty_job.h"
#include "test_support.h"

namespace {

const QDateTime ClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));
enum class Cut { Stop, Pause, Esc };

const char* CutName(Cut c) { return c == Cut::Stop ? "STOP" : c == Cut::Pause ? "PAUSE" : "Esc"; }

class PtyLineMoves : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hostStarted);
        UseManualJobClock(st, ClockStart);
        ASSERT_TRUE(LoadMainWindow(st));
        ASSERT_TRUE(ControllerLinkOpen(st));
        st.core.DelayNanosPerCount = 0;
        // A new folder's moves: MOVE-FORWARD and MOVE-BACK (line 20), the AUTO and CUT lifts (lines
        // 128 and 129), a thousand pulses each.
        for (int line : {RegisterLine::M4Steps, RegisterLine::AutoLift, RegisterLine::CutLift})
            SetHeldRegisterText(st, line, "1000");
        side = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        ASSERT_TRUE(Settle());
        ts.Prompts().History.clear();
    }
    void TearDown() override {
        EXPECT_EQ(host.Sim().MalformedPulses(), 0);
        UnloadMainWindow(st);
    }
    Station& SerialStation() {
        host.SetBaud(9600);
        hostStarted = host.Start();
        PlatformConfig config;
        config.Controller = "serial";
        config.SerialDevice = host.SlaveName();
        config.Prompts = "scripted";
        ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
        WireStation(*ts.St);
        ts.St->seams.LineCarried = [this](const QByteArray& left, bool) { left_ += static_cast<uint64_t>(left.size()); };
        return *ts;
    }
    LineWriter& Writer() { return st.platform.Controller->Writer(); }
    // The line at rest: the station's writer idle and every character that left the line arrived
    // at the far end. From here the far end's characters and the writer's numbers run side by side
    // (a cut leaves numbers that never reach the line, so they are lined up again here).
    bool Settle() {
        if (!WaitLineIdle(st)) return false;
        if (!WaitUntil([&] { return cleared_ + static_cast<uint64_t>(host.Sim().ReceivedLog().size()) == left_; }, 30000))
            return false;
        ProcessEventsFor(20);
        if (!ControllerLineIdle(st)) return false;
        offset_ = Writer().HandedNumber() - static_cast<uint64_t>(host.Sim().ReceivedLog().size());
        return true;
    }
    // Every character that left the line has arrived at the far end.
    bool FarEndHasAllThatLeft() {
        return ControllerLineIdle(st) && cleared_ + static_cast<uint64_t>(host.Sim().ReceivedLog().size()) == left_;
    }
    // The writer's number of the character the far end took at `index` of its log.
    uint64_t NumberAt(size_t index) const { return offset_ + index + 1; }
    void ClearFarEnd() {
        offset_ += host.Sim().ReceivedLog().size();
        cleared_ += host.Sim().ReceivedLog().size();
        host.Sim().ClearLog();
    }
    // Waits until `pulses` pulses "4546" (toward the wheel) or "3536" (away) of the move have
    // reached the far end.
    bool WaitForPulses(const QByteArray& pulse, int pulses) {
        return WaitUntil([&] { return host.Sim().ReceivedBytes().count(pulse) >= pulses; }, 30000);
    }
    void Give(Cut cut) {
        switch (cut) {
        case Cut::Stop: QTest::mouseClick(b->BtnReset, Qt::LeftButton); break;
        case Cut::Pause: QTest::keyClick(&GetMain1(st), ' '); break;
        case Cut::Esc: QTest::keyClick(&GetMain1(st), Qt::Key_Escape); break;
        }
    }
    // Gives `cut` during a move of `pulse`s once `before` of them have arrived, then checks at the
    // far end, by the order the characters arrived in there, that the move ends with the pulse the
    // line had begun when the input was taken: no first edge of the move went to the line after the
    // input had cut it but the one the device was being handed then, and the station counted what
    // arrived. The move's characters start at `from` in the far end's log; `at` are the station's
    // and the machine's places taken at rest before the move.
    struct Places {
        int64_t Station = 0, Machine = 0;
    };
    Places PlacesNow() { return {st.core.Gate.FeedPlace, host.Sim().FeedPlace()}; }
    void CutAndCheck(const std::string& what, Places at, Cut cut, const QByteArray& pulse, int before, qsizetype from = 0) {
        ASSERT_TRUE(WaitForPulses(pulse, before)) << what;
        Give(cut);
        // Everything the line's writer had handed its device once the input had been taken.
        const uint64_t handedThen = Writer().HandedNumber();
        // The rest of the move has arrived once four characters more have (the rest of a pulse and
        // what follows it), or the line is at rest.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return NumberAt(host.Sim().ReceivedLog().size()) > handedThen + 4 || FarEndHasAllThatLeft();
            },
            30000))
            << what;
        const QByteArray bytes = host.Sim().ReceivedBytes();
        // The move's pulses: from its first, as long as they run whole.
        qsizetype end = from;
        while (bytes.mid(end, 4) == pulse) end += 4;
        const int pulses = static_cast<int>((end - from) / 4);
        ASSERT_GE(pulses, before) << what;
        int firstEdgesAfter = 0;
        for (qsizetype i = from + 1; i < end; i += 4)
            if (NumberAt(static_cast<size_t>(i)) > handedThen) ++firstEdgesAfter;
        EXPECT_LE(firstEdgesAfter, 1) << what << ": " << pulses << " pulses";
        // Nothing of it came later than the rest of that pulse.
        EXPECT_LE(NumberAt(static_cast<size_t>(end - 1)), handedThen + 3) << what << ": " << pulses << " pulses";
        ASSERT_TRUE(Settle()) << what;
        // The station's place and the machine's moved alike.
        EXPECT_EQ(st.core.Gate.FeedPlace - at.Station, host.Sim().FeedPlace() - at.Machine) << what << ": " << pulses << " pulses";
        ClearFarEnd();
    }
    // The pulses `pulse` the far end took from the start of its log whose first edge the line's
    // writer handed its device after the character numbered `handed`.
    int FirstEdgesAfter(const QByteArray& pulse, uint64_t handed) {
        const QByteArray bytes = host.Sim().ReceivedBytes();
        int n = 0;
        for (qsizetype i = bytes.indexOf(pulse); i >= 0; i = bytes.indexOf(pulse, i + 4))
            if (NumberAt(static_cast<size_t>(i + 1)) > handed) ++n;
        return n;
    }
    QStringList Refusals() {
        QStringList lines;
        for (const auto& p : ts.Prompts().History)
            if (p.Text.contains(", so ")) lines << p.Text;
        return lines;
    }

    // Made before the station, whose line may carry characters as it starts.
    uint64_t left_ = 0;     // the characters that left the line, as the station heard
    uint64_t cleared_ = 0;  // the characters the far end took before its log
    PtyControllerHost host;
    bool hostStarted = false;
    TestStation ts;
    Station& st = SerialStation();
    Auto_Form3* side = nullptr;
    Auto_Form5* b = nullptr;
    uint64_t offset_ = 0;   // the writer's number of the character before the far end's log
};

// MOVE-FORWARD with no job, and an AUTO job's PAUSE lift, cut by each of STOP, PAUSE and Esc about
// a second into their thousand pulses.
TEST_F(PtyLineMoves, StopPauseAndEscCutMoveForwardAndALiftWithinAPulse) {
    for (Cut cut : {Cut::Stop, Cut::Pause, Cut::Esc}) {
        const std::string what = std::string("MOVE-FORWARD, ") + CutName(cut);
        ASSERT_TRUE(Settle()) << what;
        ClearFarEnd();
        const Places at = PlacesNow();
        QTest::mouseClick(b->take_for, Qt::LeftButton);
        CutAndCheck(what, at, cut, "4546", 240);
        EXPECT_EQ(b->ScAlt3->text(), "RESET") << what;
    }
    for (Cut cut : {Cut::Stop, Cut::Pause, Cut::Esc}) {
        const std::string what = std::string("the AUTO job's PAUSE lift, ") + CutName(cut);
        ASSERT_NO_FATAL_FAILURE(ptyjob::SetJob(st, side, b, 1145, true));
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << what;
        ASSERT_TRUE(Settle()) << what;
        const Places at = PlacesNow();
        QTest::keyClick(&GetMain1(st), ' ');
        // The panel shows the PAUSE at once, not after its lift.
        EXPECT_EQ(b->ScAlt3->text(), "PAUSE") << what;
        ASSERT_TRUE(WaitForPulses("3536", 1)) << what;
        CutAndCheck(what, at, cut, "3536", 240, host.Sim().ReceivedBytes().indexOf("3536"));
        EXPECT_EQ(b->ScAlt3->text(), cut == Cut::Stop ? "RESET" : "PAUSE") << what;
        if (cut != Cut::Stop) QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        ASSERT_TRUE(Settle()) << what;
        ClearFarEnd();
    }
}

// A CUT job's way back to the stone's cut place after STOP's lift of a thousand pulses, cut by
// Esc (the job pauses where the feed stands, with no lift), PAUSE (its lift follows) and STOP.
TEST_F(PtyLineMoves, StopPauseAndEscCutTheWayBackToTheStonesCut) {
    ASSERT_NO_FATAL_FAILURE(ptyjob::SetJob(st, side, b, 1145, false));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    AdvanceJobClockOnLine(st, 1);
    ASSERT_GT(st.core.Job.Fed.Value, 0);
    QTest::mouseClick(b->BtnReset, Qt::LeftButton);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(JobFeedBehind(st), 0);  // no job: nothing is behind
    for (Cut cut : {Cut::Esc, Cut::Pause, Cut::Stop}) {
        const std::string what = std::string("the way back, ") + CutName(cut);
        ClearFarEnd();
        const double fed = st.core.Job.Fed.Value;
        const Places at = PlacesNow();
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << what;
        // At least the most of the lift of a thousand that Esc's cut can have left behind: what is
        // still behind plus what the way back has already counted (a busy machine's click returns
        // after the line has begun).
        ASSERT_GE(JobFeedBehind(st) + (st.core.Gate.FeedPlace - at.Station), 500) << what;
        // START's own characters first.
        ASSERT_TRUE(WaitForPulses("4546", 1)) << what;
        CutAndCheck(what, at, cut, "4546", 240, host.Sim().ReceivedBytes().indexOf("4546"));
        // The way back cuts nothing.
        EXPECT_EQ(st.core.Job.Fed.Value, fed) << what;
        EXPECT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::None) << what;
        EXPECT_EQ(b->ScAlt3->text(), cut == Cut::Stop ? "RESET" : "PAUSE") << what;
        // The next START finds the feed behind the cut place again: Esc's job and PAUSE's are
        // stopped (Esc's stands where Esc left it, PAUSE's has lifted).
        if (cut != Cut::Stop) QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        ASSERT_TRUE(Settle()) << what;
    }
}

// STOP given during an AUTO job's PAUSE lift of a thousand pulses, 240 pulses into it, and once it
// has ended: either way the feed ends a whole lift back from where the job cut, as after STOP alone.
// STOP that cuts the lift lifts the rest of it, from the station's place, which never stands behind
// the feed: at most the pulses the line's hidden characters (64 by default) may hold more.
TEST_F(PtyLineMoves, StopLeavesTheFeedAWholeLiftBackAlsoWhenItCutsPausesLift) {
    for (const bool cutShort : {true, false}) {
        const std::string what = cutShort ? "STOP during PAUSE's lift" : "STOP after PAUSE's lift";
        ASSERT_NO_FATAL_FAILURE(ptyjob::SetJob(st, side, b, 1145, true));
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        AdvanceJobClockOnLine(st, 1);
        ASSERT_TRUE(Settle()) << what;
        ClearFarEnd();
        const Places at = PlacesNow();
        QTest::keyClick(&GetMain1(st), ' ');
        if (cutShort)
            ASSERT_TRUE(WaitForPulses("3536", 240)) << what;
        else
            ASSERT_TRUE(Settle()) << what;
        QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        ASSERT_TRUE(Settle()) << what;
        EXPECT_EQ(b->ScAlt3->text(), "RESET") << what;
        const int64_t back = at.Machine - host.Sim().FeedPlace();
        EXPECT_GE(back, 1000) << what;
        EXPECT_LE(back, cutShort ? 1000 + 64 / 4 + 1 : 1000) << what;
        EXPECT_EQ(st.core.Gate.FeedPlace - at.Station, host.Sim().FeedPlace() - at.Machine) << what;
        ClearFarEnd();
    }
}

// START, MOVE-FORWARD and MOVE-BACK given while a PAUSE's lift and a STOP's lift are on the line:
// each refused at once with the guard's line, and nothing of them reaches the line after the lift.
TEST_F(PtyLineMoves, InputThatWouldMoveTheMachineDuringALiftIsRefusedAndDoesNothingAfterIt) {
    for (const bool stop : {false, true}) {
        const std::string what = stop ? "STOP's lift" : "PAUSE's lift";
        ASSERT_NO_FATAL_FAILURE(ptyjob::SetJob(st, side, b, 1145, true));
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        AdvanceJobClockOnLine(st, 1);
        ASSERT_TRUE(Settle()) << what;
        ClearFarEnd();
        const int64_t placeAt = st.core.Gate.FeedPlace, farAt = host.Sim().FeedPlace();
        const QString state = stop ? "RESET" : "PAUSE";
        if (stop)
            QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        else
            QTest::keyClick(&GetMain1(st), ' ');
        ASSERT_TRUE(WaitForPulses("3536", 100)) << what;
        ts.Prompts().History.clear();
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        QTest::mouseClick(b->take_for, Qt::LeftButton);
        QTest::mouseClick(b->take_back, Qt::LeftButton);
        // Each refused at once, while the lift is still on the line.
        EXPECT_TRUE(FeedMoveOnLine(st)) << what;
        EXPECT_EQ(b->ScAlt3->text(), state) << what;
        const QString moving = "The feed is moving (the bruting job's lift or way back to the stone's cut place), so ";
        EXPECT_EQ(Refusals(),
                  (QStringList{moving + "no job starts; STOP, PAUSE or Esc stops the move.",
                               moving + "MOVE-FORWARD and MOVE-BACK do not move the feed; STOP, PAUSE or Esc stops the move.",
                               moving + "MOVE-FORWARD and MOVE-BACK do not move the feed; STOP, PAUSE or Esc stops the move."}))
            << what;
        ASSERT_TRUE(Settle()) << what;
        // The refusals' notice went with the lift.
        EXPECT_NE(ts.Prompts().StandingNotice, QString("Machine")) << what;
        // The lift whole, and nothing after it: no run started, no move.
        const QByteArray bytes = host.Sim().ReceivedBytes();
        EXPECT_EQ(bytes.count("3536"), 1000) << what;
        EXPECT_FALSE(bytes.contains('0')) << what;
        EXPECT_FALSE(bytes.contains("4546")) << what;
        EXPECT_TRUE(bytes.endsWith(stop ? "222JC" : "222J")) << what << ": " << bytes.right(12).toStdString();
        EXPECT_EQ(b->ScAlt3->text(), state) << what;
        EXPECT_EQ(st.core.Gate.FeedPlace - placeAt, -1000) << what;
        EXPECT_EQ(host.Sim().FeedPlace() - farAt, -1000) << what;
        if (!stop) QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        ASSERT_TRUE(Settle()) << what;
        ClearFarEnd();
    }
}

// The feed scroll's arrows held and let go, each way: held a second (the press's own step, then
// ten repeats after the bar's first half second), two seconds (31 steps) and five (91); held, then
// STOP, PAUSE or Esc with the button still down, the bar still repeating, then let go; and the jogs
// held. The repeats come once the press's own step has gone, each as soon as the line has carried
// two pulses more: six times as fast as the bar's timer makes them, eight times as fast as the line
// carries a step of 16 pulses. Nothing of the
// press reaches the line after the pulse the line had begun when it ended, the held arrow moved the
// feed while held, and the station's place and the machine's agree.
TEST_F(PtyLineMoves, AHeldScrollArrowOrJogEndsWithThePulseOnTheLine) {
    // A scroll step of 16 pulses, a feed's.
    SetHeldRegisterText(st, RegisterLine::FeedMSteps, "16");
    QScrollBar* scroll = b->FeedCont;
    const QPoint right(scroll->width() - 4, scroll->height() / 2), left(4, scroll->height() / 2);
    enum class End { Release, Stop, Pause, Esc };
    const struct {
        const char* what;
        QWidget* control;
        std::optional<QPoint> at;
        QByteArray pulse;
        int steps;  // of a scroll arrow: the press's own and its repeats
        End end;
    } cases[] = {
        {"the arrow toward the wheel, 1 s", scroll, right, "4546", 11, End::Release},
        {"the arrow toward the wheel, 2 s", scroll, right, "4546", 31, End::Release},
        {"the arrow toward the wheel, 5 s", scroll, right, "4546", 91, End::Release},
        {"the arrow away from the wheel, 1 s", scroll, left, "3536", 11, End::Release},
        {"the arrow away from the wheel, 2 s", scroll, left, "3536", 31, End::Release},
        {"the arrow away from the wheel, 5 s", scroll, left, "3536", 91, End::Release},
        {"the arrow toward the wheel, STOP", scroll, right, "4546", 31, End::Stop},
        {"the arrow away from the wheel, PAUSE", scroll, left, "3536", 31, End::Pause},
        {"the arrow toward the wheel, Esc", scroll, right, "4546", 31, End::Esc},
        {"the jog R1", b->revr[0], std::nullopt, "4546", 0, End::Release},
        {"the jog F1", b->forw[0], std::nullopt, "3536", 0, End::Release},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Settle()) << c.what;
        ClearFarEnd();
        // The scroll at 0, as the last job's end leaves it: STOP's reset brings it back to 0 with a
        // step of its own, away from the wheel after the arrow toward it.
        st.bruting.FeedScroll = st.bruting.LastHandValue = 0;
        st.BrutingPanel().ShowWorkingValues();
        const Places at = PlacesNow();
        const auto pulses = [&] { return static_cast<int>(host.Sim().ReceivedBytes().count(c.pulse)); };
        PressThroughWindowSystem(c.control, Qt::LeftButton, c.at);
        const int timer = c.control == scroll ? ptyjob::ScrollRepeatTimer(scroll) : 0;
        if (c.control == scroll) {
            ASSERT_NE(timer, 0) << c.what;
            // The press's own step goes whole before the bar repeats.
            ASSERT_TRUE(WaitForPulses(c.pulse, 16)) << c.what;
            for (int step = 1; step < c.steps; ++step) {
                const int had = pulses();
                ptyjob::RepeatScroll(scroll, timer);
                // No more than one step waits behind the one on the line.
                ASSERT_LE(FeedMovesOnLineOf(st, MachineActor::ScrollMove), 2) << c.what << ": step " << step;
                ASSERT_TRUE(WaitUntil([&] { return pulses() >= had + 2; }, 30000)) << c.what << ": step " << step;
            }
        } else {
            ASSERT_TRUE(WaitForPulses(c.pulse, 100)) << c.what;
        }
        switch (c.end) {
        case End::Release: ReleaseThroughWindowSystem(c.control, Qt::LeftButton, c.at); break;
        case End::Stop: Give(Cut::Stop); break;
        case End::Pause: Give(Cut::Pause); break;
        case End::Esc: Give(Cut::Esc); break;
        }
        // Everything the writer had handed its device once the press had ended.
        const uint64_t handedThen = Writer().HandedNumber();
        if (c.end != End::Release) {
            // The button still down: the bar would repeat its step.
            for (int repeat = 0; repeat < 5; ++repeat) ptyjob::RepeatScroll(scroll, timer);
            ReleaseThroughWindowSystem(c.control, Qt::LeftButton, c.at);
        }
        ASSERT_TRUE(Settle()) << c.what;
        const int moved = pulses();
        EXPECT_LE(FirstEdgesAfter(c.pulse, handedThen), 1) << c.what << ": " << moved << " pulses";
        // The held arrow moved the feed more than its press's own step of 16 pulses.
        EXPECT_GT(moved, c.control == scroll ? 16 : 100) << c.what;
        EXPECT_EQ(st.core.Gate.FeedPlace - at.Station, host.Sim().FeedPlace() - at.Machine) << c.what;
        EXPECT_EQ(MachineHolder(st), MachineActor::Nobody) << c.what;
    }
}

}  // namespace
