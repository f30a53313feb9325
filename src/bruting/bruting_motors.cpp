// The bruting panel's motor routines: the stroke motor and its ramp, the main motor's direction
// change, the feed moves and the feed scroll, lift, jog, the speed scrolls and the motor icons.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

namespace {

int16_t Held16(Station& st, int line) {
    bool ok = false;
    const int16_t v = num::ToInt16(HeldRegisterNumber(st, line), &ok);
    return ok ? v : 0;
}

// The whole feed pulses of one feed move, never rounded up: the holding job's own while a job
// holds the machine, else FeedMSteps x M3MoveSteps as the register holds them.
int32_t FeedMovePulses(Station& st) {
    if (MachineHolder(st) == MachineActor::BrutingJob)
        return static_cast<int32_t>(std::min<int64_t>(JobFeed(st).PulsesPerFeed(), INT32_MAX));
    JobFeedFigures held;
    held.FeedSteps = HeldFeedSteps(st);
    held.PulsesPerStep = HeldRegisterNumber(st, RegisterLine::M3MoveSteps);
    return static_cast<int32_t>(std::min<int64_t>(held.PulsesPerFeed(), INT32_MAX));
}


// A step count of 0 or a text that is no number refuses the move, told once per press.
bool StepCountUsable(Station& st, int line, const QString& what) {
    const QString text = HeldRegisterText(st, line).trimmed();
    bool ok = false;
    const double v = num::ReadNumber(text, &ok);
    if (ok && v != 0 && std::isfinite(v)) return true;
    if (!st.bruting.JogRefusalTold) {
        st.bruting.JogRefusalTold = true;
        st.Ask().Message(QString("The %1 step count is \"%2\": it must be a number other than 0.\nThe feed "
                                 "was not moved.")
                             .arg(what, Excerpt(text)),
                         "Feed", PromptIcon::Warning);
    }
    return false;
}

// The range of a speed scroll, as the scroll bar keeps it: a maximum below the minimum is the minimum.
struct SpeedRange {
    int Min = 0, Max = 0;
};

SpeedRange SpeedRangeOf(const Station& st, int line) {
    const auto& h = st.held;
    const bool m1 = line == RegisterLine::M1Speed;
    const int lo = m1 ? h.M1SpeedMin : h.M2SpeedMin, hi = m1 ? h.M1SpeedMax : h.M2SpeedMax;
    return {lo, std::max(lo, hi)};
}

int HeldSpeed(Station& st, int line) { return num::NearestInt(HeldRegisterNumber(st, line)); }

}  // namespace

int MotorCounter(Station& st, int line) { return num::NearestInt(HeldRegisterNumber(st, line)); }

void SetMotorCounter(Station& st, int line, int value) { SetHeldValue(st, line, QString::number(value)); }

void ResetMotorIcons(Station& st) {
    for (int line : {RegisterLine::MotorCounter1, RegisterLine::MotorCounter2, RegisterLine::MotorCounter3})
        SetMotorCounter(st, line, 1);
    st.bruting.Look.M2Frame = 1;
    st.bruting.Look.M3Frame = 1;
    ShowRunLook(st);
}

int32_t FeedPulseDelay(Station& st) {
    const double v = HeldRegisterNumber(st, RegisterLine::M4Speed);
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::clamp<double>(num::Nearest(v), 0, program::MaxFeedDelay));
}

int MotorIconInterval(int factor, int value) {
    if (value == 0) return 1;
    return num::NearestInt(static_cast<double>(factor) / value * 100);
}

void RotateM2(Station& st, int16_t onOff) {
    if (!st.core.StartupDoneFlag) return;
    st.bruting.Look.M2IconOn = onOff != 0;
    if (onOff == 0) st.bruting.MTwoTag = "0";
    ShowRunLook(st);
    Delay(st, 40);
    SendM2OnOff(st, 0, 0, onOff);
    Delay(st, 40);
}

void RotateM1(Station& st, int16_t onOff) { RotateM2(st, onOff); }

