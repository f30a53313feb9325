// What one wheel notch does to the wheel pictures of the measuring view and to the value boxes.
#include "core/core_services.h"

int ModifierCode(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::ControlModifier ? 2 : 0) +
           (modifiers & Qt::AltModifier ? 4 : 0);
}

QString TextBoxWheelValue(const QString& text, int direction, int modifier, double step) {
    double f = 0.1;
    switch (modifier) {
    case 2: f = 0.2; break;
    case 3: f = 0.5; break;
    case 4: f = 0.3; break;
    case 5: f = 1; break;
    case 6: f = 2; break;
    default: break;
    }
    const double value = num::ReadNumber(text) + f * direction * step;
    return value < 0 ? QString("0") : num::GeneralText(value);
}

void WheelAction(Station& st, int index, int direction, int modifier) {
    const bool ctrl = modifier & 2, shift = modifier & 1;
    const double k = ctrl ? 20 : shift ? 5 : 1;
    const bool running = st.bruting.BrutingRunActive();
    // The brut line's wheel is the operator's own edit of the job's target.
    const AmountAsk ask(st, index == 3 && !running ? AmountAsker::TargetEdit : st.core.JobAmountAsker);
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    switch (index) {
    case 0: p.Obj_Pos_x[0] += k * direction; break;
    case 1: p.Obj_Pos_x[1] += k * direction; break;
    case 2:
        if (!running) c.AngleOffset += (ctrl ? 9 : shift ? 4.5 : 0.9) * direction;
        break;
    case 3:
        if (!running) c.BrutLine += k * direction;
        break;
    case 4: c.XLinePosition = static_cast<float>(c.XLinePosition + k * direction); break;
    default: break;
    }
    Tell(st.events.PlanInputsChanged);
}
