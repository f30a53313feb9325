// The machine's verbs: the one place that turns an action into its command character.
#include "core/machine/command_characters.h"
#include "core/machine/machine_services.h"

bool StartMachineRun(Station& st) { return SendMachineCommand(st, CommandCharacter::RunStart); }

bool SwitchStrokeMotor(Station& st, bool on) {
    return SendMachineCommand(st, on ? CommandCharacter::StrokeMotorOn : CommandCharacter::StrokeMotorOff);
}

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

void FeedTenSteps(Station& st, int direction, int32_t times) {
    const char command =
        direction == 1 ? CommandCharacter::TenFeedStepsDirection1 : CommandCharacter::TenFeedStepsDirection0;
    // A line that goes away on the way takes nothing more.
    for (int32_t i = 0; i < times; ++i)
        if (!SendMachineCommand(st, command) && !ControllerLinkOpen(st)) return;
}

bool EndMachineWork(Station& st) { return SendMachineCommand(st, CommandCharacter::SpeedFast); }
