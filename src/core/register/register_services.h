#pragma once
// The settings register, its holder windows and the bruting program files: services that other
// folders call.
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;
class Station;

namespace program {
// The largest feed pulse delay (register line 21, counts of Delay): about 5 ms a pulse, so no
// value holds the window for long.
constexpr int32_t MaxFeedDelay = 100000;
}  // namespace program

// ---- Settings register (by line position) ----
// The lines that code addresses by name: their keys in the register file, and the one name each.
namespace RegisterLine {
constexpr int M1Speed = 0;             // the bruting panel's MOne
constexpr int M2Speed = 1;             // MTwo
constexpr int FeedRateUp = 2;          // FEED_RAT_UP
constexpr int FeedRateDown = 3;        // FEED_RAT_DOWN
constexpr int DutyCycleTime = 4;       // DUTY_CYCLE_TIME (seconds)
constexpr int DutyCycleRatio = 5;      // DUTY_CYCLE_RATIO (per cent)
constexpr int ZoetTime = 6;            // the side panel's ZoetTime
constexpr int OffTime = 7;             // OFF_TIME
constexpr int ModeAuto = 8;            // the bruting panel's mode boxes: ModeAuto
constexpr int ModeCut = 9;             // ModeCut
constexpr int ModeZoet = 10;           // ModeZoet
constexpr int AutoDirection = 11;      // their direction lists: OpnAuto
constexpr int CutDirection = 12;       // OpnCut
constexpr int ZoetDirection = 13;      // OpnZoet
constexpr int PositionStep = 18;       // POS_STEP
constexpr int M4Dir = 19;              // M4Dir: 1 inverts the feed direction
constexpr int M4Steps = 20;            // M4Steps: the lift step count
constexpr int M4Speed = 21;            // M4Speed: the feed pulse delay
constexpr int GraphType = 27;          // GRAPH_TYPE: the overlay style
constexpr int M3Direction = 37;        // M3_DIRECTION
constexpr int JobTime = 40;            // the bruting panel's job bar ZTime
constexpr int StartTime = 41;          // ScStartTime
constexpr int TotalTime = 42;          // TxtTTime
constexpr int MotorCounter1 = 45;      // the motor counters: MotoCnt1
constexpr int MotorCounter2 = 46;      // MotoCnt2
constexpr int MotorCounter3 = 47;      // MotoCnt3
constexpr int FeedMSteps = 52;         // STEPER_STEP: feed steps of one feed
constexpr int FeedStepMulti = 115;     // FEED_STEP_MULTI: microns per feed step
constexpr int M1SpeedMin = 120;        // M1_SPEED_MIN
constexpr int M1SpeedMax = 121;        // M1_SPEED_MAX
constexpr int M2SpeedMin = 122;        // M2_SPEED_MIN
constexpr int M2SpeedMax = 123;        // M2_SPEED_MAX
constexpr int Sv1 = 126;               // SV1 (TxtSv1)
constexpr int Sv2 = 127;               // SV2 (TxtSv2)
constexpr int AutoLift = 128;          // the AUTO lift step count (TxtAutoLift)
constexpr int CutLift = 129;           // TxtCutLift
constexpr int ZoetLift = 130;          // TxtZoetLift
constexpr int M1Multi = 131;           // TxtM1Multi: the M1 speed shown is value x this
constexpr int M2Multi = 132;           // TxtM2Multi
constexpr int M1MoveSteps = 133;       // M1MoveSteps
constexpr int M2MoveSteps = 134;       // M2MoveSteps
constexpr int M3MoveSteps = 135;       // M3MoveSteps
constexpr int AlwaysResetTime = 136;   // ALWAYS_RESET_TIME
constexpr int M1StopDelay = 139;       // M1_MOTOR_STOP_DELAY (TxtM1Dly)
constexpr int ShouldM2Stop = 140;      // SHOULD_M2_STOP (CHKM2Stop)
constexpr int M2MoveBack = 145;        // M2_MOVE_BACK (TxtM2MoveBack)
constexpr int BrutingCycleFile = 149;  // BRUTING_CYCLE_FILE
constexpr int MaximumOffTime = 151;    // MAXIMUM_OFFTIME
constexpr int MaximumZoetTime = 152;   // MAXIMUM_ZOETTIME
constexpr int M2MoveForward = 194;     // M2_MOVE_FORWARD (TxtM2MoveFor)
constexpr int M3MoveEnbDis = 200;      // CHKM3MoveEnbDis: the feed is not moved by hand in a run
constexpr int M2MoveEnbDis = 201;      // CHKM2MoveEnbDis
constexpr int M1MoveEnbDis = 202;      // CHKM1MoveEnbDis
constexpr int KeyLibrary = 204;        // KEY_LIBRARY (TxtLibrarySel): the hot-key library chosen
}  // namespace RegisterLine

