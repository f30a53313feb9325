// One holder at a time owns the machine: every output that moves it leaves through the one guard,
// which sends what the holder asks (and, while a job pauses, the manual feed move it lends the
// machine to, within its amount to cut) and refuses the rest, telling why. Checked at the output,
// the simulated controller and the step record, on a bruting machine with no window.
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <optional>
#include <vector>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "bruting/bruting_test_station.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/measuring_view_mouse.h"
#include "marking/marking_internal.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

// The feed's characters: one pulse toward the wheel, one away (direction signal 0).
const QByteArray Forward = "4546";
const QByteArray Back = "3536";

class MachineHolderTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
        sim = st.platform.SimController;
        for (auto [line, text] : std::initializer_list<std::pair<int, const char*>>{
                 // A feed step is 2.5 microns in two pulses: a pulse moves 1.25 microns, a feed of
                 // four steps eight pulses (10 microns).
                 {RegisterLine::FeedStepMulti, "2.5"},
                 {RegisterLine::M3MoveSteps, "2"},
                 {RegisterLine::FeedMSteps, "4"},
                 {RegisterLine::AlwaysResetTime, "1"},
                 {RegisterLine::CutLift, "0"},
                 {RegisterLine::AutoLift, "3"},   // the jog: 3 pulses a tick
                 {RegisterLine::M4Steps, "5"},    // MOVE-FORWARD: 5 pulses
                 {RegisterLine::M4Speed, "0"},
                 {RegisterLine::M4Dir, "0"},
                 {RegisterLine::ShouldM2Stop, "0"},
                 {RegisterLine::FeedRateUp, "5"},
                 {RegisterLine::FeedRateDown, "0"},
                 {RegisterLine::ModeCut, "1"},
                 {RegisterLine::ModeAuto, "0"},
                 {RegisterLine::ModeZoet, "0"},
                 {RegisterLine::CutDirection, "1"}})
            SetHeldRegisterText(st, line, text);
        st.core.Cycle = SmallCycle();
        st.core.Cycle.FeedSteps = {4, 4, 4, 0};
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, ClockStart);
        st.core.DataFolder = ts.Folder.path();
        sim->ClearLog();
    }
    void TearDown() override { EXPECT_EQ(sim->MalformedPulses(), 0); }

    void SetJob(const char* target, const char* fed, const char* offTime) {
        TypeJobAmount(st.core.Job.Target, target);
        TypeJobAmount(st.core.Job.Safety, "0");
        TypeJobAmount(st.core.Job.Fed, fed);
        TypeJobAmount(st.core.Job.OffTime, offTime);
    }
    // START, then the job's amounts again (START's refresh fills them from the plan).
    void StartJob(const char* target, const char* fed, const char* offTime = "3") {
        // A START during a move (the last case's lift) is refused: the line comes to rest first.
        ASSERT_TRUE(WaitLineIdle(st));
        SetJob(target, fed, offTime);
        BtnStart_Click(st);
        SetJob(target, fed, offTime);
    }
    // What reached the controller since the last look, once the line is at rest.
    QByteArray Sent() {
        EXPECT_TRUE(WaitLineIdle(st));
        const QByteArray bytes = sim->ReceivedBytes();
        sim->ClearLog();
        return bytes;
    }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
};

// Who holds the machine while an origin asks.
enum class Holder { Nobody, JobRunning, JobPaused, MarkingRun, Homing, ManualMarking, JogHeld };

// What an origin asks for: feed pulses toward the wheel or away, or table steps.
enum class Output { FeedForward, FeedBack, TableSteps };

// How an output ends: sent, refused, or sent on a paused job's loan (counted as fed).
enum class Outcome { Sent, Refused, Lent };

struct Origin {
    const char* Name;
    Output Out;
    int Asked;  // pulses or steps
    std::function<void(Station&)> Ask;
};

