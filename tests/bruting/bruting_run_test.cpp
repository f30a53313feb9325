// The bruting run on a station with no bruting panel made: START in each mode, PAUSE, RESET, ten
// ticks of a CUT and an AUTO cycle and the end of a run, checked by the characters the simulated
// controller gets and by the bruting state.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProgressBar>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/auto_form10.h"
#include "core/register/register_services.h"
#include "mapping3d/mapping3d_services.h"
#include "marking/marking_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "platform/sim/sim_controller.h"
#include "bruting/bruting_test_station.h"
#include "test_support.h"

namespace {

const QByteArray StartChars = "0"  // START
                              "1"  // the main motor in its direction
                              "111"  // the stroke motor's ramp from 0 to 113 in steps of 50, then 113
                              "1K";  // the slide moves

QByteArray Repeated(const char* chars, int n) { return QByteArray(chars).repeated(n); }

class WindowlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
        sim = st.platform.SimController;
        for (auto [line, text] :
             std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M1MoveSteps, "1"},
                                                                {RegisterLine::M2MoveSteps, "1"},
                                                                // Two feed pulses a feed step.
                                                                {RegisterLine::M3MoveSteps, "2"},
                                                                {RegisterLine::FeedMSteps, "4"},
                                                                {RegisterLine::FeedStepMulti, "2.5"},
                                                                {RegisterLine::AlwaysResetTime, "1"},
                                                                // Each mode lifts by its own count.
                                                                {RegisterLine::CutLift, "1"},
                                                                {RegisterLine::ZoetLift, "2"},
                                                                {RegisterLine::AutoLift, "3"},
                                                                // A direction change moves the feed
                                                                // back 5 and forward 3 on the scroll.
                                                                {RegisterLine::M2MoveBack, "5"},
                                                                {RegisterLine::M2MoveForward, "3"},
                                                                {RegisterLine::M4Speed, "0"},
                                                                {RegisterLine::M4Dir, "0"},
                                                                {RegisterLine::ShouldM2Stop, "0"},
                                                                {RegisterLine::FeedRateUp, "5"},
                                                                {RegisterLine::FeedRateDown, "0"},
                                                                {RegisterLine::Sv2, "8"},
                                                                {RegisterLine::M1Speed, "700"},
                                                                {RegisterLine::M2Speed, "113"}})
            SetHeldRegisterText(st, line, text);
        st.core.Cycle = SmallCycle();
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        st.definitions.PixelsPerMm = 100;
        st.measurement.ViewDiameterStats.Maximum = 400;
        UseManualJobClock(st, ClockStart);
        st.bruting.JobStartTime = ClockStart;
        ASSERT_TRUE(QDir(ts.Folder.path()).mkpath("stone"));
        st.core.DataFolder = QDir(ts.Folder.path()).filePath("stone");
        sim->ClearLog();
    }
    void TearDown() override {
        EXPECT_EQ(st.windows.Find<Auto_Form5>(), nullptr) << "the run made the bruting panel";
        EXPECT_EQ(st.windows.Find<Auto_Form3>(), nullptr) << "the run made the side panel";
        EXPECT_EQ(sim->MalformedPulses(), 0);
    }
    // The job as the side panel's boxes would hold it (the target typed puts the brut line).
    void SetJob(const char* mic, const char* fed, const char* offTime = "3") {
        JobAmounts& job = st.core.Job;
        TypeJobAmount(job.Target, mic);
        TypeJobAmount(job.Safety, "0");
        TypeJobAmount(job.Fed, fed);
        TypeJobAmount(job.OffTime, offTime);
        if (const auto line = BrutLineForTarget(st, job.Target.Value)) st.core.BrutLine = *line;
    }
    void TickModes(bool autoOn, bool cutOn, bool zoetOn) {
        SetHeldValue(st, RegisterLine::ModeAuto, autoOn ? "1" : "0");
        SetHeldValue(st, RegisterLine::ModeCut, cutOn ? "1" : "0");
        SetHeldValue(st, RegisterLine::ModeZoet, zoetOn ? "1" : "0");
        for (int line : {RegisterLine::AutoDirection, RegisterLine::CutDirection, RegisterLine::ZoetDirection})
            SetHeldValue(st, line, "1");  // forward: no duty cycle
    }
    // START once the line is at rest (a START during a move, the last job's lift say, is
    // refused), then the job's amounts again (START's refresh fills them from the plan).
    void Start(const char* mic, const char* fed) {
        ASSERT_TRUE(WaitLineIdle(st));
        SetJob(mic, fed);
        BtnStart_Click(st);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
        SetJob(mic, fed);
    }
    // What reached the controller since the last look, once the line is at rest.
    QByteArray Sent() {
        EXPECT_TRUE(WaitLineIdle(st));
        const QByteArray bytes = sim->ReceivedBytes();
        sim->ClearLog();
        return bytes;
    }
    double Job(const char* name) const { return num::ReadNumber(st.stonemodel.Panel.At(name)); }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
};

