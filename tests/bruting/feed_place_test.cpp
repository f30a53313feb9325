// The feed's place is the one count: every pulse and every ten-step command that moves the feed is
// counted in the direction the machine moves it (after the feed direction signal), whoever sends
// it. A job never takes the feed toward the wheel past the stone's cut place (or where it stood at
// the job's START, if deeper) plus the job's amount in whole pulses, and its fed amount, the
// bruting log and the job's end say what was cut: how deep past that place the feed has been.
// Checked at the simulated controller, which knows where its feed stands, on a bruting machine with
// no window.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <mutex>

#include "app/app_services.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "bruting/bruting_test_station.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main_window_services.h"
#include "core/window/measuring_view_mouse.h"
#include "definitions/definitions_services.h"
#include "platform/sim/sim_controller.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// A pulse of 5 microns (10 microns a feed step of two pulses), a feed of 4 pulses, a job of 200
// microns: 40 pulses.
constexpr double PulseMicrons = 5;
constexpr int JobPulses = 40;
constexpr int MoveForwardPulses = 11;  // MOVE-FORWARD and MOVE-BACK
constexpr int AutoLift = 7, CutLift = 6, ZoetLift = 9;

enum class Mode { Cut, Auto, Zoet };

// The simulated controller, read once the station's line is at rest: everything the station handed
// its line has reached it and been counted.
class SimAtRest {
public:
    explicit SimAtRest(Station& st) : st_(st) {}
    SimAtRest& operator=(SimulatedController* sim) {
        sim_ = sim;
        return *this;
    }
    SimulatedController* operator->() const {
        EXPECT_TRUE(WaitLineIdle(st_));
        return sim_;
    }

private:
    Station& st_;
    SimulatedController* sim_ = nullptr;
};

class FeedPlace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
        sim = st.platform.SimController;
        for (auto [line, text] : std::initializer_list<std::pair<int, const char*>>{
                 {RegisterLine::FeedStepMulti, "10"},
                 {RegisterLine::M3MoveSteps, "2"},
                 {RegisterLine::FeedMSteps, "2"},
                 {RegisterLine::AlwaysResetTime, "1"},
                 {RegisterLine::AutoLift, "7"},
                 {RegisterLine::CutLift, "6"},
                 {RegisterLine::ZoetLift, "9"},
                 {RegisterLine::M4Steps, "11"},
                 {RegisterLine::M4Speed, "0"},
                 {RegisterLine::M4Dir, "0"},
                 {RegisterLine::ShouldM2Stop, "0"},
                 {RegisterLine::FeedRateUp, "5"},
                 {RegisterLine::FeedRateDown, "0"},
                 {RegisterLine::AutoDirection, "1"},
                 {RegisterLine::CutDirection, "1"},
                 {RegisterLine::ZoetDirection, "1"}})
            SetHeldRegisterText(st, line, text);
        st.core.Cycle = OneRowCycle(2);
        // AUTO's excess in microns, from the job's amounts.
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;
        st.definitions.PixelsPerMm = 100;
        st.measurement.ViewDiameterStats.Maximum = 400;
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, ClockStart);
        st.core.DataFolder = ts.Folder.path();
        ts.Prompts().Default = PromptAnswer::Yes;
        // As the program wires it: the bruting run tells what its job's end would not.
        st.events.FeedCountUnsureToTell = [this](FeedCountUnsureTelling when) { TellFeedCountUnsure(st, when); };
    }
    void TearDown() override { EXPECT_EQ(sim->MalformedPulses(), 0); }

    void UseMode(Mode mode) {
        SetHeldValue(st, RegisterLine::ModeCut, mode == Mode::Cut ? "1" : "0");
        SetHeldValue(st, RegisterLine::ModeAuto, mode == Mode::Auto ? "1" : "0");
        SetHeldValue(st, RegisterLine::ModeZoet, mode == Mode::Zoet ? "1" : "0");
    }
    void SetTarget() {
        TypeJobAmount(st.core.Job.Target, "200");
        TypeJobAmount(st.core.Job.Safety, "0");
        TypeJobAmount(st.core.Job.OffTime, "1");
    }
    // A CUT job's feed figures, its amounts set.
    bool CutJobFigures(JobFeedFigures& figures) {
        UseMode(Mode::Cut);
        SetTarget();
        return TakeJobFeedFigures(st, 2, figures);
    }
    // The notices told since the last look that ask to measure the stone.
    QStringList MeasureNoticesTold() {
        QStringList told;
        for (const auto& asked : ts.Prompts().History)
            if (asked.Text.contains("Measure")) told << asked.Text;
        ts.Prompts().History.clear();
        return told;
    }
    double Fed() {
        EXPECT_TRUE(WaitLineIdle(st));
        return st.core.Job.Fed.Value;
    }
    // The station's count of the feed's place and the machine's own agree, the line at rest.
    void ExpectOneCount(const std::string& what) {
        EXPECT_TRUE(WaitLineIdle(st)) << what;
        EXPECT_EQ(st.core.Gate.FeedPlace, sim->FeedPlace()) << what;
    }
    // The fields of the bruting log's last line (none unless it has its 19).
    QList<QByteArray> LoggedFields() {
        QFile log(ts.Folder.path() + "/20260302.txt");
        if (!log.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> fields = log.readAll().trimmed().split('\n').last().trimmed().split(',');
        return fields.size() == 19 ? fields : QList<QByteArray>{};
    }
    // The bruting log's last line: Total_Cut and Remain_Cut.
    std::pair<QByteArray, QByteArray> LoggedCut() {
        const QList<QByteArray> fields = LoggedFields();
        if (fields.isEmpty()) return {};
        return {fields[14], fields[15]};
    }
    // What the operator does, as an event delivers it, once the line is at rest (a move on the line
    // refuses other moves), and what it sent carried.
    void OperatorDoes(const std::function<void(Station&)>& action) {
        EXPECT_TRUE(WaitLineIdle(st));
        {
            const EventDeliveryScope delivery;
            action(st);
        }
        EXPECT_TRUE(WaitLineIdle(st));
    }
    // A new stone ("R") and its first job in `mode`, run three seconds: where the feed stood at its
    // START.
    void ThreeSecondsOfAFirstJob(Mode mode, int64_t& startPlace) {
        UseMode(mode);
        SetTarget();
        OperatorDoes(FeedCounterResetClick);
        startPlace = sim->FeedPlace();
        sim->MarkFeedReach();
        BtnStart_Click(st);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
        SetTarget();
        AdvanceJobClockOnLine(st, 3);
    }
    // START of the next job, without "R", a question answered `answer`; what reaches the machine
    // from then on is logged afresh.
    void NextStartAnswering(PromptAnswer answer) {
        SetTarget();
        ts.Prompts().History.clear();
        ts.Prompts().Answers = {answer};
        sim->ClearLog();
        BtnStart_Click(st);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
        SetTarget();
    }

    TestStation ts;
    Station& st = *ts;
    SimAtRest sim{st};
};

// Where a job started: the machine's feed place then, and the fed amount it took over.
struct JobStart {
    int64_t Place = 0;
    double Fed = 0;
    int64_t Pulses = 0;  // its amount in whole pulses
};

