// Manual facet-group marking: the targets of the groups from plan 0, the marking sequence of the
// manual marking window and its settings file "Panel.txt".
#include <QFileInfo>
#include <cmath>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "marking/marking_internal.h"
#include "marking/marking_services.h"

using namespace marking;

namespace {

enum class Action { Rotate, Crown8, Crown16, Pavilion8, Pavilion16 };

struct Group {
    int ManualMarkingPanel::*Box;
    const char* Caption;
    Action Act;
    QString ManualMarkingPanel::*Allowance;
};

// The groups in their marking order.
const Group Groups[] = {
    {&ManualMarkingPanel::Table, "Marking Table", Action::Rotate, &ManualMarkingPanel::HeightP},
    {&ManualMarkingPanel::Lower, "Marking Crown-8 Mains", Action::Crown8, &ManualMarkingPanel::HeightC},
    {&ManualMarkingPanel::C16, "Marking Crown-16 Halves", Action::Crown16, &ManualMarkingPanel::HeightC},
    {&ManualMarkingPanel::C8M, "Marking Crown-8 Mountains", Action::Crown8, &ManualMarkingPanel::HeightC},
    {&ManualMarkingPanel::Upper, "Marking Pavilion-8 Mains", Action::Pavilion8, &ManualMarkingPanel::HeightP},
    {&ManualMarkingPanel::P16, "Marking Pavilion-16 Halves", Action::Pavilion16,
     &ManualMarkingPanel::HeightP},
    {&ManualMarkingPanel::P8M, "Marking Pavilion-8 Mountains", Action::Pavilion8,
     &ManualMarkingPanel::HeightP},
    {&ManualMarkingPanel::Center, "Marking Centre Girdle", Action::Rotate, &ManualMarkingPanel::HeightP},
    {&ManualMarkingPanel::Tik, "Marking Tik / Culet", Action::Rotate, &ManualMarkingPanel::HeightP},
};

double Tan(double degrees) { return std::tan(degrees * num::DegreeFactor); }

// The side-view target of group g (its index in Groups) from plan 0, before the allowances.
QPointF GroupTarget(const Station& st, int g, bool wave) {
    const auto& p = st.stonemodel.Plans;
    const double x0 = p.Obj_Pos_x[0], y0 = p.Obj_Pos_y[0], D = p.Diameter[0];
    const double CH = p.CrownHeight[0], G = p.Girdle[0], PA = p.BottomAngle[0], CA = p.TopAngle[0];
    const double xMid = x0 - 0.5 * D, crownBase = y0 + G * D * 0.01;
    switch (g) {
    case 0: return {x0 - 0.3 * D, y0 + (CH + G) * D * 0.01};
    case 1: return {xMid, crownBase};
    case 2: return {xMid, crownBase - (wave ? 0 : Tan(CA + 7) * 0.00961 * D)};
    case 3: return {xMid, crownBase + (wave ? 0 : Tan(CA) * 0.03806 * D)};
    case 4: return {xMid, y0};
    case 5: return {xMid, y0 + (wave ? 0 : Tan(PA + 1) * 0.00961 * D)};
    case 6: return {xMid, y0 - (wave ? 0 : Tan(PA) * 0.03806 * D)};
    case 7: return {xMid, y0 + G * D * 0.005};
    default: return {xMid, y0 - Tan(PA) * 0.5 * D};
    }
}

// The rotate action: the key dispatcher's step up in the two-click state.
void RotateTrial(Station& st) {
    st.core.EditState = EditStates::TwoClickDistance;
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::StepUp);
    else
        RotateAndMark(st);
}

void FacetTrial(Station& st, Action act) {
    const auto& b = st.marking.Panel;
    if (!b.Wave && (b.Line || b.Min)) {
        switch (act) {
        case Action::Crown8: MarkCrown8Lines(st); break;
        case Action::Crown16: MarkCrown16Lines(st); break;
        case Action::Pavilion8: MarkPavilion8Lines(st); break;
        default: MarkPavilion16Lines(st); break;
        }
    }
    if (b.Wave) {
        bool written = false;
        switch (act) {
        case Action::Crown8: written = MakeCrown8Wave(st); break;
        case Action::Crown16: written = MakeCrown16Wave(st); break;
        case Action::Pavilion8: written = MakePavilion8Wave(st); break;
        default: written = MakePavilion16Wave(st); break;
        }
        if (written) RunMarking(st);
    }
    if (!b.Wave && !b.Line && !b.Min) RotateTrial(st);
}

bool CancelRequested(Station& st) {
    LetEventsThrough(st);
    return st.core.CancelFlag == -1;
}

// The end of an interrupted sequence: the laser off. The table stands where the stop left it,
// booked as its steps went: after a stop nothing moves it (no homing follows).
void Interrupted(Station& st) {
    auto& m = st.marking;
    m.Panel.Message = "Marking Interuppted ... LASER OFF ";
    m.Panel.Running = false;
    LaserOff(st);
    WriteMarkingWindowPortBytes(st);
    Refresh(st);
}

