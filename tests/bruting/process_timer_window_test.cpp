// The running job on the simulated controller: the process timer's ticks on the manual job
// clock, the CUT and AUTO cycle steps, the off-time feed, the time labels and the end of a run.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_controller.h"
#include "bruting/bruting_test_station.h"
#include "test_support.h"

namespace {

class ProcessTimer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingStation(st));
        sim = st.platform.SimController;
        s = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        for (auto [line, text] :
             std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M1MoveSteps, "1"},
                                                                {RegisterLine::M2MoveSteps, "1"},
                                                                {RegisterLine::M3MoveSteps, "1"},
                                                                {RegisterLine::FeedMSteps, "4"},
                                                                {RegisterLine::FeedStepMulti, "2.5"},
                                                                {RegisterLine::AlwaysResetTime, "1"},
                                                                {RegisterLine::CutLift, "2"},
                                                                {RegisterLine::ZoetLift, "1"},
                                                                {RegisterLine::AutoLift, "3"},
                                                                {RegisterLine::M4Speed, "0"},
                                                                {RegisterLine::M4Dir, "0"},
                                                                {RegisterLine::ShouldM2Stop, "0"},
                                                                {RegisterLine::FeedRateUp, "5"},
                                                                {RegisterLine::FeedRateDown, "0"},
                                                                {RegisterLine::DutyCycleTime, "60"},
                                                                {RegisterLine::DutyCycleRatio, "50"}})
            SetHeldRegisterText(st, line, text);
        st.core.Cycle = SmallCycle();
        b->MTwo->setValue(113);
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, ClockStart);
        st.bruting.JobStartTime = ClockStart;
        SetJob("100", "20", "0", "3");
        sim->ClearLog();
    }
    void SetJob(const char* mic, const char* zoet, const char* fed, const char* offTime) {
        s->Mic11->setText(mic);
        s->ZoetTimeVal_text->setText(zoet);
        b->ZoetTimeVal_text->setText(zoet);
        // The fed counter as a job left it: its box takes no typing while a job runs.
        TypeJobAmount(st.core.Job.Fed, fed);
        st.SidePanel().ShowJobAmounts();
        s->OfftimeVal->setText(offTime);
    }
    QByteArray Sent() {
        const QByteArray bytes = sim->ReceivedBytes();
        sim->ClearLog();
        return bytes;
    }
    // Ticks the one mode box, chooses its direction option and presses START; the job's boxes
    // are set again afterwards (START's refresh fills them from the plan).
    void Start(QCheckBox* mode, QComboBox* option, int direction, const char* mic, const char* zoet,
               const char* fed) {
        for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(box == mode);
        option->setCurrentIndex(direction);
        SetJob(mic, zoet, fed, "3");
        BtnStart_Click(st);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        SetJob(mic, zoet, fed, "3");
        ASSERT_TRUE(WaitLineIdle(st));
        Sent();
    }
    int FeedPulses() {
        return static_cast<int>(HeldRegisterNumber(st, RegisterLine::FeedMSteps) *
                                HeldRegisterNumber(st, RegisterLine::M3MoveSteps));
    }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
    Auto_Form3* s = nullptr;
    Auto_Form5* b = nullptr;
};

TEST_F(ProcessTimer, TheDutyCycleReversesAndGoesForwardAtItsCounts) {
    struct Case {
        const char *time, *ratio;
        std::vector<int> reverseAt, forwardAt;
    } cases[] = {
        {"60", "50", {30, 90}, {60, 120}},
        // 10 x 25 / 100 = 2.5 rounds to 2.
        {"10", "25", {2, 12, 22}, {10, 20}},
    };
    for (const Case& c : cases) {
        SetHeldRegisterText(st, RegisterLine::DutyCycleTime, c.time);
        SetHeldRegisterText(st, RegisterLine::DutyCycleRatio, c.ratio);
        Start(b->ModeCut, b->OpnCut, 0, "100000", "0", "0");
        std::vector<int> reverse, forward;
        for (int tick = 1; tick <= 120; ++tick) {
            const int16_t before = st.bruting.M1Direction;
            AdvanceJobClockOnLine(st, 1);
            if (st.bruting.M1Direction != before) (before == 0 ? reverse : forward).push_back(tick);
            if (tick == std::stoi(c.time)) {
                EXPECT_EQ(st.bruting.DutyCounter, 0) << c.time;
            }
        }
        reverse.resize(std::min(reverse.size(), c.reverseAt.size()));
        forward.resize(std::min(forward.size(), c.forwardAt.size()));
        EXPECT_EQ(reverse, c.reverseAt) << c.time << "/" << c.ratio;
        EXPECT_EQ(forward, c.forwardAt) << c.time << "/" << c.ratio;
        EXPECT_EQ(sim->MalformedPulses(), 0);
        BtnReset_Click(st);
        ASSERT_TRUE(WaitLineIdle(st)) << c.time;
    }
}

