#include <QFileInfo>
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/result_panel.h"
#include "stonemodel/stonemodel_services.h"

void RecordChangeSnapshot(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    ChangeSnapshot& s = sm.Snapshot;
    s.PlanSlot = k;
    s.Diameter = p.Diameter[k];
    s.PavilionAngle = p.BottomAngle[k];
    s.CrownAngle = p.TopAngle[k];
    s.Girdle = p.Girdle[k];
    s.CrownHeight = p.CrownHeight[k];
    s.PosX = p.Obj_Pos_x[k];
    s.TopPosX = p.Obj_Pos_x_Top[k];
    s.TopPosY = p.Obj_Pos_z[k];
    s.RotX = p.Obj_Rot_x[k];
    s.RotY = p.Obj_Rot_y[k];
    s.RotZ = p.Obj_Rot_z[k];
    s.Plan0PosY = p.Obj_Pos_y[0];
    s.Plan1PosX = p.Obj_Pos_x[1];
    s.Plan0TopPosX = p.Obj_Pos_x_Top[0];
    s.StoneAngle = static_cast<float>(st.core.StoneAngle);
    s.XLinePosition = st.core.XLinePosition;
    s.BrutLine = st.core.BrutLine;
    s.AdjustLineColumn = st.core.AdjustLineColumn;
}

