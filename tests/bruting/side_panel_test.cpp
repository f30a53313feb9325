// The side panel's rules and the bruting run's state on a station with no panel made: the plan
// switches and the plan slot they choose, the plan turn, the switches of the tools and the
// two-click distance, the job target, the feed counters' reset, and every change of the run's
// state.
#include <gtest/gtest.h>

#include <vector>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/register/register_services.h"
#include "display/display_services.h"
#include "platform/sim/sim_controller.h"
#include "bruting/bruting_test_station.h"
#include "side_panel_station.h"
#include "test_support.h"

namespace {

class WindowlessSidePanel : public ::testing::Test {
protected:
    void SetUp() override { PrepareSidePanelStation(st); }
    void TearDown() override {
        EXPECT_EQ(st.windows.Find<Auto_Form3>(), nullptr) << "a rule made the side panel";
        EXPECT_EQ(st.windows.Find<Auto_Form5>(), nullptr) << "a rule made the bruting panel";
    }

    TestStation ts;
    Station& st = *ts;
};

// Command11 (plan 0) and Command12 (plan 1), from every pair of captions: plan 0 and plan 1 have
// shapes of their own, so the standards file the shape step opens names the plan now current.
TEST_F(WindowlessSidePanel, PlanSwitchesChooseThePlanSlotAndItsShapeTables) {
    auto& plans = st.stonemodel.Plans;
    plans.ShapeType[0] = 3;
    plans.ShapeType[1] = 7;
    plans.ShapeType[2] = 11;
    struct Case {
        bool planOn, rearOn;
        bool clickPlan;
        bool planAfter, rearAfter;
        int16_t both, slot;
        bool meshVisible;
        const char* standards;
    } cases[] = {
        // Command11 from "P_OFF": plan 0 current, both plans drawn while plan 1 is on.
        {false, true, true, true, true, 1, 0, true, "STD3.dpf"},
        {false, false, true, true, false, 0, 0, true, "STD3.dpf"},
        // Command11 from "P_ON": plan 1 current while it is on, else plan 0 and the mesh hidden.
        {true, true, true, false, true, 0, 1, true, "STD7.dpf"},
        {true, false, true, false, false, 0, 0, false, "STD3.dpf"},
        // Command12 from "R_OFF": plan 1 current, both drawn while plan 0 is on.
        {true, false, false, true, true, 1, 1, true, "STD7.dpf"},
        {false, false, false, false, true, 0, 1, true, "STD7.dpf"},
        // Command12 from "R_ON": plan 0 current, the mesh hidden while plan 0 is off.
        {true, true, false, true, false, 0, 0, true, "STD3.dpf"},
        {false, true, false, false, false, 0, 0, false, "STD3.dpf"},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.planOn ? "P_ON " : "P_OFF ") + (c.rearOn ? "R_ON" : "R_OFF") +
                                  (c.clickPlan ? ", Command11" : ", Command12");
        st.bruting.PlanOn = c.planOn;
        st.bruting.RearPlanOn = c.rearOn;
        st.stonemodel.PlanSlot = 2;  // neither of the two: the switch must choose
        st.display.AllPlansShown = 7;
        SetSceneMeshVisible(st, 1, false);
        (c.clickPlan ? TogglePlanButton : ToggleRearPlanButton)(st);
        EXPECT_EQ(st.bruting.PlanOn, c.planAfter) << where;
        EXPECT_EQ(st.bruting.RearPlanOn, c.rearAfter) << where;
        EXPECT_EQ(st.display.AllPlansShown, c.both) << where;
        EXPECT_EQ(st.stonemodel.PlanSlot, c.slot) << where;
        EXPECT_EQ(SceneMeshVisible(st, 1), c.meshVisible) << where;
        EXPECT_EQ(st.stonemodel.StandardsFileName, c.standards) << where;
    }
}

TEST_F(WindowlessSidePanel, PlanTurnStepsThroughItsCaptions) {
    auto& b = st.bruting;
    auto& rot = st.stonemodel.Plans.Obj_Rot_z;
    ASSERT_EQ(b.TurnCaption, " FLIP");
    struct Step {
        const char* before;  // "ZERO": as "LOAD ZUZ" leaves it before its turn
        const char* after;
        double turn;
    } steps[] = {{" FLIP", "FLIP", 90}, {"FLIP", "ZER0", 270}, {"ZER0", "FLIP", 90}, {"ZERO", "FLIP", 90}};
    for (const Step& s : steps) {
        b.TurnCaption = s.before;
        rot = {1, 2, 3};
        TurnPlans(st);
        EXPECT_EQ(b.TurnCaption, s.after) << s.before;
        // Plans 1 and 2 keep the turn as given; the current plan is brought into range by the refresh.
        EXPECT_DOUBLE_EQ(rot[1], s.turn) << s.before;
        EXPECT_DOUBLE_EQ(rot[2], s.turn) << s.before;
    }
}

