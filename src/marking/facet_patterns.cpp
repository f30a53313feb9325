// The facet outlines around the stone: the wave paths written into "\abc.txt" for a marking run,
// the vertical laser strokes, the rotate-and-mark turn and the marking-table keys.
#include <QRegularExpression>
#include <cmath>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "marking/marking_internal.h"
#include "marking/marking_services.h"

using namespace marking;

namespace {

// A profile file: its items in order, each value that can be read replacing its default.
template <size_t Count>
std::array<float, Count> ReadProfile(Station& st, const QString& name, std::array<float, Count> values) {
    QByteArray bytes;
    if (!textfile::ReadRegularFile(st.FilePath(name), bytes, 64 * 1024, nullptr)) return values;
    static const QRegularExpression separators("[\\s,]+");
    const QStringList items = textfile::DecodeCp1252(bytes).split(separators, Qt::SkipEmptyParts);
    for (size_t j = 0; j < Count && j < size_t(items.size()); ++j) {
        bool ok = false;
        const float v = items[int(j)].toFloat(&ok);
        if (ok && std::isfinite(v)) values[j] = v;
    }
    return values;
}

// The plan's diameter in millimetres, or a refusal told to the operator (0 when there is none).
double PlanDiameterMm(Station& st) {
    const double D = st.stonemodel.Plans.Diameter[st.stonemodel.PlanSlot];
    const double ppm = st.definitions.PixelsPerMm;
    const double mm = ppm != 0 ? D / ppm : 0;
    if (!(mm > 0) || !std::isfinite(mm)) {
        st.Ask().Message("The plan has no diameter, so the facet outline has no size: nothing was marked.",
                         MessageTitle, PromptIcon::Warning);
        return 0;
    }
    return mm;
}

// ---- Waves ----

struct WavePoint {
    double Angle;  // degrees after the sector's start
    int Sign;      // +1 or -1
    int J;         // profile index
};

bool WriteWave(Station& st, int s, const std::vector<float>& u, const std::vector<WavePoint>& sector) {
    const double mm = PlanDiameterMm(st);
    if (mm == 0) return false;
    const auto& p = st.marking.Position;
    const double F = p.MarkFocus, H = p.MarkHeight, A = p.MarkAngle;
    QStringList lines;
    auto line = [&](double h, double a) {
        lines << num::GeneralText(F) + ' ' + num::GeneralText(h) + ' ' + num::GeneralText(a);
    };
    for (int k = 0; k < 8; ++k)
        for (const WavePoint& w : sector) line(H + w.Sign * s * u[w.J] * mm, A + 45 * k + w.Angle);
    line(H, A);
    if (!textfile::WriteLines(st.FilePath("abc.txt"), lines)) {
        st.Ask().Message("\"abc.txt\" could not be written: nothing was marked.", MessageTitle,
                         PromptIcon::Warning);
        return false;
    }
    return true;
}

std::vector<WavePoint> EightMainsSector(const ManualMarkingPanel& b) {
    std::vector<WavePoint> w;
    if (b.Min) w.insert(w.end(), {{0, 1, 0}, {0, 1, 5}});
    w.insert(w.end(), {{0, 1, 0}, {5.625, 1, 1}, {11.25, 1, 2}, {16.875, 1, 3}, {22.5, 1, 4}});
    if (b.Line) w.insert(w.end(), {{22.5, 1, 5}, {22.5, 1, 4}});
    w.insert(w.end(), {{28.125, 1, 3}, {33.75, 1, 2}, {39.375, 1, 1}});
    return w;
}

std::vector<WavePoint> SixteenHalvesSector(const ManualMarkingPanel& b) {
    std::vector<WavePoint> w;
    if (b.Line) w.insert(w.end(), {{0, -1, 0}, {0, 1, 6}});
    w.insert(w.end(), {{0, -1, 0}, {5.625, -1, 1}, {11.25, -1, 2}});
    if (b.Min) w.insert(w.end(), {{11.25, 1, 6}, {11.25, -1, 2}});
    w.push_back({16.875, -1, 1});
    if (b.Line) w.insert(w.end(), {{22.5, -1, 3}, {22.5, 1, 6}});
    w.insert(w.end(), {{22.5, -1, 3}, {28.125, -1, 4}, {33.75, -1, 5}});
    if (b.Min) w.insert(w.end(), {{33.75, 1, 6}, {33.75, -1, 5}});
    w.push_back({39.375, -1, 4});
    return w;
}

bool EightWave(Station& st, int s) {
    const auto u = ReadProfile8(st);
    return WriteWave(st, s, {u.begin(), u.end()}, EightMainsSector(st.marking.Panel));
}

bool SixteenWave(Station& st, int s) {
    const auto u = ReadProfile16(st);
    return WriteWave(st, s, {u.begin(), u.end()}, SixteenHalvesSector(st.marking.Panel));
}

// ---- Strokes ----

// A stroke run: every step is preceded by a look at the cancel request; once it came, no further
// step is made.
class Strokes {
public:
    Strokes(Station& st, int side, double mm) : st_(st), side_(side), mm_(mm) {}

