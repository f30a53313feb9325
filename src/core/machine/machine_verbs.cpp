// The machine's verbs: the one place that turns an action into its command character.
#include "core/core_services.h"
#include "core/machine/command_characters.h"
#include "core/machine/machine_internal.h"
#include "core/machine/machine_services.h"

// Switches, speeds and resets each go out as one character through SendMachineCommand, whose bool
// is returned unchanged. The ten-step feed instead needs granted pulses first, then goes to
// StartFeedMove as a LineMove.
bool StartMachineRun(Station& st) { return SendMachineCommand(st, CommandCharacter::RunStart); }

bool SwitchStrokeMotor(Station& st, bool on) {
    return SendMachineCommand(st, on ? CommandCharacter::StrokeMotorOn : CommandCharacter::StrokeMotorOff);
}

// A level other than Medium or Fast is not refused: it selects slow.
bool SetMachineSpeed(Station& st, int16_t level) {
    switch (level) {
    case MachineSpeed::Medium: return SendMachineCommand(st, CommandCharacter::SpeedMedium);
    case MachineSpeed::Fast: return SendMachineCommand(st, CommandCharacter::SpeedFast);
    default: return SendMachineCommand(st, CommandCharacter::SpeedSlow);
    }
}

bool SwitchProbe(Station& st, bool on) {
    return SendMachineCommand(st, on ? CommandCharacter::ProbeOn : CommandCharacter::ProbeOff);
}

bool ResetEncoder(Station& st) { return SendMachineCommand(st, CommandCharacter::EncoderReset); }

bool SwitchRotation(Station& st, bool on) {
    return SendMachineCommand(st, on ? CommandCharacter::RotationOn : CommandCharacter::RotationOff);
}

bool SwitchSlide(Station& st, bool on) {
    return SendMachineCommand(st, on ? CommandCharacter::SlideOn : CommandCharacter::SlideOff);
}

int32_t FeedTenSteps(Station& st, int direction, int32_t times) {
    // Checked before the grant, because GrantFeedPulses may record a backward move or tell a
    // refusal.
    if (times <= 0 || !FeedLineOpen(st)) return 0;
    // Ten pulses each: only the whole tens the holder of the machine lets go, with the direction
    // signal a single pulse that way goes with.
    const int32_t granted = static_cast<int32_t>(GrantFeedPulses(st, int64_t(times) * 10, direction) / 10);
    // With times 3, 30 pulses are asked for; a grant of 27 leaves 2 tens, one of 9 leaves none and
    // ends here, with the operator's laser still lit.
    if (granted <= 0) return 0;
    LaserOutBeforeMove(st, "a feed move");
    LineMove move;
    move.Owner = MachineAsker(st);
    // Stays the caller's direction; only the character below follows the inversion in FeedSignal.
    move.Direction = direction;
    move.Tens = true;
    move.Chars[0] = FeedSignal(st, direction) == 1 ? CommandCharacter::TenFeedStepsDirection1
                                                   : CommandCharacter::TenFeedStepsDirection0;
    // Counts tens here, not single pulses.
    move.Granted = granted;
    return static_cast<int32_t>(StartFeedMove(st, std::move(move)));
}

// Sends the same character as the fast speed.
bool EndMachineWork(Station& st) { return SendMachineCommand(st, CommandCharacter::SpeedFast); }