namespace {

using num::TanDeg;
double AtanDeg(double x) { return std::atan(x) / num::DegreeFactor; }

// At or below lo becomes lo, at or above hi becomes hi.
template <typename T>
void Clamp(T& v, double lo, double hi) {
    if (v <= lo)
        v = static_cast<T>(lo);
    else if (v >= hi)
        v = static_cast<T>(hi);
}

// One step into (-180, 180].
template <typename T>
void WrapRotation(T& v) {
    if (v <= -180)
        v += 360;
    else if (v > 180)
        v -= 360;
}

// A value converted to its number text and read back.
double ThroughText(double x) { return num::ReadNumber(num::GeneralText(x)); }
float ThroughText(float x) { return static_cast<float>(num::ReadNumber(panel::SingleText(x))); }

// The diameter as the refresh keeps it: two decimals.
double DiameterThroughText(double dia) { return num::ReadNumber(num::Format(dia, u"000.00")); }

void KeepPlanInRange(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    auto& c = st.core;
    const auto& d = st.definitions;
    const double scaleWidth = st.measurement.ScaleWidth, scaleHeight = st.measurement.ScaleHeight;

    // Diameter: 2 decimals, not below the machine's minimum (reported), inside the view.
    double& dia = p.Diameter[k];
    dia = DiameterThroughText(dia);
    // "DIa-M" is held x 10 once the settings record is applied: the value is already in pixels.
    const double minimum = Setting(st, GeneralSlot::MinimumDiameter);
    if (dia < minimum) {
        Tell(st.events.StoneTooSmall);
        dia = minimum;
    }
    if (RefreshClampsDiameter(st, dia)) dia = scaleHeight;
    if (dia <= 20) dia = 20;

    Clamp(p.BottomAngle[k], 20, 60);
    Clamp(p.TopAngle[k], 20, 60);
    Clamp(p.CrownHeight[k], 1, 20);
    Clamp(p.Girdle[k], 0.1, 20);
    Clamp(p.PlanAuxValue[k], 0, 10);

    KeepBrutLineInPlace(st);
    // The X-line is a row and the adjust line a column: each stays inside the view on its axis.
    if (c.XLinePosition > scaleHeight - 10) c.XLinePosition = static_cast<float>(scaleHeight - 10);
    if (c.XLinePosition < 5) c.XLinePosition = 5;
    if (c.AdjustLineColumn < 5) c.AdjustLineColumn = 5;
    if (c.AdjustLineColumn > scaleWidth) c.AdjustLineColumn = num::ToInt16(scaleWidth - 10);

    // Positions 20 pixels inside the grabbed frame.
    const double left = d.VideoLeft, top = d.VideoTop, width = d.VideoWidth, height = d.VideoHeight;
    for (double* x : {&p.Obj_Pos_x[k], &p.Obj_Pos_x_Top[k]}) {
        if (*x <= left)
            *x = left + 20;
        else if (*x >= width)
            *x = width - 20;
    }
    for (double* y : {&p.Obj_Pos_y[0], &p.Obj_Pos_z[k]}) {
        if (*y <= top)
            *y = top + 20;
        else if (*y >= height)
            *y = height - 20;
    }

    if (p.TaperAngle[k] <= 0) p.TaperAngle[k] = 0;
    Clamp(p.Corner[k], 0, 100);
    if (c.EditState == EditStates::TopCameraRotation && st.measurement.PhotoMode == 1 &&
        c.MoveStepSize < 2.5f)
        c.MoveStepSize = 2.5f;

    // Length to width: a heart in (0.7, 1.5], a Brilliant 1, marquise, pear and oval above 1.
    double& r = p.AspectRatio[k];
    const int shape = p.ShapeType[k];
    if (shape == Shapes::Heart && (r <= 0.7 || r > 1.5)) r = 0.7;
    if (r > 100 || r <= 0.7 || shape == Shapes::Brilliant) r = 1;
    if ((shape == Shapes::Marquise || shape == Shapes::Pear || shape == Shapes::Oval) && r <= 1) r = 1.001;

    WrapRotation(p.Obj_Rot_y[k]);
    WrapRotation(p.Obj_Rot_z[k]);
    WrapRotation(p.Obj_Rot_x[k]);
    WrapRotation(c.ViewAngle);
    WrapRotation(c.EncoderAngle);
    WrapRotation(c.AngleOffset);
    WrapRotation(c.StoneAngle);
    WrapRotation(sm.World_Rot_x);

    // Off time (calibration entry 22) and zoet time (entry 23) of the bruting job.
    int16_t& offTime = st.definitions.Calibration1[22];
    int16_t& zoetTime = st.definitions.Calibration1[23];
    if (zoetTime > 1000 || zoetTime <= 1) zoetTime = 1;
    if (offTime > 1000 || offTime <= 0) offTime = 0;
    if (!std::isfinite(sm.UserWeight) || sm.UserWeight <= 0 || sm.UserWeight > 50) sm.UserWeight = 1;
}

double PavilionDepthPercent(int shape, double bottom) {
    if (shape >= Shapes::Baguette) return bottom;
    if (shape == Shapes::Princess) return 50 * std::sqrt(2.0) * TanDeg(bottom);
    return 50 * TanDeg(bottom);
}

// The target as its box writes it: whole microns.
QString WholeMicrons(double microns) { return num::Format(microns, u"0"); }

// True when a running or paused job keeps its target against the `microns` the line shows now,
// because whoever asks now may not change it (the guard's TargetChange). The line stays where it
// is: it marks where the operator wants the stone cut to, and a measurement later measures the
// target from it again. The refusal is told once for each target the line comes to show.
bool JobKeepsItsTarget(Station& st, double microns) {
    std::optional<QString>& against = st.stonemodel.TargetKeptAgainst;
    if (MachineCommandRefusal(st, GuardedCommand::TargetChange).isEmpty()) {
        against.reset();
        return false;
    }
    const QString shown = WholeMicrons(microns);
    if (shown == WholeMicrons(st.core.Job.Target.Value) || against == shown) return true;
    RefuseMachineCommand(st, GuardedCommand::TargetChange);
    against = shown;
    return true;
}

// A typed target (the Mic11 box's text, not yet taken) whose line the view cannot hold becomes
// the target the view holds, and the operator is told so rather than seeing his number replaced.
void TellTargetTheViewCannotHold(Station& st, double microns) {
    const JobAmount& target = st.core.Job.Target;
    if (target.Shown != AmountShown::AsTyped || WholeMicrons(microns) == WholeMicrons(target.Value)) return;
    const std::optional<double> line = BrutLineForTarget(st, target.Value);
    if (!line || BrutLineTheViewHolds(st, *line) == *line || BrutLineTheViewHolds(st, *line) != st.core.BrutLine)
        return;
    const QString typed = target.Typed.trimmed().isEmpty() ? num::GeneralText(target.Value) : target.Typed.trimmed();
    st.Ask().Notice(QStringLiteral("The view holds a target of %1 microns at most (the brut line stops at its edge), "
                                   "so the target is %1 microns, not the %2 typed.")
                        .arg(WholeMicrons(microns), typed),
                    QStringLiteral("Bruting target"));
}

// The job's bruting target in whole microns, from the brut line (kept when the target option has
// no choice). A running or paused job's target changes here only as the guard lets its asker
// change it: the target's own edit or a measurement of the stone.
void ComputeBrutingTarget(Station& st) {
    std::optional<double> microns = BrutingTargetOfLine(st);
    if (microns && JobKeepsItsTarget(st, *microns)) {
        microns = st.core.Job.Target.Value;
    } else if (microns) {
        TellTargetTheViewCannotHold(st, *microns);
        StoreJobAmount(st.core.Job.Target, *microns, AmountShown::Whole);
    }
    RecordBrutLineShown(st, microns);
}

void ComputeDistances(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double K = st.definitions.PixelsPerMm;
    const double d = p.Diameter[k];
    const double depthMm = d * static_cast<double>(p.TotalDepth[k]) / 100 / K;
    const double tl =
        (st.core.XLinePosition - 0.01 * d * (p.Girdle[k] + p.CrownHeight[k]) - p.Obj_Pos_y[k]) / K;
    sm.CL_value = num::RoundTo(sm.UsableHeight / K - tl - depthMm, 2);
    sm.TL_value = num::RoundTo(tl, 2);
    sm.CL1_value = num::RoundTo(sm.SecondHeight / K - sm.TL_value - depthMm, 2);
}

void ComputeTilt(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double rx = p.Obj_Rot_x[k], rz = p.Obj_Rot_z[k];
    const double t = std::tan(rz * num::DegreeFactor), s = std::sin(rx * num::DegreeFactor);
    double dir;
    if (t != 0) {
        dir = -AtanDeg(s / t);
    } else {
        dir = s > 0 ? 90 : -90;
        if (s > -0.1 && s < 0.1) dir = 0;
    }
    sm.Tbl3 = num::Nearest(dir / 4.5) * 4.5;
    sm.Tbl4 = std::sqrt(rx * rx + rz * rz);
    const QPointF centre = st.definitions.SideViewCentre;
    const double dx = centre.x() - p.Obj_Pos_x[k];
    const double dy = p.Obj_Pos_y[k] - centre.y();
    double a;
    if (dx != 0)
        a = AtanDeg(dy / dx);
    else
        a = centre.y() - p.Obj_Pos_y[k] > 0 ? 90 : -90;
    sm.Tbl5 = (p.Diameter[k] * 0.01 * (p.CrownHeight[k] + p.Girdle[k]) +
               std::sin((sm.Tbl4 - a) * num::DegreeFactor) * std::sqrt(dx * dx + dy * dy)) /
              st.definitions.PixelsPerMm;
}

}  // namespace