TEST_F(WindowlessSidePanel, ZoomFramesAndTwoClickSwitchesTurnOverAndBack) {
    auto& b = st.bruting;
    ASSERT_FALSE(b.SideZoom);
    ToggleSideZoom(st);
    EXPECT_TRUE(b.SideZoom);
    ToggleSideZoom(st);
    EXPECT_FALSE(b.SideZoom);

    ASSERT_TRUE(b.SideFramesShown);
    ToggleSideFrames(st);
    EXPECT_FALSE(b.SideFramesShown);
    ToggleSideFrames(st);
    EXPECT_TRUE(b.SideFramesShown);

    st.core.EditState = EditStates::Diameter;
    ToggleTwoClickDistance(st);
    EXPECT_TRUE(b.TwoClickOn);
    EXPECT_EQ(st.core.EditState, EditStates::TwoClickDistance);
    ToggleTwoClickDistance(st);
    EXPECT_FALSE(b.TwoClickOn);
    EXPECT_EQ(st.core.EditState, EditStates::Position);
}

// The target lies inside the plan's edge: 300 - 200 / 2 - 100 / 1000 x 100 = 190. A negative
// target becomes 0 and the line lies on the edge.
TEST_F(WindowlessSidePanel, JobTargetSetsTheBrutingLine) {
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_y[0] = 300;
    p.Diameter[0] = 200;
    JobAmount& target = st.core.Job.Target;
    TypeJobAmount(target, "100");
    TakeJobTarget(st);
    EXPECT_DOUBLE_EQ(st.core.BrutLine, 190);
    EXPECT_EQ(JobAmountText(target), "100");
    TypeJobAmount(target, "-5");
    TakeJobTarget(st);
    EXPECT_DOUBLE_EQ(st.core.BrutLine, 200);
    EXPECT_EQ(JobAmountText(target), "0");
    EXPECT_EQ(target.Value, 0);
}

// Lreset puts the feed scroll to 0 as the scroll's own change does: the operator had moved it to
// 12 by hand, so the feed moves one step back, with or without a bruting panel.
TEST_F(WindowlessSidePanel, FeedCounterResetZeroesTheJobBarScrollAndFedAmount) {
    ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
    st.core.DelayNanosPerCount = 0;
    SimulatedController* sim = st.platform.SimController;
    auto& r = st.bruting;
    SetHeldValue(st, RegisterLine::JobTime, "40");
    r.FeedScroll = 12;
    r.LastHandValue = 12;
    StoreJobAmount(st.core.Job.Fed, 35, AmountShown::General);
    const int64_t before = sim->FeedPosition();
    FeedCounterResetClick(st);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::JobTime), 0);
    EXPECT_EQ(r.FeedScroll, 0);
    EXPECT_EQ(r.LastHandValue, 0);
    EXPECT_EQ(st.core.Job.Fed.Value, 0);
    EXPECT_EQ(JobAmountText(st.core.Job.Fed), "0");
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_LT(sim->FeedPosition(), before);
    // Once more: the scroll stands at 0 already and nothing moves.
    const int64_t after = sim->FeedPosition();
    FeedCounterResetClick(st);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sim->FeedPosition(), after);
}

// The rotation and slide labels step through their captions and send their characters with no
// side panel made.
TEST_F(WindowlessSidePanel, MachineLabelsStepAndSendTheirCharacters) {
    ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
    SimulatedController* sim = st.platform.SimController;
    auto& r = st.bruting;
    struct Step {
        void (*click)(Station&);
        const char* caption;
        QByteArray sent;
    } steps[] = {{ToggleRotation, "ROTATE", "I"},
                 {ToggleRotation, "STILL", "H"},
                 {ToggleSlide, "STILL", "J"},
                 {ToggleSlide, "SLIDE", "K"}};
    for (const Step& s : steps) {
        sim->ClearLog();
        s.click(st);
        const bool rotation = s.click == ToggleRotation;
        EXPECT_EQ((rotation ? r.SideRotation : r.SideSlide).Caption, s.caption);
        ASSERT_TRUE(WaitLineIdle(st));
        EXPECT_EQ(sim->ReceivedBytes(), s.sent) << s.caption;
    }
}

// ---- The run's state ----