TEST_F(WindowlessRun, StartInEachModeRunsWithItsCaptionAndTheRunLook) {
    struct Case {
        const char* what;
        bool autoOn, cutOn, zoetOn;
        const char* caption;
        int16_t mode;
    } cases[] = {
        {"CUT", false, true, false, "CUT", 2},
        {"AUTO", true, false, false, "AUTO", 1},
        {"ZOET", false, false, true, "ZOET", 3},
        // AUTO with ZOET runs AUTO first: 20 microns of excess lie above the last row's 10.
        {"AUTO and ZOET", true, false, true, "AUTO", 1},
    };
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;  // the excess in microns
    for (const Case& c : cases) {
        TickModes(c.autoOn, c.cutOn, c.zoetOn);
        // A new stone each: "R" (the last case's stone was cut where its job started).
        FeedCounterResetClick(st);
        SetJob("2000", "0");
        BtnStart_Click(st);
        const auto& r = st.bruting;
        const auto& k = r.Look;
        EXPECT_EQ(Sent(), StartChars) << c.what;
        EXPECT_EQ(r.BrutingRunState(), "RUNNING") << c.what;
        EXPECT_EQ(r.RunModeCaption, c.caption) << c.what;
        EXPECT_EQ(r.RunDirectionCaption, "FORWARD") << c.what;
        EXPECT_EQ(r.BrutMode, c.mode) << c.what;
        EXPECT_EQ(r.ZoetPhase, 0) << c.what;
        EXPECT_TRUE(r.ProcessTimerOn()) << c.what;
        EXPECT_TRUE(sim->StrokeMotorOn() && sim->SlideOn()) << c.what;
        EXPECT_FALSE(k.StartEnabled || k.FilesEnabled || k.LiftEnabled || k.SpeedButtonEnabled) << c.what;
        EXPECT_TRUE(k.PauseEnabled && k.ScanButtonShown && k.M1IconOn && k.M2IconOn) << c.what;
        EXPECT_EQ(r.RunPictures(), "RUNNING") << c.what;
        EXPECT_EQ(k.StartCaption, "PAUSE") << c.what;
        // The side panel offers its reset and pause images and no reports.
        EXPECT_EQ(r.SideRunImages, (std::array<bool, 3>{false, true, true})) << c.what;
        EXPECT_FALSE(r.SideReportsEnabled) << c.what;
        EXPECT_EQ(r.SideSpeed.Caption, "STOP") << c.what;
        EXPECT_EQ(r.SideSlide.Caption, "SLIDE") << c.what;
        BtnReset_Click(st);
        Sent();
    }
}

TEST_F(WindowlessRun, PauseAndResetStopTheRunAndLogIt) {
    TickModes(false, true, false);
    Start("1000", "0");
    Sent();

    BtnPause_Click(st);
    // "7" and "J", the CUT lift of one pulse back, the motors off, the slide still.
    EXPECT_EQ(Sent(), "7J3536222J");
    const auto& r = st.bruting;
    EXPECT_EQ(r.BrutingRunState(), "PAUSE");
    EXPECT_EQ(r.BrutMode, 0);
    EXPECT_FALSE(r.ProcessTimerOn());
    EXPECT_FALSE(sim->StrokeMotorOn() || sim->SlideOn());
    EXPECT_TRUE(r.Look.StartEnabled && r.Look.FilesEnabled && r.Look.LiftEnabled);
    EXPECT_FALSE(r.Look.PauseEnabled || r.Look.M2IconOn);
    EXPECT_EQ(r.RunPictures(), "PAUSE");
    EXPECT_EQ(r.Look.StartCaption, "START");
    for (int alert = 0; alert < 3; ++alert) EXPECT_EQ(r.Look.AlertBack[alert], BrutingPanelLook::RestBack);
    EXPECT_EQ(r.SideRunImages, (std::array<bool, 3>{true, true, false}));
    EXPECT_TRUE(r.SideReportsEnabled);
    EXPECT_EQ(r.SideSpeed.Caption, "SLOW");
    EXPECT_EQ(r.SideSlide.Caption, "STILL");

    // The log line takes the job's amounts from the state.
    QFile log(QDir(st.core.DataFolder).filePath("20260302.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> fields = lines[1].trimmed().split(',');
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[11], "1000.0");  // Total_Microns
    EXPECT_EQ(fields[16], "20.0");    // Feed_Steps: 8 steps of row 0 x 2.5
    EXPECT_EQ(fields[17], "3.0");     // Feed_Time

    // The resume comes back the lift's pulse to where the job cut, before the slide moves.
    BtnStart_Click(st);
    EXPECT_EQ(Sent(), StartChars.chopped(2) + "4546" + StartChars.right(2));
    BtnReset_Click(st);
    EXPECT_EQ(Sent(), "7J3536222JC");  // and the side panel's "C": the encoder back to 0
    EXPECT_EQ(r.BrutingRunState(), "RESET");
    EXPECT_EQ(r.RunModeCaption, "");
    EXPECT_EQ(r.RunDirectionCaption, "");
    EXPECT_FALSE(r.Look.M1IconOn || r.Look.M2IconOn);
    EXPECT_EQ(r.FeedScroll, 0);
    EXPECT_EQ(r.Look.M2Frame, 1);
    EXPECT_EQ(r.Look.M3Frame, 1);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::JobTime), 0);
    EXPECT_EQ(r.ScEndTime, "10:00:00");
}

TEST_F(WindowlessRun, TenTicksOfACutCycleFeedAtEachOffTime) {
    TickModes(false, true, false);
    Start("1000", "0");
    Sent();
    AdvanceJobClockOnLine(st, 10);
    // Row 0 (1000 left lies above its 50): 3 s x 1.5 = 4.5 s between feeds of 8 steps each, two
    // pulses a step, so feeds at the 5th and the 10th second and nothing else.
    EXPECT_EQ(Sent(), Repeated("4546", 32));
    const auto& r = st.bruting;
    EXPECT_EQ(st.core.Job.Fed.Value, 40);  // 2 feeds x 8 steps x 2.5 microns
    // The 10th second measured before its feed: 1000 - 20 left.
    EXPECT_EQ(r.RemainingMicrons, 980);
    EXPECT_EQ(Job("ScActHDash"), 980);
    // The side panel's figures follow the feed itself: 40 fed, 1000 - 40 left (before, they lagged
    // a feed behind the fed box, and a PAUSE after a feed showed the amount of the feed before).
    EXPECT_EQ(Job("TxtPix"), 960);
    EXPECT_EQ(Job("TMICL"), 960);
    EXPECT_EQ(Job("ScMainActH"), 40);
    EXPECT_EQ(Job("ScMainActHDash"), 1000);
    EXPECT_EQ(Job("tmic"), 20);
    EXPECT_EQ(r.CurrentRowThreshold, 50);
    EXPECT_EQ(r.RemainingRowsTime, 23);  // 5 + 7 + 11
    // Each feed turns the feed icon and the feed scroll on by one.
    EXPECT_EQ(r.Look.M3Frame, 3);
    EXPECT_EQ(r.FeedScroll, 2);
    // The job bar: 4.5 x (1000 - 50) / 20 + 3 x 23 = 282.75 seconds in all, 273.75 left with
    // 40 fed, so 9 done.
    EXPECT_FLOAT_EQ(st.held.ZTimeMaximum, 282.75f);
    EXPECT_EQ(r.ZTimeShown, 9);
    EXPECT_EQ(r.XXT1, "00:00:10");
    EXPECT_EQ(r.BrutingRunState(), "RUNNING");
}

