// A bruting job's feed on a machine with no window: START fixes it (the register's lines changed
// during the job change nothing of it), every feed sends whole pulses and the fed amount counts
// the pulses sent, and START refuses a feed that would give no whole pulse, naming its line.
#include <gtest/gtest.h>

#include <QFile>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "bruting/bruting_test_station.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

const QByteArray Forward = "4546";

class JobFeed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
        sim = st.platform.SimController;
        for (auto [line, text] : std::initializer_list<std::pair<int, const char*>>{
                 // A feed step of 10 microns, one pulse a step.
                 {RegisterLine::FeedStepMulti, "10"},
                 {RegisterLine::M3MoveSteps, "1"},
                 {RegisterLine::FeedMSteps, "2"},
                 {RegisterLine::AlwaysResetTime, "1"},
                 {RegisterLine::CutLift, "0"},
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
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, ClockStart);
        st.core.DataFolder = ts.Folder.path();
        UseCycleFeed(2);
    }
    void TearDown() override { EXPECT_EQ(sim->MalformedPulses(), 0); }
    // One cycle row of `feedSteps` feed steps, fed every second.
    void UseCycleFeed(double feedSteps) { st.core.Cycle = OneRowCycle(feedSteps); }
    void SetJob(const char* target, const char* fed) {
        TypeJobAmount(st.core.Job.Target, target);
        TypeJobAmount(st.core.Job.Safety, "0");
        TypeJobAmount(st.core.Job.Fed, fed);
        TypeJobAmount(st.core.Job.OffTime, "1");
    }
    // START, then the job's amounts again (START's refresh fills them from the plan).
    void StartJob(const char* target, const char* fed) {
        // A START during a move (the last job's lift) is refused: the line comes to rest first.
        ASSERT_TRUE(WaitLineIdle(st));
        SetJob(target, fed);
        BtnStart_Click(st);
        SetJob(target, fed);
    }
    // Runs a started job second by second to its end (at most `seconds`); what it sent.
    QByteArray RunToTheEnd(int seconds = 40) {
        for (int t = 0; t < seconds && st.bruting.BrutingRunState() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
        EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
        return Sent();
    }
    // What reached the controller since the last look, once the line is at rest.
    QByteArray Sent() {
        EXPECT_TRUE(WaitLineIdle(st));
        const QByteArray bytes = sim->ReceivedBytes();
        sim->ClearLog();
        return bytes;
    }
    // The end's bruting log line: Total_Cut and Feed_Steps.
    QList<QByteArray> LastLogLine() {
        QFile log(ts.Folder.path() + "/20260302.txt");
        if (!log.open(QIODevice::ReadOnly)) return {};
        return log.readAll().trimmed().split('\n').last().trimmed().split(',');
    }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
};

// A 100 micron CUT job whose feed is fractional: whole pulses only, never rounded up, and every
// counter counts pulses sent x pulse size.
TEST_F(JobFeed, AFeedSendsItsWholePulsesAndTheCountersCountThem) {
    const struct {
        const char* what;
        const char* microns;    // register line 115
        const char* perStep;    // register line 135
        double rowSteps;        // the cycle row's feed steps
        const char* fed;        // fed when the job starts
        int pulses;             // worked by hand
        double fedAfter;
        const char* feedLogged; // the bruting log's Feed_Steps: the microns a feed moves
    } cases[] = {
        // 1.5 steps of one pulse: one whole pulse (10 microns) a feed, ten feeds.
        {"1.5 steps a feed", "10", "1", 1.5, "0", 10, 100, "10.0"},
        // 2.5 steps of two pulses of 5 microns: 5 pulses a feed, 20 pulses in all.
        {"2.5 steps of two pulses", "10", "2", 2.5, "0", 20, 100, "25.0"},
        // 0.75 steps of four pulses of 2.5 microns: 3 pulses, 7.5 microns a feed; 100 / 2.5 = 40.
        {"three quarter steps of four pulses", "10", "4", 0.75, "0", 40, 100, "7.5"},
        // Pulses of 0.3 microns with 99.7 fed: the one pulse left fits, though 100 - 99.7 is a
        // little less than 0.3 in the sums' arithmetic.
        {"0.3 micron pulses, 99.7 fed", "0.3", "1", 10, "99.7", 1, 100, "3.0"},
        // A third of a step of three pulses is one whole pulse, though 0.333333333333 x 3 is a
        // little less than 1: pulses of 10 microns, ten feeds.
        {"a third of a step of three pulses", "30", "3", 0.333333333333, "0", 10, 100, "10.0"},
    };
    for (const auto& c : cases) {
        SetHeldRegisterText(st, RegisterLine::FeedStepMulti, c.microns);
        SetHeldRegisterText(st, RegisterLine::M3MoveSteps, c.perStep);
        UseCycleFeed(c.rowSteps);
        StartJob("100", c.fed);
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING") << c.what;
        Sent();
        const int64_t position = sim->FeedPosition();
        const QByteArray sent = RunToTheEnd();
        EXPECT_EQ(sent.count(Forward), c.pulses) << c.what;
        EXPECT_EQ(sim->FeedPosition() - position, c.pulses) << c.what;
        EXPECT_NEAR(st.core.Job.Fed.Value, c.fedAfter, 1e-9) << c.what;
        const QList<QByteArray> fields = LastLogLine();
        ASSERT_EQ(fields.size(), 19) << c.what;
        EXPECT_EQ(fields[14].toDouble(), c.fedAfter) << c.what;  // Total_Cut
        EXPECT_EQ(fields[16], c.feedLogged) << c.what;          // Feed_Steps
    }
}