bool RefreshClampsDiameter(const Station& st, double diameterPx) {
    return DiameterThroughText(diameterPx) >= st.measurement.ScaleHeight;
}

void RefreshProportions(Station& st) {
    if (st.View().Minimised()) return;
    RecordChangeSnapshot(st);
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    auto& c = st.core;

    // Crown angle and crown height move together while the link is on.
    if (c.TableLock == 1) {
        const double run = 0.5 * (100 - static_cast<double>(sm.TablePercent));
        if (c.EditState == EditStates::CrownAngle)
            p.CrownHeight[k] = TanDeg(p.TopAngle[k]) * run;
        else if (c.EditState == EditStates::CrownHeight)
            p.TopAngle[k] = static_cast<float>(AtanDeg(p.CrownHeight[k] / run));
    }
    KeepPlanInRange(st);

    p.TotalDepth[k] = static_cast<float>(p.CrownHeight[k] + p.Girdle[k] +
                                         PavilionDepthPercent(p.ShapeType[k], p.BottomAngle[k]));
    ComputeBrutingTarget(st);
    panel::FillFeedFigures(st);

    // The table is estimated before it is graded, so the table grade matches the table shown.
    EstimatePlanWeight(st);
    GradeCutAndSymmetry(st);
    WeightClass(st);
    sm.CombinedTilt = std::sqrt(p.Obj_Rot_x[k] * p.Obj_Rot_x[k] + p.Obj_Rot_z[k] * p.Obj_Rot_z[k]);
    sm.Panel.Text["ScWeight"] = num::Format(p.Weight[k], u"0.0000");

    p.CrownHeight[k] = ThroughText(p.CrownHeight[k]);
    p.Girdle[k] = ThroughText(p.Girdle[k]);
    c.XLinePosition = ThroughText(c.XLinePosition);
    p.Obj_Pos_y[k] = ThroughText(p.Obj_Pos_y[k]);

    ComputeDistances(st);
    panel::FillGroupA(st);
    ComputeTilt(st);
    sm.Measured.DiaMean = p.Diameter[0];
    const QString sizeTextBefore = sm.SizeText;
    panel::FillGroupB(st, sizeTextBefore);
    sm.SizeText = CurrentSizeText(st);
    panel::FillGroupC(st);
    for (int i = 1; i <= 3; ++i) p.XLine[i] = c.XLinePosition;
    panel::FillGroupD(st);
    if (Setting(st, GeneralSlot::TableBlocker) == 1) {
        if (st.bruting.BrutTargetOption == 1)
            sm.YLineAngle = static_cast<float>(p.BottomAngle[0]);
        else if (st.bruting.BrutTargetOption == 2)
            sm.YLineAngle = p.TopAngle[0];
    }
    panel::FillGroupE(st);
    Tell(st.events.ResultPanelChanged);

    c.StoneAngle = c.EncoderAngle + c.AngleOffset;
    ++sm.RefreshCount;
    Tell(st.events.PlanChanged);
}