// Each mover of the feed, on a machine whose feed direction signal is 0 or 1 (the machine wired
// to match), with the job's end within the job (PAUSE, the move, START again) or carried into the
// next job (PAUSE, the move, RESET, a move with no job, START without "R": the next job's amount
// counts from the first's cut, or from where the feed stands if that is deeper). The first job
// feeds three feeds (12 pulses, 60 microns) before its PAUSE lifts the feed by its mode's line.
TEST_F(FeedPlace, EveryMoverCountsWhereTheFeedGoesAndNoJobPassesTheStonesCutAndItsAmount) {
    using Move = std::function<void(Station&)>;
    const Move none;
    const Move moveForward = [](Station& st) { LiftFeed(st, true); };
    // Twice: past where the job started. The second click comes once the first move has ended: one
    // given during it is refused.
    const Move moveBack = [](Station& st) {
        LiftFeed(st, false);
        EXPECT_TRUE(WaitLineIdle(st));
        LiftFeed(st, false);
    };
    // 0.13 mm at 10 microns a step: one ten-step command and three pulses.
    const Move twoClickIn = [](Station& st) { TwoClickFeedMove(st, "0.13"); };
    const Move twoClickOut = [](Station& st) { TwoClickFeedMove(st, "-0.13"); };
    const struct {
        const char* name;
        Mode mode;
        int lift;       // the PAUSE's lift away from the wheel
        Move lent;      // asked while the job pauses
        Move withNoJob; // asked between the jobs (carried only)
        int moved;      // toward the wheel (+) or away (-) by the move
    } movers[] = {
        {"the CUT job's feed and lift", Mode::Cut, CutLift, none, none, 0},
        {"the AUTO job's feed and lift", Mode::Auto, AutoLift, none, none, 0},
        {"the ZOET job's lift", Mode::Zoet, ZoetLift, none, none, 0},
        {"a lent MOVE-FORWARD", Mode::Cut, CutLift, moveForward, none, MoveForwardPulses},
        {"a lent MOVE-BACK twice", Mode::Cut, CutLift, moveBack, none, -2 * MoveForwardPulses},
        {"a lent two-click move toward the wheel", Mode::Cut, CutLift, twoClickIn, none, 13},
        {"a lent two-click move away from the wheel", Mode::Cut, CutLift, twoClickOut, none, -13},
        {"MOVE-FORWARD with no job", Mode::Cut, CutLift, none, moveForward, MoveForwardPulses},
        {"a two-click move toward the wheel with no job", Mode::Cut, CutLift, none, twoClickIn, 13},
        {"the AUTO job's lift and a lent MOVE-FORWARD", Mode::Auto, AutoLift, moveForward, none, MoveForwardPulses},
    };
    for (const auto& mover : movers) {
        for (const int line19 : {0, 1}) {
            for (const bool carried : {false, true}) {
                const bool noJobMove = static_cast<bool>(mover.withNoJob);
                if (noJobMove && !carried) continue;
                const std::string what = std::string(mover.name) + ", line 19 = " + std::to_string(line19) +
                                         (carried ? ", carried into the next START" : ", within the job");
                SCOPED_TRACE(what);
                SetHeldRegisterText(st, RegisterLine::M4Dir, line19 ? "1" : "0");
                sim->SetFeedWiringInverted(line19 == 1);
                UseMode(mover.mode);
                SetTarget();
                TypeJobAmount(st.core.Job.Fed, "0");
                const bool feeds = mover.mode != Mode::Zoet;

                // The first job: three feeds, then PAUSE.
                JobStart a{sim->FeedPlace(), 0, JobPulses};
                sim->MarkFeedReach();
                BtnStart_Click(st);
                ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
                SetTarget();
                AdvanceJobClockOnLine(st, 3);
                ExpectOneCount("three seconds");
                const int64_t fedPulses = feeds ? 12 : 0;
                EXPECT_EQ(sim->FeedPlace(), a.Place + fedPulses);
                BtnPause_Click(st);
                EXPECT_EQ(sim->FeedPlace(), a.Place + fedPulses - mover.lift);
                ExpectOneCount("the PAUSE's lift");
                if (feeds) EXPECT_DOUBLE_EQ(Fed(), fedPulses * PulseMicrons);
                if (mover.lent) {
                    OperatorDoes(mover.lent);
                    ExpectOneCount("the lent move");
                    EXPECT_EQ(sim->FeedPlace(), a.Place + fedPulses - mover.lift + mover.moved);
                }
                EXPECT_LE(sim->FeedReach(), a.Place + a.Pulses);
                // What was cut is the deepest the feed has been since the START.
                const double cut = std::max<int64_t>(0, sim->FeedReach() - a.Place) * PulseMicrons;
                if (feeds) EXPECT_DOUBLE_EQ(Fed(), cut);

                JobStart job = a;
                if (carried) {
                    const int64_t stoneCut = sim->FeedReach();
                    BtnReset_Click(st);
                    ASSERT_EQ(st.bruting.BrutingRunState(), "RESET");
                    // The end line says what was cut, never less than nothing.
                    const auto [logged, left] = LoggedCut();
                    EXPECT_EQ(logged.toDouble(), Fed());
                    EXPECT_EQ(left.toDouble(), 200 - Fed());
                    EXPECT_GE(logged.toDouble(), 0);
                    if (noJobMove) {
                        const int64_t before = sim->FeedPlace();
                        OperatorDoes(mover.withNoJob);
                        EXPECT_EQ(sim->FeedPlace(), before + mover.moved);
                        ExpectOneCount("the move with no job");
                    }
                    // The next job, without "R": the amount left of what was cut, from the stone's
                    // cut or from where the feed stands now, whichever is deeper.
                    const double carriedFed = feeds ? cut : Fed();
                    job = {std::max(stoneCut, sim->FeedPlace()), carriedFed,
                           static_cast<int64_t>((200 - carriedFed) / PulseMicrons)};
                    if (job.Pulses < 1) continue;
                    sim->MarkFeedReach();
                    BtnStart_Click(st);
                    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
                    SetTarget();
                } else {
                    BtnStart_Click(st);
                    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
                }
                // Second by second to the job's end (ZOET, which feeds nothing, for a while).
                for (int t = 0; t < 60 && st.bruting.BrutingRunState() == "RUNNING"; ++t) {
                    AdvanceJobClockOnLine(st, 1);
                    ASSERT_LE(sim->FeedReach(), job.Place + job.Pulses) << "second " << t;
                }
                ExpectOneCount("the job's end");
                if (feeds) {
                    // The job ran to its end: it cut its whole amount, from its own START place.
                    EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
                    EXPECT_EQ(sim->FeedReach(), job.Place + job.Pulses);
                    EXPECT_DOUBLE_EQ(Fed(), job.Fed + job.Pulses * PulseMicrons);
                    EXPECT_DOUBLE_EQ(Fed(), 200);
                } else {
                    BtnReset_Click(st);
                }
                const auto [logged, left] = LoggedCut();
                EXPECT_EQ(logged.toDouble(), Fed());
                EXPECT_EQ(left.toDouble(), 200 - Fed());
                ExpectOneCount("RESET");
                ASSERT_EQ(MachineHolder(st), MachineActor::Nobody);
            }
        }
    }
}

// A stone's cut is carried across its jobs: until "R" its cut place is the deepest the feed has
// reached while a job held it. A job whose feed stands behind it (a STOP's lift, a lent move back
// as well, a PAUSE's lift) comes back to it in one move at its START, cutting nothing, then cuts
// what is left of its amount: the machine's farthest place, the fed counter and the bruting log's
// Total_Cut at "the job is done" agree. The first job starts 11 pulses (MOVE-FORWARD) past where
// the last case's left the feed, feeds three feeds of 4 pulses (60 microns of 200) and stops.
TEST_F(FeedPlace, AJobBehindTheStonesCutComesBackToItInOneMoveThenCutsWhatIsLeft) {
    enum class Way { StopStart, LentBackStopStart, PauseStart };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"STOP then START", Way::StopStart},
        {"a lent MOVE-BACK, STOP and START", Way::LentBackStopStart},
        {"PAUSE (its lift) and START", Way::PauseStart},
    };
    for (const Mode mode : {Mode::Cut, Mode::Auto}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(mode == Mode::Cut ? "CUT, " : "AUTO, ") + way.name);
            UseMode(mode);
            SetTarget();
            OperatorDoes(FeedCounterResetClick);
            ASSERT_EQ(Fed(), 0);
            OperatorDoes([](Station& st) { LiftFeed(st, true); });
            const int64_t startPlace = sim->FeedPlace();
            sim->MarkFeedReach();
            BtnStart_Click(st);
            ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
            SetTarget();
            AdvanceJobClockOnLine(st, 3);
            const int64_t cut = startPlace + 12;
            ASSERT_EQ(sim->FeedReach(), cut);
            ASSERT_DOUBLE_EQ(Fed(), 60);
            const int lift = mode == Mode::Cut ? CutLift : AutoLift;
            switch (way.way) {
            case Way::StopStart: BtnReset_Click(st); break;
            case Way::LentBackStopStart:
                BtnPause_Click(st);
                OperatorDoes([](Station& st) { LiftFeed(st, false); });
                BtnReset_Click(st);
                break;
            case Way::PauseStart: BtnPause_Click(st); break;
            }
            const int64_t behind = cut - sim->FeedPlace();
            // (The STOP of a paused job lifts nothing more.)
            EXPECT_EQ(behind, lift + (way.way == Way::LentBackStopStart ? MoveForwardPulses : 0));
            ExpectOneCount("behind the cut");

            // START: the way back is its own one move, up to the cut and no further, and cuts nothing.
            sim->ClearLog();
            BtnStart_Click(st);
            ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
            SetTarget();
            EXPECT_EQ(sim->ReceivedBytes().count("4546"), behind);
            EXPECT_EQ(sim->FeedPlace(), cut);
            EXPECT_EQ(sim->FeedReach(), cut);
            EXPECT_DOUBLE_EQ(Fed(), 60);
            // Then the 140 microns left, 7 feeds of 4 pulses, one a second; the eighth second finds
            // nothing left: "the job is done" (AUTO's own step finds it in the seventh).
            int seconds = 0;
            while (seconds < 60 && st.bruting.BrutingRunState() == "RUNNING") {
                AdvanceJobClockOnLine(st, 1);
                ++seconds;
            }
            EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
            EXPECT_EQ(seconds, mode == Mode::Cut ? 8 : 7);
            EXPECT_EQ(sim->FeedReach() - startPlace, JobPulses);
            EXPECT_DOUBLE_EQ(Fed(), JobPulses * PulseMicrons);
            EXPECT_EQ(LoggedCut(), std::make_pair(QByteArray("200.0"), QByteArray("0.0")));
            ExpectOneCount("the job's end");
        }
    }
}