// START refuses a feed that gives no whole pulse, a pulse or its size that is 0, negative or no
// number, a Feed Up of no feed toward the wheel, a job whose amount holds no whole pulse or more
// than a feed count, and a fed counter below 0, naming the register line, the cycle row or the
// box: no such job runs without end, ends at once with nothing cut, or cuts past its target. A job
// of every mode is checked so, for its mode follows the mode boxes while it runs: a ZOET job, which
// feeds nothing, feeds as CUT once CUT is ticked (only its amount may be less than a pulse).
TEST_F(JobFeed, StartRefusesAFeedThatGivesNoWholePulseNamingItsLine) {
    const struct {
        const char* what;
        const char* microns;
        const char* perStep;
        double rowSteps;
        const char* names;  // in the message
        const char* up = "5";  // Feed Up
        const char* fed = "0";
        bool zoetStarts = false;
    } cases[] = {
        {"a row of 0.4 steps", "10", "1", 0.4,
         "Row 1 of the bruting cycle feeds 0.4 feed steps: at 1 feed pulse a step (register line 135"},
        {"a row of 0.4 steps at 2 pulses a step", "10", "2", 0.4,
         "Row 1 of the bruting cycle feeds 0.4 feed steps: at 2 feed pulses a step (register line 135"},
        {"a row of 0 steps", "10", "1", 0, "Row 1 of the bruting cycle feeds 0 feed steps"},
        {"half a step of one pulse", "10", "1", 0.5, "Row 1 of the bruting cycle"},
        {"a multiplier of 0", "0", "1", 2, "register line 115, FEED_STEP_MULTI"},
        {"a negative multiplier", "-2.5", "1", 2, "register line 115, FEED_STEP_MULTI"},
        {"a multiplier that is no number", "abc", "1", 2, "register line 115, FEED_STEP_MULTI"},
        {"no pulse a step", "10", "0", 2, "register line 135, M3MoveSteps"},
        {"negative pulses a step", "10", "-1", 2, "register line 135, M3MoveSteps"},
        {"no feed toward the wheel", "10", "1", 2, "The Feed Up (register line 2, FEED_RAT_UP", "0"},
        // 2.50 microns a step typed as 250: the job's 100 microns are less than one pulse.
        {"a pulse larger than the job", "250", "1", 2,
         "The job's 100 microns left to cut are less than a feed pulse of 250 microns (register line 115, "
         "FEED_STEP_MULTI: 250 microns a feed step, at 1 pulse a step, register line 135)",
         "5", "0", true},
        {"a pulse of two larger than the job", "500", "2", 2,
         "The job's 100 microns left to cut are less than a feed pulse of 250 microns (register line 115, "
         "FEED_STEP_MULTI: 500 microns a feed step, at 2 pulses a step, register line 135)",
         "5", "0", true},
        {"a pulse too small to count", "1e-300", "1", 2,
         "The job's 100 microns to cut would take more than 2147483647 feed pulses at a feed pulse of 1E-300 "
         "microns (register line 115"},
        {"a fed counter below 0", "10", "1", 2,
         "The feed counter (the side panel's microns fed, beside its \"0\") reads -500: it must be 0 or "
         "more.",
         "5", "-500"},
    };
    const struct {
        const char* name;
        const char *cut, *autoV, *zoet;  // the mode boxes (lines 8 to 10)
    } modes[] = {{"CUT", "1", "0", "0"}, {"AUTO", "0", "1", "0"}, {"ZOET", "0", "0", "1"}};
    for (const auto& mode : modes) {
        SetHeldValue(st, RegisterLine::ModeCut, mode.cut);
        SetHeldValue(st, RegisterLine::ModeAuto, mode.autoV);
        SetHeldValue(st, RegisterLine::ModeZoet, mode.zoet);
        for (const auto& c : cases) {
            if (c.zoetStarts && QByteArray(mode.name) == "ZOET") continue;
            SCOPED_TRACE(std::string(mode.name) + ", " + c.what);
            SetHeldRegisterText(st, RegisterLine::FeedStepMulti, c.microns);
            SetHeldRegisterText(st, RegisterLine::M3MoveSteps, c.perStep);
            SetHeldRegisterText(st, RegisterLine::FeedRateUp, c.up);
            UseCycleFeed(c.rowSteps);
            SetJob("100", c.fed);
            ts.Prompts().History.clear();
            BtnStart_Click(st);
            EXPECT_NE(st.bruting.BrutingRunState(), "RUNNING");
            EXPECT_FALSE(st.bruting.ProcessTimerOn());
            EXPECT_EQ(Sent(), "");
            ASSERT_EQ(ts.Prompts().History.size(), 1u);
            const QString told = ts.Prompts().History[0].Text;
            EXPECT_TRUE(told.contains(c.names)) << told.toStdString();
            EXPECT_TRUE(told.endsWith("The run does not start.")) << told.toStdString();
            // CUT ticked where a ZOET job would run finds no job to feed.
            SetHeldValue(st, RegisterLine::ModeCut, "1");
            AdvanceJobClockOnLine(st, 3);
            EXPECT_EQ(Sent(), "");
            SetHeldValue(st, RegisterLine::ModeCut, mode.cut);
        }
    }
}

