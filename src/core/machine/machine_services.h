#pragma once
// The controller link and the motors: services that other folders call.
#include <QString>
#include <cstdint>

class Station;

// ---- Controller link ----
// Configures and opens the serial line to the controller on ControllerPort.
bool OpenControllerLink(Station& st);
void CloseControllerLink(Station& st);
bool ControllerLinkOpen(const Station& st);
// Sends one command character when the port is open; false when nothing was sent.
bool SendMachineCommand(Station& st, char command);
// Appends received text to the receive buffer and parses encoder and status frames.
void HandleInput(Station& st, const QString& text);

// ---- Motor timing, stepper steps and port byte ----
void Delay(Station& st, int32_t n);
void StepMotor(Station& st, int axis, int direction);
void WritePortByte(Station& st);
void WritePort(Station& st, uint16_t address, uint8_t value);
int16_t ReadPortByte(Station& st, uint16_t address);
uint8_t ReadPortSensorByte(Station& st);
void PulseMotorSteps(Station& st, int32_t n, int direction, int32_t delay);
void SendM2OnOff(Station& st, int speed, int direction, int on);
void SetFrontLight(Station& st, int level);
void SetBackLight(Station& st, int level);
// The micron-move dialogs of the side panel and the tool window. The side panel's move takes
// its distance from TwoClickYText; the tool window's from TwoClickYText or TwoClickXText by the
// general settings' "Tbl/Con" option. The feed resolution comes from register line 115.
void MicronMoveSidePanel(Station& st);
void MicronMoveToolWindow(Station& st);
// Asks to move the feed by captionText x micronsPerUnit microns and, on Yes, sends the feed
// steps (stepText microns a step) with the given delay. A step of 0 or a non-number refuses with
// a message and sends nothing. True when the move was made.
bool MicronMove(Station& st, const QString& captionText, double micronsPerUnit,
                const QString& stepText, int32_t delay);