// ZOET counts its seconds as fed; a lent move toward the wheel during its PAUSE adds what it cuts,
// and no more than the counter leaves of the amount: the count never says more than the amount.
// A ZOET job of 60 microns counts 9 seconds, lifts 9 pulses at its PAUSE and is lent MOVE-FORWARD
// three times (33 pulses): 9 come back to the cut, 10 of the 24 past it fit in the 51 microns left.
TEST_F(FeedPlace, ZoetsCountAndALentMoveNeverSayMoreThanTheAmount) {
    UseMode(Mode::Zoet);
    OperatorDoes(FeedCounterResetClick);
    auto setTarget = [this] {
        TypeJobAmount(st.core.Job.Target, "60");
        TypeJobAmount(st.core.Job.Safety, "0");
        TypeJobAmount(st.core.Job.OffTime, "1");
    };
    setTarget();
    const int64_t startPlace = sim->FeedPlace();
    sim->MarkFeedReach();
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    setTarget();
    for (int t = 0; t < 30 && Fed() < 9; ++t) AdvanceJobClockOnLine(st, 1);
    ASSERT_DOUBLE_EQ(Fed(), 9);
    BtnPause_Click(st);
    for (int i = 0; i < 3; ++i) OperatorDoes([](Station& st) { LiftFeed(st, true); });
    EXPECT_EQ(sim->FeedReach() - startPlace, 10);
    EXPECT_DOUBLE_EQ(Fed(), 59);
    BtnStart_Click(st);
    for (int t = 0; t < 10 && st.bruting.BrutingRunState() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
    EXPECT_DOUBLE_EQ(Fed(), 60);
    EXPECT_EQ(LoggedCut().first, "60.0");
    ExpectOneCount("the job's end");
}

// The fed counter shows hundredths of a micron: a feed the line carries in parts (15 pulses of
// 0.625 microns, then 1) adds up to the whole feed's 10 microns, not to 9.38 + 0.63, however many
// feeds; an edit of the counter between counts is where the next count goes on from.
TEST_F(FeedPlace, AFeedCountedInPartsAddsUpToItsWhole) {
    SetHeldRegisterText(st, RegisterLine::M3MoveSteps, "16");
    JobFeedFigures figures;
    ASSERT_TRUE(CutJobFigures(figures));
    ASSERT_DOUBLE_EQ(figures.PulseMicrons(), 0.625);
    TypeJobAmount(st.core.Job.Fed, "0");
    ForgetStoneCut(st);
    FixJobFeed(st, figures);
    st.bruting.Run = RunState::Running;
    st.bruting.JobOpen = true;
    st.bruting.BrutMode = 2;
    const auto feed = [&] {
        CountFeedPulses(st, 15, 1);
        CountFeedPulses(st, 1, 1);
    };
    for (int i = 0; i < 8; ++i) feed();
    EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 80);
    TypeJobAmount(st.core.Job.Fed, "20");
    feed();
    EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 30);
    st.bruting.Run = RunState::Reset;
    st.bruting.JobOpen = false;
}

// Between two jobs on one stone without "R", START comes back to the stone's cut place on its own
// only over the station's own moves back: the last job's lifts at its end, its STOP's, a paused
// job's lent move. After a move back with no job, a measurement or a stone's record loaded it asks
// whether the same stone is on the machine, No by default: Yes comes back, No starts from where the
// feed stands and cuts what is left from there, as a new stone's job. The first job feeds three
// feeds (12 pulses, 60 of 200 microns); the second cuts the 140 microns left, 28 pulses, checked at
// the machine's far end.
TEST_F(FeedPlace, TheWayBackGoesOnItsOwnOnlyOverTheStationsOwnMovesBack) {
    // No automatic report after a measurement; the measuring services stand in (nothing turns).
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::AutoReport)] = 24;
    st.seams.ServiceStandIn = [](const QString&) {};
    const std::function<void()> stop = [this] { BtnReset_Click(st); };
    const std::function<void()> itsEnd = [this] {
        // Nothing left: the next second ends the job, which lifts, then lifts again in its RESET.
        TypeJobAmount(st.core.Job.Target, "60");
        AdvanceJobClockOnLine(st, 1);
    };
    const std::function<void()> lentBackThenStop = [this] {
        BtnPause_Click(st);
        OperatorDoes([](Station& st) { LiftFeed(st, false); });
        BtnReset_Click(st);
    };
    const std::function<void()> moveBackWithNoJob = [this] {
        BtnReset_Click(st);
        OperatorDoes([](Station& st) { LiftFeed(st, false); });
    };
    const std::function<void()> measured = [this] {
        BtnReset_Click(st);
        OperatorDoes([](Station& st) { HandleShortcutKey(st, 'A', ShortcutFlags::Ctrl); });
    };
    const std::function<void()> recordLoaded = [this] {
        BtnReset_Click(st);
        OperatorDoes(
            [](Station& st) { TakePlanRecord(st, "1;2;3;4;5;6;7;8.1;9;10;11;12;13;41;15;3;", "Paste"); });
    };
    const std::function<void()> newStone = [this] {
        BtnReset_Click(st);
        OperatorDoes([](Station& st) { ResetStoneModel(st); });
    };
    const struct {
        const char* name;
        std::function<void()> between;
        int lifts;        // the mode's lifts between the jobs
        int moved;        // pulses moved back besides
        const char* why;  // what the question names; none: START comes back on its own
    } rows[] = {
        {"the job's own lifts at its end", itsEnd, 2, 0, nullptr},
        {"STOP's lift", stop, 1, 0, nullptr},
        {"a lent MOVE-BACK of the paused job, then STOP", lentBackThenStop, 1, MoveForwardPulses, nullptr},
        {"STOP, then MOVE-BACK with no job", moveBackWithNoJob, 1, MoveForwardPulses,
         "the feed was moved back with no job running"},
        {"STOP, then Ctrl+A", measured, 1, 0, "a stone was measured"},
        {"STOP, then a pasted plan record", recordLoaded, 1, 0, "a stone was loaded"},
        {"STOP, then File > New", newStone, 1, 0, "a stone was loaded"},
    };
    for (const Mode mode : {Mode::Cut, Mode::Auto}) {
        const int lift = mode == Mode::Cut ? CutLift : AutoLift;
        for (const auto& row : rows) {
            const std::vector<PromptAnswer> answers =
                row.why ? std::vector{PromptAnswer::Yes, PromptAnswer::No} : std::vector{PromptAnswer::Ok};
            for (const PromptAnswer answer : answers) {
                const std::string what = std::string(mode == Mode::Cut ? "CUT, " : "AUTO, ") + row.name +
                                         (!row.why                      ? ""
                                          : answer == PromptAnswer::Yes ? ", Yes"
                                                                        : ", No");
                SCOPED_TRACE(what);
                int64_t startPlace = 0;
                ASSERT_NO_FATAL_FAILURE(ThreeSecondsOfAFirstJob(mode, startPlace));
                const int64_t cut = startPlace + 12;
                ASSERT_EQ(sim->FeedReach(), cut);

                row.between();
                ASSERT_EQ(st.bruting.BrutingRunState(), "RESET");
                ASSERT_DOUBLE_EQ(Fed(), 60);
                const int64_t stood = sim->FeedPlace();
                ASSERT_EQ(cut - stood, row.lifts * lift + row.moved);
                ExpectOneCount("between the jobs");

                sim->MarkFeedReach();
                ASSERT_NO_FATAL_FAILURE(NextStartAnswering(answer));
                if (row.why) {
                    ASSERT_EQ(ts.Prompts().History.size(), 1u);
                    const auto& asked = ts.Prompts().History[0];
                    EXPECT_EQ(asked.Buttons, PromptButtons::YesNoDefaultNo);
                    EXPECT_TRUE(
                        asked.Text.startsWith(QString("The feed stands %1 pulses (").arg(cut - stood)))
                        << asked.Text.toStdString();
                    EXPECT_TRUE(asked.Text.contains(QString("since that job ") + row.why + ".\n"))
                        << asked.Text.toStdString();
                    EXPECT_TRUE(asked.Text.contains("until \"R\" resets the feed counters"))
                        << asked.Text.toStdString();
                } else {
                    EXPECT_TRUE(ts.Prompts().History.empty());
                }
                const bool comesBack = !row.why || answer == PromptAnswer::Yes;
                const int64_t from = comesBack ? cut : stood;
                EXPECT_EQ(sim->ReceivedBytes().count("4546"), comesBack ? cut - stood : 0);
                EXPECT_EQ(sim->FeedPlace(), from);
                EXPECT_DOUBLE_EQ(Fed(), 60);
                for (int t = 0; t < 60 && st.bruting.BrutingRunState() == "RUNNING"; ++t)
                    AdvanceJobClockOnLine(st, 1);
                EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
                EXPECT_EQ(sim->FeedReach(), from + 28);
                EXPECT_DOUBLE_EQ(Fed(), 200);
                EXPECT_EQ(LoggedCut(), std::make_pair(QByteArray("200.0"), QByteArray("0.0")));
                ExpectOneCount("the second job's end");
            }
        }
    }
}