TEST_F(ProcessTimer, ACutRunWithNothingLeftEndsAtThatTick) {
    Start(b->ModeCut, b->OpnCut, 1, "100", "20", "0");
    SetJob("100", "20", "80", "3");
    const int beeps = ts.Prompts().Beeps;
    AdvanceJobClockOnLine(st, 1);
    const QByteArray lift = QByteArray("3536").repeated(2);
    // The run's own lift, then RESET: "7", "J", its lift, the motors off, "2", "J" and the side
    // panel's "C".
    EXPECT_EQ(Sent(), lift + "7J" + lift + "222JC");
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_TRUE(ProcessOverShown(st));
    EXPECT_EQ(ts.Prompts().Beeps, beeps + 1);
    EXPECT_TRUE(b->BtnStart->isEnabled());
    EXPECT_FALSE(b->BtnPause->isEnabled());
    EXPECT_FALSE(b->TProcess->isActive());
    // Later seconds tick nothing.
    AdvanceJobClockOnLine(st, 5);
    EXPECT_EQ(Sent(), "");
}

TEST_F(ProcessTimer, AZoetRunGrowsByOneASecondAndEndsAtTheSafetyAmount) {
    Start(b->ModeZoet, b->OpnZoet, 1, "30", "20", "0");
    for (int tick = 1; tick <= 9; ++tick) {
        AdvanceJobClockOnLine(st, 1);
        ASSERT_EQ(s->FeedMotorVal_text->text(), QString::number(tick)) << tick;
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << tick;
    }
    // No off-time feed in ZOET.
    EXPECT_EQ(sim->FeedPosition(), 0);
    Sent();
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(s->FeedMotorVal_text->text(), "10");
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_TRUE(Sent().startsWith("35367J3536"));  // the ZOET lift, then RESET's
}

// ZOET counts a micron a second toward its amount (target less safety) and stops there exactly,
// whatever fraction the fed counter or the amount holds: a fed counter of 0.5 on an amount of 10
// reads 10 at the job's end, never 10.5.
TEST_F(ProcessTimer, AZoetRunStopsItsCountAtTheAmountWhateverFractionItHolds) {
    const struct {
        const char* mic;
        const char* zoet;
        const char* fed;
        int ticks;  // the ticks of counting up to the amount
        const char* last;
    } cases[] = {
        {"30", "20", "0.5", 10, "10"},
        {"30", "20", "9.5", 1, "10"},
        {"30", "20", "9.99", 1, "10"},
        {"30.25", "20", "0", 11, "10.25"},
        {"30.25", "20", "0.5", 10, "10.25"},
        {"30", "19.5", "0.25", 11, "10.5"},
    };
    for (const auto& c : cases) {
        Start(b->ModeZoet, b->OpnZoet, 1, c.mic, c.zoet, c.fed);
        for (int tick = 1; tick < c.ticks; ++tick) {
            AdvanceJobClockOnLine(st, 1);
            ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << c.fed << " " << tick;
            ASSERT_LT(st.core.Job.Fed.Value, num::ReadNumber(QString(c.last))) << c.fed << " " << tick;
        }
        AdvanceJobClockOnLine(st, 1);
        EXPECT_EQ(s->FeedMotorVal_text->text(), c.last) << c.mic << " " << c.zoet << " " << c.fed;
        EXPECT_EQ(st.core.Job.Fed.Value, num::ReadNumber(QString(c.last))) << c.fed;
        EXPECT_EQ(b->ScAlt3->text(), "RESET") << c.fed;
        BtnReset_Click(st);
    }
}