namespace {

// The watched values, each compared with its copy in the change snapshot.
enum class Watched {
    PlanSlot,
    Diameter,
    PavilionAngle,
    CrownAngle,
    Girdle,
    CrownHeight,
    SidePosX,
    TopPosX,
    TopPosY,
    Plan0SidePosY,
    Plan1SidePosX,
    RotZ,
    RotX,
    StoneAngle,
    RotY,
    XLine,
    BrutLine,
    AdjustLine
};

// The two dispatchers compare the side-view positions of plans 0 and 1 in opposite orders.
constexpr Watched CommandKeyOrder[] = {Watched::PlanSlot,      Watched::Diameter,      Watched::PavilionAngle,
                                       Watched::CrownAngle,    Watched::Girdle,        Watched::CrownHeight,
                                       Watched::SidePosX,      Watched::TopPosX,       Watched::TopPosY,
                                       Watched::Plan0SidePosY, Watched::Plan1SidePosX, Watched::RotZ,
                                       Watched::RotX,          Watched::StoneAngle,    Watched::RotY,
                                       Watched::XLine,         Watched::BrutLine,      Watched::AdjustLine};

constexpr Watched ShortcutKeyOrder[] = {
    Watched::PlanSlot, Watched::Diameter,      Watched::PavilionAngle, Watched::CrownAngle,
    Watched::Girdle,   Watched::CrownHeight,   Watched::SidePosX,      Watched::TopPosX,
    Watched::TopPosY,  Watched::Plan1SidePosX, Watched::Plan0SidePosY, Watched::RotZ,
    Watched::RotX,     Watched::StoneAngle,    Watched::RotY,          Watched::XLine,
    Watched::BrutLine, Watched::AdjustLine};

template <typename T, typename U>
bool Differs(T& copy, U value, bool store) {
    const T now = static_cast<T>(value);
    if (copy == now) return false;
    if (store) copy = now;
    return true;
}

// The stone angle from the encoder and the offset, unrounded, brought into 0..360 once each way.
void RecomputeStoneAngle(Station& st) {
    auto& c = st.core;
    double a = c.EncoderAngle + c.AngleOffset;
    if (a < 0) a += 360;
    if (a > 360) a -= 360;
    c.StoneAngle = a;
}

bool WatchedDiffers(Station& st, Watched item, bool store) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    ChangeSnapshot& s = sm.Snapshot;
    const auto& c = st.core;
    const int k = sm.PlanSlot;
    if (k < 0 || k >= PlanRows) return Differs(s.PlanSlot, k, store);
    switch (item) {
    case Watched::PlanSlot: return Differs(s.PlanSlot, k, store);
    case Watched::Diameter: return Differs(s.Diameter, p.Diameter[k], store);
    case Watched::PavilionAngle: return Differs(s.PavilionAngle, p.BottomAngle[k], store);
    case Watched::CrownAngle: return Differs(s.CrownAngle, p.TopAngle[k], store);
    case Watched::Girdle: return Differs(s.Girdle, p.Girdle[k], store);
    case Watched::CrownHeight: return Differs(s.CrownHeight, p.CrownHeight[k], store);
    case Watched::SidePosX: return Differs(s.PosX, p.Obj_Pos_x[k], store);
    case Watched::TopPosX: return Differs(s.TopPosX, p.Obj_Pos_x_Top[k], store);
    case Watched::TopPosY: return Differs(s.TopPosY, p.Obj_Pos_z[k], store);
    case Watched::Plan0SidePosY: return Differs(s.Plan0PosY, p.Obj_Pos_y[0], store);
    case Watched::Plan1SidePosX: return Differs(s.Plan1PosX, p.Obj_Pos_x[1], store);
    case Watched::RotZ: return Differs(s.RotZ, p.Obj_Rot_z[k], store);
    case Watched::RotX: return Differs(s.RotX, p.Obj_Rot_x[k], store);
    case Watched::StoneAngle:
        RecomputeStoneAngle(st);
        return Differs(s.StoneAngle, static_cast<float>(c.StoneAngle), store);
    case Watched::RotY: return Differs(s.RotY, p.Obj_Rot_y[k], store);
    case Watched::XLine: return Differs(s.XLinePosition, c.XLinePosition, store);
    case Watched::BrutLine: return Differs(s.BrutLine, c.BrutLine, store);
    case Watched::AdjustLine: return Differs(s.AdjustLineColumn, c.AdjustLineColumn, store);
    }
    return false;
}

}  // namespace

