// The value and stage keys of the command dispatcher: digits, "+", "-" and "!" by EditState.

#include "bruting/bruting_services.h"
#include "core/commands/dispatch_internal.h"
#include "marking/marking_services.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/machine/machine_services.h"

namespace {

using namespace dispatch;

// Turns the stage by 4 x move step steps of axis 1 (none in photo mode, in state 9 or on a fancy
// stone without the combination option). A held key's repeat that came while its last turn still
// ran turns nothing: the turns end with the one under way at the key's release.
void StageSteps(Station& st, int direction) {
    // Has to stay a named local, so that it lasts until the turn is finished: a repeat is judged
    // late by whether it came during the move.
    const KeyPressMove move;
    // Lateness is tested first, so a late repeat of a held key ends here without a refusal being
    // told for it.
    if (move.Late() || RunStartRefused(st) || RefuseMachineOutput(st, MachineOutput::TableStep)) return;
    auto& c = st.core;
    // Kept here and put back after the steps, so that a turn leaves the axis setting as it found
    // it.
    const int16_t stepped = c.AxisOneStepped;
    // A move step of 5 makes 20 steps. At 10 steps per degree, direction 0 then adds 2 to the mark
    // angle and direction 1 takes 2 off. When the count is set to 0 below, the angle stays too.
    int32_t count = num::NearestInt(4.0 * c.MoveStepSize);
    if (st.measurement.PhotoMode == 1 || c.EditState == EditStates::TopCameraRotation ||
        (Setting(st, GeneralSlot::Fancy) == 1 && Setting(st, GeneralSlot::Combo) == 0))
        count = 0;
    st.View().Repaint();
    for (int32_t i = 0; i < count; ++i) {
        // The wait comes before each step and so sets the pace of the turn.
        Delay(st, c.StepDelay[0]);
        StepMotor(st, 1, direction);
    }
    if (direction == 0) WritePortByte(st);
    // With no steps-per-degree calibration the angle cannot follow and stays.
    if (c.StepsPerDegree != 0)
        st.marking.Position.MarkAngle += (direction == 0 ? count : -count) / c.StepsPerDegree;
    c.AxisOneStepped = stepped;
    ShowMarkingPosition(st);
}

void ToggleLights(Station& st) {
    auto& c = st.core;
    if (c.LightsFlag == 0) {
        c.LightsFlag = 1;
        SetPortBits(st, PortBit::Lights, true);
    } else {
        c.LightsFlag = 0;
        SetPortBits(st, PortBit::Lights, false);
    }
    // The port byte is written twice, each time after a step delay, once the flag and the bits
    // agree.
    for (int i = 0; i < 2; ++i) {
        Delay(st, c.StepDelay[0]);
        WritePortByte(st);
    }
}

// The brut line moved by the operator's key: his own edit of the job's target, refreshed while
// it asks (the dispatcher's change check then finds nothing new).
void MoveBrutLine(Station& st, double by) {
    // Declared before the change and alive until the function returns, so it covers the refresh as
    // well; the asker named before it is then restored.
    const AmountAsk ask(st, AmountAsker::TargetEdit);
    st.core.BrutLine += by;
    RefreshProportions(st);
}

// +1 for the keys that raise a value ("8", "6"), -1 for those that lower it ("2", "4"), 0 else.
int UpDown(int16_t code) {
    if (code == '8' || code == '6') return 1;
    if (code == '2' || code == '4') return -1;
    return 0;
}

// The keys 1, 3, 7 and 9 depend on the CentreLock setting, and with a value other than 0 or 1 they
// do nothing. The keys 2, 4, 6 and 8 move plans whatever that setting is.
void PositionKeys(Station& st, int16_t code) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    auto& d = st.definitions;
    const int k = st.stonemodel.PlanSlot;
    const double s = c.MoveStepSize, f = c.FineStep;
    const bool topView = c.ViewFlag == 0;
    const double mode = Setting(st, GeneralSlot::CentreLock);