void M2SpeedIncrement(Station& st) {
    auto& r = st.bruting;
    const double t = num::ReadNumber(r.MTwoTag);
    const int v = HeldSpeed(st, RegisterLine::M2Speed);
    const int16_t steps = Held16(st, RegisterLine::M2MoveSteps);
    if (v >= t + 50) {
        double step = t;
        while (v - 50 >= step) {
            step += 50;
            r.M2Speed = step;
            RotateM2(st, steps);
        }
    }
    r.MTwoTag = QString::number(v);
    r.M2Speed = v;
    RotateM2(st, steps);
}

namespace {

// A motor icon's timer follows the motor's held speed: fastest at the top of the speed range, off
// at its bottom, else slower as the speed falls (factor 200 for M1, 50 for M2).
void FollowSpeedIcon(Station& st, int line, int factor, bool& on, int& interval) {
    const SpeedRange range = SpeedRangeOf(st, line);
    const int v = HeldSpeed(st, line);
    if (interval == range.Min || v == range.Max)
        interval = 1;
    else if (v == range.Min)
        on = false;
    else if (v < range.Max)
        interval = MotorIconInterval(factor, v);
}

}  // namespace

void M1SpeedChanged(Station& st) {
    if (!st.core.StartupDoneFlag) return;
    auto& k = st.bruting.Look;
    FollowSpeedIcon(st, RegisterLine::M1Speed, 200, k.M1IconOn, k.M1IconInterval);
    const int v = HeldSpeed(st, RegisterLine::M1Speed);
    k.M1SpeedText = num::GeneralText(v * HeldRegisterNumber(st, RegisterLine::M1Multi));
    ShowRunLook(st);
    st.bruting.M1Speed = v;
    RotateM1(st, k.M1IconOn ? Held16(st, RegisterLine::M1MoveSteps) : int16_t(0));
    FocusMainAfterStartup(st);
}

void M2SpeedChanged(Station& st) {
    if (!st.core.StartupDoneFlag) return;
    auto& k = st.bruting.Look;
    FollowSpeedIcon(st, RegisterLine::M2Speed, 50, k.M2IconOn, k.M2IconInterval);
    ShowRunLook(st);
    if (k.M2IconOn)
        M2SpeedIncrement(st);
    else
        RotateM2(st, 0);
    FocusMainAfterStartup(st);
}

void SetMotorSpeed(Station& st, int line, double speed) {
    const SpeedRange range = SpeedRangeOf(st, line);
    // The speed comes inside the scroll's range, as the scroll bar takes it.
    const int v = std::max(range.Min, std::min(range.Max, static_cast<int>(num::ToInt16(speed))));
    if (HeldSpeed(st, line) == v) return;
    {
        // The scroll only shows the speed: it is set quietly, its change is not an operator's.
        QWidget* panel = BrutingRegisterHolder(st, 'B', false);
        const QSignalBlocker quiet(
            panel ? panel->findChild<QObject*>(line == RegisterLine::M1Speed ? "MOne" : "MTwo") : nullptr);
        SetHeldValue(st, line, QString::number(v));
    }
    (line == RegisterLine::M1Speed ? M1SpeedChanged : M2SpeedChanged)(st);
}

void ChangeM1Direction(Station& st, bool reverse) {
    auto& r = st.bruting;
    const int16_t direction = reverse ? 1 : 0;
    r.M1Direction = direction;
    if (r.Look.M1IconOn) {
        const bool running = BrutingRunRunning(st);
        const bool feeds = r.BrutMode == 1 || r.BrutMode == 2;
        const bool stopM2 = HeldRegisterNumber(st, RegisterLine::ShouldM2Stop) == 1;
        if (running) {
            if (feeds) {
                Delay(st, 10);
                RotateM3Rev(st, num::NearestInt(HeldRegisterNumber(st, RegisterLine::M2MoveBack)));
            }
            RotateM1(st, 0);
            if (stopM2) RotateM2(st, 0);
            Delay(st, num::NearestInt(HeldRegisterNumber(st, RegisterLine::M1StopDelay)));
        }
        r.M1Direction = direction;
        RotateM1(st, Held16(st, RegisterLine::M1MoveSteps));
        if (running) {
            if (stopM2) M2SpeedIncrement(st);
            if (feeds) {
                Delay(st, 10);
                RotateM3(st, Held16(st, RegisterLine::M2MoveForward));
            }
        }
    }
    FocusMainAfterStartup(st);
}