// The rule's neighbours. A measurement while a job pauses is of that job's stone: the resume, or
// the next job after its STOP, comes back over the PAUSE's lift without a question. A feed taken toward the
// wheel with no job, past the cut place, leaves nothing to come back over: no question, and the job cuts what
// is left from where the feed stands. A ZOET job, which feeds no pulse, comes back as the others do, and is
// asked as they are. Each START's question and the machine's far end after it.
TEST_F(FeedPlace, TheWayBacksNeighboursAskOnlyWhereTheStationCannotVouchForTheStone) {
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::AutoReport)] = 24;
    st.seams.ServiceStandIn = [](const QString&) {};
    const struct {
        const char* name;
        Mode mode;
        std::function<void()> between;  // after three seconds of the first job
        bool resumes;                   // START resumes the paused job
        int64_t behind;                 // the feed behind the cut at START (negative: past it)
        PromptAnswer answer;            // Ok: not asked
        int64_t comesBack;              // pulses toward the wheel at START
    } rows[] = {
        {"Ctrl+A while the job pauses, then START", Mode::Cut,
         [this] {
             BtnPause_Click(st);
             OperatorDoes([](Station& st) { HandleShortcutKey(st, 'A', ShortcutFlags::Ctrl); });
         },
         true, CutLift, PromptAnswer::Ok, CutLift},
        {"Ctrl+A while the job pauses, STOP, then START", Mode::Cut,
         [this] {
             BtnPause_Click(st);
             OperatorDoes([](Station& st) { HandleShortcutKey(st, 'A', ShortcutFlags::Ctrl); });
             BtnReset_Click(st);
         },
         false, CutLift, PromptAnswer::Ok, CutLift},
        {"STOP, MOVE-BACK with no job, then MOVE-FORWARD twice with no job past the cut", Mode::Cut,
         [this] {
             BtnReset_Click(st);
             OperatorDoes([](Station& st) { LiftFeed(st, false); });
             OperatorDoes([](Station& st) { LiftFeed(st, true); });
             OperatorDoes([](Station& st) { LiftFeed(st, true); });
         },
         false, CutLift - MoveForwardPulses, PromptAnswer::Ok, 0},
        {"ZOET: STOP, MOVE-BACK with no job, Yes", Mode::Zoet,
         [this] {
             BtnReset_Click(st);
             OperatorDoes([](Station& st) { LiftFeed(st, false); });
         },
         false, ZoetLift + MoveForwardPulses, PromptAnswer::Yes, ZoetLift + MoveForwardPulses},
        {"ZOET: STOP, MOVE-BACK with no job, No", Mode::Zoet,
         [this] {
             BtnReset_Click(st);
             OperatorDoes([](Station& st) { LiftFeed(st, false); });
         },
         false, ZoetLift + MoveForwardPulses, PromptAnswer::No, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int64_t startPlace = 0;
        ASSERT_NO_FATAL_FAILURE(ThreeSecondsOfAFirstJob(row.mode, startPlace));
        const int64_t cut = sim->FeedReach();
        ASSERT_EQ(cut, startPlace + (row.mode == Mode::Zoet ? 0 : 12));
        row.between();
        ASSERT_EQ(st.bruting.BrutingRunState(), row.resumes ? "PAUSE" : "RESET");
        ASSERT_EQ(cut - sim->FeedPlace(), row.behind);

        const int64_t stood = sim->FeedPlace();
        ASSERT_NO_FATAL_FAILURE(NextStartAnswering(row.answer));
        if (row.answer == PromptAnswer::Ok) {
            EXPECT_TRUE(ts.Prompts().History.empty());
        } else {
            ASSERT_EQ(ts.Prompts().History.size(), 1u);
            EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith(
                QString("The feed stands %1 pulses (").arg(row.behind)));
        }
        EXPECT_EQ(sim->ReceivedBytes().count("4546"), row.comesBack);
        EXPECT_EQ(sim->FeedPlace(), stood + row.comesBack);
        ExpectOneCount("after START");
        if (row.mode != Mode::Zoet) {
            // The rest of the amount from where the job stands: the cut place, or the feed past it.
            for (int t = 0; t < 60 && st.bruting.BrutingRunState() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
            EXPECT_EQ(sim->FeedReach(), std::max(cut, stood) + 28);
            EXPECT_DOUBLE_EQ(Fed(), 200);
        }
        BtnReset_Click(st);
    }
}

// The time left counts the way back to the stone's cut place as one move at the line's rate, not
// as microns cut at the feed's: a CUT job of 200 microns (feeds of 20 microns, one a second, off
// time 1) paused after 60 microns, its lift 1200 pulses back. At the resume, before the way back,
// by hand: 140 / 20 = 7 s of feeds, 1 s of the cycle row's M2 ratio, and the 1200 pulses' 4800
// characters at 960 a second, 5 s: 00:00:13 (not 00:05:08, the 6000 microns of the lift cut at 20
// a second). A PAUSE right after the resume logs it.
TEST_F(FeedPlace, TheTimeLeftCountsTheWayBackAsOneMoveOnTheLine) {
    SetHeldRegisterText(st, RegisterLine::CutLift, "1200");
    int64_t startPlace = 0;
    ASSERT_NO_FATAL_FAILURE(ThreeSecondsOfAFirstJob(Mode::Cut, startPlace));
    ASSERT_DOUBLE_EQ(Fed(), 60);
    BtnPause_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    ASSERT_EQ(JobFeedBehind(st), 1200);
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(JobFeedBehind(st), 0);
    EXPECT_EQ(st.bruting.TimeLeft, "00:00:13");
    BtnPause_Click(st);
    const QList<QByteArray> fields = LoggedFields();
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[5].trimmed(), "00:00:13");  // Time_Remains
}

// A ten-step command goes with the direction signal a pulse the same way goes with, and the
// two-click move says the steps it moved the way they went.
TEST_F(FeedPlace, ATenStepCommandGoesTheWayItsPulsesGo) {
    for (const int line19 : {0, 1}) {
        SetHeldRegisterText(st, RegisterLine::M4Dir, line19 ? "1" : "0");
        sim->SetFeedWiringInverted(line19 == 1);
        const int64_t start = sim->FeedPlace();
        sim->ClearLog();
        EXPECT_EQ(FeedTenSteps(st, 1, 2), 2);
        EXPECT_EQ(sim->ReceivedBytes(), line19 ? "FF" : "GG");
        EXPECT_EQ(sim->FeedPlace(), start + 20);
        EXPECT_EQ(FeedTenSteps(st, 0, 1), 1);
        EXPECT_EQ(sim->FeedPlace(), start + 10);
        ts.Prompts().History.clear();
        OperatorDoes([](Station& st) { TwoClickFeedMove(st, "0.14"); });
        EXPECT_EQ(sim->FeedPlace(), start + 24);
        ASSERT_FALSE(ts.Prompts().History.empty());
        EXPECT_TRUE(ts.Prompts().History.back().Text.startsWith("The feed motor was moved 14 steps forward"))
            << ts.Prompts().History.back().Text.toStdString();
        ExpectOneCount("line 19 = " + std::to_string(line19));
    }
}

