#pragma once
// Services of the application core that other subsystems call.
#include <QByteArray>
#include <QString>

#include "core/numeric.h"
#include "core/record_file.h"
#include "core/station.h"
#include "core/text_files.h"

class main1;

// ---- Operator state and start-up defaults ----
void InitDefaults(Station& st);
// The second pass of defaults that the main window's load makes (text tables, plan defaults).
void InitSecondPassDefaults(Station& st);
void InitTextTables(Station& st);
void ReleaseCommandLock(Station& st);
// The main window, created on first use.
main1& GetMain1(Station& st);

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

// ---- Settings register (by line position) ----
QString RegisterValue(const Station& st, int line);
double RegisterNumber(const Station& st, int line);
void SetRegisterValue(Station& st, int line, const QString& value);

// ---- Start-up and shutdown ----
// The main window's load: defaults, settings, windows, controller link. Returns false when the
// program must end (another instance runs).
bool LoadMainWindow(Station& st);
// The main window's unload: stops the machine, writes the files of the shutdown, closes the link.
void UnloadMainWindow(Station& st);

// ---- Main window layout ----
// Lays out the main window and the tool windows from "\winpos.txt" (twips, 15 per pixel).
// A missing or short file leaves the windows not yet read where they are.
void setwindowsize(Station& st);
// Minimises the tool windows with the main window.
void MinimizeToolWindows(Station& st);
// Help batch files, calculator and editor of the main window's menus.
void RunHelpBatch(Station& st, const QString& name);
void RunCalculator(Station& st);
void RunTextEditor(Station& st);
