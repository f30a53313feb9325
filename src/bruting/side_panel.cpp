// The side panel's rules: its switches, its machine-frame entries and the feed counters' reset.
// They change the bruting state and the program's values; the side panel, when it stands, shows
// the state through its view (Station::SidePanel).
#include <QLabel>

#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

void FocusMainWindow(Station& st) {
    st.View().Activate();
    st.View().Focus();
}

void RedrawPlansAndDial(Station& st) {
    RedrawPlanOutlines(st);
    drawcir(st);
    st.View().Update();
}

namespace {

// After a plan switch: the shape class tables of the plan now current, its shape, the outlines.
void AfterPlanSwitch(Station& st) {
    st.SidePanel().ShowSwitches();
    LoadShapeClassTables(st);
    ApplyPlanShape(st);
    RedrawPlansAndDial(st);
    if (st.core.StartupDoneFlag) FocusMainWindow(st);
}

// The front and rear plan switches: one turns over; switched on it shows its own plan (both while
// the other is on too), switched off the other's while that is on, else plan 0, and the mesh goes
// when neither is on.
void TogglePlanSwitch(Station& st, bool& own, bool other, int ownSlot, int otherSlot) {
    SetSceneMeshVisible(st, 1, true);
    own = !own;
    if (own) {
        st.display.AllPlansShown = other ? 1 : 0;
        st.stonemodel.PlanSlot = ownSlot;
    } else {
        st.display.AllPlansShown = 0;
        st.stonemodel.PlanSlot = other ? otherSlot : 0;
        if (!other) SetSceneMeshVisible(st, 1, false);
    }
    AfterPlanSwitch(st);
}

}  // namespace

void TogglePlanButton(Station& st) { TogglePlanSwitch(st, st.bruting.PlanOn, st.bruting.RearPlanOn, 0, 1); }

void ToggleRearPlanButton(Station& st) {
    TogglePlanSwitch(st, st.bruting.RearPlanOn, st.bruting.PlanOn, 1, 0);
}

void TurnPlans(Station& st) {
    auto& b = st.bruting;
    double turn = 90;
    if (b.TurnCaption != "FLIP") {
        b.TurnCaption = "FLIP";
    } else {
        b.TurnCaption = "ZER0";
        turn = 270;
    }
    for (int i = 0; i < 3; ++i) st.stonemodel.Plans.Obj_Rot_z[i] = turn;
    st.SidePanel().ShowSwitches();
    RefreshProportions(st);
    RedrawPlansAndDial(st);
    FocusMainWindow(st);
}

void ToggleSideZoom(Station& st) {
    auto& b = st.bruting;
    b.SideZoom = !b.SideZoom;
    st.SidePanel().ShowSwitches();
    if (b.SideZoom) return;
    if (Auto_Form5* panel = st.windows.Find<Auto_Form5>())
        if (auto* picture = qobject_cast<QLabel*>(panel->Picture2)) picture->clear();
}

void ToggleSideFrames(Station& st) {
    st.bruting.SideFramesShown = !st.bruting.SideFramesShown;
    st.SidePanel().ShowSwitches();
}

void ToggleTwoClickDistance(Station& st) {
    auto& b = st.bruting;
    st.core.EditState = b.TwoClickOn ? EditStates::Position : EditStates::TwoClickDistance;
    b.TwoClickOn = !b.TwoClickOn;
    st.SidePanel().ShowSwitches();
}

void TakeJobTarget(Station& st) {
    if (st.core.Job.Target.Value < 0) SetJobAmount(st, st.core.Job.Target, 0, AmountShown::General);
    if (const auto line = BrutLineForTarget(st, st.core.Job.Target.Value)) st.core.BrutLine = *line;
    RefreshProportions(st);
    if (st.core.StartupDoneFlag) FocusMainWindow(st);
}

void FeedCounterResetClick(Station& st) {
    // A running or paused job counts on its fed amount: lowered, it would feed it all again.
    if (RefuseMachineCommand(st, GuardedCommand::FeedCounterReset)) {
        if (st.core.StartupDoneFlag) FocusMainWindow(st);
        return;
    }
    Delay(st, 20);
    SetHeldValue(st, RegisterLine::JobTime, "0");
    SetFeedScroll(st, 0);
    SetJobAmount(st, st.core.Job.Fed, 0, AmountShown::General);
    ForgetStoneCut(st);
    if (st.core.StartupDoneFlag) FocusMainWindow(st);
}

// ---- The machine labels ----

namespace {

// The rotation or slide label steps to its next state: its caption and colour, and the machine
// switched by `machineSwitch`.
void StepMachineButton(Station& st, BrutingState::ButtonLook& button, const CommandButtonState& next,
                       bool (*machineSwitch)(Station&, bool)) {
    // The operator's manual controls move the machine only while nobody holds it.
    if (RefuseMachineOutput(st, MachineOutput::Command)) return;
    button = {next.Caption, next.Colour};
    ShowSidePanelRunLook(st);
    machineSwitch(st, next.On);
    RefreshProportions(st);
    RedrawPlansAndDial(st);
    FocusMainWindow(st);
}

}  // namespace

void ToggleRotation(Station& st) {
    auto& rotation = st.bruting.SideRotation;
    StepMachineButton(st, rotation, NextRotationState(rotation.Caption), SwitchRotation);
}

void ToggleSlide(Station& st) {
    auto& slide = st.bruting.SideSlide;
    StepMachineButton(st, slide, NextSlideState(slide.Caption), SwitchSlide);
}

void ShowSidePanelRunLook(Station& st) { st.SidePanel().ShowRunLook(); }