bool PlanDiffersFromSnapshot(Station& st, ChangeCheckOrder order) {
    // The shortcut keys keep the value they found changed as its copy, so that a refresh that
    // does not run (minimised window) still leaves that copy up to date.
    const bool store = order == ChangeCheckOrder::ShortcutKeys;
    if (order == ChangeCheckOrder::CommandKeys) {
        for (Watched w : CommandKeyOrder)
            if (WatchedDiffers(st, w, store)) return true;
    } else {
        for (Watched w : ShortcutKeyOrder)
            if (WatchedDiffers(st, w, store)) return true;
    }
    return false;
}

bool RefreshWhenPlanChanged(Station& st, ChangeCheckOrder order) {
    if (!PlanDiffersFromSnapshot(st, order)) return false;
    RefreshProportions(st);
    return true;
}

void BlinkAlarmBoxes(Station& st) {
    static const char* const Boxes[3] = {"ScWeight", "ScMainP(0)", "ScCutOver"};
    auto& sm = st.stonemodel;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (st.core.CriticalFlags[i] != 1) continue;
        int16_t& phase = sm.AlarmPhase[i];
        sm.Panel.Fore[Boxes[i]] =
            phase == 0 ? QBColour(num::ToInt16(Setting(st, GeneralSlot::WeightForeColour))) : QBColour(0);
        phase = phase == 0 ? 1 : 0;
        any = true;
    }
    if (any) Tell(st.events.ResultPanelChanged);
}