    // n(v): height steps for a profile height, halves to even, as a 16-bit register holds them.
    int16_t N(double v) {
        const double steps = v * mm_ * st_.marking.Parameters.HeightStepsPerMicron;
        const int16_t n = num::ToInt16(num::Nearest(steps));
        st_.marking.StepCountRegister = n;
        return n;
    }
    bool Up(int n, int32_t delay) { return Height(n, side_ > 0 ? 0 : 1, delay); }
    bool Down(int n, int32_t delay) { return Height(n, side_ > 0 ? 1 : 0, delay); }
    bool Turn(double steps) {
        const int64_t n = static_cast<int64_t>(num::Nearest(steps));
        const int32_t motorDelay = st_.marking.MotorDelay.value_or(0);
        for (int64_t i = 0; i < n; ++i) {
            if (Cancelled()) return false;
            Delay(st_, motorDelay);
            StepMotor(st_, 1, 0);
        }
        return true;
    }
    bool Cancelled() {
        LetEventsThrough(st_);
        if (st_.core.CancelFlag != -1) return false;
        LaserOffAtPort(st_);
        return true;
    }

private:
    bool Height(int n, int direction, int32_t delay) {
        for (int i = 0; i < n; ++i) {
            if (Cancelled()) return false;
            Delay(st_, delay);
            StepMotor(st_, 2, direction);
        }
        return true;
    }
    Station& st_;
    int side_;
    double mm_;
};

// A laser stroke of `height` steps up from where the table stands (after `lift` steps up without
// the laser), and back down.
bool Stroke(Station& st, Strokes& s, int16_t lift, int16_t height, bool delayedDown) {
    const int32_t motorDelay = st.marking.MotorDelay.value_or(0);
    if (!s.Up(lift, motorDelay)) return false;
    LaserOn(st);
    const bool up = s.Up(height, 5);
    LaserOff(st);
    if (!up) return false;
    if (!s.Down(height, delayedDown ? 5 : 0)) return false;
    return s.Down(lift, motorDelay);
}

bool StrokesAllowed(Station& st, double& mm) {
    if (RunRefused(st)) return false;
    if (st.marking.HomingState != HomingStates::Homed) {
        st.Ask().Message(NotHomedText);
        return false;
    }
    mm = PlanDiameterMm(st);
    return mm != 0;
}

void SixteenLines(Station& st, int side) {
    double mm = 0;
    if (!StrokesAllowed(st, mm)) return;
    RunScope run(st);
    LaserOffGuard laserOff(st);
    LaserOffBeforeMoving(st);
    const auto u = ReadProfile16(st);
    const auto& b = st.marking.Panel;
    const double N = st.definitions.StepsPer45Degrees;
    Strokes s(st, side, mm);
    if (CancelledBeforeLighting(st)) return;
    for (int k = 0; k < 16; ++k) {
        if (b.Line && !Stroke(st, s, 0, s.N(u[6]), true)) return;
        if (!s.Turn(N * 0.25)) return;
        if (b.Min && !Stroke(st, s, s.N(u[2]), s.N(u[6] - u[2]), false)) return;
        if (!s.Turn(N * 0.25)) return;
    }
}

void EightLines(Station& st, int side) {
    double mm = 0;
    if (!StrokesAllowed(st, mm)) return;
    RunScope run(st);
    LaserOffGuard laserOff(st);
    LaserOffBeforeMoving(st);
    const auto u = ReadProfile8(st);
    const auto& b = st.marking.Panel;
    const double N = st.definitions.StepsPer45Degrees;
    Strokes s(st, side, mm);
    if (CancelledBeforeLighting(st)) return;
    for (int k = 0; k < 8; ++k) {
        if (b.Min && !Stroke(st, s, 0, s.N(u[5]), true)) return;
        if (!s.Turn(N * 0.5)) return;
        if (b.Line && !Stroke(st, s, s.N(u[4]), s.N(u[5] - u[4]), false)) return;
        if (!s.Turn(N * 0.5)) return;
    }
}

// ---- Rotate-and-mark ----

// Steps of one axis back by its counter (a positive counter goes back in direction 1), up to a
// step that is not made (the activity's stop).
void BackByCounter(Station& st, int axis, int32_t delay) {
    const int32_t c = st.core.StepCounter[axis - 1];
    const int64_t n = c < 0 ? -int64_t(c) : c;
    for (int64_t i = 0; i < n; ++i) {
        Delay(st, delay);
        if (!StepMotor(st, axis, c > 0 ? 1 : 0)) return;
    }
}

// The turn with the laser on; false when it stopped at its first look, before it lit the laser
// (it made no step then).
bool TurnWithLaser(Station& st) {
    auto& c = st.core;
    auto& m = st.marking;
    const int64_t N = st.definitions.StepsPer45Degrees;
    const int32_t motorDelay = m.MotorDelay.value_or(0);
    c.CancelFlag = 0;
    if (CancelledBeforeLighting(st)) return false;
    LaserOn(st);
    Delay(st, num::NearestInt(m.Parameters.LaserOnDelay * 500));
    c.StepCounter[0] = 0;
    c.StepCounter[2] = 0;
    // A round plan turns once round; the other shapes in four quarters.
    const bool round = st.stonemodel.Plans.ShapeType[st.stonemodel.PlanSlot] == Shapes::Brilliant;
    const int parts = round ? 1 : 4;
    const int64_t perPart = round ? 8 * N : 2 * N;
    for (int q = 0; q < parts; ++q)
        for (int64_t i = 0; i < perPart; ++i) {
            LetEventsThrough(st);
            if (c.CancelFlag == -1) {
                LaserOffAtPort(st);
                return true;
            }
            Delay(st, motorDelay);
            StepMotor(st, 1, 0);
        }
    return true;
}

}  // namespace

