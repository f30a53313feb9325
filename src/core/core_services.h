#pragma once
// Services of the application core that other subsystems call.
#include <QByteArray>
#include <QString>

#include "core/numeric.h"
#include "core/record_file.h"
#include "core/station.h"
#include "core/text_files.h"

class main1;
class QWidget;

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
// The ticks of "Show-&Debgg" and "Show-&Labels" from the marker file "\deb".
void ReadDebugMarkerFile(Station& st);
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
// ---- Settings register file "\System\Regis.OVK" ----
// Brings the register to at least the lines of the current template (start-up, before the load).
void UpgradeRegister(Station& st);
// Reads the register, restores it when its line count is wrong, shows the values.
void LoadRegister(Station& st);
// Puts the backup back (once per run) or the built-in default lines, then loads again.
void RestoreRegister(Station& st);
// Collects the held values and rewrites the register; false when it was not written (the
// operator has been told and the file is as it was).
bool SaveRegister(Station& st);
// Saves the register, then copies it over its backup "\System\RegBACK.OVK".
bool TakeRegisterBackup(Station& st);
// "\System\OrvDefault.CYS" and the writer of its built-in cycle rows (the file alone).
QString DefaultCycleFilePath(const Station& st);
bool WriteDefaultCycleRows(Station& st);

// ---- Register values in their holder windows ----
// Pushes RegisterValues into the controls that hold them.
void ShowRegisterValues(Station& st);
// Pulls the held values back into RegisterValues.
void CollectRegisterValues(Station& st);
// The window that holds register lines under a holder letter (B bruting panel, S side panel,
// E register editor, L camera and light panel, G graph settings, V video settings, D diameter
// calibration, A adjusting parameters); made hidden on first use.
QWidget* RegisterHolderWindow(Station& st, char holder);
// Made by the bruting windows (B, S, L, D, A) and the measuring windows (V).
QWidget* BrutingRegisterHolder(Station& st, char holder);
QWidget* VideoRegisterHolder(Station& st);
// Reads a bruting program file (".STS", register line format) whole, checks it, and applies its
// bruting lines; a bad file is reported and changes nothing. False when nothing was applied.
bool LoadBrutingProgram(Station& st, const QString& path);

// ---- Files that could not be used as they stand ----
// Tells the operator about a file (problem names it first): during start-up the line joins the
// one start-up message; otherwise it is shown at once under the title.
void ReportFileProblem(Station& st, const QString& problem, const QString& title);
// The one start-up message of every file problem collected; nothing when there was none.
void TellStartupProblems(Station& st);
// A quoted value cut to a short excerpt, so that a damaged file cannot fill a message.
QString Excerpt(const QString& text, int maxChars = 40);
// The file name as the operator knows it: the path inside the program folder.
QString FileLabel(const Station& st, const QString& path);

// ---- Information box, about box and small services ----
void ShowInformation(Station& st, const QString& text);
void ShowAboutBox(Station& st);
// Copies the whole screen, with the main window shown, to the clipboard.
void GrabScreen(Station& st);
// Starts "your.bat" of the program folder; a missing one is reported once.
void RunUserBatch(Station& st);
// Commands for an overlay video device: there is none, the answer is always empty.
QString MciCommand(const QString& command);

// ---- Key-command dispatchers ----
// The character-key dispatcher: every operator command of a character code, then the change
// check (one proportion refresh when the current plan or what is shown of it changed).
void HandleCommandKey(Station& st, int16_t code);
// The shortcut dispatcher: a Windows virtual-key code with the modifier bits 1 Shift, 2 Ctrl and
// 4 Alt. functionOrKeypadKey: the code came from a function key or a keypad key, whose codes
// share the lower-case letters' codes; such a key never starts machine motion.
void HandleShortcutKey(Station& st, int16_t code, int16_t flags, bool functionOrKeypadKey = false);
namespace ShortcutFlags {
constexpr int16_t Shift = 1, Ctrl = 2, Alt = 4;
}

// A Qt key event as the dispatchers take it.
struct WindowsKey {
    bool Known = false;  // the key has a virtual-key code
    int16_t Code = 0;
    int16_t Flags = 0;   // 1 Shift, 2 Ctrl, 4 Alt
    bool FunctionOrKeypadKey = false;
};
class QKeyEvent;
// The virtual-key code and modifier bits of a key (as its release delivers them).
WindowsKey TranslateKeyEvent(const QKeyEvent& e);
WindowsKey TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The character code a key press hands to HandleCommandKey; -1 when the press gives none (keys
// without a character, and keys held with Ctrl or Alt, except Esc).
int CommandCharacter(const QKeyEvent& e);

// ---- Services of the main window that other Parts complete ----
// Clears the highlight of the result boxes and redraws.
void ClearFieldHighlight(Station& st);
// Ticks (or unticks) item `item` of the Plan menu ("Plan-&1", "Plan-&2").
void SetPlanMenuItemChecked(Station& st, int item, bool checked);
// Ticks (or unticks) item `item` (0 "Wireframe", 1 "Solid", 2 "Shaded") of the draw-style menu.
void SetDrawStyleMenuItemChecked(Station& st, int item, bool checked);