void FeedMaxMin(Station& st, int16_t s) {
    auto& r = st.bruting;
    const int32_t v = r.FeedScroll;
    if (v - s < r.FeedScrollMin) {
        r.FeedScrollMin = v - 100;
        r.FeedBar.SetMaximum(std::abs(r.FeedScrollMin));
    }
    if (v + s > r.FeedScrollMax) {
        r.FeedScrollMax = v + 100;
        r.FeedBar.SetMaximum(std::abs(r.FeedScrollMax));
    }
    ShowSidePanelRunLook(st);
    SetFeedScroll(st, v);
}

namespace {

// The feed scroll's press ends and gives the machine back. Let go (its release, wherever it went),
// what it moved while held is cut between characters first, before anything else, as a jog's
// release cuts its own (a click's one step goes whole); ended by a step refused, what was granted
// before goes whole.
void EndScrollPress(Station& st, bool letGo = true) {
    auto& p = st.bruting.ScrollPress;
    if (p.Held) {
        if (letGo) CutFeedMovesOf(st, MachineActor::ScrollMove);
        ReleaseMachine(st, MachineActor::ScrollMove);
    }
    MachinePressEnds(st, MachineActor::ScrollMove);
    p = {};
}

}  // namespace

void FeedScrollPressed(Station& st) {
    EndScrollPress(st);
    MachinePressBegins(st, MachineActor::ScrollMove);
}

void FeedScrollReleased(Station& st) { EndScrollPress(st); }

bool FeedScrollTurned(Station& st, int32_t value, Qt::MouseButtons press) {
    auto& r = st.bruting;
    auto& p = r.ScrollPress;
    const int32_t before = r.FeedScroll, lastBefore = r.LastHandValue;
    const bool moves = r.FeedResetFlag == 0 && value != r.LastHandValue;
    const MachineOutput output = value > r.LastHandValue ? MachineOutput::FeedForward : MachineOutput::FeedBack;
    // The scroll stays where it was when its turn moves nothing.
    const auto stays = [&] {
        r.LastHandValue = lastBefore;
        ShowFeedScroll(st, before);
    };
    if (press == Qt::NoButton || p.Steps == 0) {
        // The press's own first step (a click's), a key's or the wheel's: one step, a manual move of
        // its own, refused while anyone else holds the machine (a paused job lends it, within its
        // amount to cut).
        const MachineHold move(st, MachineActor::ScrollMove);
        if (moves && RefuseMachineOutput(st, output)) {
            stays();
            if (press != Qt::NoButton) EndScrollPress(st);
            return false;
        }
        FeedScrollMoved(st, value);
        if (press != Qt::NoButton) p.Steps = 1;
        return true;
    }
    // A step more of the press (its arrow or page repeating, its slider dragged): the press holds
    // the machine from here until its release, and no longer than the window system says its button
    // is down. STOP, PAUSE and Esc take the machine back from it, and a release that went to another
    // window ends it here: either way it moves no more, its button still down.
    if (p.Held && (st.core.Gate.Holder != MachineActor::ScrollMove || HeldPressLetGo(st))) {
        EndScrollPress(st);
        stays();
        return false;
    }
    if (!p.Held) {
        if (!TakeMachine(st, MachineActor::ScrollMove, press)) {
            EndScrollPress(st);
            stays();
            return false;
        }
        p.Held = true;
    }
    const MachineAsk ask(st, MachineActor::ScrollMove);
    if (!moves) {
        FeedScrollMoved(st, value);
        return true;
    }
    // No more than one step waits behind the one on the line: a repeat that comes sooner than the
    // line carries the steps moves nothing (the scroll stays), so the release finds no more than
    // that to cut.
    if (FeedMovesOnLineOf(st, MachineActor::ScrollMove) >= 2) {
        stays();
        return true;
    }
    // A step refused (the job's amount reached, another holder, the line down) ends the press: it
    // does not run on by itself, and its refusal is told once. A button let go ends it as its
    // release does.
    if (RefuseMachineOutput(st, output) || FeedScrollMoved(st, value) <= 0) {
        EndScrollPress(st, HeldPressLetGo(st) || st.core.Gate.Holder != MachineActor::ScrollMove);
        stays();
        return false;
    }
    ++p.Steps;
    return true;
}

