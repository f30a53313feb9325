// The sequences that wait for a move on the line, on a bruting machine with no window whose
// simulated controller takes the line's characters as the line's writer hands them over, with a
// millisecond's delay after each feed pulse (line 21): a job's end lifts, then resets; STOP, PAUSE
// and Esc given during that lift; the job's tick while its way back to the stone's cut place is on
// the line; the two-click move's report; and every other control that would move the machine,
// refused at once while a move is on the line.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "bruting/bruting_test_station.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/measuring_view_mouse.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

// A pulse of 5 microns (10 microns a feed step of two pulses), a feed of 4 pulses; the CUT lift of
// 300 pulses, MOVE-FORWARD and MOVE-BACK of 400. A pulse and its delay take about a millisecond.
constexpr int CutLift = 300, MovePulses = 400;

class LineSequences : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
        sim = st.platform.SimController;
        for (auto [line, text] : std::initializer_list<std::pair<int, const char*>>{
                 {RegisterLine::FeedStepMulti, "10"},
                 {RegisterLine::M3MoveSteps, "2"},
                 {RegisterLine::FeedMSteps, "2"},
                 {RegisterLine::AlwaysResetTime, "1"},
                 {RegisterLine::CutLift, "300"},
                 {RegisterLine::M4Steps, "400"},
                 {RegisterLine::M4Speed, "1000"},
                 {RegisterLine::M4Dir, "0"},
                 {RegisterLine::ShouldM2Stop, "0"},
                 {RegisterLine::FeedRateUp, "5"},
                 {RegisterLine::FeedRateDown, "0"},
                 {RegisterLine::CutDirection, "1"},
                 {RegisterLine::ModeCut, "1"},
                 {RegisterLine::ModeAuto, "0"},
                 {RegisterLine::ModeZoet, "0"}})
            SetHeldRegisterText(st, line, text);
        st.core.Cycle = OneRowCycle(2);
        // A thousand counts of a microsecond after each pulse.
        st.core.DelayNanosPerCount = 1000;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, ClockStart);
        st.core.DataFolder = ts.Folder.path();
        ts.Prompts().Default = PromptAnswer::Yes;
    }
    void TearDown() override {
        EXPECT_TRUE(WaitLineIdle(st));
        EXPECT_EQ(sim->MalformedPulses(), 0);
        EXPECT_EQ(st.core.Gate.FeedPlace, sim->FeedPlace());
    }
    // A CUT job of `pulses` pulses to cut, started.
    void StartJob(int pulses) {
        TypeJobAmount(st.core.Job.Target, QString::number(pulses * 5));
        TypeJobAmount(st.core.Job.Safety, "0");
        TypeJobAmount(st.core.Job.OffTime, "1");
        TypeJobAmount(st.core.Job.Fed, "0");
        ForgetStoneCut(st);
        BtnStart_Click(st);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
        ASSERT_TRUE(WaitLineIdle(st));
    }
    // Waits until the machine's feed has gone `pulses` from `from`, toward the wheel or away.
    bool MovedBy(int64_t from, int pulses) {
        return WaitUntil([&] { return std::abs(sim->FeedPlace() - from) >= pulses; }, 30000);
    }
    // The bruting log's lines of jobs (its first line names the columns).
    QList<QByteArray> BrutingLogLines() const {
        QFile log(ts.Folder.path() + "/20260302.txt");
        if (!log.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("Stone_ID,"); });
        return lines;
    }
    // The guard's lines told since the history was cleared.
    QStringList Refusals() {
        QStringList lines;
        for (const auto& p : ts.Prompts().History)
            if (p.Text.contains(", so ")) lines << p.Text;
        return lines;
    }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
};

// A job of one pulse: the first second feeds it, the next finds nothing left and ends the job,
// which lifts the CUT lift and then resets, RESET lifting it again. STOP, PAUSE and Esc given a
// hundred pulses into the first lift cut it and act as they do; the end's own steps follow only
// where the job is still ending.
TEST_F(LineSequences, TheJobsEndResetsAfterItsLiftAndStopPauseAndEscActDuringIt) {
    enum class Given { Nothing, Stop, Pause, Esc };
    const struct {
        const char* what;
        Given given;
        const char* state;       // the run's state once the line is at rest
        bool resetLifts;         // a lift follows the cut one (STOP's, PAUSE's, the end's RESET's)
        qsizetype endLines;      // bruting-log lines the job's end writes
        bool processOver;
    } cases[] = {
        {"nothing given", Given::Nothing, "RESET", true, 1, true},
        {"STOP", Given::Stop, "RESET", true, 1, false},
        {"PAUSE", Given::Pause, "PAUSE", true, 1, false},
        // Esc stops the feed where it is: the end resets without a lift.
        {"Esc", Given::Esc, "RESET", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartJob(1));
        AdvanceJobClockOnLine(st, 1);
        ASSERT_EQ(st.core.Job.Fed.Value, 5);
        const qsizetype linesBefore = BrutingLogLines().size();
        const int64_t at = sim->FeedPlace();
        HideBusyCover(st);
        AdvanceJobClock(st, 1);
        // The end's lift is on the line; the job is not reset before it has ended.
        ASSERT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::Ending);
        EXPECT_EQ(st.bruting.BrutingRunState(), "RUNNING");
        ASSERT_TRUE(MovedBy(at, 100));
        switch (c.given) {
        case Given::Nothing: break;
        case Given::Stop: BtnReset_Click(st); break;
        case Given::Pause: BtnPause_Click(st); break;
        case Given::Esc: HandleCommandKey(st, 27); break;
        }
        ASSERT_TRUE(WaitLineIdle(st));
        EXPECT_EQ(st.bruting.BrutingRunState(), c.state);
        EXPECT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::None);
        const int64_t back = at - sim->FeedPlace();
        if (c.given == Given::Nothing) {
            EXPECT_EQ(back, 2 * CutLift);
        } else if (c.resetLifts) {
            EXPECT_GE(back, CutLift + 100);
            EXPECT_LT(back, 2 * CutLift);
        } else {
            EXPECT_GE(back, 100);
            EXPECT_LT(back, CutLift);
        }
        EXPECT_EQ(BrutingLogLines().size() - linesBefore, c.endLines);
        EXPECT_EQ(ProcessOverShown(st), c.processOver);
        EXPECT_EQ(st.core.Gate.FeedPlace, sim->FeedPlace());
        if (st.bruting.BrutingRunState() != "RESET") BtnReset_Click(st);
        ASSERT_TRUE(WaitLineIdle(st));
        HideBusyCover(st);
    }
}