std::array<float, 6> ReadProfile8(Station& st) { return ReadProfile<6>(st, "p8.txt", {0, 2, 8, 18, 33, 70}); }

std::array<float, 7> ReadProfile16(Station& st) {
    return ReadProfile<7>(st, "p16.txt", {0, 3, 10, 0, 3, 10, 50});
}

bool MakePavilion8Wave(Station& st) { return EightWave(st, 1); }
bool MakeCrown8Wave(Station& st) { return EightWave(st, -1); }
bool MakePavilion16Wave(Station& st) { return SixteenWave(st, 1); }
bool MakeCrown16Wave(Station& st) { return SixteenWave(st, -1); }

void MarkPavilion8Lines(Station& st) { EightLines(st, 1); }
void MarkCrown8Lines(Station& st) { EightLines(st, -1); }
void MarkPavilion16Lines(Station& st) { SixteenLines(st, 1); }
void MarkCrown16Lines(Station& st) { SixteenLines(st, -1); }

void RotateAndMark(Station& st) {
    auto& c = st.core;
    auto& m = st.marking;
    if (RunRefused(st)) return;
    if (m.HomingState != HomingStates::Homed) {
        st.Ask().Message(NotHomedText);
        return;
    }
    RunScope run(st);
    m.Labels.RotateAndMark = "PLEASE WAIT";
    Refresh(st);
    bool lit = false;
    {
        LaserOffGuard laserOff(st);
        // A laser left on by '5' goes off before the turn's first look, which runs dark.
        LaserOffBeforeMoving(st);
        lit = TurnWithLaser(st);
        m.Labels.RotateAndMark = "ROTATE MOTOR";
        LaserOff(st);
    }
    // The way back by the counters undoes the turn's own steps; a turn stopped before it lit made
    // none, and the counters still hold earlier moves (a homing's): nothing moves back then.
    if (lit) {
        const int32_t d1 = BaseDelay(st);
        const int64_t N = st.definitions.StepsPer45Degrees;
        BackByCounter(st, 3, d1);
        if (c.StepCounter[0] > 7 * N) c.StepCounter[0] = static_cast<int32_t>(c.StepCounter[0] - 8 * N);
        if (c.StepCounter[0] < -7 * N) c.StepCounter[0] = static_cast<int32_t>(c.StepCounter[0] + 8 * N);
        BackByCounter(st, 1, d1);
        // A stop ends the way back where it stands: the stone is booked there, as its counter says.
        if (const int32_t left = c.StepCounter[0]; left != 0 && c.StepsPerDegree != 0)
            m.Position.MarkAngle = num::RoundTo(m.Position.MarkAngle + left / c.StepsPerDegree, 1);
    }
    ShowMarkingPosition(st);
    m.Labels.Laser = "START LASER";
    Refresh(st);
}