TEST_F(ProcessTimer, CutStepTakesTheFirstRowBelowTheAmountLeft) {
    struct Case {
        const char* what;
        const char* mic;  // safety 0 and nothing fed: the amount left
        int32_t threshold, rowsTime;
        double multiplier, feedSteps;
        const char* txtPix;
    } cases[] = {
        {"equal to a threshold: not that row", "50", 30, 18, 2, 6, "50.0"},
        {"above every threshold: row 0", "60", 50, 23, 1.5, 8, "60.0"},
        {"below every threshold: none", "5", 0, 0, 3, 4, "5.0"},
        {"nothing left", "0", 0, 0, 3, 4, ".0"},
    };
    for (const Case& c : cases) {
        SetJob(c.mic, "0", "0", "3");
        CutStep(st);
        EXPECT_EQ(st.bruting.CurrentRowThreshold, c.threshold) << c.what;
        EXPECT_EQ(st.bruting.RemainingRowsTime, c.rowsTime) << c.what;
        EXPECT_DOUBLE_EQ(st.bruting.OffTimeMultiplier, c.multiplier) << c.what;
        EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::FeedMSteps), c.feedSteps) << c.what;
        EXPECT_EQ(s->TxtPix->text(), c.txtPix) << c.what;
        EXPECT_EQ(s->tmic->text(), QString::number(c.feedSteps * 2.5)) << c.what;
    }
    // Each partial sum of the rows' times is rounded, halves to even: 2.5 -> 2, 2 + 2.5 -> 4.
    st.core.Cycle.M2Ratio = {9, 2.5, 2.5, 0};
    SetJob("40", "0", "0", "3");
    CutStep(st);
    EXPECT_EQ(st.bruting.RemainingRowsTime, 4);
    // An empty cycle table chooses nothing and reads no row.
    st.core.Cycle = CycleTable{};
    st.bruting.CurrentRowThreshold = 7;
    CutStep(st);
    AutoStep(st);
    EXPECT_EQ(st.bruting.CurrentRowThreshold, 7);
}

TEST_F(ProcessTimer, StartRefusesAnEmptyCycleTable) {
    st.core.Cycle = CycleTable{};
    for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(box == b->ModeCut);
    BtnStart_Click(st);
    EXPECT_EQ(b->ScAlt3->text(), "START");
    EXPECT_FALSE(b->TProcess->isActive());
    EXPECT_EQ(Sent(), "");
    ASSERT_FALSE(ts.Prompts().History.empty());
    EXPECT_EQ(ts.Prompts().History.back().Title, "Bruting cycle");
}

TEST_F(ProcessTimer, AutoStepChoosesARowOrSwitchesToZoetOnce) {
    // The excess from the microns: (Mic11 - safety - fed) / PixelsPerMm.
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;
    st.definitions.PixelsPerMm = 100;
    st.measurement.ViewDiameterStats.Maximum = 400;
    SetHeldRegisterText(st, RegisterLine::Sv2, "8");
    b->ModeAuto->setChecked(true);
    b->ModeZoet->setChecked(true);
    b->ModeCut->setChecked(false);
    auto& r = st.bruting;
    r.M1SpeedSet = r.M1Speed = 700;
    r.M2SpeedSet = r.M2Speed = 150;
    b->MOne->setValue(700);
    b->MTwo->setValue(150);

    // E = 20, between the last two thresholds (30 and 10): no row.
    SetJob("2000", "0", "0", "3");
    r.OffTimeMultiplier = 2.5;
    AutoStep(st);
    EXPECT_DOUBLE_EQ(r.OffTimeMultiplier, 1);
    EXPECT_EQ(b->MOne->value(), 700);
    EXPECT_EQ(b->MTwo->value(), 150);
    EXPECT_EQ(r.ZoetPhase, 0);

    // E = 40 lies in row 1 (50 > E >= 30): its speeds, multiplier and feed steps.
    SetJob("4000", "0", "0", "3");
    AutoStep(st);
    EXPECT_DOUBLE_EQ(r.OffTimeMultiplier, 2);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::FeedMSteps), 6);
    EXPECT_EQ(b->MOne->value(), 8 * 100 * 2 / 400);  // SV x PixelsPerMm x M1 ratio / D
    EXPECT_EQ(b->MTwo->value(), 300);                // 7 x 300, held to the maximum
    EXPECT_EQ(r.M2SpeedSet, 300);

    // E = 5, at or below the last threshold: the ZOET phase with the last row, once.
    SetJob("500", "0", "0", "3");
    AutoStep(st);
    EXPECT_EQ(r.ZoetPhase, 1);
    EXPECT_DOUBLE_EQ(r.OffTimeMultiplier, 3);
    EXPECT_EQ(b->MOne->value(), 8 * 100 * 3 / 400);
    b->MOne->setValue(900);
    AutoStep(st);
    EXPECT_EQ(b->MOne->value(), 900);
    EXPECT_EQ(b->ScAlt3->text(), "START");

    // Without ZOET the run ends there.
    b->ModeZoet->setChecked(false);
    AutoStep(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_TRUE(ProcessOverShown(st));
}