// The way back to the stone's cut place is a state of the job: its tick does not feed while it is
// on the line. Esc cuts it and pauses the job where the feed stands, with no lift (it would
// otherwise feed the rest of the way in air at the feed's pace); START comes back the rest.
TEST_F(LineSequences, TheJobsTickDoesNotFeedWhileItsWayBackIsOnTheLine) {
    ASSERT_NO_FATAL_FAILURE(StartJob(400));
    AdvanceJobClockOnLine(st, 1);
    const int64_t cut = sim->FeedPlace();
    // STOP's lift, then START: the way back to the cut place.
    BtnReset_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    ASSERT_EQ(sim->FeedPlace(), cut - CutLift);
    // The job's target again, as the side panel's box holds it (the last job's refresh took the
    // plan's, which this station has none of).
    TypeJobAmount(st.core.Job.Target, "2000");
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    EXPECT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::ComingBack);
    ASSERT_TRUE(MovedBy(cut - CutLift, 50));
    const double fed = st.core.Job.Fed.Value;
    AdvanceJobClock(st, 3);
    // Three seconds with the way back on the line: no feed goes with it.
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sim->FeedPlace(), cut);
    EXPECT_EQ(st.core.Job.Fed.Value, fed);
    EXPECT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::None);
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(sim->FeedPlace(), cut + 4);

    // Esc cuts the next way back: the job pauses where the feed stopped, and a second of its clock
    // feeds nothing.
    BtnPause_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    const int64_t paused = sim->FeedPlace();
    BtnStart_Click(st);
    ASSERT_TRUE(MovedBy(paused, 100));
    HandleCommandKey(st, 27);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(st.bruting.BrutingRunState(), "PAUSE");
    EXPECT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::None);
    const int64_t stopped = sim->FeedPlace();
    EXPECT_GT(stopped, paused);
    EXPECT_LT(stopped, cut + 4);
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(sim->FeedPlace(), stopped);
    // START comes back the rest to the cut place in one move, then the job feeds from there; the
    // way back cut nothing.
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sim->FeedPlace(), cut + 4);
    EXPECT_EQ(st.core.Job.Fed.Value, 4 * 5 + fed);
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(sim->FeedPlace(), cut + 8);
    EXPECT_EQ(st.core.Job.Fed.Value, 8 * 5 + fed);
}

// The two-click move says what it moved once the move has ended: all of it, or what went before
// Esc cut it.
TEST_F(LineSequences, TheTwoClickMoveReportsFromItsEnd) {
    // 0.13 mm at 10 microns a step: one ten-step command and three pulses.
    ASSERT_TRUE(TwoClickFeedMove(st, "0.13"));
    // Nothing is said inside the hand-over: the report comes from the event loop.
    EXPECT_TRUE(ts.Prompts().History.empty());
    ASSERT_TRUE(WaitLineIdle(st));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "The feed motor was moved 13 steps forward (0.130 mm at 10 microns a step).");
    // Nine single steps of a tenth of a second each: Esc after the first.
    ts.Prompts().History.clear();
    st.core.StepDelay[0] = 100000 / 3;
    const int64_t at = sim->FeedPlace();
    ASSERT_TRUE(TwoClickFeedMove(st, "-0.09"));
    ASSERT_TRUE(MovedBy(at, 1));
    HandleCommandKey(st, 27);
    ASSERT_TRUE(WaitLineIdle(st));
    const int64_t moved = at - sim->FeedPlace();
    EXPECT_GE(moved, 1);
    EXPECT_LT(moved, 9);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith(
        "The feed motor was moved " + QString::number(moved) + " steps back ("))
        << ts.Prompts().History[0].Text.toStdString();
    EXPECT_TRUE(ts.Prompts().History[0].Text.endsWith(" of the 9 asked."));
    st.core.StepDelay[0] = 0;
}

