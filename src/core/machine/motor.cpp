// Motor timing, stepper steps, the port byte and the feed-motor pulses.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "core/core_services.h"
#include "core/machine/command_characters.h"
#include "core/machine/machine_internal.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

namespace {

// The port routines repeat every register access this many times in a row, so that slow
// hardware settles; the value of the last read counts.
constexpr int PortAccessRepeats = 11;

// Reading a port that is not there gives all bits high: every home switch reads open.
constexpr uint8_t NoPortByte = 0xFF;

PortIo* PresentPort(Station& st) {
    PortIo* port = st.platform.Port.get();
    return port && port->IsPresent() ? port : nullptr;
}

void WriteRepeated(PortIo& port, uint16_t address, uint8_t value) {
    for (int i = 0; i < PortAccessRepeats; ++i) port.WriteByte(address, value);
}

uint8_t ReadRepeated(PortIo& port, uint16_t address) {
    uint8_t s = 0;
    for (int i = 0; i < PortAccessRepeats; ++i) s = port.ReadByte(address);
    return s;
}

// One step of a phase index, wrapping within 0..7.
void StepPhase(int& phase, int by) { phase = ((phase + by) % 8 + 8) % 8; }

// The direction of an axis after its inversion flag.
int EffectiveDirection(const Station& st, int axis, int direction) {
    if (st.core.AxisInversion[axis - 1] == 1) return direction == 0 ? 1 : 0;
    return direction;
}

// The feed pulse delay of register line 21, held to its bound (NaN gives 0).
int32_t FeedDelay(double x) {
    if (!(x == x)) return 0;
    return static_cast<int32_t>(std::clamp<double>(x, 0, program::MaxFeedDelay));
}

// The characters of one feed pulse: the direction signal, the step's first edge, the direction
// signal again and the step's second edge.
constexpr int PulseCharacters = 4;

// The nibble that the sensor lines put on the status register's bits 4 to 7.
uint8_t DecodeStatusNibble(uint8_t s) {
    uint8_t v = 0;
    if (s & 0x40) v += 8;
    if (!(s & 0x80)) v += 4;
    if (s & 0x20) v += 2;
    if (s & 0x10) v += 1;
    return v;
}

}  // namespace

int64_t MachineSideCount(int64_t surelyMade, int64_t mayHaveMade, int direction) {
    return direction == 1 ? std::max(surelyMade, mayHaveMade) : std::max<int64_t>(0, surelyMade);
}

std::chrono::nanoseconds DelayTime(const Station& st, int32_t counts) {
    if (!st.core.StartupDoneFlag || counts <= 0) return {};
    const double nanos = counts * st.core.DelayNanosPerCount;
    if (!(nanos >= 1)) return {};
    return std::chrono::nanoseconds(static_cast<int64_t>(std::min(nanos, 1e18)));
}

bool MarkingActivityStopped(const Station& st) {
    const auto& c = st.core;
    return c.CancelOwnedByRun && (c.CancelFlag == -1 || c.End != StationEnd::NotAsked);
}

void LaserOutBeforeMove(Station& st, const char* move) {
    auto& c = st.core;
    if (!c.LaserLitByOperator) return;
    c.LaserLitByOperator = false;
    if (!LaserBitOn(st)) return;
    qCInfo(CoreLog).noquote() << "the laser left on by '5' goes off before" << move;
    // The bit first, then the byte on the port: the configured port's laser-off write and the record.
    WriteMarkingWindowPortBytes(st);
    WritePortByte(st);
    Tell(st.events.LaserOutBeforeMove);
}