// A feed into a line that has just gone counts nothing: the fed amount and the feed's place count
// the pulses that went, not those asked.
TEST_F(FeedPlace, AFeedIntoALineThatWentCountsNothing) {
    UseMode(Mode::Cut);
    SetTarget();
    TypeJobAmount(st.core.Job.Fed, "0");
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    SetTarget();
    AdvanceJobClockOnLine(st, 1);
    ASSERT_DOUBLE_EQ(Fed(), 4 * PulseMicrons);
    const int64_t place = st.core.Gate.FeedPlace;
    // The controller hangs up; the station has not yet seen the line go.
    sim->HangUp();
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(st.core.Gate.FeedPlace, place);
    EXPECT_DOUBLE_EQ(Fed(), 4 * PulseMicrons);
    const MachineAsk job(st, MachineActor::BrutingJob);
    EXPECT_EQ(PulseMotorSteps(st, 3, 0, 0), 0);
    EXPECT_EQ(FeedTenSteps(st, 0, 1), 0);
    EXPECT_EQ(st.core.Gate.FeedPlace, place);
}

// A line in place of the simulated controller's (kept, unused), cut at the character `at` of what
// is written from then on: that character is not taken (NotSent) or taken by the device and then
// lost with the line (Handed); the line is closed from there. What it takes goes nowhere.
enum class CutHow { NotSent, Handed };

class CutLine : public ControllerPort {
public:
    explicit CutLine(std::unique_ptr<ControllerPort> inner) : inner_(std::move(inner)) {}
    ~CutLine() override { WriterDetach(); }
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
    // The far end hangs up while nothing is being written, found as a read finds it.
    void HangUp() {
        Writer().Fail({LineFailure::Failed, 0});
        if (OnLineNews) OnLineNews();
        Close();
    }
    // Cuts the line at the character `at` (-1: never) of what is written from now on, the line
    // open again.
    void Cut(int at, CutHow how) {
        {
            std::lock_guard<std::mutex> g(lock_);
            at_ = at;
            how_ = how;
            written_ = 0;
            failing_ = false;
        }
        Open(1);
    }

private:
    LineFault Put(char) override {
        std::lock_guard<std::mutex> g(lock_);
        if (written_++ != at_) return {};
        if (how_ == CutHow::NotSent) return {LineFailure::TakesNothing, 0};
        failing_ = true;
        return {};
    }
    LineFault Held(int& held) override {
        held = 0;
        std::lock_guard<std::mutex> g(lock_);
        return failing_ ? LineFault{LineFailure::Failed, 0} : LineFault{};
    }
    void WriterLost(const LineFault&) override { Close(); }

    std::unique_ptr<ControllerPort> inner_;
    bool open_ = true;
    std::mutex lock_;
    int at_ = -1, written_ = 0;
    CutHow how_ = CutHow::NotSent;
    bool failing_ = false;
};

// The cut line in place of the station's controller line.
CutLine& UseCutLine(Station& st) {
    auto line = std::make_unique<CutLine>(std::move(st.platform.Controller));
    CutLine& cut = *line;
    st.platform.Controller = std::move(line);
    return cut;
}