int32_t FeedScrollMoved(Station& st, int32_t value) {
    auto& r = st.bruting;
    r.FeedScroll = value;
    FeedMaxMin(st, num::ToInt16(HeldMoveStep(st)));
    FeedBarFollowsScroll(st);
    st.BrutingPanel().ShowWorkingValues();
    if (r.FeedResetFlag != 0) return 0;
    const int16_t step = static_cast<int16_t>(num::NearestInt(st.core.MoveStepSize));
    int32_t sent = 0;
    if (value > r.LastHandValue)
        sent = FeedForward(st, step, FeedMovePulses(st), false);
    else if (value < r.LastHandValue)
        sent = FeedBack(st, step, false);
    r.LastHandValue = value;
    return sent;
}

int32_t RotateM3(Station& st, int16_t moveStep) { return FeedForward(st, moveStep, FeedMovePulses(st)); }

int32_t FeedForward(Station& st, int16_t moveStep, int32_t pulses, bool showOnScroll) {
    if (!st.core.StartupDoneFlag) return 0;
    auto& r = st.bruting;
    int cnt = MotorCounter(st, RegisterLine::MotorCounter3) + 1;
    if (cnt > 15) cnt = 16;
    r.Look.M3Frame = cnt;
    ShowRunLook(st);
    if (cnt == 16) cnt = 0;
    SetMotorCounter(st, RegisterLine::MotorCounter3, cnt);
    if (showOnScroll) {
        FeedMaxMin(st, moveStep);
        ShowFeedScroll(st, r.FeedScroll + moveStep);
    }
    const int32_t sent = PulseMotorSteps(st, pulses, 1, FeedPulseDelay(st));
    {
        FeedBarValues& bar = r.FeedBar;
        const double mic = st.core.Job.Target.Value;
        bar.SetMinimum(0);
        if (std::fabs(mic) < 2e9) bar.SetMaximum(std::max(0, num::NearestInt(mic)));
        const int value = num::NearestInt(r.PanelFeed);
        if (value >= bar.Minimum && value <= bar.Maximum) bar.SetValue(value);
        ShowSidePanelRunLook(st);
    }
    return sent;
}

int32_t RotateM3Rev(Station& st, int32_t moveStep) { return FeedBack(st, moveStep, true); }

int32_t FeedBack(Station& st, int32_t moveStep, bool showOnScroll) {
    if (!st.core.StartupDoneFlag) return 0;
    auto& r = st.bruting;
    int cnt = MotorCounter(st, RegisterLine::MotorCounter3);
    // The icon frames repeat every 16 steps.
    int64_t icons = std::llabs(static_cast<int64_t>(moveStep));
    if (icons > 32) icons = 16 + icons % 16;
    for (int64_t i = 0; i < icons; ++i) {
        cnt -= 1;
        if (cnt <= 0) cnt = 1;
        r.Look.M3Frame = cnt;
        if (cnt == 1) cnt = 16;
    }
    ShowRunLook(st);
    SetMotorCounter(st, RegisterLine::MotorCounter3, cnt);
    if (showOnScroll) {
        bool ok = false;
        FeedMaxMin(st, num::ToInt16(moveStep, &ok));
        if (r.FeedScroll - static_cast<int64_t>(moveStep) > 0) ShowFeedScroll(st, r.FeedScroll - moveStep);
    }
    return PulseMotorSteps(st, FeedMovePulses(st), 0, FeedPulseDelay(st));
}