// A ZOET job with CUT ticked while it runs feeds as CUT with the figures its START checked, and
// ends at its amount: the ZOET seconds counted and the CUT feeds together never more than it.
TEST_F(JobFeed, AZoetJobTickedToCutFeedsAsCutAndEndsAtItsAmount) {
    SetHeldValue(st, RegisterLine::ModeCut, "0");
    SetHeldValue(st, RegisterLine::ModeZoet, "1");
    SetHeldRegisterText(st, RegisterLine::ZoetDirection, "1");
    StartJob("100", "0");
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    AdvanceJobClockOnLine(st, 5);
    EXPECT_EQ(Sent().count(Forward), 0);
    const double zoetSeconds = st.core.Job.Fed.Value;
    SetHeldValue(st, RegisterLine::ModeCut, "1");
    const QByteArray sent = RunToTheEnd();
    // Feeds of 2 pulses of 10 microns, the last only the whole pulses that fit.
    EXPECT_EQ(sent.count(Forward), static_cast<int>((100 - zoetSeconds) / 10));
    EXPECT_LE(st.core.Job.Fed.Value, 100);
    EXPECT_GT(st.core.Job.Fed.Value, 90);
    const QList<QByteArray> fields = LastLogLine();
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[14].toDouble(), st.core.Job.Fed.Value);
}

// The job's feed is the one its START took: the register's feed lines changed during the job, by
// whatever way, change neither its pulses, their size, their direction nor its feeds toward the
// wheel and back.
TEST_F(JobFeed, TheFeedLinesChangedDuringAJobChangeNothingOfIt) {
    const struct {
        const char* what;
        int line;
        const char* value;
    } changes[] = {
        {"the multiplier 10 -> 5", RegisterLine::FeedStepMulti, "5"},
        {"the pulses a step 1 -> 2", RegisterLine::M3MoveSteps, "2"},
        {"the feed direction signal 0 -> 1", RegisterLine::M4Dir, "1"},
        {"Feed Up 5 -> 0", RegisterLine::FeedRateUp, "0"},
        {"Feed Down 0 -> 4", RegisterLine::FeedRateDown, "4"},
    };
    for (const auto& c : changes) {
        SetHeldRegisterText(st, RegisterLine::FeedStepMulti, "10");
        SetHeldRegisterText(st, RegisterLine::M3MoveSteps, "1");
        SetHeldRegisterText(st, RegisterLine::M4Dir, "0");
        SetHeldRegisterText(st, RegisterLine::FeedRateUp, "5");
        SetHeldRegisterText(st, RegisterLine::FeedRateDown, "0");
        StartJob("100", "0");
        ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING") << c.what;
        Sent();
        AdvanceJobClockOnLine(st, 1);
        // One feed of 2 pulses, 20 microns.
        EXPECT_EQ(Sent(), Forward.repeated(2)) << c.what;
        SetHeldRegisterText(st, c.line, c.value);
        const QByteArray sent = RunToTheEnd();
        EXPECT_EQ(sent.count(Forward), 8) << c.what;
        EXPECT_EQ(sent.count("3536"), 0) << c.what;
        EXPECT_DOUBLE_EQ(st.core.Job.Fed.Value, 100) << c.what;
    }
}

}  // namespace