    if (mode == 0) {
        if (topView) {
            if (code == '9' || code == '7') {
                // The new place is also stored as the view's centre, here and in the three
                // branches like it. Ctrl+C later copies those centres back to plans 0 and 1.
                p.Obj_Pos_x_Top[k] += code == '9' ? s : -s;
                d.TopViewCentre.setX(p.Obj_Pos_x_Top[k]);
            } else if (code == '3' || code == '1') {
                p.Obj_Pos_z[k] += code == '3' ? s : -s;
                d.TopViewCentre.setY(p.Obj_Pos_z[k]);
            }
        } else {
            if (code == '9' || code == '7') {
                p.Obj_Pos_x[k] += code == '9' ? s : -s;
                d.SideViewCentre.setX(p.Obj_Pos_x[k]);
            } else if (code == '3' || code == '1') {
                // The vertical move in the side view is twice the step: a step of 5 moves the plan
                // by 10, while 7 and 9 move it by 5.
                p.Obj_Pos_y[k] += code == '3' ? 2 * s : -2 * s;
                d.SideViewCentre.setY(p.Obj_Pos_y[k]);
            }
        }
    } else if (mode == 1 && !st.bruting.BrutingRunActive()) {
        // With CentreLock at 1 these keys leave the plan alone and change the angle offset or the
        // brut line by the fine step, and only while no bruting run is active.
        if (code == '9' || code == '7') {
            c.AngleOffset += code == '9' ? f : -f;
            ShowAngleOffset(st);
        } else if (code == '3' || code == '1') {
            MoveBrutLine(st, code == '3' ? f : -f);
        }
    }

    if (!topView) {
        // Plans 1 and 0 whatever the current plan is.
        if (code == '6') p.Obj_Pos_x[1] += s;
        if (code == '4') p.Obj_Pos_x[1] -= s;
        if (code == '8') p.Obj_Pos_x[0] -= s;
        if (code == '2') p.Obj_Pos_x[0] += s;
    } else if (k != 0) {
        // Reached in the top view for plans other than 0; plan 0 does not answer these four keys
        // there.
        if (code == '6') p.Obj_Pos_x_Top[k] += s;
        if (code == '4') p.Obj_Pos_x_Top[k] -= s;
        if (code == '2') p.Obj_Pos_z[k] += s;
        if (code == '8') p.Obj_Pos_z[k] -= s;
    }
}

// State 5: the diameter moves by 0.01 x move step millimetres.
void DiameterKeys(Station& st, int dir) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double K = st.definitions.PixelsPerMm;
    const double d = p.Diameter[k];
    // Without a positive scale the millimetre sum below would divide by zero or mean nothing.
    // Written as a negation, the test also turns away a NaN.
    if (!(K > 0) || dir == 0) return;
    // The diameter is kept in pixels. At 100 pixels per millimetre and a move step of 5, 600
    // becomes (6 + 0.05) x 100 = 605.
    const double n = (d / K + dir * 0.01 * st.core.MoveStepSize) * K;
    // Keeps diameter times ratio constant: 600 x 1.5 is 900, so at 605 the ratio becomes about
    // 1.488. A new diameter of 0 would divide by zero and leaves the ratio alone.
    if (st.core.DiameterKeepsLength == 1 && n != 0) p.AspectRatio[k] = p.AspectRatio[k] * d / n;
    p.Diameter[k] = n;
}

void AdjustLineKeys(Station& st, int16_t code) {
    auto& c = st.core;
    const double s = c.MoveStepSize;
    double v = c.AdjustLineColumn;
    if (code == '8' || code == '4')
        v -= s;
    else if (code == '2' || code == '6')
        v += s;
    else
        return;
    // The sum is made in floating point and stored only if the conversion reports success;
    // otherwise the line keeps its old column.
    bool ok = false;
    const int16_t column = num::ToInt16(v, &ok);
    if (ok) c.AdjustLineColumn = column;
}

}  // namespace