TEST_F(ProcessTimer, AnAutoZoetRunSwitchesToZoetOncePerStart) {
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;
    st.definitions.PixelsPerMm = 100;
    st.measurement.ViewDiameterStats.Maximum = 400;
    // START's refresh makes the target 500 microns: an excess of 5, within the last row.
    st.core.BrutLine = -50;
    for (int run = 0; run < 2; ++run) {
        b->ModeAuto->setChecked(true);
        b->ModeZoet->setChecked(true);
        b->ModeCut->setChecked(false);
        b->OpnAuto->setCurrentIndex(1);
        b->OpnZoet->setCurrentIndex(1);
        SetJob("500", "0", "0", "3");
        BtnStart_Click(st);
        ASSERT_TRUE(WaitLineIdle(st));
        ASSERT_EQ(s->Mic11->text(), "500") << run;
        // START's AUTO step switched to the ZOET phase; the next tick runs ZOET.
        EXPECT_EQ(st.bruting.ZoetPhase, 1) << run;
        EXPECT_EQ(st.bruting.BrutMode, 1) << run;
        AdvanceJobClockOnLine(st, 1);
        EXPECT_EQ(st.bruting.BrutMode, 3) << run;
        EXPECT_EQ(b->ScAlt1->text(), "ZOET") << run;
        BtnReset_Click(st);
        ASSERT_TRUE(WaitLineIdle(st));
    }
}

// Each round of off times feeds Feed Up feeds toward the wheel, then Feed Down back. The fed amount
// says what was cut, the deepest the feed has been since the job's START: the feeds back and the
// feeds that only come back there add nothing. The job-time bar, when above 5, goes back by the
// microns of the move back. A CUT job of 1000 microns feeds row 0's 8 steps, 20 microns a feed.
TEST_F(ProcessTimer, OffTimeFeedsForwardThenTakesBackTheDownFeeds) {
    struct Case {
        const char* down;
        int periods;
        double fed;     // microns shown after the periods
        int64_t feeds;  // net feeds at the simulator
        double barBefore = 300, barAfter = 300;  // the job-time bar's value (its maximum 500)
    } cases[] = {
        {"0", 7, 140, 7},
        // Five forward feeds, then the sixth period takes two feeds (40 microns) back.
        {"2", 6, 100, 3, 300, 260},
        // Two feeds back where it was, a third one deeper.
        {"2", 9, 120, 6, 300, 260},
        // A bar at 5 stays, one above it goes back.
        {"2", 6, 100, 3, 5, 5},
        {"2", 6, 100, 3, 45.5, 5.5},
    };
    for (const Case& c : cases) {
        SetHeldRegisterText(st, RegisterLine::FeedRateDown, c.down);
        Start(b->ModeCut, b->OpnCut, 1, "1000", "0", "0");
        st.bruting.FeedPhaseCounter = 0;
        SetZTimeMaximum(st, 500);
        SetZTimeValue(st, c.barBefore);
        ASSERT_FLOAT_EQ(ZTimeValue(st), c.barBefore);
        const int64_t start = sim->FeedPosition();
        {
            const MachineAsk job(st, MachineActor::BrutingJob);
            for (int i = 0; i < c.periods; ++i) OffTimeFeed(st);
        }
        ASSERT_TRUE(WaitLineIdle(st)) << c.down;
        EXPECT_EQ(FeedPulses(), 8);
        EXPECT_EQ(num::ReadNumber(s->FeedMotorVal_text->text()), c.fed) << c.down;
        EXPECT_EQ(sim->FeedPosition() - start, c.feeds * FeedPulses()) << c.down;
        EXPECT_FLOAT_EQ(ZTimeValue(st), c.barAfter) << c.down << ", the bar at " << c.barBefore;
        EXPECT_EQ(sim->MalformedPulses(), 0);
        BtnReset_Click(st);
        ASSERT_TRUE(WaitLineIdle(st)) << c.down;
    }
}