TEST_F(WindowlessRun, TenTicksOfAnAutoCycleTakeTheRowOfTheExcess) {
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;  // the excess in microns
    TickModes(true, false, false);
    Start("2000", "0");  // an excess of 20: between the last two rows, no row
    Sent();
    SetJob("4000", "0");  // an excess of 40: row 1 (50 > 40 >= 30)
    AdvanceJobClockOnLine(st, 10);
    // The first second takes row 1's speeds: M1 8 x 100 x 2 / 400 = 4, one turn on; M2 7 x 300
    // held to 300, ramped from 113 by 50s (163, 213, 263), then 300. Its off-time 3 s x 2 feeds
    // 6 steps of two pulses at the 6th second.
    EXPECT_EQ(Sent(), "1" "1111" + Repeated("4546", 12));
    const auto& r = st.bruting;
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::M1Speed), 4);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::M2Speed), 300);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::FeedMSteps), 6);
    EXPECT_EQ(r.OffTimeMultiplier, 2);
    EXPECT_EQ(r.Look.M1IconInterval, 5000);  // 200 / 4 x 100
    EXPECT_EQ(r.Look.M2IconInterval, 1);     // at its maximum
    EXPECT_EQ(st.core.Job.Fed.Value, 15);
    // The job bar: 2 x 3 x 4000 / 15 = 1600 seconds in all, 2 x 3 x 3985 / 15 = 1594 left.
    EXPECT_FLOAT_EQ(st.held.ZTimeMaximum, 1600);
    EXPECT_EQ(r.ZTimeShown, 6);
    EXPECT_EQ(r.TimeLeft, "00:26:34");
    EXPECT_EQ(r.BrutingRunState(), "RUNNING");
    EXPECT_EQ(r.BrutMode, 1);
}

TEST_F(WindowlessRun, ACutRunWithNothingLeftEndsAtItsNextTick) {
    TickModes(false, true, false);
    Start("100", "90");
    SetJob("100", "100");
    Sent();
    const int beeps = ts.Prompts().Beeps;
    AdvanceJobClockOnLine(st, 1);
    // The run's own lift, then RESET's: "7", "J", its lift, the motors off, "2", "J", "C".
    EXPECT_EQ(Sent(), "3536" "7J" "3536" "222JC");
    const auto& r = st.bruting;
    EXPECT_EQ(r.BrutingRunState(), "RESET");
    EXPECT_TRUE(ProcessOverShown(st));
    EXPECT_EQ(ts.Prompts().Beeps, beeps + 1);
    EXPECT_TRUE(r.Look.StartEnabled);
    EXPECT_FALSE(r.Look.PauseEnabled);
    EXPECT_FALSE(r.ProcessTimerOn());
    AdvanceJobClockOnLine(st, 5);
    EXPECT_EQ(Sent(), "");
}

TEST_F(WindowlessRun, PauseAndResetLiftTheFeedByTheLineOfTheRunningMode) {
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;  // the excess in microns
    const struct {
        const char* what;
        bool autoOn, cutOn, zoetOn;
        int lift;  // the mode's own lift count of the fixture
    } cases[] = {
        {"CUT", false, true, false, 1},
        {"ZOET", false, false, true, 2},
        {"AUTO", true, false, false, 3},
    };
    for (const auto& c : cases) {
        TickModes(c.autoOn, c.cutOn, c.zoetOn);
        Start("2000", "0");
        Sent();
        BtnPause_Click(st);
        EXPECT_EQ(Sent(), "7J" + Repeated("3536", c.lift) + "222J") << c.what;
        Start("2000", "0");
        Sent();
        BtnReset_Click(st);
        EXPECT_EQ(Sent(), "7J" + Repeated("3536", c.lift) + "222JC") << c.what;
    }
}

TEST_F(WindowlessRun, ADirectionChangeWhileCuttingMovesTheFeedBackThenForward) {
    TickModes(false, true, false);
    Start("1000", "0");
    SetFeedScroll(st, 20);
    Sent();
    SetHeldValue(st, RegisterLine::CutDirection, "2");  // reverse, taken at the next second
    AdvanceJobClockOnLine(st, 1);
    // Row 0's feed of 8 steps of two pulses back, the main motor stopped and started again, the
    // same feed forward; no off-time feed in the first second.
    EXPECT_EQ(Sent(), Repeated("3536", 16) + "2" "1" + Repeated("4546", 16));
    const auto& r = st.bruting;
    EXPECT_EQ(r.RunDirectionCaption, "REVERSE");
    EXPECT_EQ(r.M1Direction, 1);
    // The scroll goes back by M2_MOVE_BACK and forward by M2_MOVE_FORWARD: 20 - 5 + 3.
    EXPECT_EQ(r.FeedScroll, 18);
    EXPECT_EQ(st.core.Job.Fed.Value, 0);
}

