// The laser switch, the marking run along "\abc.txt", parking the stone and moving the focus onto
// a target.
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "marking/marking_internal.h"
#include "marking/marking_services.h"
#include "stonemodel/stonemodel_services.h"

using namespace marking;

namespace {

// The step count register is 16 bits: a longer move is counted in chunks of this size.
constexpr int64_t RegisterChunk = 32767;

// A step count as a whole number, halves to even. Counts far beyond any table are held at a
// bound that still fits the arithmetic.
int64_t Steps(double x) {
    constexpr double Bound = 1e15;
    return static_cast<int64_t>(num::Nearest(std::clamp(x, -Bound, Bound)));
}

// The direction of a signed step count: 0 counts up.
int Dir(int64_t s) { return s > 0 ? 0 : 1; }

// A rotation of more than 270 degrees goes the short way round instead.
void ShortWay(double spd, int64_t& s, int64_t& n) {
    if (n > 270 * spd) {
        n = Steps(360 * spd) - n;
        s = s > 0 ? -n : n;
    }
}

// An angle reduced to one turn, 0 up to 360.
double WithinOneTurn(double a) {
    const double r = std::fmod(a, 360.0);
    return r < 0 ? r + 360 : r;
}

// The angle a turn of s steps makes (nothing without a steps-per-degree calibration).
double TurnDegrees(int64_t s, double spd) { return spd != 0 ? static_cast<double>(s) / spd : 0.0; }

// The angle booked after a turn: a residue of less than 0.2 degrees either way is 0, any other
// angle is kept to one decimal (a turn back past 0 books a negative angle, which the position
// display wraps).
double SettledAngle(double a) { return std::fabs(a) < 0.2 ? 0.0 : num::RoundTo(a, 1); }

// n steps of one axis in one direction, each with the waits before and after it. The steps made:
// a move ends at a step that is not made (the activity's stop, a refusal).
int64_t MoveSteps(Station& st, int axis, int64_t n, int direction, int32_t before, int32_t after) {
    for (int64_t i = 0; i < n; ++i) {
        Delay(st, before);
        if (!StepMotor(st, axis, direction)) return i;
        Delay(st, after);
    }
    return std::max<int64_t>(n, 0);
}

// The same with the step count register holding the move, a chunk at a time.
int64_t MoveCountedSteps(Station& st, int axis, int64_t n, int direction) {
    st.marking.StepCountRegister = static_cast<int16_t>(std::min(n, RegisterChunk));
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0 && i % RegisterChunk == 0)
            st.marking.StepCountRegister = static_cast<int16_t>(std::min(n - i, RegisterChunk));
        if (!StepMotor(st, axis, direction)) return i;
    }
    return std::max<int64_t>(n, 0);
}

// Steps made in `direction` as a signed count: direction 0 counts up.
int64_t Signed(int64_t made, int direction) { return direction == 0 ? made : -made; }

// How many steps the start offset makes: as many as a count from StartOffset + 1 up to 0.
int64_t StartOffsetSteps(double startOffset) {
    if (!(startOffset + 1 <= 0)) return 0;
    return Steps(std::floor(-startOffset));
}

void RefreshBoth(Station& st) {
    Refresh(st);
    st.View().Update();
}

// Two port writes with the base delay around them: the laser bit reaches the port.
void WriteLaserBit(Station& st) {
    const int32_t d1 = BaseDelay(st);
    Delay(st, d1);
    WritePortByte(st);
    Delay(st, d1);
    WritePortByte(st);
}

void LaserOffSequence(Station& st) {
    LaserOff(st);
    Refresh(st);
    SetLaserBit(st, false);
    Delay(st, BaseDelay(st));
    Delay(st, BaseDelay(st));
}

// One axis of a line: which it is and its signed step count.
struct LineAxis {
    int Axis;
    int64_t Count;
    int64_t Size() const { return Count < 0 ? -Count : Count; }
};

// The follower's step ratio: 0 when it or the driver makes no step.
int64_t FollowerRatio(const LineAxis& driver, const LineAxis& follower) {
    if (follower.Size() == 0 || driver.Size() == 0) return 0;
    return Steps(static_cast<double>(driver.Size()) / static_cast<double>(follower.Size()));
}