// A station.ini in `folder` that gives the serial line `hidden` characters the station cannot see.
void UseHiddenCharacters(Station& st, const QTemporaryDir& folder, int hidden) {
    QFile ini(folder.filePath("station.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QString("[platform]\nserial_hidden_buffer=%1\n").arg(hidden).toUtf8());
    ini.close();
    st.platform.Ini = StationIni::Read(folder.path());
    ASSERT_EQ(st.platform.Ini.Whole("platform/serial_hidden_buffer"), hidden);
}

// The cut line standing for a serial one, opened with `hidden` characters the station cannot see;
// the in-process controller is put back when it goes.
struct HiddenCutLine {
    explicit HiddenCutLine(Station& station)
        : st(station), Cut(UseCutLine(station)), simulated(station.platform.SimController) {}
    ~HiddenCutLine() { st.platform.SimController = simulated; }
    void Open(int hidden) {
        ASSERT_TRUE(OpenControllerLink(st));
        st.platform.SimController = nullptr;
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(UseHiddenCharacters(st, folder, hidden));
    }
    Station& st;
    CutLine& Cut;
    SimulatedController* const simulated;
    QTemporaryDir folder;
};

// A move that the line cuts short counts on the machine's side of the line, where the feed's
// place never stands behind the feed: toward the wheel every pulse whose first edge ("5") was
// handed to the line, away from it only pulses whose first edge left more than the line's hidden
// characters (a FIFO the station cannot see) before the loss. Worked by hand for every character of
// a move of three pulses ("4546" or "3536" each) and of three ten-step commands, with no hidden
// characters and with 5.
TEST_F(FeedPlace, AMoveTheLineCutsShortCountsNoPlaceBehindTheFeed) {
    CutLine& cut = UseCutLine(st);
    ASSERT_TRUE(OpenControllerLink(st));
    struct CutCase {
        int at;
        CutHow how;
        int toward, away, awayHidden5;  // the pulses counted
    };
    const std::vector<CutCase> pulses = {
        {0, CutHow::NotSent, 0, 0, 0}, {0, CutHow::Handed, 0, 0, 0},   {1, CutHow::NotSent, 0, 0, 0},
        {1, CutHow::Handed, 1, 0, 0},  {2, CutHow::NotSent, 1, 1, 0},  {3, CutHow::Handed, 1, 1, 0},
        {4, CutHow::NotSent, 1, 1, 0}, {5, CutHow::NotSent, 1, 1, 0},  {5, CutHow::Handed, 2, 1, 0},
        {7, CutHow::NotSent, 2, 2, 1}, {8, CutHow::Handed, 2, 2, 1},   {9, CutHow::Handed, 3, 2, 1},
        {11, CutHow::Handed, 3, 3, 2}, {-1, CutHow::NotSent, 3, 3, 3},
    };
    const std::vector<CutCase> tens = {
        {0, CutHow::NotSent, 0, 0, 0},  {0, CutHow::Handed, 10, 0, 0},    {1, CutHow::NotSent, 10, 10, 0},
        {2, CutHow::Handed, 30, 20, 0}, {-1, CutHow::NotSent, 30, 30, 30},
    };
    const struct {
        const char* kind;
        const std::vector<CutCase>& cases;
        std::function<void(int direction)> move;
    } moves[] = {
        {"three pulses", pulses, [&](int direction) { PulseMotorSteps(st, 3, direction, 0); }},
        {"three tens", tens, [&](int direction) { FeedTenSteps(st, direction, 3); }},
    };
    // The cut line stands for a serial one, whose hidden characters station.ini sets.
    SimulatedController* const simulated = st.platform.SimController;
    st.platform.SimController = nullptr;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const int hidden : {0, 5}) {
        ASSERT_NO_FATAL_FAILURE(UseHiddenCharacters(st, folder, hidden));
        for (const auto& m : moves) {
            for (const CutCase& c : m.cases) {
                for (const int direction : {1, 0}) {
                    const std::string what = std::string(m.kind) + ", direction " + std::to_string(direction) +
                                             ", cut at " + std::to_string(c.at) +
                                             (c.how == CutHow::Handed ? " handed" : " not sent") + ", hidden " +
                                             std::to_string(hidden);
                    cut.Cut(c.at, c.how);
                    const int64_t place = st.core.Gate.FeedPlace;
                    m.move(direction);
                    ASSERT_TRUE(WaitLineIdle(st)) << what;
                    const int away = hidden == 0 ? c.away : c.awayHidden5;
                    EXPECT_EQ(st.core.Gate.FeedPlace - place, direction == 1 ? c.toward : -away) << what;
                    // A move counted whole may still be among the hidden characters at the next
                    // loss (tried below): each case here stands on its own.
                    st.core.LineWork.HiddenTail.clear();
                }
            }
        }
    }
    // Three pulses away from the wheel counted whole as they left, with 5 characters hidden; the
    // line lost at the next move's first character: the pulse whose first edge lay among the last 5
    // characters that left (the third: its "5" is the tenth of twelve) is taken back toward the wheel.
    cut.Cut(-1, CutHow::NotSent);
    const int64_t before = st.core.Gate.FeedPlace;
    PulseMotorSteps(st, 3, 0, 0);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(st.core.Gate.FeedPlace - before, -3);
    cut.Cut(0, CutHow::NotSent);
    PulseMotorSteps(st, 3, 0, 0);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(st.core.Gate.FeedPlace - before, -2);
    st.platform.SimController = simulated;
}

// Where a lost line left the stone's count unsure (a move counted on the safe side of the line's
// hidden characters), the job's end says by how much the fed counter may say more than was cut, by
// command kind, and asks to measure the stone; a count never unsure says nothing more. A lent move
// of a paused job, three pulses (5 microns each) or three ten-step commands, away from the wheel,
// lost after its twelfth or third character handed with 5 characters hidden: a pulse (5 microns)
// or all 30 pulses (150 microns) unsure. The same toward the wheel, gone whole, and the line lost
// at the next move's first character: of what lay among the last 5 characters that left, the third
// pulse (its first edge the tenth of twelve) or all three ten-step commands unsure.
TEST_F(FeedPlace, AJobsEndSaysByHowMuchALostLineLeftTheFedCounterUnsure) {
    HiddenCutLine line(st);
    CutLine& cut = line.Cut;
    ASSERT_NO_FATAL_FAILURE(line.Open(5));
    // The line lost at the first character of the next move (a pulse away, none of which goes).
    const auto lostAtTheNextMove = [&] {
        EXPECT_TRUE(WaitLineIdle(st));
        cut.Cut(0, CutHow::NotSent);
        PulseMotorSteps(st, 1, 0, 0);
    };
    const struct {
        const char* what;
        int at;
        std::function<void()> move;
        const char* told;  // none: nothing told
        int64_t pulses, tenStepPulses;  // noted unsure
    } cases[] = {
        {"pulses, the line kept", -1, [&] { PulseMotorSteps(st, 3, 0, 0); }, nullptr, 0, 0},
        {"pulses toward the wheel, gone whole, lost after", -1,
         [&] {
             PulseMotorSteps(st, 3, 1, 0);
             lostAtTheNextMove();
         },
         "the fed counter may say up to 5 microns more than was cut: 5 microns (1 pulse) of pulse commands. "
         "Measure the stone.",
         1, 0},
        {"ten-step commands toward the wheel, gone whole, lost after", -1,
         [&] {
             FeedTenSteps(st, 1, 3);
             lostAtTheNextMove();
         },
         "the fed counter may say up to 150 microns more than was cut: 150 microns (30 pulses) of ten-step "
         "commands. Measure the stone.",
         0, 30},
        {"pulses lost", 11, [&] { PulseMotorSteps(st, 3, 0, 0); },
         "the fed counter may say up to 5 microns more than was cut: 5 microns (1 pulse) of pulse commands. "
         "Measure the stone.",
         1, 0},
        {"ten-step commands lost", 2, [&] { FeedTenSteps(st, 0, 3); },
         "the fed counter may say up to 150 microns more than was cut: 150 microns (30 pulses) of ten-step "
         "commands. Measure the stone.",
         0, 30},
    };
    JobFeedFigures figures;
    ASSERT_TRUE(CutJobFigures(figures));
    // The job runs to its end with the line back, or the operator ends it with STOP while it is
    // paused: the note then stays for the job's end that next cuts the same stone (the moves of the
    // next job may carry what the lost line left). A job PAUSEd in its end's lift and STARTed again
    // cuts again: what it then leaves unsure is its own, told at its end.
    enum class Way { End, Stop, ResumedEnd };
    for (const Way way : {Way::End, Way::Stop, Way::ResumedEnd}) {
        const bool stop = way == Way::Stop;
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (stop                      ? ", STOP"
                                                             : way == Way::ResumedEnd ? ", resumed, the job's end"
                                                                                      : ", the job's end");
            TypeJobAmount(st.core.Job.Fed, "0");
            ForgetStoneCut(st);
            FixJobFeed(st, figures);
            if (way == Way::ResumedEnd) {
                cut.Cut(-1, CutHow::NotSent);
                st.bruting.Run = RunState::Running;
                st.bruting.JobOpen = true;
                st.bruting.BrutMode = 2;
                {
                    const MachineAsk job(st, MachineActor::BrutingJob);
                    EndBrutingRun(st, false);
                }
                BtnPause_Click(st);
                ASSERT_TRUE(WaitLineIdle(st)) << what;
                ASSERT_EQ(st.bruting.Run, RunState::Paused) << what;
                BtnStart_Click(st);
                ASSERT_TRUE(WaitLineIdle(st)) << what;
                ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING") << what;
            }
            st.bruting.Run = RunState::Paused;
            st.bruting.JobOpen = true;
            st.bruting.BrutMode = 2;
            cut.Cut(c.at, CutHow::Handed);
            {
                const MachineAsk job(st, MachineActor::BrutingJob);
                c.move();
            }
            ASSERT_TRUE(WaitLineIdle(st)) << what;
            cut.Cut(-1, CutHow::NotSent);
            ts.Prompts().History.clear();
            ts.Prompts().StandingNotice.reset();
            if (stop) {
                BtnReset_Click(st);
            } else {
                st.bruting.Run = RunState::Running;
                const MachineAsk job(st, MachineActor::BrutingJob);
                EndBrutingRun(st, false);
            }
            ASSERT_TRUE(WaitUntil([&] { return WaitLineIdle(st) && st.bruting.Run == RunState::Reset; })) << what;
            const QStringList told = MeasureNoticesTold();
            if (stop) {
                EXPECT_TRUE(told.isEmpty()) << what << ": " << told.join("|").toStdString();
                const FeedCountUnsure kept = TakeFeedCountUnsure(st);
                EXPECT_EQ(kept.Pulses, c.pulses) << what;
                EXPECT_EQ(kept.TenStepPulses, c.tenStepPulses) << what;
                continue;
            }
            if (!c.told) {
                EXPECT_TRUE(told.isEmpty()) << what << ": " << told.join("|").toStdString();
                continue;
            }
            ASSERT_EQ(told.size(), 1) << what;
            EXPECT_TRUE(told[0].endsWith(c.told)) << what << ": " << told[0].toStdString();
            // The notice stands after the job's end has reset the run, until the operator closes it.
            EXPECT_EQ(ts.Prompts().StandingNotice, QString("Bruting run")) << what;
            // Told once: the next job's end of the same stone says nothing of it again.
            EXPECT_EQ(TakeFeedCountUnsure(st).Pulses + TakeFeedCountUnsure(st).TenStepPulses, 0) << what;
        }
    }
}

// A lift of the job's end cut short by a lost line leaves unsure where the feed stands, not what the
// job cut: its end says nothing of it, and the next job of the same stone, which comes back over
// it, says it at its end. The CUT lift of three pulses (5 microns each), lost after its twelfth
// character handed with 5 characters hidden: its third pulse unsure.
TEST_F(FeedPlace, WhatALostEndLiftLeftUnsureIsToldByTheNextJobOfTheStone) {
    HiddenCutLine line(st);
    CutLine& cut = line.Cut;
    ASSERT_NO_FATAL_FAILURE(line.Open(5));
    SetHeldValue(st, RegisterLine::CutLift, "3");
    JobFeedFigures figures;
    ASSERT_TRUE(CutJobFigures(figures));
    TypeJobAmount(st.core.Job.Fed, "0");
    ForgetStoneCut(st);
    const auto endJob = [&](int lostAt) -> QStringList {
        FixJobFeed(st, figures);
        st.bruting.Run = RunState::Running;
        st.bruting.JobOpen = true;
        st.bruting.BrutMode = 2;
        cut.Cut(lostAt, CutHow::Handed);
        ts.Prompts().History.clear();
        {
            const MachineAsk job(st, MachineActor::BrutingJob);
            EndBrutingRun(st, false);
        }
        EXPECT_TRUE(WaitUntil([&] { return WaitLineIdle(st) && st.bruting.Run == RunState::Reset; }));
        return MeasureNoticesTold();
    };
    const QStringList lost = endJob(11);
    EXPECT_TRUE(lost.isEmpty()) << "the job whose end lift the line lost: " << lost.join("|").toStdString();
    const QStringList next = endJob(-1);
    ASSERT_EQ(next.size(), 1) << next.join("|").toStdString();
    EXPECT_TRUE(next[0].endsWith("5 microns (1 pulse) of pulse commands. Measure the stone.")) << next[0].toStdString();
    // A new stone's job ("R" before it) says nothing of the stone before.
    ASSERT_TRUE(endJob(11).isEmpty());
    TypeJobAmount(st.core.Job.Fed, "0");
    ForgetStoneCut(st);
    const QStringList newStone = endJob(-1);
    EXPECT_TRUE(newStone.isEmpty()) << newStone.join("|").toStdString();
}