void Delay(Station& st, int32_t n) {
    if (!st.core.StartupDoneFlag || n <= 0) return;
    // A stopped marking activity makes no step more: there is nothing left to pace.
    if (MarkingActivityStopped(st)) return;
    st.core.DelayedCounts += n;
    Tell(st.seams.DelayAsked, n);
    const std::chrono::nanoseconds length = DelayTime(st, n);
    if (length.count() <= 0) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + length;
    // A long wait is cut into looks: a marking activity reads its stops between the parts, and a
    // stop (Esc, STOP, Exit, a signal, the deadman's) that comes during the wait ends it at once.
    // The laser's deadman counts the wait as any other time lit without a step.
    constexpr auto LookEvery = std::chrono::milliseconds(10);
    while (deadline - Clock::now() > LookEvery) {
        if (st.events.WaitLook && st.events.WaitLook()) return;
        std::this_thread::sleep_until(std::min(Clock::now() + LookEvery, deadline));
    }
    // Sleep through the bulk of the rest and spin the end, so short waits keep their length.
    constexpr auto SpinPart = std::chrono::milliseconds(2);
    if (deadline - Clock::now() > SpinPart) std::this_thread::sleep_until(deadline - SpinPart);
    while (Clock::now() < deadline) {}
}

// Direction 0 counts the axis's counter up and direction 1 down whatever the axis's inversion: the
// inversion changes only the phase sequence, so a turn-back by the counters goes home on an
// inverted axis too.
bool StepMotor(Station& st, int axis, int direction) {
    auto& c = st.core;
    if (axis < 1 || axis > 3) {
        WritePortByte(st);
        WritePortByte(st);
        return false;
    }
    // After its stop a marking activity's move ends here, at its next step, and no other starts.
    if (MarkingActivityStopped(st) || RefuseMachineOutput(st, MachineOutput::TableStep)) return false;
    LaserOutBeforeMove(st, "a step of the table or the stage");
    const int d = EffectiveDirection(st, axis, direction);
    int phaseBy = 0, countBy = 0;
    switch (axis) {
    case 1:
        c.AxisOneStepped = 1;
        phaseBy = d == 0 ? 1 : -1;
        countBy = direction == 0 ? 1 : -1;
        break;
    case 2:
        // This axis counts down when its phase goes up.
        phaseBy = d == 1 ? 1 : -1;
        countBy = direction == 1 ? -1 : 1;
        break;
    default:
        phaseBy = d == 0 ? 1 : -1;
        countBy = direction == 0 ? 1 : -1;
        break;
    }
    StepPhase(c.PhaseIndex[axis - 1], phaseBy);
    c.StepCounter[axis - 1] += countBy;
    c.OutputPortByte.Stepped();
    c.Steps.Add({static_cast<int8_t>(axis), static_cast<int8_t>(direction), static_cast<int8_t>(d),
                 LaserBitOn(st), c.StepCounter[axis - 1]});
    Delay(st, c.StepDelay[axis - 1]);
    WritePortByte(st);
    WritePortByte(st);
    return true;
}

void SetPortBits(Station& st, uint8_t mask, bool on) { st.core.OutputPortByte.SetBits(mask, on); }

void SetLaserBit(Station& st, bool on) {
    const bool litWhenSet = st.core.LaserPolarity == 0;
    st.core.OutputPortByte.SetLaserLevel(PortBit::Laser, litWhenSet);
    // Only the holder of the machine lights the laser (nobody holding: the operator's '5'); a
    // stopped marking activity lights it no more.
    if (on && (MarkingActivityStopped(st) || RefuseMachineOutput(st, MachineOutput::LaserOn))) on = false;
    SetPortBits(st, PortBit::Laser, on == litWhenSet);
    st.core.LaserLitByOperator = on && MachineHolder(st) == MachineActor::Nobody;
}

void ArmLaserDeadman(Station& st) {
    auto& c = st.core;
    c.OutputPortByte.SetLaserLevel(PortBit::Laser, c.LaserPolarity == 0);
    c.OutputPortByte.Arm(LaserDeadmanBound, PresentPort(st), c.PortBase);
}

void DisarmLaserDeadman(Station& st) {
    auto& b = st.core.OutputPortByte;
    if (b.Tripped())
        qCWarning(CoreLog).noquote() << "the laser's deadman switched the laser off: no step for"
                                     << LaserDeadmanBound.count() << "ms while it was on";
    b.Disarm();
}

bool LaserDeadmanTripped(const Station& st) { return st.core.OutputPortByte.Tripped(); }

bool LaserBitOn(const Station& st) { return PortByteLaserOn(st, st.core.OutputPortByte); }