// Even out a follower that made more or fewer steps than its count.
void CatchUp(Station& st, const LineAxis& f, int64_t made, int32_t delay) {
    const int64_t need = f.Size();
    if (made == need) return;
    const int direction = made < need ? Dir(f.Count) : 1 - Dir(f.Count);
    MoveSteps(st, f.Axis, made < need ? need - made : made - need, direction, delay, delay);
}

// The steps of one line from the last point to the next: the axis with the most steps drives,
// the others step at their ratio. False when Esc stopped it.
bool MarkLineSteps(Station& st, LineAxis rotation, LineAxis height, LineAxis focus, int32_t markingDelay) {
    auto& c = st.core;
    const int32_t d1 = BaseDelay(st);
    LineAxis driver, second, third;
    if (rotation.Size() >= height.Size() && rotation.Size() >= focus.Size()) {
        driver = rotation, second = height, third = focus;
    } else if (height.Size() >= focus.Size()) {
        driver = height, second = rotation, third = focus;
    } else {
        driver = focus, second = height, third = rotation;
    }
    const int64_t ratio2 = FollowerRatio(driver, second), ratio3 = FollowerRatio(driver, third);
    const int64_t n = driver.Size();
    int64_t made2 = 0, made3 = 0;
    bool cancelled = false;
    st.marking.StepCountRegister = static_cast<int16_t>(std::min(n, RegisterChunk));
    for (int64_t i = 0; i < n; ++i) {
        if (i > 0 && i % RegisterChunk == 0)
            st.marking.StepCountRegister = static_cast<int16_t>(std::min(n - i, RegisterChunk));
        Delay(st, markingDelay);
        StepMotor(st, driver.Axis, Dir(driver.Count));
        Delay(st, markingDelay);
        if (ratio2 != 0 && i % ratio2 == 0) {
            Delay(st, markingDelay);
            StepMotor(st, second.Axis, Dir(second.Count));
            Delay(st, d1);
            ++made2;
        }
        if (ratio3 != 0 && i % ratio3 == 0) {
            Delay(st, markingDelay);
            StepMotor(st, third.Axis, Dir(third.Count));
            Delay(st, markingDelay);
            ++made3;
        }
        LetEventsThrough(st);
        if (c.CancelFlag == -1) {
            ShowMarkingStatus(st, "Marking Interuppted ... LASER OFF ");
            LaserOffSequence(st);
            Delay(st, d1);
            Delay(st, d1);
            LaserOff(st);
            WriteMarkingWindowPortBytes(st);
            st.marking.DangerShown = false;
            RefreshBoth(st);
            cancelled = true;
            break;
        }
    }
    // The followers end on their counts, also after Esc (with the laser off).
    CatchUp(st, second, made2, markingDelay);
    CatchUp(st, third, made3, markingDelay);
    return !cancelled;
}