TEST_F(MachineHolderTable, EachOutputGoesOnlyForTheOneWhoHoldsTheMachine) {
    // The job's own feed and lift are asked as the job asks them; the manual moves through their own
    // commands, as the operator's event delivers them; the marking table's work as its runs take
    // the machine.
    auto job = [](int direction) {
        return [direction](Station& st) {
            const MachineAsk ask(st, MachineActor::BrutingJob);
            PulseMotorSteps(st, 3, direction, 0);
        };
    };
    auto table = [](MachineActor who) {
        return [who](Station& st) {
            // The work's own steps while it holds the machine; otherwise it takes the machine, as its
            // run does.
            std::optional<MachineAsk> own;
            std::optional<MachineHold> hold;
            if (st.core.Gate.Holder == who)
                own.emplace(st, who);
            else
                hold.emplace(st, who);
            for (int i = 0; i < 3; ++i) StepMotor(st, 1, 0);
        };
    };
    const Origin origins[] = {
        {"job feed", Output::FeedForward, 3, job(1)},
        {"job lift", Output::FeedBack, 3, job(0)},
        {"jog", Output::FeedForward, 3,
         [](Station& st) {
             // The jog picture R1: a press, a tick, the release (or, while the jog already holds the
             // machine, its own tick).
             const bool held = st.core.Gate.Holder == MachineActor::Jog;
             std::optional<WindowSystemButton> button;
             if (!held) button.emplace();
             if (held || JogPressed(st, true, 0, Qt::LeftButton)) JogTick(st, true, 0);
             // Released once the line has carried the tick's pulses: the release cuts the rest.
             if (!held) {
                 EXPECT_TRUE(WaitLineIdle(st));
                 EndJog(st);
             }
         }},
        {"scroll", Output::FeedForward, 8,
         [](Station& st) { FeedScrollTurned(st, st.bruting.LastHandValue + 1); }},
        {"MOVE-FORWARD", Output::FeedForward, 5, [](Station& st) { LiftFeed(st, true); }},
        {"micron move", Output::FeedForward, 3,
         [](Station& st) {
             // 7.5 microns at 2.5 microns a step: 3 steps.
             st.core.TwoClickYText = "0.0075";
             MicronMoveSidePanel(st);
         }},
        {"two-click move", Output::FeedForward, 3, [](Station& st) { TwoClickFeedMove(st, "0.0075"); }},
        {"marking run", Output::TableSteps, 3, table(MachineActor::MarkingRun)},
        {"homing", Output::TableSteps, 3, table(MachineActor::Homing)},
        {"manual sequence", Output::TableSteps, 3, table(MachineActor::ManualMarking)},
        {"measuring run", Output::TableSteps, 3,
         [](Station& st) {
             // A measuring run's stage turns, which a job lets go (it does not use the stage).
             const MachineAsk turns(st, MachineActor::Measuring);
             for (int i = 0; i < 3; ++i) StepMotor(st, 1, 0);
         }},
    };
    using O = Outcome;
    const struct {
        Holder holder;
        const char* name;
        std::vector<Outcome> outcomes;  // by origin, in the order above
    } rows[] = {
        {Holder::Nobody, "nobody",
         {O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Sent, O::Sent}},
        {Holder::JobRunning, "a running job",
         {O::Sent, O::Sent, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused,
          O::Refused, O::Sent}},
        {Holder::JobPaused, "a paused job",
         {O::Sent, O::Sent, O::Lent, O::Lent, O::Lent, O::Lent, O::Lent, O::Refused, O::Refused, O::Refused, O::Sent}},
        {Holder::MarkingRun, "a marking run",
         {O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Sent, O::Refused,
          O::Refused, O::Refused}},
        {Holder::Homing, "a homing",
         {O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Sent,
          O::Refused, O::Refused}},
        {Holder::ManualMarking, "the manual sequence",
         {O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused,
          O::Sent, O::Refused}},
        {Holder::JogHeld, "a held jog",
         {O::Refused, O::Refused, O::Sent, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused, O::Refused,
          O::Refused, O::Refused}},
    };
    auto& prompts = ts.Prompts();
    prompts.Default = PromptAnswer::Yes;  // the micron move's question
    for (const auto& row : rows) {
        for (size_t o = 0; o < std::size(origins); ++o) {
            const Origin& origin = origins[o];
            const Outcome expected = row.outcomes[o];
            const std::string what = std::string(origin.Name) + " while " + row.name + " holds the machine";
            // The holder, fresh for each origin.
            SetJob("1000", "0", "3");
            std::optional<marking::RunScope> marking;
            std::optional<MachineHold> sequence;
            std::optional<WindowSystemButton> jogButton;
            switch (row.holder) {
            case Holder::Nobody: break;
            case Holder::JobRunning:
            case Holder::JobPaused:
                StartJob("1000", "0");
                ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING") << what;
                // START's way back to where an earlier row's job cut goes whole before a PAUSE.
                ASSERT_TRUE(WaitLineIdle(st)) << what;
                if (row.holder == Holder::JobPaused) BtnPause_Click(st);
                break;
            case Holder::MarkingRun: marking.emplace(st); break;
            case Holder::Homing: marking.emplace(st, MachineActor::Homing); break;
            case Holder::ManualMarking:
                sequence.emplace(st, MachineActor::ManualMarking);
                st.marking.Panel.Running = true;
                break;
            case Holder::JogHeld:
                jogButton.emplace();
                ASSERT_TRUE(JogPressed(st, false, 0, Qt::LeftButton)) << what;
                break;
            }
            Sent();
            const int64_t steps = st.core.Steps.Total;
            const double fed = st.core.Job.Fed.Value;
            prompts.History.clear();
            {
                // The operator's input comes through the application's event delivery.
                const EventDeliveryScope delivery;
                origin.Ask(st);
            }
            const QByteArray bytes = Sent();
            const int64_t moved = origin.Out == Output::TableSteps
                                      ? st.core.Steps.Total - steps
                                      : bytes.count(origin.Out == Output::FeedForward ? Forward : Back);
            std::vector<QString> notices;
            for (const auto& p : prompts.History)
                if (p.Text.contains(", so ") || p.Text.startsWith("Marking table running")) notices.push_back(p.Text);
            switch (expected) {
            case Outcome::Sent:
                EXPECT_EQ(moved, origin.Asked) << what;
                EXPECT_TRUE(notices.empty()) << what << ": " << notices.front().toStdString();
                break;
            case Outcome::Lent:
                EXPECT_EQ(moved, origin.Asked) << what;
                EXPECT_TRUE(notices.empty()) << what;
                // Counted as fed, so the job does not feed it again: 1.25 microns a pulse.
                EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, fed + 1.25 * origin.Asked) << what;
                break;
            case Outcome::Refused:
                EXPECT_EQ(moved, 0) << what << ": " << bytes.toStdString();
                EXPECT_FALSE(bytes.contains(Forward) || bytes.contains(Back)) << what;
                ASSERT_EQ(notices.size(), 1u) << what;
                EXPECT_FALSE(notices[0].contains('\n')) << what;
                EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, fed) << what;
                break;
            }
            // The holder ends.
            sequence.reset();
            st.marking.Panel.Running = false;
            marking.reset();
            EndJog(st);
            jogButton.reset();
            if (st.bruting.Run == RunState::Running || st.bruting.Run == RunState::Paused) BtnReset_Click(st);
            ASSERT_EQ(MachineHolder(st), MachineActor::Nobody) << what;
        }
    }
}