namespace dispatch {

void HandleValueKey(Station& st, int16_t code) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    // The move step changes in every edit state, before the switch, and the sizes read below are
    // already the new ones.
    if (code == '+' || code == '-') StepMoveStep(st, code == '+');

    const double s = c.MoveStepSize, f = c.FineStep;
    // Keys without an up or down meaning give 0, so the cases that add `dir` times a step leave
    // their value unchanged.
    const int dir = UpDown(code);
    switch (c.EditState) {
    case EditStates::Position: PositionKeys(st, code); break;
    case EditStates::PavilionAngle: p.BottomAngle[k] += dir * f; break;
    case EditStates::CrownAngle: p.TopAngle[k] = static_cast<float>(p.TopAngle[k] + dir * c.FineStep); break;
    case EditStates::CrownHeight: p.CrownHeight[k] += dir * f; break;
    case EditStates::Diameter: DiameterKeys(st, dir); break;
    case EditStates::Girdle: p.Girdle[k] += dir * f; break;
    case EditStates::TopCameraRotation:
        if ((code == '9' || code == '7') && !st.bruting.BrutingRunActive()) {
            // A move step of 10 turns the offset by 9. As in `PositionKeys`, it stays put while a
            // bruting run is active.
            c.AngleOffset += code == '9' ? 0.9 * s : -0.9 * s;
            ShowAngleOffset(st);
        }
        // In this edit state `StageSteps` sets its count to 0, so these calls make no motor step
        // and leave the mark angle, though the refusal checks, the repaint and the position
        // display still happen.
        if (code == '4' || code == '2') StageSteps(st, 0);
        if (code == '6' || code == '8') StageSteps(st, 1);
        break;
    case EditStates::XLine:
        // Any lock value other than 0 holds the line. Otherwise 2 and 8 move it by the whole step,
        // 6 and 4 by the fine one.
        if (Setting(st, GeneralSlot::XLineLock) != 0) break;
        if (code == '2') c.XLinePosition = static_cast<float>(c.XLinePosition + s);
        if (code == '8') c.XLinePosition = static_cast<float>(c.XLinePosition - s);
        if (code == '6') c.XLinePosition = static_cast<float>(c.XLinePosition + f);
        if (code == '4') c.XLinePosition = static_cast<float>(c.XLinePosition - f);
        break;
    case EditStates::BrutingLine:
        // A running job keeps its brut line: the keys are dropped before `MoveBrutLine` is
        // reached.
        if (st.bruting.BrutingRunActive()) break;
        if (code == '8' || code == '4') MoveBrutLine(st, -f);
        if (code == '2' || code == '6') MoveBrutLine(st, f);
        break;
    case EditStates::AdjustLine: AdjustLineKeys(st, code); break;
    case EditStates::ZoetTime:
        if (dir != 0) StepZoetTime(st, dir);
        break;
    case EditStates::Auxiliary: p.PlanAuxValue[k] += dir * s; break;
    case EditStates::TwoClickDistance:
        if (c.MarkingOption == 1) {
            // With the marking option only 4 and 6 turn the stage. Every key, these two and "!"
            // included, then goes on to `HandleMarkingTableKey`.
            if (code == '4') StageSteps(st, 0);
            if (code == '6') StageSteps(st, 1);
            if (code == '!') {
                ToggleLights(st);
                // Set after the toggle, so the label names what the next press will do: with the
                // lights now on it reads "LIGHTS OFF".
                st.marking.Labels.Lights = c.LightsFlag == 1 ? "LIGHTS OFF" : "LIGHTS ON";
                ShowMarkingPosition(st);
            }
            HandleMarkingTableKey(st, code);
            break;
        }
        // Without the marking option 2 and 8 turn the stage as well, 2 like 4 and 8 like 6.
        if (code == '4' || code == '2') StageSteps(st, 0);
        if (code == '6' || code == '8') StageSteps(st, 1);
        if (code == '!') ToggleLights(st);
        break;
    default: break;
    }
}

}  // namespace dispatch