TEST_F(WindowlessRun, TheLastFeedOfACutOrZoetJobFeedsOnlyTheWholePulsesThatFitInWhatIsLeft) {
    // One feed: 4 steps of 2.5 microns in 8 pulses, 1.25 microns a pulse; the job is 100 microns.
    // The fed counter counts what the pulses moved.
    const struct {
        const char* what;
        int16_t mode;
        const char* fed;
        int pulses;
        double fedAfter;
    } cases[] = {
        {"CUT, 6.25 left: 5 pulses", 2, "93.75", 5, 100},
        {"CUT, 7 left: 5.6 pulses, the whole 5 of them", 2, "93", 5, 99.25},
        {"CUT, 0.5 left: under one pulse, no move", 2, "99.5", 0, 99.5},
        {"CUT, 1.3 left: one pulse", 2, "98.7", 1, 99.95},
        {"CUT, one whole feed left", 2, "90", 8, 100},
        {"CUT, more than a feed left", 2, "75", 8, 85},
        {"ZOET, 7 left", 3, "93", 5, 99.25},
        {"AUTO, 7 left", 1, "93", 5, 99.25},
        {"AUTO, one whole feed left", 1, "90", 8, 100},
        {"AUTO, nothing left: no move", 1, "100", 0, 100},
        {"AUTO, past the target: no move", 1, "103", 0, 103},
        {"CUT, nothing left: no move", 2, "100", 0, 100},
    };
    // The feed as the START of a job of 100 microns takes it.
    SetJob("100", "0");
    JobFeedFigures figures;
    ASSERT_TRUE(TakeJobFeedFigures(st, 2, figures));
    for (const auto& c : cases) {
        SetJob("100", c.fed);
        // A job holds the machine from where the feed stands, with this much fed.
        FixJobFeed(st, figures);
        st.bruting.Run = RunState::Running;
        st.bruting.BrutMode = c.mode;
        st.bruting.FeedPhaseCounter = 0;
        const int64_t before = sim->FeedPosition();
        {
            const MachineAsk job(st, MachineActor::BrutingJob);
            OffTimeFeed(st);
        }
        // The job holds the machine until the line has carried its feed.
        ASSERT_TRUE(WaitLineIdle(st)) << c.what;
        st.bruting.Run = RunState::Reset;
        EXPECT_EQ(Sent(), Repeated("4546", c.pulses)) << c.what;
        EXPECT_EQ(sim->FeedPosition() - before, c.pulses) << c.what;
        EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, c.fedAfter) << c.what;
    }
    // A job with less than one pulse left does not start: START says so and feeds nothing.
    TickModes(false, true, false);
    SetJob("100", "99.25");
    Sent();
    ts.Prompts().History.clear();
    BtnStart_Click(st);
    EXPECT_NE(st.bruting.BrutingRunState(), "RUNNING");
    EXPECT_EQ(Sent(), "");
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith(
        "The job's 0.75 microns left to cut are less than a feed pulse of 1.25 microns"))
        << ts.Prompts().History[0].Text.toStdString();
    EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 99.25);
}

TEST_F(WindowlessRun, AStartWithNothingLeftToCutSaysSoAndStartsNothing) {
    const struct {
        const char* what;
        bool autoOn, cutOn, zoetOn;
        const char *mic, *fed;
    } cases[] = {
        {"CUT, the last job's amount fed", false, true, false, "100", "120"},
        {"CUT, exactly the amount fed", false, true, false, "100", "100"},
        {"ZOET, the amount fed", false, false, true, "100", "100"},
        {"AUTO, the amount fed", true, false, false, "100", "100"},
        {"AUTO and ZOET, more than the amount fed", true, false, true, "100", "130"},
    };
    auto& r = st.bruting;
    for (const auto& c : cases) {
        TickModes(c.autoOn, c.cutOn, c.zoetOn);
        SetJob(c.mic, c.fed);
        ts.Prompts().History.clear();
        const int beeps = ts.Prompts().Beeps;
        BtnStart_Click(st);
        EXPECT_EQ(r.BrutingRunState(), "START") << c.what;
        EXPECT_EQ(Sent(), "") << c.what;
        EXPECT_FALSE(r.ProcessTimerOn()) << c.what;
        EXPECT_FALSE(r.BrutingRunActive()) << c.what;
        EXPECT_TRUE(r.Look.StartEnabled) << c.what;
        EXPECT_FALSE(ProcessOverShown(st)) << c.what;
        EXPECT_EQ(ts.Prompts().Beeps, beeps) << c.what;
        ASSERT_EQ(ts.Prompts().History.size(), 1u) << c.what;
        const QString told = ts.Prompts().History[0].Text;
        EXPECT_TRUE(told.startsWith("Nothing is left to cut") && told.contains("press \"R\""))
            << told.toStdString();
    }
    // No amount to cut at all (an AUTO job whose target nothing filled, a target below the
    // safety): the refusal names the target, not the feed counters' reset.
    const struct {
        const char *what, *mic, *safety, *told;
    } targets[] = {
        {"AUTO, no target", "0", "50",
         "Nothing is left to cut: the job's target of 0 microns is not above its safety of 50 microns, so the "
         "run does not start.\nSet the target (the bruting line or the \"Microns\" box), then START."},
        {"AUTO, a target below the safety", "30", "50",
         "Nothing is left to cut: the job's target of 30 microns is not above its safety of 50 microns, so the "
         "run does not start.\nSet the target (the bruting line or the \"Microns\" box), then START."},
    };
    for (const auto& c : targets) {
        TickModes(true, false, false);
        SetJob(c.mic, "0");
        TypeJobAmount(st.core.Job.Safety, c.safety);
        ts.Prompts().History.clear();
        BtnStart_Click(st);
        EXPECT_EQ(r.BrutingRunState(), "START") << c.what;
        EXPECT_EQ(Sent(), "") << c.what;
        ASSERT_EQ(ts.Prompts().History.size(), 1u) << c.what;
        EXPECT_EQ(ts.Prompts().History[0].Text, c.told) << c.what;
    }
    // A paused job resumed with nothing left stays paused.
    TickModes(false, true, false);
    Start("100", "0");
    BtnPause_Click(st);
    SetJob("100", "100");
    Sent();
    ts.Prompts().History.clear();
    BtnStart_Click(st);
    EXPECT_EQ(r.BrutingRunState(), "PAUSE");
    EXPECT_EQ(Sent(), "");
    // "R" is refused while the job pauses: the refusal tells RESET first.
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains(
        "press RESET to end this job and \"R\" to reset the feed counters, then START"))
        << ts.Prompts().History[0].Text.toStdString();
    // With something left it starts.
    SetJob("100", "99");
    BtnStart_Click(st);
    EXPECT_EQ(r.BrutingRunState(), "RUNNING");
}