// The refusal names who holds the machine and what was refused, in one line.
TEST_F(MachineHolderTable, TheRefusalSaysWhoHoldsTheMachine) {
    StartJob("1000", "0");
    ts.Prompts().History.clear();
    {
        const EventDeliveryScope delivery;
        LiftFeed(st, true);
    }
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "A bruting job is running, so MOVE-FORWARD and MOVE-BACK do not move the feed; RESET ends the job "
              "first.");
    BtnReset_Click(st);
    WindowSystemButton button;
    ASSERT_TRUE(JogPressed(st, true, 1, Qt::LeftButton));
    ts.Prompts().History.clear();
    {
        const EventDeliveryScope delivery;
        BtnStart_Click(st);
    }
    EXPECT_NE(st.bruting.BrutingRunState(), "RUNNING");
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "A manual move holds the machine (the feed jog is held), so no job starts; the move ends first.");
    EndJog(st);
}

// A refusal about the paused job is the job's notice ("Bruting run"), also when it is told while a
// manual move on the job's loan holds the machine, and it goes when the job ends; a refusal about
// the move itself is the machine's ("Machine"): it stands while the move holds the machine and goes
// when the move ends.
TEST_F(MachineHolderTable, ARefusalAboutThePausedJobToldDuringALentMoveGoesWithTheJob) {
    const struct {
        const char* what;
        bool jogHeld;  // the jog R1 holds the machine on the job's loan
        std::function<void()> ask;
        const char* line;
        const char* title;
    } cases[] = {
        {"MOVE-FORWARD past the job's amount to cut", false, [&] { LiftFeed(st, true); },
         "A bruting job is paused, so the feed goes no further toward the wheel than the job's amount to cut; RESET "
         "ends the job first.",
         "Bruting run"},
        {"the feed counter's reset while the jog is held", true, [&] { FeedCounterResetClick(st); },
         "A bruting job is paused, so its feed counter is not reset; RESET ends the job first.", "Bruting run"},
        {"START while the jog is held", true, [&] { BtnStart_Click(st); },
         "A manual move holds the machine (the feed jog is held), so no job starts; the move ends first.", "Machine"},
    };
    // MOVE-FORWARD asks 20 pulses.
    SetHeldRegisterText(st, RegisterLine::M4Steps, "20");
    auto& prompts = ts.Prompts();
    for (const auto& c : cases) {
        // 100 microns to cut, 90 fed: 8 pulses of 1.25 microns are left.
        StartJob("100", "90", "1");
        BtnPause_Click(st);
        prompts.History.clear();
        prompts.StandingNotice.reset();
        WindowSystemButton button;
        if (c.jogHeld) ASSERT_TRUE(JogPressed(st, true, 0, Qt::LeftButton)) << c.what;
        {
            const EventDeliveryScope delivery;
            c.ask();
        }
        ASSERT_EQ(prompts.History.size(), 1u) << c.what;
        EXPECT_EQ(prompts.History[0].Text.toStdString(), c.line) << c.what;
        EXPECT_EQ(prompts.History[0].Title.toStdString(), c.title) << c.what;
        EXPECT_EQ(prompts.StandingNotice, QString(c.title)) << c.what;
        EndJog(st);
        // The move's notice goes with the move; the job's stands until the job ends.
        EXPECT_EQ(prompts.StandingNotice, std::string(c.title) == "Machine" ? std::nullopt
                                                                             : std::optional<QString>(c.title))
            << c.what;
        BtnReset_Click(st);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RESET") << c.what;
        EXPECT_EQ(prompts.StandingNotice, std::nullopt) << c.what;
    }
}