void MarkAlongFile(Station& st) {
    auto& c = st.core;
    auto& m = st.marking;
    const MarkingParameters& P = m.Parameters;
    // 1.
    if (m.HomingState != HomingStates::Homed) {
        st.Ask().Message(NotHomedText);
        return;
    }
    // The whole file is read before anything moves: a file that cannot be followed to its end
    // moves nothing.
    std::vector<Point3> points;
    QString error;
    if (!ReadPointFile(st.FilePath("abc.txt"), points, error)) {
        st.Ask().Message(error + "\r\nNothing was marked; the table was not moved.", MessageTitle,
                         PromptIcon::Warning);
        return;
    }
    const int32_t d1 = BaseDelay(st);
    const int32_t markingDelay = m.MarkingDelay.value_or(0);
    const double spd = c.StepsPerDegree;
    const double spuH = P.HeightStepsPerMicron;
    const double spuF = P.FocusStepsPerMicron;
    const int64_t N = st.definitions.StepsPer45Degrees;
    // 2.
    c.CancelFlag = 0;
    ShowMarkingStatus(st, "Marking in Progress... Adjusting Initial Position");
    // 3.
    const int64_t offsetSteps = StartOffsetSteps(P.StartOffset);
    const int64_t offsetMade = MoveSteps(st, 1, offsetSteps, 1, d1, d1);
    // 4.
    const double A0 = m.Position.MarkAngle;
    // 5. To the first point, with the laser off.
    double r = points[0].A, h = points[0].B, a = points[0].C;
    double rp = m.FocusOffset + r;
    int64_t s = Steps((a - m.Position.MarkAngle) * spd), n = Steps(std::fabs(a - m.Position.MarkAngle) * spd);
    ShortWay(spd, s, n);
    const int64_t sH = Steps((h - m.Position.MarkHeight) * spuH);
    const int64_t nH = Steps(std::fabs(h - m.Position.MarkHeight) * spuH);
    const int64_t sF = Steps((rp - m.Position.MarkFocus) * spuF);
    const int64_t nF = Steps(std::fabs(rp - m.Position.MarkFocus) * spuF);
    ShowMarkingStatus(st, "Marking in Progress... Adjusting Position");
    const int64_t made = MoveSteps(st, 1, n, Dir(s), d1, d1);
    ShowMarkingStatus(st, "Marking in Progress... Adjusting Height");
    const int64_t madeH = MoveSteps(st, 2, nH, Dir(sH), d1, d1);
    ShowMarkingStatus(st, "Marking in Progress... Adjusting Focus");
    const int64_t madeF = MoveSteps(st, 3, nF, Dir(sF), d1, d1);
    // A stop ends the approach where it stands: the table is booked there, as its steps went.
    if (made != n || madeH != nH || madeF != nF) {
        a = m.Position.MarkAngle + TurnDegrees(Signed(made, Dir(s)), spd);
        h = m.Position.MarkHeight + (spuH != 0 ? Signed(madeH, Dir(sH)) / spuH : 0.0);
        rp = m.Position.MarkFocus + (spuF != 0 ? Signed(madeF, Dir(sF)) / spuF : 0.0);
    }
    m.Position = {a, h, rp};
    ShowMarkingPosition(st);
    const double firstAngle = a, h0 = h, r0 = rp;
    double previousAngle = a;
    c.StepCounter = {0, 0, 0};
    // 6. The run's first look comes before the laser lights: the window work left from before the
    // run is done while it is off. An Esc read there ends the run unlit.
    const bool lights = !CancelledBeforeLighting(st);
    if (lights) {
        ShowMarkingStatus(st, "Marking in Progress... LASER ON!!!  ");
        LaserOn(st);
        for (int i = 0; i < 4; ++i) Delay(st, d1);
        m.DangerShown = true;
        RefreshBoth(st);
        Delay(st, num::NearestInt(P.LaserOnDelay * 500));
    }
    double S = 0;
    // 7. Along the line, point by point.
    for (size_t k = 1; lights && k < points.size(); ++k) {
        r = points[k].A, h = points[k].B, a = points[k].C;
        double delta = a - previousAngle;
        if (std::fabs(delta) > 270) {
            const double shortWay = 360 - std::fabs(delta);
            delta = delta > 0 ? -shortWay : shortWay;
        }
        S += delta;
        rp = m.FocusOffset + r;
        const LineAxis rotation{1, Steps(S * spd) - c.StepCounter[0]};
        const LineAxis height{2, Steps((h - h0) * spuH) - c.StepCounter[1]};
        const LineAxis focus{3, Steps((rp - r0) * spuF) - c.StepCounter[2]};
        MarkLineSteps(st, rotation, height, focus, markingDelay);
        m.Position = {a, h, rp};
        ShowMarkingPosition(st);
        previousAngle = a;
        LetEventsThrough(st);
        if (c.CancelFlag == -1) {
            ShowMarkingStatus(st, "Marking Interuppted ... LASER OFF ");
            LaserOffSequence(st);
            Delay(st, d1);
            Delay(st, d1);
            m.DangerShown = false;
            RefreshBoth(st);
            LaserOff(st);
            WriteMarkingWindowPortBytes(st);
            break;
        }
    }
    // 8.
    ShowMarkingStatus(st, "Marking Over ... LASER OFF");
    LaserOffSequence(st);
    m.DangerShown = false;
    RefreshBoth(st);
    LaserOff(st);
    ShowMarkingStatus(st, "Going to Initial Position");
    // 9. Back to the first point by the counters, unless Esc stopped the run.
    if (c.CancelFlag == 0) {
        const int32_t c2 = c.StepCounter[1];
        MoveSteps(st, 2, std::abs(int64_t(c2)), c2 > 0 ? 1 : 0, d1, d1);
        const int32_t c3 = c.StepCounter[2];
        MoveSteps(st, 3, std::abs(int64_t(c3)), c3 >= 1 ? 1 : 0, d1, d1);
        if (c.StepCounter[0] > 7 * N) c.StepCounter[0] = static_cast<int32_t>(c.StepCounter[0] - 8 * N);
        if (c.StepCounter[0] < -7 * N) c.StepCounter[0] = static_cast<int32_t>(c.StepCounter[0] + 8 * N);
        const int32_t c1 = c.StepCounter[0];
        MoveSteps(st, 1, std::abs(int64_t(c1)), c1 > 0 ? 1 : 0, d1, d1);
    }
    // 10. The table stands where its counters say: back at the first point after a whole line
    // (a line that does not end where it starts included), short of the point where Esc stopped
    // the driver. A line can go round more than once: the angle is booked within one turn.
    a = WithinOneTurn(firstAngle + (spd != 0 ? c.StepCounter[0] / spd : 0.0));
    h = h0 + (spuH != 0 ? c.StepCounter[1] / spuH : 0.0);
    rp = r0 + (spuF != 0 ? c.StepCounter[2] / spuF : 0.0);
    m.Position = {a, h, rp};
    ShowMarkingPosition(st);
    // 11. Back to the angle before the run, within one turn.
    const double back = std::fmod(A0 - a, 360.0);
    s = Steps(back * spd);
    n = Steps(std::fabs(back) * spd);
    ShortWay(spd, s, n);
    ShowMarkingStatus(st, c.CancelFlag != 0 ? "Marking Interrupted - Stopped" : "Marking OVER");
    const int64_t madeBack = MoveSteps(st, 1, n, Dir(s), d1, d1);
    m.Position.MarkAngle = SettledAngle(TurnDegrees(Signed(madeBack, Dir(s)), spd) + m.Position.MarkAngle);
    ShowMarkingPosition(st);
    // 12. The start offset undone; what a stop left of it is booked.
    const int64_t offsetLeft = offsetMade - MoveSteps(st, 1, offsetMade, 0, d1, d1);
    if (offsetLeft != 0) {
        m.Position.MarkAngle = SettledAngle(m.Position.MarkAngle - TurnDegrees(offsetLeft, spd));
        ShowMarkingPosition(st);
    }
    // 13.
    HideMarkingStatus(st);
    c.StepCounter = {0, 0, 0};
}

}  // namespace