void ToggleMarkingLaser(Station& st) {
    if (st.marking.LaserOffFlag == 1) {
        // The runs and the homing switch the laser themselves; only the holder of the machine
        // lights it.
        if (TableBusy(st) || RefuseMachineOutput(st, MachineOutput::LaserOn)) return;
        LaserOn(st);
    } else {
        LaserOffAtPort(st);
    }
    Refresh(st);
}

bool HandleMarkingTableKey(Station& st, int16_t code) {
    auto& c = st.core;
    auto& m = st.marking;
    if (c.MarkingOption != 1 || c.EditState != EditStates::TwoClickDistance) return false;
    // 8 x the jog increment steps of the height or focus axis, booked in microns. A held key's
    // repeat that came while its last steps still ran steps nothing (KeyPressMove).
    auto adjust = [&](int axis, int direction) {
        const KeyPressMove move;
        if (move.Late() || RefuseMachineOutput(st, MachineOutput::TableStep)) return;
        const int32_t n = num::NearestInt(8.0 * c.MoveStepSize);
        const double perMicron =
            axis == 2 ? m.Parameters.HeightStepsPerMicron : double(m.Parameters.FocusStepsPerMicron);
        for (int32_t i = 0; i < n; ++i) {
            Delay(st, BaseDelay(st));
            StepMotor(st, axis, direction);
        }
        if (perMicron != 0) {
            double& position = axis == 2 ? m.Position.MarkHeight : m.Position.MarkFocus;
            position += (direction == 0 ? n : -n) / perMicron;
        }
        ShowMarkingPosition(st);
    };
    switch (code) {
    case '8': RotateAndMark(st); return true;
    case '5': ToggleMarkingLaser(st); return true;
    case '2':
    case ' ':
        if (c.MachineModel == 0) {
            const bool on = (c.OutputPortByte & PortBit::MeasuringLight) == 0;
            SetPortBits(st, PortBit::MeasuringLight, on);
            m.Labels.Vacuum = on ? "  STOP VACUUM" : "  START VACUUM";
            WritePortByte(st);
            Refresh(st);
        }
        return true;
    case '9':
    case '7':
    case '3':
    case '1':
        if (m.Parameters.AdjustEnable == 1 && !TableBusy(st))
            adjust(code == '9' || code == '7' ? 2 : 3, code == '9' || code == '3' ? 0 : 1);
        return true;
    default: return false;
    }
}