// Code that an event runs while an activity lets events through asks for the operator, not for
// the activity: a step it asks for inside a marking run is refused.
TEST_F(MachineHolderTable, AnEventLetThroughInsideAnActivityAsksForTheOperator) {
    SetLaserBit(st, false);
    marking::RunScope run(st);
    const int64_t steps = st.core.Steps.Total;
    EXPECT_TRUE(StepMotor(st, 1, 0));  // the run's own step
    {
        const EventDeliveryScope delivery;  // an event the run let through
        EXPECT_FALSE(StepMotor(st, 1, 0));
        SetLaserBit(st, true);
        EXPECT_FALSE(LaserBitOn(st));
    }
    EXPECT_TRUE(StepMotor(st, 1, 0));
    EXPECT_EQ(st.core.Steps.Total - steps, 2);
}

// While a job holds the machine no pulse takes the feed toward the wheel past where the job
// started plus its amount to cut, whoever sends it; a manual move on a paused job's loan that takes
// the feed deeper than it has been counts into the fed amount, so the job never feeds it again. A
// move back gives nothing back: what was cut stays cut.
TEST_F(MachineHolderTable, NoPulsePassesTheJobsAmountToCutAndALentMoveCountsAsFed) {
    // 100 microns to cut in pulses of 1.25: 80 pulses. 90 fed: 8 pulses are left.
    StartJob("100", "90", "1");
    BtnPause_Click(st);
    Sent();
    SetHeldRegisterText(st, RegisterLine::M4Steps, "20");
    ts.Prompts().History.clear();
    auto operatorDoes = [&](const std::function<void()>& action) {
        const EventDeliveryScope delivery;
        action();
        return Sent();
    };
    // MOVE-FORWARD asks 20: 8 go, the rest is told.
    EXPECT_EQ(operatorDoes([&] { LiftFeed(st, true); }), Forward.repeated(8));
    EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 100);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "A bruting job is paused, so the feed goes no further toward the wheel than the job's amount to cut; "
              "RESET ends the job first.");
    // Nothing more forward, by any move; a move back keeps what was cut.
    EXPECT_EQ(operatorDoes([&] { TwoClickFeedMove(st, "0.005"); }), "");
    EXPECT_EQ(operatorDoes([&] { LiftFeed(st, false); }), Back.repeated(20));
    EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 100);
    // Back to where it was, and no further.
    EXPECT_EQ(operatorDoes([&] { LiftFeed(st, true); }), Forward.repeated(20));
    EXPECT_EQ(operatorDoes([&] { LiftFeed(st, true); }), "");
    EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 100);
    // The job has nothing left to cut: START says so and feeds nothing; RESET logs the 100 cut.
    ts.Prompts().History.clear();
    BtnStart_Click(st);
    EXPECT_EQ(st.bruting.BrutingRunState(), "PAUSE");
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith("Nothing is left to cut"));
    EXPECT_EQ(Sent(), "");
    BtnReset_Click(st);
    QFile log(ts.Folder.path() + "/20260302.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().trimmed().split('\n').last().trimmed().split(',').value(14), "100.0");
}

}  // namespace