// The sequence's groups; false when the cancel request ended it.
bool MarkGroups(Station& st) {
    auto& m = st.marking;
    auto& b = m.Panel;
    const double ppm = st.definitions.PixelsPerMm;
    for (int g = 0; g < int(std::size(Groups)); ++g) {
        const Group& group = Groups[g];
        if (g > 0 && CancelRequested(st)) return false;
        if (!(b.*group.Box) || !b.Running) continue;
        QPointF target = GroupTarget(st, g, b.Wave != 0);
        target.rx() += BoxValue(b.Focus) * ppm * 0.001;
        target.ry() += BoxValue(b.*group.Allowance) * ppm * 0.001;
        b.Message = group.Caption;
        Refresh(st);
        st.core.TwoClickPressPoint = target;
        // The laser fires only where the focus was brought: a refused target (its reason told)
        // marks nothing of the group.
        if (!MoveToMarkTarget(st)) continue;
        const int trials = static_cast<int>(BoxValue(b.Trial));
        for (int t = 1; t <= trials; ++t) {
            if (CancelRequested(st)) return false;
            if (group.Act == Action::Rotate)
                RotateTrial(st);
            else
                FacetTrial(st, group.Act);
        }
    }
    return !CancelRequested(st);
}

QString BoxText(int v) { return QString::number(v); }

}  // namespace

double BoxValue(const QString& text) { return num::ReadNumber(text); }

void SetAllManualGroups(Station& st, bool checked) {
    auto& b = st.marking.Panel;
    const int v = checked ? 1 : 0;
    b.All = v;
    for (int* box : {&b.C16, &b.P16, &b.P8M, &b.C8M, &b.Upper, &b.Lower, &b.Center, &b.Table, &b.Tik, &b.Line,
                     &b.Wave, &b.Min})
        *box = v;
    Refresh(st);
}

void RunManualMarking(Station& st) {
    auto& c = st.core;
    auto& b = st.marking.Panel;
    // A marking run or a homing holds the table (and may have a pending Esc): START is refused.
    if (b.Running || RunRefused(st)) return;
    // The sequence holds the machine from its START to its end; its runs are parts of it.
    const MachineHold sequence(st, MachineActor::ManualMarking);
    RunHold hold(st);
    c.CancelFlag = 0;
    c.EditState = EditStates::TwoClickDistance;
    st.marking.InputRefusalTold = false;
    b.Running = true;
    Refresh(st);
    LetEventsThrough(st);
    bool done = false;
    try {
        done = MarkGroups(st);
    } catch (...) {
        b.Running = false;
        LaserOffGuard off(st);
        throw;
    }
    if (!done) {
        Interrupted(st);
    } else {
        b.Message = "Manual Marking OVER";
        b.Running = false;
        Refresh(st);
    }
    EndRefusalLine(st);
}

void StopManualMarking(Station& st) {
    // The sequence's stop, as Esc stops it: the cancel request, and the laser off at once (on the
    // port too) before the run that goes on reads it.
    st.core.CancelFlag = -1;
    LaserOffOnEscape(st);
}

void MarkAndInit(Station& st) {
    // One activity from its sequence to its last homing: a deadman's stop of the sequence is told
    // at its end, not lost under the park's and the homings' lines, and a stop of the sequence
    // ends it all (nothing moves after it).
    RunHold hold(st);
    RunManualMarking(st);
    if (MarkingActivityStopped(st)) return;
    LoadMarkingParameters(st);
    ParkMotor(st);
    HomeMarkingAxes(st);
    HomeMarkingAxes(st);
    Refresh(st);
}

void ReadPanelFile(Station& st) {
    auto& b = st.marking.Panel;
    const QString path = st.FilePath("Panel.txt");
    const int left = b.Left, top = b.Top;
    b = ManualMarkingPanel{};
    b.Left = left, b.Top = top;
    QStringList lines;
    if (!QFileInfo(path).isFile() || !textfile::ReadLines(path, lines)) return;
    b.Upper = 0;
    auto value = [&](int line) -> std::optional<QString> {
        if (line > lines.size()) return std::nullopt;
        const QString& l = lines[line - 1];
        const int eq = l.indexOf('=');
        return eq < 0 ? QString() : l.mid(eq + 1);
    };
    auto box = [&](int line, int& target) {
        if (const auto v = value(line)) target = *v != "0" ? 1 : 0;
    };
    // "All" first: checking it checks the others, which their own lines then set.
    if (const auto v = value(1); v && *v != "0") SetAllManualGroups(st, true);
    box(2, b.Upper);
    box(3, b.Lower);
    box(4, b.Center);
    box(5, b.Table);
    box(6, b.Tik);
    if (const auto v = value(7)) b.Focus = *v;
    if (const auto v = value(8)) b.HeightP = *v;
    if (const auto v = value(9)) b.HeightC = *v;
    if (const auto v = value(10)) {
        const double n = num::ReadNumber(*v);
        const int index = !v->isEmpty() && n > 0 && n < 6 ? static_cast<int>(num::Floor(n - 1)) : 1;
        b.Trial = BoxText(index + 1);
    }
    box(15, b.C16);
    box(16, b.P16);
}

bool WritePanelFile(Station& st) {
    const auto& b = st.marking.Panel;
    const QStringList lines = {
        "All=" + BoxText(b.All),
        "Upper=" + BoxText(b.Upper),
        "Lower=" + BoxText(b.Lower),
        "Center=" + BoxText(b.Center),
        "Table=" + BoxText(b.Table),
        "Tik=" + BoxText(b.Tik),
        "Focus=" + b.Focus,
        "Height_P=" + b.HeightP,
        "Height_C=" + b.HeightC,
        "Trial=" + b.Trial,
        "Height=2595",
        "Width=5745",
        "Top=" + BoxText(b.Top),
        "Left=" + BoxText(b.Left),
        "C16=" + BoxText(b.C16),
        "P16=" + BoxText(b.P16),
        "C8M=" + BoxText(b.C8M),
        "P8M=" + BoxText(b.P8M),
    };
    return textfile::WriteLines(st.FilePath("Panel.txt"), lines);
}