// While MOVE-FORWARD is on the line every other control that would start or move the machine is
// refused at once with the guard's line, and none of them acts after it; STOP still cuts it.
TEST_F(LineSequences, ControlsThatWouldMoveTheMachineDuringAMoveAreRefusedAndNotKeptForAfterIt) {
    const QString moving = "The feed is moving (MOVE-FORWARD or MOVE-BACK), so ";
    const QString end = "; STOP, PAUSE or Esc stops the move.";
    const struct {
        const char* what;
        std::function<void()> give;
        QString line;  // the guard's line
    } controls[] = {
        {"START", [&] { BtnStart_Click(st); }, moving + "no job starts" + end},
        {"MOVE-FORWARD", [&] { LiftFeed(st, true); }, moving + "MOVE-FORWARD and MOVE-BACK do not move the feed" + end},
        {"MOVE-BACK", [&] { LiftFeed(st, false); }, moving + "MOVE-FORWARD and MOVE-BACK do not move the feed" + end},
        {"the jog",
         [&] {
             WindowSystemButton held;
             JogPressed(st, true, 0, Qt::LeftButton);
             JogTick(st, true, 0);
             held.Release();
             EndJog(st);
         },
         moving + "the feed jog does not move the feed" + end},
        {"the feed scroll", [&] { FeedScrollTurned(st, st.bruting.FeedScroll + 1, Qt::NoButton); },
         moving + "the feed scroll does not move the feed" + end},
        {"a micron move", [&] { MicronMove(st, "0.5", 1000, "10", 0); },
         moving + "the micron move does not move the feed" + end},
        {"a two-click move", [&] { TwoClickFeedMove(st, "0.13"); },
         moving + "the two-click feed move does not move the feed" + end},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        const int64_t at = sim->FeedPlace();
        const int runs = sim->RunStarts();
        const QString runState = st.bruting.BrutingRunState();
        {
            const EventDeliveryScope click;
            LiftFeed(st, true);
        }
        ASSERT_TRUE(MovedBy(at, 50));
        ts.Prompts().History.clear();
        {
            const EventDeliveryScope input;
            c.give();
        }
        EXPECT_EQ(Refusals(), QStringList{c.line});
        // The marking table would not start either.
        EXPECT_EQ(MachineCommandRefusal(st, GuardedCommand::MarkingTableStart),
                  moving + "the marking table does not start" + end);
        ASSERT_TRUE(WaitLineIdle(st));
        // MOVE-FORWARD whole, and nothing of the refused control after it.
        EXPECT_EQ(sim->FeedPlace() - at, MovePulses);
        EXPECT_EQ(sim->RunStarts(), runs);
        EXPECT_EQ(st.bruting.BrutingRunState(), runState);
        EXPECT_FALSE(st.bruting.BrutingRunActive());
        EXPECT_TRUE(MachineCommandRefusal(st, GuardedCommand::JobStart).isEmpty());
    }
    // STOP cuts the move: the station's place is the machine's.
    const int64_t at = sim->FeedPlace();
    LiftFeed(st, false);
    ASSERT_TRUE(MovedBy(at, 50));
    BtnReset_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_LT(at - sim->FeedPlace(), MovePulses);
    EXPECT_EQ(st.core.Gate.FeedPlace, sim->FeedPlace());
}

// A held jog stops at STOP, at PAUSE's Space and at Esc, the button still down: the tick on the
// line is cut between characters, and the jog's next ticks move nothing until it is pressed again.
TEST_F(LineSequences, StopPauseAndEscEndAHeldJogNotOnlyItsTick) {
    SetHeldRegisterText(st, RegisterLine::AutoLift, "100000");
    const struct {
        const char* what;
        std::function<void()> give;
    } stops[] = {
        {"STOP", [&] { BtnReset_Click(st); }},
        {"Space", [&] { HandleCommandKey(st, ' '); }},
        {"Esc", [&] { HandleCommandKey(st, 27); }},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(WaitLineIdle(st));
        const int64_t from = sim->FeedPlace();
        WindowSystemButton held;
        ASSERT_TRUE(JogPressed(st, true, 0, Qt::LeftButton));
        ASSERT_TRUE(WaitUntil([&] {
            JogTick(st, true, 0);
            return std::abs(sim->FeedPlace() - from) >= 50;
        }));
        {
            const EventDeliveryScope key;
            s.give();
        }
        ASSERT_TRUE(WaitLineIdle(st));
        const int64_t stopped = sim->FeedPlace();
        // The button is still down: the jog's timer goes on ticking.
        for (int tick = 0; tick < 5; ++tick) {
            JogTick(st, true, 0);
            ASSERT_TRUE(WaitLineIdle(st));
        }
        EXPECT_EQ(sim->FeedPlace(), stopped);
        EXPECT_NE(st.core.Gate.Holder, MachineActor::Jog);
        EXPECT_EQ(st.core.Gate.FeedPlace, sim->FeedPlace());
        held.Release();
        EndJog(st);
    }
}

}  // namespace