// The lines each kind of start writes into the day's daily log: an action line naming the state
// the run is in ("RUNNING" for a start), each followed by a line of the 212 register values.
TEST_F(WindowlessRun, EachKindOfStartWritesItsDailyLogLinesNamingTheRunningState) {
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;  // the excess in microns
    const QString dailyLog = "INSP/" + QDate::currentDate().toString("ddMMyyyy") + ".txt";
    const QString brutingLog = "stone/20260302.txt";
    auto& r = st.bruting;
    const struct {
        const char* what;
        std::function<void()> action;
        QStringList states;   // the action lines' states, in order
        int brutingLogLines;  // lines the step adds to the bruting log
    } steps[] = {
        {"the first START, from the panel's first state",
         [&] {
             TickModes(false, true, false);
             Start("1000", "0");
         },
         {"RUNNING", "RUNNING"},
         0},
        {"PAUSE", [&] { BtnPause_Click(st); }, {"PAUSE"}, 1},
        {"a resume", [&] { Start("1000", "0"); }, {"RUNNING"}, 0},
        {"RESET", [&] { BtnReset_Click(st); }, {"RESET"}, 1},
        {"a fresh START after RESET", [&] { Start("1000", "0"); }, {"RUNNING"}, 0},
        {"RESET", [&] { BtnReset_Click(st); }, {"RESET"}, 1},
        {"an AUTO start",
         [&] {
             TickModes(true, false, false);
             Start("2000", "0");
         },
         {"RUNNING"},
         0},
    };
    ASSERT_EQ(r.BrutingRunState(), "START");
    for (const auto& step : steps) {
        auto& t = st.stonemodel.Panel.Text;
        t["ScWeight"] = "0.2570";
        t["ScMainP(0)"] = "4.001";
        const QByteArray dailyBefore = ts.ReadFile(dailyLog);
        const int brutingBefore = ts.ReadFile(brutingLog).count('\n');
        step.action();
        // Each call ends the line before and writes no line end after its value line.
        const QList<QByteArray> lines = ts.ReadFile(dailyLog).mid(dailyBefore.size()).split('\n');
        ASSERT_EQ(lines.size(), 1 + 2 * step.states.size()) << step.what;
        // A new file starts with the register's key line.
        EXPECT_TRUE(lines[0].endsWith('\r')) << step.what;
        EXPECT_EQ(lines[0].count('#'), dailyBefore.isEmpty() ? 211 : 0) << step.what;
        for (int i = 0; i < step.states.size(); ++i) {
            EXPECT_EQ(lines[1 + 2 * i],
                      "Weight :#0.2570#Diameter :#4.001#Action :#" + step.states[i].toLatin1() + "\r")
                << step.what;
            const QByteArray values = lines[2 + 2 * i];
            EXPECT_EQ(values.count('#'), 211) << step.what;
        }
        EXPECT_EQ(ts.ReadFile(brutingLog).count('\n') - brutingBefore,
                  step.brutingLogLines + (brutingBefore == 0 && step.brutingLogLines ? 1 : 0))
            << step.what;
    }
}

// The bruting log's line of a PAUSE holds the amounts cut and left at that moment.
TEST_F(WindowlessRun, APauseLogsTheAmountsCutAndLeftAsTheyStand) {
    TickModes(false, true, false);
    Start("100", "0");
    // Row 0 (100 left lies above its 50): a feed of 8 x 2.5 microns at the 5th second (3 s x 1.5),
    // after that second's CUT step showed the amount cut before it.
    AdvanceJobClockOnLine(st, 5);
    BtnPause_Click(st);
    const QList<QByteArray> lines = ts.ReadFile("stone/20260302.txt").trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> fields = lines[1].trimmed().split(',');
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[13], "100.0");  // To_Cut
    EXPECT_EQ(fields[14], "20.0");   // Total_Cut
    EXPECT_EQ(fields[15], "80.0");   // Remain_Cut
}

TEST_F(WindowlessRun, AnAutoStartThatFindsNoExcessEndsTheRunThereAndLeavesTheSlideStill) {
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;  // the excess in microns
    TickModes(true, false, false);
    // An excess of 5, at or below the last row's threshold of 10, and AUTO alone.
    SetJob("500", "0");
    BtnStart_Click(st);
    // The start's motors, then the end: the AUTO lift of 3 pulses back and RESET's characters
    // with its lift; no "1" and "K" after them.
    EXPECT_EQ(Sent(), "0" "1" "111" + Repeated("3536", 3) + "7J" + Repeated("3536", 3) + "222JC");
    const auto& r = st.bruting;
    EXPECT_EQ(r.BrutingRunState(), "RESET");
    EXPECT_FALSE(r.ProcessTimerOn());
    EXPECT_FALSE(sim->StrokeMotorOn() || sim->SlideOn());
    EXPECT_TRUE(ProcessOverShown(st));
    EXPECT_EQ(r.SideSlide.Caption, "STILL");
}