// A job stopped before its first feed leaves the stone's cut where it started: the next START
// comes back there (2 pulses, its STOP's lift) unless "R" or an edit of the fed counter said a new
// stone, though the counter reads 0 all the same.
TEST_F(ProcessTimer, RAndAnEditOfTheFedCounterForgetTheStonesCut) {
    const struct {
        const char* what;
        std::function<void()> act;
        int wayBack;
    } cases[] = {
        {"nothing", [] {}, 2},
        {"R", [this] { FeedCounterResetClick(st); }, 0},
        {"the fed box typed",
         [this] {
             s->FeedMotorVal_text->setFocus();
             QTest::keyClick(s->FeedMotorVal_text, Qt::Key_Backspace);
             QTest::keyClicks(s->FeedMotorVal_text, "0");
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FeedCounterResetClick(st);
        Start(b->ModeCut, b->OpnCut, 1, "100", "20", "0");
        BtnReset_Click(st);
        ASSERT_TRUE(WaitLineIdle(st));
        ASSERT_EQ(s->FeedMotorVal_text->text(), "0");
        c.act();
        ASSERT_EQ(st.core.Job.Fed.Value, 0);
        const int64_t place = sim->FeedPlace();
        Start(b->ModeCut, b->OpnCut, 1, "100", "20", "0");
        EXPECT_EQ(sim->FeedPlace() - place, c.wayBack);
        BtnReset_Click(st);
        ASSERT_TRUE(WaitLineIdle(st));
    }
}

TEST_F(ProcessTimer, ACutRunFeedsAtEachOffTime) {
    SetHeldRegisterText(st, RegisterLine::FeedMSteps, "4");
    Start(b->ModeCut, b->OpnCut, 1, "1000", "0", "0");
    // Amount left 1000 is above every threshold: row 0, off-time 3 x 1.5 = 4.5 s, so the feeds
    // come at the 5th, 10th, 15th second.
    std::vector<int> feeds;
    for (int tick = 1; tick <= 15; ++tick) {
        const int64_t before = sim->FeedPosition();
        AdvanceJobClockOnLine(st, 1);
        if (sim->FeedPosition() > before) feeds.push_back(tick);
    }
    EXPECT_EQ(feeds, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(num::ReadNumber(s->FeedMotorVal_text->text()), 3 * 8 * 2.5);
}

TEST_F(ProcessTimer, TheTimeLabelsCountOverMidnightAndTheEstimateKeepsTheJobsFeed) {
    UseManualJobClock(st, QDateTime(QDate(2026, 3, 2), QTime(23, 59, 50)));
    st.bruting.JobStartTime = QDateTime(QDate(2026, 3, 2), QTime(23, 0, 0));
    Start(b->ModeCut, b->OpnCut, 1, "1000", "0", "0");
    AdvanceJobClockOnLine(st, 20);
    EXPECT_EQ(b->Label7->text(), "00:00:20");
    EXPECT_EQ(b->Label5->text(), "01:00:10");
    EXPECT_EQ(b->ScEndTime->text(), "00:00:10");
    EXPECT_EQ(b->TxtTTime->text(), "01:00:10");
    QTest::mouseClick(b->BtnRealTime, Qt::LeftButton);
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(b->TxtTTime->text(), "00:00:21");
    EXPECT_NE(b->Label1->text(), "--:--:--");

    // A feed line changed during the job changes nothing of the job's feed: the estimate stays.
    SetHeldRegisterText(st, RegisterLine::FeedStepMulti, "0");
    AdvanceJobClockOnLine(st, 3);
    EXPECT_NE(b->Label1->text(), "--:--:--");
    EXPECT_NE(b->Txttime_left->text(), "--:--:--");
}

}  // namespace