bool PortByteLaserOn(const Station& st, uint8_t byte) {
    return ((byte & PortBit::Laser) != 0) == (st.core.LaserPolarity == 0);
}

// The byte of the data register: the axis-1 phase pattern goes out with it once axis 1 stepped.
void WritePortByte(Station& st) {
    auto& c = st.core;
    ++c.WritePortByteCalls;
    const uint8_t b = c.AxisOneStepped == 1 ? (StepperPhaseTable::Low[c.PhaseIndex[0]] | c.OutputPortByte)
                                            : c.OutputPortByte;
    c.PortWrites.Add({c.PortBase, b});
}

void WritePort(Station& st, uint16_t address, uint8_t value) { st.core.PortWrites.Add({address, value}); }

void WriteMarkingWindowPortBytes(Station& st) {
    auto& c = st.core;
    SetLaserBit(st, false);
    PortIo* port = PresentPort(st);
    if (!port) return;
    c.OutputPortByte.Locked([&](uint8_t byte) {
        const uint8_t b = StepperPhaseTable::Low[c.PhaseIndex[0]] | byte;
        for (int i = 0; i < 2; ++i) {
            port->WriteByte(c.PortBase, b);
            port->WriteByte(static_cast<uint16_t>(c.PortBase + 2), 0);
        }
    });
}

int16_t ReadPortByte(Station& st, uint16_t address) {
    PortIo* port = PresentPort(st);
    return port ? st.core.OutputPortByte.Locked([&](uint8_t) { return port->ReadByte(address); }) : NoPortByte;
}

uint8_t ReadPortSensorByte(Station& st) {
    auto& c = st.core;
    if (c.PortBaseFileFlag != 1) return static_cast<uint8_t>(ReadPortByte(st, 1));
    PortIo* port = PresentPort(st);
    if (!port) return NoPortByte;
    const uint16_t data = c.PortBase, status = c.PortBase + 1, control = c.PortBase + 2;
    // The whole exchange under the port byte's lock: a write of the laser's deadman comes before
    // or after it, never inside.
    return c.OutputPortByte.Locked([&](uint8_t byte) {
        const uint8_t lowOut = StepperPhaseTable::Low[c.PhaseIndex[1]] | StepperPhaseTable::High[c.PhaseIndex[2]];
        WriteRepeated(*port, control, 2);
        WriteRepeated(*port, data, lowOut);
        WriteRepeated(*port, control, 6);
        WriteRepeated(*port, data, lowOut);
        const uint8_t low = DecodeStatusNibble(ReadRepeated(*port, status));

        const uint8_t highOut = c.AxisOneStepped == 1 ? (StepperPhaseTable::Low[c.PhaseIndex[0]] | byte) : byte;
        WriteRepeated(*port, control, 2);
        WriteRepeated(*port, data, highOut);
        WriteRepeated(*port, control, 0);
        WriteRepeated(*port, data, highOut);
        const uint8_t high = DecodeStatusNibble(ReadRepeated(*port, status));

        return static_cast<uint8_t>(low + 16 * high);
    });
}

int FeedSignal(Station& st, int direction) {
    // Line 19 = 1 swaps the signal: 0 for direction 1, 1 for any other.
    if (FeedDirectionInverted(st, HeldRegisterNumber(st, RegisterLine::M4Dir) == 1)) return direction == 1 ? 0 : 1;
    return direction == 0 ? 0 : 1;
}

int32_t PulseMotorSteps(Station& st, int32_t n, int direction, int32_t delay) {
    if (!st.core.CancelOwnedByRun) st.core.CancelFlag = 0;
    if (n <= 0 || !FeedLineOpen(st)) return 0;
    const auto granted = static_cast<int32_t>(GrantFeedPulses(st, n, direction));
    if (granted <= 0) return 0;
    LaserOutBeforeMove(st, "a feed move");
    const char dirChar =
        FeedSignal(st, direction) == 0 ? CommandCharacter::FeedDirection0 : CommandCharacter::FeedDirection1;
    // Each character has its time on the line before its delay, so the delays pace the motor.
    LineMove move;
    move.Owner = MachineAsker(st);
    move.Direction = direction;
    move.Chars = {dirChar, CommandCharacter::FeedStepFirstEdge, dirChar, CommandCharacter::FeedStepSecondEdge};
    move.StepDelay = DelayTime(st, st.core.StepDelay[0]);
    move.PulseDelay = DelayTime(st, delay);
    if (st.core.StartupDoneFlag)
        move.DelayCounts = 3 * int64_t(std::max(0, st.core.StepDelay[0])) + std::max(0, delay);
    move.Granted = granted;
    return static_cast<int32_t>(StartFeedMove(st, std::move(move)));
}