// An AUTO run whose excess comes from the plan and the photo scan (which finds no edge) would
// never end by it: the run stops at its amount to cut, with or without ZOET and "My Auto", its
// last feed moving only what is left. An excess in microns that reaches the last row first still
// ends the run there.
TEST_F(WindowlessRun, AnAutoRunEndsAtItsAmountToCutUnlessItsExcessEndsItFirst) {
    // The plan's left edge lies 300 pixels into the view: far above every row, so no row's values
    // are taken and one feed is 4 steps of 2.5 microns in 8 pulses every 3 s. The end: the AUTO
    // lift of 3 pulses, then RESET's characters with its lift.
    const QByteArray autoEnd = Repeated("3536", 3) + "7J" + Repeated("3536", 3) + "222JC";
    // A job of 47 microns with a safety of 22: 25 to cut. Feeds at 3 and 6 s, then 5 of the 10
    // microns (4 pulses) at 9 s; the 10th second ends the run.
    const QByteArray toTarget = Repeated("4546", 8 + 8 + 4) + autoEnd;
    const struct {
        const char* what;
        bool zoetOn, myAuto, micronsExcess;
        const char* target;
        QByteArray sent;  // in ten seconds
        double fedAfter;
        const char *toCut, *totalCut, *remainCut;  // the bruting log's end line
    } cases[] = {
        {"AUTO", false, false, false, "47", toTarget, 25, "25.0", "25.0", "0.0"},
        {"AUTO and ZOET", true, false, false, "47", toTarget, 25, "25.0", "25.0", "0.0"},
        {"AUTO with My Auto", false, true, false, "47", toTarget, 25, "25.0", "25.0", "0.0"},
        {"AUTO and ZOET with My Auto", true, true, false, "47", toTarget, 25, "25.0", "25.0", "0.0"},
        // The excess in microns, (1047 - 22 - fed) / 100 pixels: 10.25 at the start, in no row.
        // After the third feed (9 s) it is 9.95, at or below the last row's 10: the run ends
        // there with 995 microns still to cut.
        {"AUTO, its excess in microns", false, false, true, "1047", Repeated("4546", 24) + autoEnd, 30,
         "1025.0", "30.0", "995.0"},
    };
    const auto& p = st.stonemodel.Plans;
    for (const auto& c : cases) {
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = c.micronsExcess ? 1 : 0;
        TickModes(true, false, c.zoetOn);
        st.bruting.MyAutoOn = c.myAuto;
        st.bruting.PanelSafety = 22;
        auto job = [&] {
            TypeJobAmount(st.core.Job.Target, c.target);
            TypeJobAmount(st.core.Job.Safety, "22");
            TypeJobAmount(st.core.Job.Fed, "0");
            TypeJobAmount(st.core.Job.OffTime, "3");
            st.stonemodel.Plans.Diameter[0] = 400;
            st.stonemodel.Plans.Obj_Pos_x[0] = 500;
        };
        job();
        BtnStart_Click(st);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING") << c.what;
        job();
        Sent();
        const int64_t position = sim->FeedPosition();
        AdvanceJobClockOnLine(st, 10);
        EXPECT_EQ(Sent(), c.sent) << c.what;
        EXPECT_EQ(sim->FeedPosition() - position, c.sent.count("4546") - c.sent.count("3536")) << c.what;
        EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, c.fedAfter) << c.what;
        EXPECT_EQ(p.Obj_Pos_x[0] - p.Diameter[0] / 2, 300) << c.what;
        EXPECT_EQ(st.bruting.BrutingRunState(), "RESET") << c.what;
        EXPECT_TRUE(ProcessOverShown(st)) << c.what;
        const QList<QByteArray> fields =
            ts.ReadFile("stone/20260302.txt").trimmed().split('\n').last().trimmed().split(',');
        ASSERT_EQ(fields.size(), 19) << c.what;
        EXPECT_EQ(fields[13], c.toCut) << c.what;
        EXPECT_EQ(fields[14], c.totalCut) << c.what;
        EXPECT_EQ(fields[15], c.remainCut) << c.what;
        // Later seconds send nothing.
        AdvanceJobClockOnLine(st, 3);
        EXPECT_EQ(Sent(), "") << c.what;
    }
}

// The side panel's feed bar is kept as the bar itself would keep it, so that the bar shows it
// exactly: each case is worked by hand and on a progress bar.
TEST(FeedBarValues, ChangeAsTheProgressBarDoes) {
    enum Op { Range, Minimum, Maximum, Value };
    struct Step {
        Op op;
        int a, b;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        int minimum, maximum, value;
    } cases[] = {
        {"a range that leaves the value out: no progress", {{Range, 0, 50}}, 0, 50, -1},
        {"a maximum below the minimum takes both", {{Maximum, -5, 0}}, -5, -5, -6},
        {"a minimum above the value", {{Minimum, 90, 0}}, 90, 100, 89},
        {"a value above the range is not taken", {{Value, 150, 0}}, 0, 100, 80},
        {"a value inside is", {{Value, 30, 0}}, 0, 100, 30},
        {"a range of 0..0 takes any value", {{Range, 0, 0}, {Value, 7, 0}}, 0, 0, 7},
    };
    for (const auto& c : cases) {
        FeedBarValues held;
        QProgressBar bar;
        bar.setRange(0, 100);
        held.SetValue(80);
        bar.setValue(80);
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Range: held.SetRange(s.a, s.b), bar.setRange(s.a, s.b); break;
            case Minimum: held.SetMinimum(s.a), bar.setMinimum(s.a); break;
            case Maximum: held.SetMaximum(s.a), bar.setMaximum(s.a); break;
            case Value: held.SetValue(s.a), bar.setValue(s.a); break;
            }
        }
        EXPECT_EQ(held.Minimum, c.minimum) << c.what;
        EXPECT_EQ(held.Maximum, c.maximum) << c.what;
        EXPECT_EQ(held.Value, c.value) << c.what;
        EXPECT_EQ(bar.minimum(), c.minimum) << c.what;
        EXPECT_EQ(bar.maximum(), c.maximum) << c.what;
        EXPECT_EQ(bar.value(), c.value) << c.what;
    }
}

// The job bar keeps single-precision values within its maximum; a lower maximum brings the value
// down to it (the bar itself would drop to -1, which the register would then keep).
TEST(JobBar, AValueStaysWithinTheMaximum) {
    TestStation ts;
    Station& st = *ts;
    SetZTimeMaximum(st, 282.75);
    SetZTimeValue(st, 100.5);
    EXPECT_FLOAT_EQ(ZTimeValue(st), 100.5f);
    SetZTimeValue(st, 300);  // above the maximum: not taken
    SetZTimeValue(st, -1);   // below 0: not taken
    EXPECT_FLOAT_EQ(ZTimeValue(st), 100.5f);
    SetZTimeMaximum(st, 30.25);
    EXPECT_FLOAT_EQ(st.held.ZTimeMaximum, 30.25f);
    EXPECT_FLOAT_EQ(ZTimeValue(st), 30.25f);
    SetZTimeMaximum(st, -5);  // not taken
    SetZTimeMaximum(st, std::numeric_limits<double>::infinity());
    EXPECT_FLOAT_EQ(st.held.ZTimeMaximum, 30.25f);

}


