// The microns per feed step as the operator types them in the register editor, before the register
// is saved: the micron moves and the run's feeds all use the typed value.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "bruting/bruting_test_station.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "definitions/general_slots.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

TEST(FeedStepMicrons, AnUnsavedEditInTheRegisterEditorIsWhatTheMovesAndTheRunUse) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_NO_FATAL_FAILURE(OpenBrutingStation(st));
    SimulatedController* sim = st.platform.SimController;
    st.core.DelayNanosPerCount = 0;
    st.core.StartupDoneFlag = true;
    // Four feed steps of one feed (line 52) and 2.5 microns a feed step (line 115), saved.
    for (auto [line, text] :
         std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M3MoveSteps, "1"},
                                                            {RegisterLine::FeedMSteps, "4"},
                                                            {RegisterLine::FeedStepMulti, "2.5"},
                                                            {RegisterLine::M4Dir, "0"},
                                                            {RegisterLine::M4Speed, "0"},
                                                            {RegisterLine::FeedRateUp, "5"},
                                                            {RegisterLine::FeedRateDown, "0"}})
        SetHeldRegisterText(st, line, text);
    ASSERT_TRUE(SaveRegister(st));

    // The operator types 8 into "Feed-Step Multiplier" and does not save.
    auto* box = RegisterHolderWindow(st, 'E')->findChild<QLineEdit*>("TxtStepMulti");
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, "8");
    ASSERT_EQ(box->text(), "8");
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::FeedStepMulti), 8);

    // The side panel's micron move of 0.4 mm: 400 / 8 = 50 feed steps (2.5 would make 160).
    ts.Prompts().Answers = {PromptAnswer::Yes};
    st.core.TwoClickYText = "0.4";
    int64_t start = sim->FeedPosition();
    MicronMoveSidePanel(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sim->FeedPosition() - start, 50);

    // The measuring tool's micron move of 0.06 on the X distance: 0.06 x 2000 = 120 microns, 15
    // feed steps (2.5 would make 48).
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 0;
    ts.Prompts().Answers = {PromptAnswer::Yes};
    st.core.TwoClickXText = "0.06";
    start = sim->FeedPosition();
    MicronMoveToolWindow(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sim->FeedPosition() - start, 15);

    // A feed of the run, of a job with 950 microns to cut: 4 feed steps of 8 microns (of 2.5: 10).
    Auto_Form3& side = GetAuto_Form3(st);
    TypeJobAmount(st.core.Job.Target, "1000");
    TypeJobAmount(st.core.Job.Safety, "50");
    side.FeedMotorVal_text->setText("0");
    // The job's feed as its START takes it, from the register's lines as they stand.
    JobFeedFigures feed;
    ASSERT_TRUE(TakeJobFeedFigures(st, 1, feed));
    FixJobFeed(st, feed);
    st.bruting.Run = RunState::Running;
    st.bruting.BrutMode = 1;
    st.bruting.FeedPhaseCounter = 0;
    start = sim->FeedPosition();
    {
        const MachineAsk job(st, MachineActor::BrutingJob);
        OffTimeFeed(st);
    }
    // The job holds the machine until the line has carried its feed.
    ASSERT_TRUE(WaitLineIdle(st));
    st.bruting.Run = RunState::Reset;
    EXPECT_EQ(side.FeedMotorVal_text->text().toDouble(), 32);
    EXPECT_EQ(sim->FeedPosition() - start, 4);
}

}  // namespace