std::chrono::nanoseconds FeedMoveTime(const Station& st, int64_t pulses, int32_t delay) {
    if (pulses <= 0) return {};
    // One pulse: its characters' time on the line, the step delay after each but the last, `delay`
    // after the last.
    const auto pulse = PulseCharacters * ControllerPort::CharacterTime +
                       (PulseCharacters - 1) * DelayTime(st, st.core.StepDelay[0]) + DelayTime(st, delay);
    const double nanos = static_cast<double>(pulses) * static_cast<double>(pulse.count());
    return std::chrono::nanoseconds(static_cast<int64_t>(std::min(nanos, 1e18)));
}

void SendM2OnOff(Station& st, int, int, int on) { SwitchStrokeMotor(st, on != 0); }

void SetFrontLight(Station&, int) {}
void SetBackLight(Station&, int) {}

bool MicronMove(Station& st, const QString& captionText, double micronsPerUnit, const QString& stepText,
                int32_t delay) {
    // A manual move: refused before its question while anyone else holds the machine.
    {
        const MachineHold move(st, MachineActor::MicronMove);
        if (RefuseMachineOutput(st, MachineOutput::FeedBack)) return false;
    }
    bool stepOk = false;
    const double step = num::ReadNumber(stepText, &stepOk);
    if (!stepOk || step == 0 || !std::isfinite(step)) {
        st.Ask().Message("The Feed-Step Multiplier (microns per feed step) is \"" + stepText.trimmed() +
                             "\": it must be a number other than 0.\nThe motor was not moved.",
                         "Micron Move", PromptIcon::Warning);
        return false;
    }
    const double m = num::Nearest(num::ReadNumber(captionText) * micronsPerUnit);
    const double steps = num::Nearest(std::fabs(m / step));
    if (!(std::fabs(m) < 1e15) || steps > std::numeric_limits<int32_t>::max()) {
        st.Ask().Message(
            "The distance \"" + captionText.trimmed() + "\" is too large to move.\nThe motor was not moved.",
            "Micron Move", PromptIcon::Warning);
        return false;
    }
    const PromptAnswer a = st.Ask().Ask("ARE YOU SURE You want to Move the Motor by " +
                                            QString::number(static_cast<qint64>(m)) + "  Microns ?",
                                        "CONFIRMATION", PromptIcon::Question, PromptButtons::YesNo);
    if (a != PromptAnswer::Yes) return false;
    const MachineHold move(st, MachineActor::MicronMove);
    const int32_t sent = PulseMotorSteps(st, static_cast<int32_t>(steps), m > 0 ? 1 : 0, delay);
    // A move that the holder of the machine refused whole was not made.
    return !(steps > 0 && sent == 0 && ControllerLinkOpen(st));
}

void MicronMoveSidePanel(Station& st) {
    auto& c = st.core;
    if (!MicronMove(st, c.TwoClickYText, 1000, HeldRegisterText(st, RegisterLine::FeedStepMulti), 0)) return;
    c.TwoClickPressPoint = QPointF(0, 0);
    c.DragPoint = QPointF(0, 0);
    c.TwoClickYText = "0";
    Tell(st.events.PlanInputsChanged);
}

void MicronMoveToolWindow(Station& st) {
    auto& c = st.core;
    const bool tableControl = st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] == 1;
    MicronMove(st, tableControl ? c.TwoClickYText : c.TwoClickXText, tableControl ? 1000 : 2000,
               HeldRegisterText(st, RegisterLine::FeedStepMulti),
               FeedDelay(num::Nearest(HeldRegisterNumber(st, RegisterLine::M4Speed))));
}