// Every way from outside a job to its amount to cut, its safety and its fed counter is refused
// while the job runs or pauses, with one line that says so; the job's amounts and the bruting line
// stay. Idle, the guard lets each act.
TEST_F(WindowlessRun, EveryOtherWayToTheJobsAmountsIsRefusedWhileTheJobRunsOrPauses) {
    const struct {
        const char* what;
        std::function<void()> way;
        const char* refused;  // what the line says is refused
    } ways[] = {
        {"\"R\"", [&] { FeedCounterResetClick(st); }, "its feed counter is not reset"},
        {"a record by its number", [&] { GotoResultRecord(st); }, "no stone is loaded"},
        {"the previous record", [&] { PreviousResultRecord(st); }, "no stone is loaded"},
        {"the next record", [&] { NextResultRecord(st); }, "no stone is loaded"},
        {"the Entry Window's stone", [&] { StepBackAndOnResultRecord(st); }, "no stone is loaded"},
        {"File > Data > Load", [&] { FindResultRecord(st); }, "no stone is loaded"},
        {"a pasted plan record", [&] { TakePlanRecord(st, "1;2;3;4;5;6;7;8.1;9;10;11;12;13;41;15;3;", "Paste"); },
         "no stone is loaded"},
        {"LOAD ZUZ", [&] { LoadZuzClick(st); }, "no stone is loaded"},
        {"a rough folder's plan records", [&] { RoughDirectoryCommand(st, 5); }, "no stone is loaded"},
        {"the register's default values",
         [&] { st.windows.Get<Auto_Form10>(st).MnuLoadDefault->trigger(); }, "no register values are loaded"},
        {"Load My Settings", [&] { LoadBrutingProgram(st, ts.Folder.filePath("My.STS")); },
         "no register values are loaded"},
        // The marking table's run would hold every key but its own stops, the job's PAUSE too.
        {"the marking table's homing", [&] { HomeMarkingAxes(st); }, "the marking table does not start"},
        {"a marking run", [&] { RunMarking(st); }, "the marking table does not start"},
        {"the manual marking sequence", [&] { RunManualMarking(st); }, "the marking table does not start"},
    };
    TickModes(false, true, false);
    for (const bool paused : {false, true}) {
        Start("1000", "300");
        TypeJobAmount(st.core.Job.Safety, "40");
        if (paused) {
            BtnPause_Click(st);
            ASSERT_TRUE(WaitLineIdle(st));  // its lift
        }
        const double brutLine = st.core.BrutLine;
        for (const auto& w : ways) {
            const std::string what = w.what + std::string(paused ? ", paused" : ", running");
            ts.Prompts().History.clear();
            ts.Prompts().FileAnswers.clear();
            w.way();
            ASSERT_EQ(ts.Prompts().History.size(), 1u) << what;
            const QString told = ts.Prompts().History[0].Text;
            EXPECT_TRUE(told.startsWith(QString(paused ? "A bruting job is paused, so " : "A bruting job is running, so ") +
                                        w.refused))
                << what << ": " << told.toStdString();
            EXPECT_TRUE(ts.Prompts().History[0].Text.endsWith("; RESET ends the job first.")) << what;
            EXPECT_EQ(st.core.Job.Target.Value, 1000) << what;
            EXPECT_EQ(st.core.Job.Safety.Value, 40) << what;
            EXPECT_EQ(st.core.Job.Fed.Value, 300) << what;
            EXPECT_EQ(st.core.BrutLine, brutLine) << what;
            EXPECT_EQ(st.bruting.BrutingRunState(), paused ? "PAUSE" : "RUNNING") << what;
        }
        // The rest of the operator's input stays with him: PAUSE, RESET and the other windows.
        EXPECT_EQ(MachineCommandRefusal(st, GuardedCommand::OperatorInput), "");
        BtnReset_Click(st);
    }
    // Idle (after RESET), a marking run or a homing, the manual marking sequence: while the
    // marking table works every command, the operator's other input too, gets the one line.
    const QString marking = "Marking table running: only Esc, STOP and Exit act until it stops";
    for (const GuardedCommand c : {GuardedCommand::FeedCounterReset, GuardedCommand::FedCounterEdit,
                                   GuardedCommand::RecordLoad, GuardedCommand::RegisterLoad,
                                   GuardedCommand::OperatorInput}) {
        EXPECT_EQ(MachineCommandRefusal(st, c), "");
        st.marking.RunActive = true;
        EXPECT_EQ(MachineCommandRefusal(st, c), marking);
        st.marking.RunActive = false;
        st.marking.Panel.Running = true;
        EXPECT_EQ(MachineCommandRefusal(st, c), marking);
        st.marking.Panel.Running = false;
    }
}