TEST(RunState, EachEventLeadsToItsState) {
    using S = RunState;
    using E = RunEvent;
    struct Case {
        S from;
        E event;
        bool startupDone;
        S to;
    } cases[] = {
        {S::Design, E::Start, true, S::Starting},
        {S::Reset, E::Start, true, S::Starting},
        {S::Paused, E::Start, true, S::Starting},
        {S::Running, E::Start, true, S::Starting},
        // A second START while the first is under way.
        {S::Starting, E::Start, true, S::Starting},
        {S::Starting, E::Start, false, S::Starting},
        {S::Starting, E::Started, true, S::Running},
        // START whose AUTO step or CANCEL ended the run: it stays ended.
        {S::Reset, E::Started, true, S::Reset},
        {S::Paused, E::Started, true, S::Paused},
        {S::Design, E::Started, true, S::Design},
        {S::Running, E::Pause, true, S::Paused},
        {S::Design, E::Pause, true, S::Paused},
        {S::Starting, E::Reset, true, S::Reset},
        {S::Running, E::Reset, true, S::Reset},
        {S::Paused, E::Reset, true, S::Reset},
        {S::Design, E::Reset, true, S::Reset},
        // Before start-up is done only an active run stops; the design state stays.
        {S::Design, E::Reset, false, S::Design},
        {S::Design, E::Pause, false, S::Design},
        {S::Running, E::Reset, false, S::Reset},
        {S::Starting, E::Pause, false, S::Paused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextRunState(c.from, c.event, c.startupDone), c.to)
            << int(c.from) << " " << int(c.event) << " " << c.startupDone;
}

// What follows from the state: the caption, the active flag, the process timer, the pictures.
// While START is under way the caption is still the one START came from.
TEST(RunState, TheCaptionTheActiveFlagTheTimerAndThePicturesFollowTheState) {
    using S = RunState;
    struct Case {
        S run, startedFrom;
        const char* caption;
        bool active, timer;
        const char* pictures;
    } cases[] = {
        {S::Design, S::Design, "START", false, false, "RESET"},
        {S::Starting, S::Design, "START", true, false, "RUNNING"},
        {S::Starting, S::Paused, "PAUSE", true, false, "RUNNING"},
        {S::Starting, S::Reset, "RESET", true, false, "RUNNING"},
        {S::Running, S::Reset, "RUNNING", true, true, "RUNNING"},
        {S::Paused, S::Reset, "PAUSE", false, false, "PAUSE"},
        {S::Reset, S::Paused, "RESET", false, false, "RESET"},
    };
    for (const Case& c : cases) {
        BrutingState r;
        r.Run = c.run;
        r.RunStartedFrom = c.startedFrom;
        EXPECT_EQ(r.BrutingRunState(), c.caption) << int(c.run);
        EXPECT_EQ(r.BrutingRunActive(), c.active) << int(c.run);
        EXPECT_EQ(r.ProcessTimerOn(), c.timer) << int(c.run);
        EXPECT_EQ(r.RunPictures(), c.pictures) << int(c.run);
    }
}

// A START, a PAUSE, a resume cancelled past its first step, and a START whose first step ended
// the run, through the one function on a station with no panel.
TEST_F(WindowlessSidePanel, ChangeRunStateKeepsWhereStartCameFrom) {
    auto& r = st.bruting;
    ChangeRunState(st, RunEvent::Start);
    EXPECT_EQ(r.BrutingRunState(), "START");
    EXPECT_TRUE(r.BrutingRunActive());
    ChangeRunState(st, RunEvent::Started);
    EXPECT_EQ(r.BrutingRunState(), "RUNNING");
    ChangeRunState(st, RunEvent::Pause);
    EXPECT_EQ(r.BrutingRunState(), "PAUSE");
    ChangeRunState(st, RunEvent::Start);
    EXPECT_EQ(r.RunStartedFrom, RunState::Paused);
    EXPECT_EQ(r.BrutingRunState(), "PAUSE");
    // CANCEL in the question: RESET past START's first step.
    ChangeRunState(st, RunEvent::Reset);
    ChangeRunState(st, RunEvent::Started);
    EXPECT_EQ(r.Run, RunState::Reset);
    EXPECT_FALSE(r.ProcessTimerOn());
    ChangeRunState(st, RunEvent::Start);
    EXPECT_EQ(r.BrutingRunState(), "RESET");
    EXPECT_EQ(r.RunStartedFrom, RunState::Reset);
}

// START pressed again while a run is still starting (its reset-time question open, say): the run
// keeps the state it started from, which its caption shows until it runs.
TEST_F(WindowlessSidePanel, ASecondStartWhileStartingKeepsWhereTheRunStartedFrom) {
    using E = RunEvent;
    const struct {
        const char* what;
        std::vector<E> before;  // the events that lead to the state START comes from
        RunState from;
        const char* caption;
    } cases[] = {
        {"the design state", {}, RunState::Design, "START"},
        {"a paused run", {E::Start, E::Started, E::Pause}, RunState::Paused, "PAUSE"},
        {"a reset run", {E::Start, E::Started, E::Reset}, RunState::Reset, "RESET"},
        {"a running run", {E::Start, E::Started}, RunState::Running, "RUNNING"},
    };
    auto& r = st.bruting;
    for (const auto& c : cases) {
        r.Run = RunState::Design;
        r.RunStartedFrom = RunState::Design;
        for (E e : c.before) ChangeRunState(st, e);
        ASSERT_EQ(r.Run, c.from) << c.what;
        ChangeRunState(st, E::Start);
        ChangeRunState(st, E::Start);
        EXPECT_EQ(r.Run, RunState::Starting) << c.what;
        EXPECT_EQ(r.RunStartedFrom, c.from) << c.what;
        EXPECT_EQ(r.BrutingRunState(), c.caption) << c.what;
        EXPECT_TRUE(r.BrutingRunActive()) << c.what;
        EXPECT_EQ(r.RunPictures(), "RUNNING") << c.what;
        ChangeRunState(st, E::Started);
        EXPECT_EQ(r.BrutingRunState(), "RUNNING") << c.what;
    }
}

}  // namespace