// A line's value has one store, the held values (`st.held`): every reader reads it through
// HeldRegisterText / HeldRegisterNumber (or a typed accessor below). The register file's texts
// (`core.RegisterValues`) are its image: filled at the load, written at the save, and set with
// the held value by the setters below; only the register's own load and save read it.
QString RegisterValue(const Station& st, int line);
double RegisterNumber(const Station& st, int line);
// The line's value (a line without a holder, or not held yet, gives the register's value), and
// its numeric value (a text that is not a number counts as 0).
QString HeldRegisterText(Station& st, int line);
double HeldRegisterNumber(Station& st, int line);
// The lines the runs and the moves use: the feed steps of one feed (line 52) and the microns one
// feed step moves (line 115, a text that is not a number counts as 0).
double HeldFeedSteps(Station& st);
double HeldMicronsPerFeedStep(Station& st);
// Sets the held value (checked as its control checks it, and shown on its control when its
// window is made) and the register's image of the line.
void SetHeldRegisterText(Station& st, int line, const QString& text);
// The same as SetHeldRegisterText.
void SetRegisterValue(Station& st, int line, const QString& value);
// Sets the held value alone (shown on its control when its window is made); the register's
// image takes it when the register is saved.
void SetHeldValue(Station& st, int line, const QString& text);

// ---- Settings register file "\System\Regis.OVK" ----
// The overlay style saved in register line 27; a value no style can have is named (as a file
// problem) and the first style, 0, is taken.
int SavedOverlayStyle(Station& st);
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
// The bruting cycle file (line 149, TxtCycle) is held by its whole path. The register, a
// Windows-1252 text, keeps a cycle file inside the program folder by its path relative to the
// folder ("System/OrvDefault.CYS": a folder named in any letters keeps it, and an earlier version,
// which runs in its program folder, reads it too) and any other by its whole path. Sets text to the
// register's text of path (a relative path is the program folder's); false, with why for the
// operator, when the register cannot hold it (a character Windows-1252 has no code for, a line
// break): such a path is never turned into another one.
bool CycleFileRegisterText(const Station& st, const QString& path, QString& text, QString* why = nullptr);
// The whole path of the cycle file that a register text names (a relative one lies in the program
// folder); an empty text stays empty.
QString CycleFileOfRegisterText(const Station& st, const QString& text);
// Refuses a cycle file chosen whose path the register cannot hold, before anything is written or
// loaded: the operator is told why and the cycle file setting stays. True when refused.
bool RefuseCycleFilePath(Station& st, const QString& path);
bool WriteDefaultCycleRows(Station& st);
// Makes the cycle file `path` (empty: the one in TxtCycle) the content of the cycle table
// (st.core.Cycle); a file that cannot be used puts the default cycle in force, tells the operator
// which file failed and leaves that file as it was.
void LoadCycleFile(Station& st, const QString& path);
// Fills the cycle table with the default rows, writes them as the default file and makes it the
// current cycle (TxtCycle, register saved). A default file that cannot be written keeps TxtCycle
// and is reported once per run.
void WriteDefaultCycleFile(Station& st);
struct CycleTable;
// Reads the bytes of a cycle file into table (the speed limits stay); false, with the reason,
// when they are no cycle (no rows, a file that ends inside a row, a value that is not a number).
bool ParseCycleFile(const QByteArray& bytes, CycleTable& table, QString* problem = nullptr);

// Puts the hot-key library names into the register editor's list "Library" (CmbLibrary). The
// library that KEY_LIBRARY names (in any case) is selected when it is listed; otherwise the
// first, which the list's click copies into KEY_LIBRARY's box as a choice would.
void ShowLibraryNames(Station& st, const QStringList& names);

// ---- Register values in their holder windows ----
// Makes the register's image (RegisterValues) the held values, shown on the controls that hold
// them.
void ShowRegisterValues(Station& st);
// Writes the held values into the register's image (RegisterValues).
void CollectRegisterValues(Station& st);
// The window that holds register lines under a holder letter (B bruting panel, S side panel,
// E register editor, L camera and light panel, G graph settings, V video settings, D diameter
// calibration, A adjusting parameters); made hidden on first use.
QWidget* RegisterHolderWindow(Station& st, char holder);
// Made by the bruting windows (B, S, L, D, A) and the measuring windows (V).
// The same window, or null while it has not been made.
QWidget* MadeRegisterHolderWindow(Station& st, char holder);
// Called by each holder window once its controls are made: they show the held values (those held
// already) or give theirs, and each change of theirs is held from then on.
void BindRegisterHolders(Station& st, char holder, QWidget& window);
// The side panel's move steps in its list MoveStep, in list order.
const QStringList& MoveStepChoices();
// The side panel's move step by its held place in that list; 0 while no place is chosen.
double HeldMoveStep(Station& st);
// Reads a bruting program file (".STS", register line format) whole, checks it, and applies its
// bruting lines; a bad file is reported and changes nothing. False when nothing was applied.
bool LoadBrutingProgram(Station& st, const QString& path);