LaserOffGuard::~LaserOffGuard() {
    auto& m = st_.marking;
    if (m.LaserOffFlag == 1 && !LaserBitOn(st_)) return;
    try {
        LaserOff(st_);
        return;
    } catch (...) {}
    // Showing it failed: the laser still goes off.
    m.LaserOffFlag = 1;
    m.DangerShown = false;
    m.Labels.Laser = "START LASER";
    SetLaserBit(st_, false);
    try {
        WritePortByte(st_);
    } catch (...) {}
}

namespace marking {

bool StationEnding(const Station& st) { return st.core.End != StationEnd::NotAsked; }

bool RunRefused(Station& st) {
    if (st.marking.RunActive || StationEnding(st) || MarkingActivityStopped(st)) return true;
    return RefuseMachineCommand(st, GuardedCommand::MarkingTableStart);
}

bool TableBusy(const Station& st) {
    return MarkingTableBusy(st) || StationEnding(st) || MarkingActivityStopped(st);
}

bool LaserIsOn(const Station& st) { return st.marking.LaserOffFlag == 0 || LaserBitOn(st); }

void LaserOffBeforeMoving(Station& st) {
    if (LaserIsOn(st)) LaserOff(st);
}

}  // namespace marking

bool MarkingTableBusy(const Station& st) { return st.marking.RunActive || st.marking.Panel.Running; }

void LaserOn(Station& st) {
    // A stopped activity lights nothing more.
    if (MarkingActivityStopped(st)) return;
    st.marking.LaserOffFlag = 0;
    SetLaserBit(st, true);
    st.marking.DangerShown = true;
    st.marking.Labels.Laser = "STOP LASER";
    WriteLaserBit(st);
    Refresh(st);
}