void LiftFeed(Station& st, bool forward) {
    auto& k = st.bruting.Look;
    st.bruting.JogRefusalTold = false;
    // A manual move: refused while anyone else holds the machine; a paused job lends it within
    // its amount to cut and counts the move as fed.
    const MachineHold move(st, MachineActor::LiftMove);
    if (RefuseMachineOutput(st, forward ? MachineOutput::FeedForward : MachineOutput::FeedBack)) return;
    if (!StepCountUsable(st, RegisterLine::M4Steps, "lift")) return;
    // The button shows pressed while its move is on the line.
    k.LiftPressed = forward ? 1 : 2;
    ShowRunLook(st);
    if (PulseMotorSteps(st, num::NearestInt(HeldRegisterNumber(st, RegisterLine::M4Steps)), forward ? 1 : 0,
                        FeedPulseDelay(st)) > 0) {
        AfterFeedMoves(st, [&st](const FeedMovesEnd&) {
            st.bruting.Look.LiftPressed = 0;
            ShowRunLook(st);
        });
        return;
    }
    k.LiftPressed = 0;
    ShowRunLook(st);
}

bool JogPressed(Station& st, bool reverse, int index, Qt::MouseButton button) {
    auto& r = st.bruting;
    r.JogRefusalTold = false;
    // The jog holds the machine from its press to its release, and no longer than the window
    // system says its button is down: refused while anyone else holds it; a paused job lends it,
    // within its amount to cut.
    if (!TakeMachine(st, MachineActor::Jog, button)) return false;
    r.JogIndex = static_cast<int16_t>(index);
    r.JogPulsesLeft = 0;
    (reverse ? r.Look.JogBackOn : r.Look.JogForwardOn) = true;
    ShowRunLook(st);
    return true;
}

void EndJog(Station& st) {
    // The jog's pulses on the line stop between characters first: the line goes on while the
    // window's thread does anything else, so nothing may come before the cut (a redraw of the
    // panel on a busy machine let whole pulses more go).
    CutFeedMovesOf(st, MachineActor::Jog);
    auto& r = st.bruting;
    r.Look.JogBackOn = false;
    r.Look.JogForwardOn = false;
    r.JogPulsesLeft = 0;
    ShowRunLook(st);
    ReleaseMachine(st, MachineActor::Jog);
}

void JogTick(Station& st, bool reverse, int index) {
    auto& r = st.bruting;
    // A jog that no longer holds the machine (its hold given back), or whose button the window
    // system says is up (its release went to another window), stops: its pulses on the line too.
    if (st.core.Gate.Holder != MachineActor::Jog || HeldPressLetGo(st)) return EndJog(st);
    const MachineAsk jog(st, MachineActor::Jog);
    if (!StepCountUsable(st, RegisterLine::AutoLift, "jog")) return EndJog(st);
    // Each tick asks for 3^i x TxtAutoLift pulses, which the line carries at its rate: the line is
    // kept one tick of its time ahead with them, the rest going at the next ticks, so the jog moves
    // at the line's rate and its release cuts it between characters (EndJog), as does a release that
    // went to another window, at the next tick.
    if (FeedMoveTimeAhead(st) >= LineTick) return;
    if (r.JogPulsesLeft <= 0) {
        const double pulses = std::pow(3.0, index) * HeldRegisterNumber(st, RegisterLine::AutoLift);
        r.JogPulsesLeft = std::isfinite(pulses) ? std::clamp<double>(num::Nearest(pulses), 0, INT32_MAX) : 0;
    }
    const int32_t delay = num::NearestInt(static_cast<double>(FeedPulseDelay(st)) / (index + 1));
    const auto pulses = static_cast<int32_t>(std::min<int64_t>(r.JogPulsesLeft, PulsesInLineTick(st, delay)));
    // A pulse refused (the job's amount reached, another holder, its button up) or a line lost ends
    // the jog: it does not run on by itself.
    const int32_t sent = pulses > 0 ? PulseMotorSteps(st, pulses, reverse ? 1 : 0, delay) : 0;
    if (sent <= 0) return EndJog(st);
    r.JogPulsesLeft -= sent;
}