// A running or paused job's target changes only by the target's own edit and by a measurement
// of the stone. Each other way below changes the target when no job runs (so each is a way to
// it); while a job runs or pauses the target and the safety stay, the stone stays where a new
// one was asked, and one line says why. The stone's record unpacked without its command's own
// check stands for a way nobody listed: the one check where the target is written catches it.
TEST_F(WindowlessRun, OnlyTheTargetsOwnEditAndAMeasurementChangeARunningJobsTarget) {
    auto& p = st.stonemodel.Plans;
    auto& c = st.core;
    // An upright plan (its girdle edges on columns, the line a column) left of the view's centre,
    // so that a new stone moves it; plan 1 the same.
    for (int k = 0; k <= 1; ++k) {
        p.Obj_Rot_z[k] = 0;
        p.Obj_Pos_x[k] = st.definitions.SideViewCentre.x() - 120;
        p.Obj_Pos_y[k] = 300;
        p.Diameter[k] = 200;
    }
    RefreshProportions(st);
    c.MoveStepSize = 5;
    c.FineStep = 3;
    // Another stone, in the record buffer: its plan 40 pixels to the right.
    const PlanParameters working = p;
    p.Obj_Pos_x[0] += 40;
    PackResultRecord(st);
    const QByteArray otherStone = st.records.ResultWriteBuffer.Bytes();
    p = working;
    // The measurements' services stand in: each widens the stone by 30 pixels. No automatic
    // report after Ctrl+A.
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::AutoReport)] = 24;
    st.seams.ServiceStandIn = [&](const QString& name) {
        if (name == "CopyRawMeasurements" || name == "MeasureAllFacets")
            for (int k = 0; k <= 1; ++k) p.Diameter[k] += 30;
    };
    auto key = [&](int16_t state, int16_t code) {
        c.EditState = state;
        HandleCommandKey(st, code);
    };
    const struct {
        const char* what;
        std::function<void()> way;
        const char* refused;  // empty: the target's own edit or a measurement, which act
        bool whilePaused;     // acts while the job pauses only (the line keys stand while it runs)
    } ways[] = {
        {"File > New", [&] { ResetStoneModel(st); }, "no new stone is begun", false},
        {"a stone's record, its command's check aside",
         [&] {
             ASSERT_TRUE(UnpackResultBytes(st, otherStone));
             RefreshProportions(st);
         },
         "its target stays 1000 microns", false},
        {"Ctrl+C, the plans to the view's centres", [&] { HandleShortcutKey(st, 'C', ShortcutFlags::Ctrl); },
         "its target stays 1000 microns", false},
        {"the position keys", [&] { key(EditStates::Position, '9'); }, "its target stays 1000 microns", false},
        {"the diameter keys", [&] { key(EditStates::Diameter, '8'); }, "its target stays 1000 microns", false},
        {"the brut line's keys", [&] { key(EditStates::BrutingLine, '8'); }, "", true},
        {"Ctrl+S, the single-side measurement", [&] { HandleShortcutKey(st, 'S', ShortcutFlags::Ctrl); }, "",
         false},
        {"Ctrl+A, the 8-view run", [&] { HandleShortcutKey(st, 'A', ShortcutFlags::Ctrl); }, "", false},
    };
    TickModes(false, true, false);
    for (const auto& w : ways) {
        // With no job: the way changes the target.
        p = working;
        SetJob("1000", "300");
        const double line = c.BrutLine;
        RefreshProportions(st);
        ASSERT_EQ(c.Job.Target.Value, 1000) << w.what;
        ts.Prompts().History.clear();
        w.way();
        const double idle = c.Job.Target.Value;
        const PlanParameters idlePlan = p;
        EXPECT_NE(idle, 1000) << w.what;
        EXPECT_TRUE(ts.Prompts().History.empty()) << w.what;
        for (const bool paused : {false, true}) {
            const std::string what = w.what + std::string(paused ? ", paused" : ", running");
            p = working;
            c.BrutLine = line;
            Start("1000", "300");
            TypeJobAmount(c.Job.Safety, "40");
            if (paused) {
                BtnPause_Click(st);
                ASSERT_TRUE(WaitLineIdle(st));  // its lift
            }
            ts.Prompts().History.clear();
            w.way();
            if (*w.refused) {
                ASSERT_EQ(ts.Prompts().History.size(), 1u) << what;
                const QString told = ts.Prompts().History[0].Text;
                EXPECT_TRUE(told.startsWith(QString(paused ? "A bruting job is paused, so " : "A bruting job is running, so ") +
                                            w.refused))
                    << what << ": " << told.toStdString();
                EXPECT_TRUE(told.endsWith("; RESET ends the job first.")) << what;
                EXPECT_EQ(c.Job.Target.Value, 1000) << what;
                // A refresh after the refusal keeps the target and tells nothing more.
                RefreshProportions(st);
                EXPECT_EQ(c.Job.Target.Value, 1000) << what;
                EXPECT_EQ(ts.Prompts().History.size(), 1u) << what;
            } else if (paused || !w.whilePaused) {
                EXPECT_TRUE(ts.Prompts().History.empty()) << what;
                EXPECT_EQ(c.Job.Target.Value, idle) << what;
            } else {
                EXPECT_EQ(c.Job.Target.Value, 1000) << what;
            }
            EXPECT_EQ(c.Job.Safety.Value, 40) << what;
            EXPECT_EQ(st.bruting.BrutingRunState(), paused ? "PAUSE" : "RUNNING") << what;
            // A new stone asked during the job is not begun: the plan stands where it stood.
            if (std::string(w.what) == "File > New") {
                EXPECT_NE(idlePlan.Obj_Pos_x[0], working.Obj_Pos_x[0]) << what;
                EXPECT_EQ(p.Obj_Pos_x[0], working.Obj_Pos_x[0]) << what;
            }
            BtnReset_Click(st);
        }
    }
}


// The guard's notice about a job goes when that job ends, however it ends: RESET while it runs,
// RESET (STOP) while it pauses, its own end. A PAUSE leaves it standing.
TEST_F(WindowlessRun, TheGuardsNoticeAboutAJobGoesWhenTheJobEnds) {
    const struct {
        const char* what;
        std::function<void()> end;
    } ends[] = {
        {"RESET while it runs", [&] { BtnReset_Click(st); }},
        {"RESET while it pauses",
         [&] {
             BtnPause_Click(st);
             EXPECT_EQ(ts.Prompts().StandingNotice, QString("Bruting run"));
             BtnReset_Click(st);
         }},
        {"its own end: nothing left to cut", [&] {
             SetJob("1000", "1000");
             AdvanceJobClockOnLine(st, 1);
         }},
    };
    TickModes(false, true, false);
    for (const auto& e : ends) {
        Start("1000", "300");
        FeedCounterResetClick(st);
        ASSERT_EQ(ts.Prompts().StandingNotice, QString("Bruting run")) << e.what;
        e.end();
        EXPECT_EQ(st.bruting.BrutingRunState(), "RESET") << e.what;
        EXPECT_FALSE(ts.Prompts().StandingNotice.has_value()) << e.what;
    }
    // A notice of something else stands on.
    ts.Prompts().Notice("something else", "Bruting target");
    Start("1000", "300");
    BtnReset_Click(st);
    EXPECT_EQ(ts.Prompts().StandingNotice, QString("Bruting target"));
}

}  // namespace