// Every note of a lost line is told once, whenever it comes. A loss seen after the job's end has told,
// of the job's own last feed (whose last characters may have been hidden), is told at once together
// with what the end told, since the notice shows the last told. One seen at another's move after the
// end waits for the stone's next job's end, or is told as "R", an edit of the fed counter or a START
// told another stone is on the machine ends the stone's count; so is one held past STOP. A CUT job of
// no end lift, 40 characters hidden: a lent move of three pulses (5 microns each) away from the wheel
// lost after its twelfth character handed (no pulse's first edge left 40 characters before the loss:
// 3 pulses unsure); the job's last feed of three pulses toward the wheel, in two moves, gone whole,
// and the line lost after the end (the feeds' 12 characters and the RESET's few were all among the
// last 40: 3 pulses unsure, told in one notice and one log line).
TEST_F(FeedPlace, ALostLinesNoteIsToldOnceWhenItComesAfterTheJobsEndOrTheCountEndsWithIt) {
    HiddenCutLine line(st);
    CutLine& cut = line.Cut;
    ASSERT_NO_FATAL_FAILURE(line.Open(40));
    SetHeldValue(st, RegisterLine::CutLift, "0");
    JobFeedFigures figures;
    ASSERT_TRUE(CutJobFigures(figures));
    // A new stone's job, paused, with 3 pulses unsure by a lost lent move when `lostLent`.
    const auto pausedJob = [&](bool lostLent) {
        TypeJobAmount(st.core.Job.Fed, "0");
        ForgetStoneCut(st);
        FixJobFeed(st, figures);
        st.bruting.Run = RunState::Paused;
        st.bruting.JobOpen = true;
        st.bruting.BrutMode = 2;
        if (lostLent) {
            cut.Cut(11, CutHow::Handed);
            const MachineAsk job(st, MachineActor::BrutingJob);
            PulseMotorSteps(st, 3, 0, 0);
        }
        EXPECT_TRUE(WaitLineIdle(st));
        cut.Cut(-1, CutHow::NotSent);
        MeasureNoticesTold();
    };
    const QString endsWith = " microns more than was cut: ";
    const QString three = "15 microns (3 pulses) of pulse commands.";
    const QString six = "30 microns (6 pulses) of pulse commands.";
    // Where the line is lost after the job's end: idle, as a read finds it; at the first character of
    // a MOVE-BACK with no job; or after 3 pulses of a MOVE-FORWARD with no job handed (all hidden),
    // which the fed counter never counted: what it leaves unsure is where the feed stands, for the
    // stone's next job, not what the counter read.
    enum class Lost { Idle, AtMoveBack, InMoveForward };
    const struct {
        const char* what;
        bool toldAtEnd;
        Lost lost;
        const char* atOnce;  // told at once (none: nothing)
        const char* atR;     // told at "R" (none: nothing)
    } rows[] = {
        {"the end told nothing, an idle hang-up", false, Lost::Idle, "15", nullptr},
        {"the end told 3 pulses, an idle hang-up", true, Lost::Idle, "30", nullptr},
        {"the end told 3 pulses, lost at a MOVE-BACK with no job", true, Lost::AtMoveBack, nullptr, "15"},
        {"the end told 3 pulses, lost in a MOVE-FORWARD with no job", true, Lost::InMoveForward, nullptr, "15"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(pausedJob(row.toldAtEnd));
        st.bruting.Run = RunState::Running;
        {
            const MachineAsk job(st, MachineActor::BrutingJob);
            PulseMotorSteps(st, 2, 1, 0);
            PulseMotorSteps(st, 1, 1, 0);
            EndBrutingRun(st, false);
        }
        ASSERT_TRUE(WaitUntil([&] { return WaitLineIdle(st) && st.bruting.Run == RunState::Reset; }));
        const QStringList atEnd = MeasureNoticesTold();
        ASSERT_EQ(atEnd.size(), row.toldAtEnd ? 1 : 0) << atEnd.join("|").toStdString();
        if (row.toldAtEnd)
            EXPECT_TRUE(atEnd[0].endsWith("up to 15" + endsWith + three + " Measure the stone."))
                << atEnd[0].toStdString();
        ts.Prompts().StandingNotice.reset();
        if (row.lost == Lost::Idle) {
            cut.HangUp();
            ASSERT_TRUE(WaitLineIdle(st));
        } else {
            const bool forward = row.lost == Lost::InMoveForward;
            if (forward)
                cut.Cut(11, CutHow::Handed);
            else
                cut.Cut(0, CutHow::NotSent);
            OperatorDoes([forward](Station& st) { LiftFeed(st, forward); });
        }
        const QStringList later = MeasureNoticesTold();
        if (row.atOnce) {
            ASSERT_EQ(later.size(), 1) << later.join("|").toStdString();
            EXPECT_TRUE(later[0].endsWith(QString("up to %1").arg(row.atOnce) + endsWith +
                                          (QString(row.atOnce) == "30" ? six : three) + " Measure the stone."))
                << later[0].toStdString();
            EXPECT_EQ(ts.Prompts().StandingNotice, QString("Bruting run"));
        } else {
            EXPECT_TRUE(later.isEmpty()) << later.join("|").toStdString();
        }
        // Told once: "R" tells only what is still held.
        cut.Cut(-1, CutHow::NotSent);
        FeedCounterResetClick(st);
        const QStringList atR = MeasureNoticesTold();
        if (row.atR) {
            ASSERT_EQ(atR.size(), 1) << atR.join("|").toStdString();
            EXPECT_TRUE(atR[0].endsWith(QString("what the counter read then may say up to %1").arg(row.atR) + endsWith +
                                        three + " Measure that stone."))
                << atR[0].toStdString();
        } else {
            EXPECT_TRUE(atR.isEmpty()) << atR.join("|").toStdString();
        }
    }

    // What is told: 3 pulses of the lent move; at Exit also 4 of the MOVE-BACK before it (the row
    // before's, with no job: of its 11 pulses' 44 characters the last 16 were among the 40 hidden
    // when the lent move was lost, so the place stood up to 4 pulses nearer the wheel than the
    // machine as the job counted from it).
    const struct {
        const char* what;
        std::function<void()> ends;
        const char* saysUpTo;
    } endings[] = {
        {"\"R\"", [&] { FeedCounterResetClick(st); }, "15 microns more than was cut: 15 microns (3 pulses)"},
        {"an edit of the fed counter",
         [&] {
             TypeJobAmount(st.core.Job.Fed, "3");
             ForgetStoneCut(st);
         },
         "15 microns more than was cut: 15 microns (3 pulses)"},
        {"START told another stone is on the machine",
         [&] {
             OperatorDoes([](Station& st) { LiftFeed(st, false); });
             ts.Prompts().Answers = {PromptAnswer::No};
             BtnStart_Click(st);
             ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
             ts.Prompts().Answers.clear();
             BtnReset_Click(st);
             ASSERT_TRUE(WaitLineIdle(st));
         },
         "15 microns more than was cut: 15 microns (3 pulses)"},
        // Last: the station closes, and with it the count (the fed counter is not kept).
        {"Exit", [&] { ExitStation(st); }, "35 microns more than was cut: 35 microns (7 pulses)"},
    };
    for (const auto& e : endings) {
        ASSERT_NO_FATAL_FAILURE(pausedJob(true));
        // STOP keeps the note for the next job of the stone.
        BtnReset_Click(st);
        ASSERT_TRUE(WaitUntil([&] { return WaitLineIdle(st) && st.bruting.Run == RunState::Reset; })) << e.what;
        EXPECT_TRUE(MeasureNoticesTold().isEmpty()) << e.what;
        ASSERT_NO_FATAL_FAILURE(e.ends());
        const QStringList said = MeasureNoticesTold();
        ASSERT_EQ(said.size(), 1) << e.what << ": " << said.join("|").toStdString();
        EXPECT_TRUE(said[0].endsWith(QString("what the counter read then may say up to ") + e.saysUpTo +
                                     " of pulse commands. Measure that stone."))
            << e.what << ": " << said[0].toStdString();
        // It stands past the end of a job that starts then (its RESET ends only the job's notices).
        EXPECT_EQ(ts.Prompts().StandingNotice, QString("Fed counter")) << e.what;
        EXPECT_FALSE(TakeFeedCountUnsure(st).Any()) << e.what;
    }
}

// The mark of a job under way: at every moment it says the job may have fed at least as much as the
// machine was sent toward the wheel past the job's START, written ahead of the feed (the job's own
// and a paused job's lent moves alike), and never more than two feeds beyond it. The RESET that ends
// the job removes it once the job's end is in the bruting log; a station that ends with the job
// keeps it, saying what the fed counter read; a second station's folder has its own.
TEST_F(FeedPlace, TheMarkOfAJobUnderWayStaysAheadOfTheFeedAndGoesWithTheJobsEnd) {
    const QString mark = ts.Folder.filePath("job_under_way.txt");
    const auto said = [&mark](const char* key) {
        QFile f(mark);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
            if (line.startsWith(QString(key) + "=")) return line.mid(int(qstrlen(key)) + 1);
        return QString();
    };
    const auto upTo = [&] { return said("fed_up_to").toDouble(); };
    UseMode(Mode::Cut);
    SetTarget();
    OperatorDoes(FeedCounterResetClick);
    st.records.Entry.TxtEntries[4] = "K-12";
    const int64_t start = sim->FeedPlace();
    sim->MarkFeedReach();
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    SetTarget();
    ASSERT_TRUE(QFile::exists(mark));
    EXPECT_EQ(said("stone"), "kapan \"K-12\"");
    // Read while each feed is on the line, and at rest.
    const auto ahead = [&](const std::string& what) {
        const double sent = static_cast<double>(sim->FeedReach() - start) * PulseMicrons;
        EXPECT_GE(upTo(), sent) << what;
        EXPECT_GE(upTo(), st.core.Job.Fed.Value) << what;
        EXPECT_LE(upTo(), sent + 2 * 4 * PulseMicrons) << what;
    };
    for (int t = 1; t <= 5; ++t) {
        AdvanceJobClock(st, 1);
        ahead("second " + std::to_string(t) + ", the feed on the line");
        ASSERT_TRUE(WaitLineIdle(st));
        ahead("second " + std::to_string(t) + ", at rest");
    }
    ASSERT_DOUBLE_EQ(Fed(), 100);
    // A lent MOVE-FORWARD of the paused job: 11 pulses at once, 5 of them past PAUSE's lift of 6.
    BtnPause_Click(st);
    OperatorDoes([](Station& st) { LiftFeed(st, true); });
    ahead("the lent MOVE-FORWARD");
    ASSERT_DOUBLE_EQ(Fed(), 125);
    // STOP ends the job: its line in the bruting log, then no mark.
    BtnReset_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(LoggedCut().first, "125.0");
    EXPECT_FALSE(QFile::exists(mark));

    // A job the station ends with (Exit, the close box, a signal): the mark stays, and says so.
    OperatorDoes(FeedCounterResetClick);
    BtnStart_Click(st);
    SetTarget();
    AdvanceJobClockOnLine(st, 2);
    ASSERT_DOUBLE_EQ(Fed(), 40);
    EndFeedMoves(st);
    BtnReset_Click(st);
    ASSERT_TRUE(QFile::exists(mark));
    EXPECT_EQ(said("ended"), "exit");
    EXPECT_EQ(upTo(), 40);
    st.core.LineWork.Ending = false;

    // A station of this folder starts: it tells the job. One of another folder tells nothing, and
    // its own folder holds no mark.
    Station again(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(again);
    TellJobNotEnded(again);
    const auto& told = static_cast<ScriptedPrompts&>(*again.platform.Ask).History;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Title, "Bruting job not ended");
    EXPECT_TRUE(told[0].Text.contains("on the stone of kapan \"K-12\" (a CUT job started 02/03/2026 10:00:"))
        << told[0].Text.toStdString();
    EXPECT_TRUE(told[0].Text.contains(": its fed counter read 40 microns then. ")) << told[0].Text.toStdString();
    TestStation other;
    Station& second = *other;
    TellJobNotEnded(second);
    EXPECT_TRUE(other.Prompts().History.empty());
    EXPECT_FALSE(QFile::exists(other.Folder.filePath("job_under_way.txt")));
}

// A job done by its amount has nothing left: its time left reads 00:00:00 on the panel and in the
// bruting log's end line, also when a second of its clock passes during its end's lift (1200
// pulses, some five seconds on the line).
TEST_F(FeedPlace, AJobDoneByItsAmountShowsAndLogsNoTimeLeft) {
    SetHeldRegisterText(st, RegisterLine::CutLift, "1200");
    int64_t startPlace = 0;
    ASSERT_NO_FATAL_FAILURE(ThreeSecondsOfAFirstJob(Mode::Cut, startPlace));
    for (int t = 0; t < 20 && Fed() < 200; ++t) AdvanceJobClockOnLine(st, 1);
    ASSERT_DOUBLE_EQ(Fed(), 200);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    // The second that ends it, and one more during its lift.
    AdvanceJobClock(st, 1);
    ASSERT_EQ(st.bruting.JobMove, BrutingState::JobMoveStep::Ending);
    AdvanceJobClock(st, 1);
    ASSERT_TRUE(FeedMoveOnLine(st));
    EXPECT_EQ(st.bruting.TimeLeft, "00:00:00");
    ASSERT_TRUE(WaitUntil([&] { return WaitLineIdle(st) && st.bruting.Run == RunState::Reset; }));
    const QList<QByteArray> fields = LoggedFields();
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[5].trimmed(), "00:00:00");  // Time_Remains
    EXPECT_EQ(fields[14].trimmed(), "200.0");
}