void LaserOff(Station& st) {
    st.marking.LaserOffFlag = 1;
    SetLaserBit(st, false);
    st.marking.DangerShown = false;
    st.marking.Labels.Laser = "START LASER";
    WriteLaserBit(st);
    Refresh(st);
}

void ShowLaserOff(Station& st) {
    auto& m = st.marking;
    m.LaserOffFlag = 1;
    m.DangerShown = false;
    m.Labels.Laser = "START LASER";
    Refresh(st);
}

void LaserOffAtPort(Station& st) {
    if (LaserIsOn(st)) LaserOff(st);
    WriteMarkingWindowPortBytes(st);
}

void LaserOffOnEscape(Station& st) {
    if (LaserIsOn(st)) LaserOffAtPort(st);
}

void RunMarking(Station& st) {
    if (RunRefused(st)) return;
    RunScope run(st);
    QString fault;
    try {
        LaserOffGuard laserOff(st);
        LaserOffBeforeMoving(st);
        MarkAlongFile(st);
    } catch (const std::exception& e) {
        fault = QString::fromLocal8Bit(e.what());
    } catch (...) {
        fault = "an unknown error";
    }
    if (!fault.isNull())
        st.Ask().Message("The marking run stopped on an error (" + fault +
                             ").\r\nThe laser is off; the table stands where the run stopped.",
                         MessageTitle, PromptIcon::Critical);
}

void ParkMotor(Station& st) {
    auto& m = st.marking;
    if (TableBusy(st) || RefuseMachineOutput(st, MachineOutput::TableStep)) return;
    LaserOffBeforeMoving(st);
    const double spd = st.core.StepsPerDegree;
    int64_t s = Steps((0 - m.Position.MarkAngle) * spd);
    int64_t n = s < 0 ? -s : s;
    ShortWay(spd, s, n);
    const int64_t made = MoveSteps(st, 1, n, Dir(s), 0, 0);
    Refresh(st);
    m.Position.MarkAngle = SettledAngle(TurnDegrees(Signed(made, Dir(s)), spd) + m.Position.MarkAngle);
    st.core.ViewAngle = 0;
    st.core.EncoderAngle = 0;
    st.core.ViewTiltX = 0;
    ShowMarkingPosition(st);
    ShowMarkingStatus(st, "Motor Parked");
    ShowMarkingPosition(st);
    // The key dispatcher's change check alone.
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::ChangeCheck);
    else
        RefreshProportions(st);
}

bool MoveToMarkTarget(Station& st) {
    auto& c = st.core;
    auto& m = st.marking;
    if (c.MarkingOption == 0 || c.EditState != EditStates::TwoClickDistance) return false;
    // A marking run or a homing holds the table: the target move is refused, as the park is.
    if (RunRefused(st)) return false;
    if (m.HomingState != HomingStates::Homed) {
        st.Ask().Message(NotHomedText);
        return false;
    }
    const QPointF click = c.TwoClickPressPoint;
    const QPointF centre = st.definitions.SideViewCentre;
    if (click.x() > centre.x()) {
        st.Ask().Message("Please Select Valid Focus Range");
        return false;
    }
    const double ppm = st.definitions.PixelsPerMm;
    if (ppm == 0) return false;
    LaserOffBeforeMoving(st);
    // Each axis booked by the steps it made: a stop ends the move where it stands.
    auto move = [&](int axis, double target, double& position, double perMicron) {
        const int64_t s = Steps((target - position) * perMicron);
        const int64_t n = s < 0 ? -s : s;
        const int direction = s <= 0 ? 1 : 0;
        const int64_t made = MoveCountedSteps(st, axis, n, direction);
        if (made > 0) position += Signed(made, direction) / perMicron;
    };
    st.View().Update();
    move(2, (centre.y() - click.y()) * 1000 / ppm, m.Position.MarkHeight, m.Parameters.HeightStepsPerMicron);
    st.View().Update();
    move(3, (centre.x() - click.x()) * 1000 / ppm, m.Position.MarkFocus, m.Parameters.FocusStepsPerMicron);
    ShowMarkingPosition(st);
    st.View().Update();
    return true;
}
