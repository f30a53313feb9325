// Placeholder until motor timing lands.
#include "core/core_services.h"
void Delay(Station&, int32_t) {}
void StepMotor(Station&, int, int) {}
void WritePortByte(Station&) {}
void WritePort(Station&, uint16_t, uint8_t) {}
int16_t ReadPortByte(Station&, uint16_t) { return 0; }
uint8_t ReadPortSensorByte(Station&) { return 0; }
void PulseMotorSteps(Station&, int32_t, int, int32_t) {}
void SendM2OnOff(Station&, int, int, int) {}
void SetFrontLight(Station&, int) {}
void SetBackLight(Station&, int) {}
void MicronMoveSidePanel(Station&) {}
void MicronMoveToolWindow(Station&) {}