// Notices of a state end with it. The job's end's "Measure the stone." (what a lost line left
// unsure) and the count's end's "Fed counter" go when the next stone's job starts; a refusal told
// while the feed moved ("The feed is moving ...") goes when the move has ended.
TEST_F(FeedPlace, NoticesOfAStateEndWithIt) {
    HiddenCutLine line(st);
    CutLine& cut = line.Cut;
    ASSERT_NO_FATAL_FAILURE(line.Open(40));
    SetHeldValue(st, RegisterLine::CutLift, "0");
    JobFeedFigures figures;
    ASSERT_TRUE(CutJobFigures(figures));
    // A paused job whose lent move back a lost line leaves unsure by 3 pulses.
    const auto lostLentMove = [&] {
        FixJobFeed(st, figures);
        st.bruting.Run = RunState::Paused;
        st.bruting.JobOpen = true;
        st.bruting.BrutMode = 2;
        cut.Cut(11, CutHow::Handed);
        {
            const MachineAsk job(st, MachineActor::BrutingJob);
            PulseMotorSteps(st, 3, 0, 0);
        }
        EXPECT_TRUE(WaitLineIdle(st));
        cut.Cut(-1, CutHow::NotSent);
    };
    // Run to its end, which tells it.
    TypeJobAmount(st.core.Job.Fed, "0");
    ForgetStoneCut(st);
    lostLentMove();
    st.bruting.Run = RunState::Running;
    {
        const MachineAsk job(st, MachineActor::BrutingJob);
        EndBrutingRun(st, false);
    }
    ASSERT_TRUE(WaitUntil([&] { return WaitLineIdle(st) && st.bruting.Run == RunState::Reset; }));
    ASSERT_EQ(MeasureNoticesTold().size(), 1);
    ASSERT_EQ(ts.Prompts().StandingNotice, QString("Bruting run"));
    // "R" for the next stone, and its job: the last stone's notice goes as the job starts.
    FeedCounterResetClick(st);
    SetTarget();
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    EXPECT_EQ(ts.Prompts().StandingNotice, std::nullopt);
    BtnReset_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    // Held past a STOP, it is told as "R" ends the stone's count ("Fed counter"); that notice goes
    // as the next stone's job starts.
    lostLentMove();
    BtnReset_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));
    FeedCounterResetClick(st);
    ASSERT_EQ(MeasureNoticesTold().size(), 1);
    ASSERT_EQ(ts.Prompts().StandingNotice, QString("Fed counter"));
    SetTarget();
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    EXPECT_EQ(ts.Prompts().StandingNotice, std::nullopt);
    BtnReset_Click(st);
    ASSERT_TRUE(WaitLineIdle(st));

    // MOVE-FORWARD given while MOVE-BACK moves the feed, with no job: refused, its notice stands
    // while the move does and goes with it.
    SetHeldRegisterText(st, RegisterLine::M4Steps, "400");
    ts.Prompts().History.clear();
    {
        const EventDeliveryScope press;
        LiftFeed(st, false);
    }
    {
        const EventDeliveryScope press;
        LiftFeed(st, true);
    }
    ASSERT_TRUE(FeedMoveOnLine(st));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith("The feed is moving (MOVE-FORWARD or MOVE-BACK), so "));
    EXPECT_EQ(ts.Prompts().StandingNotice, QString("Machine"));
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(ts.Prompts().StandingNotice, std::nullopt);
}

}  // namespace
