#pragma once
// Services of the laser marking part: the table's parameters and homing, the ordering of the mark
// points and the marking run. The marking windows call them; so do the main window's "3D&Mapping"
// items.
#include <QPoint>
#include <QString>
#include <array>

#include "core/station.h"

// ---- Parameters, position and homing ----
// Every parameter of "\para.txt" at its default, and the steps per degree of the rotation axis.
void SetDefaultMarkingParameters(Station& st);
// With MarkingOption 1: reads "\para.txt" (the values read before a missing or short file stay,
// and the operator is told). With the option 0 it does nothing.
void LoadMarkingParameters(Station& st);
// Keeps the marking angle in 0..359 (one wrap each way) and, with MarkingOption 1, has the
// marking windows show the position.
void ShowMarkingPosition(Station& st);
// Writes "\last.txt": the three positions, the focus offset and the two delays, each only when it
// was ever set.
bool WriteLastPositionFile(Station& st);
// Homes the height and focus axes against their switches (HomingState 2 when both were found).
// A stop ends it at its next step: the back-off ends there and no seek follows.
void HomeMarkingAxes(Station& st);
// The Home buttons: the homing twice, as one activity, so that a stop of the first ends both.
void HomeTwice(Station& st);
// The marking window's status line (shown with this caption), and hidden.
void ShowMarkingStatus(Station& st, const QString& text);
void HideMarkingStatus(Station& st);

// ---- Mark points ----
// "\abc4.txt" -> "\abc1.txt" (sorted by angle through [ABC-TBL] of "\db1.mdb") -> "\abc3.txt"
// (gaps filled, a closed ring) -> "\abc.txt" (radius, height, angle). True when "\abc.txt" was
// written; otherwise the operator was told why (except with no pixel scale) and no file of the
// chain changed.
bool OrderMarkPoints(Station& st);

// ---- Laser and marking run ----
// The laser on (nothing once a marking activity is stopped) and off, with the labels that say so.
void LaserOn(Station& st);
void LaserOff(Station& st);
// The laser was switched off where the machine moves (a laser left on by '5', before a move): the
// marking windows show it off.
void ShowLaserOff(Station& st);
// The laser off (LaserOff, when it is on) and the port byte with the laser off written to the
// real port where one is configured, as the marking window's close writes it: '5' off, Esc, Exit
// and the unloads.
void LaserOffAtPort(Station& st);
// Esc: a laser that is on goes off, on the real port too; nothing happens when it is off.
void LaserOffOnEscape(Station& st);
// Marks the line of "\abc.txt" and returns the table to where it started.
void RunMarking(Station& st);
// Turns the stone back to angle 0 and resets the view's turn and tilt. Refused while a marking
// run, a homing or the manual marking sequence is going on.
void ParkMotor(Station& st);
// Brings the laser focus onto the first click of the two-click measure. False when it refused
// (marking off, not the two-click state, a marking run or a homing going on, not homed, a target
// right of the view centre, no pixel scale): the focus is then not on the target. A stop ends the
// move where the table stands, booked as its steps went.
bool MoveToMarkTarget(Station& st);
// A look in the middle of a long wait of the machine's (Delay): while a marking activity holds the
// station it lets events through as the activity's looks do, and true when the activity is stopped
// (MarkingActivityStopped: Esc, STOP, Exit, the close box, a signal, a deadman's stop), which ends
// the wait. Outside an activity and inside one of its looks it lets nothing through and ends
// nothing.
bool LookDuringWait(Station& st);
// A marking run (a rotate-and-mark turn and the strokes included), a homing or the manual marking
// sequence is going on. Once the station's end is asked for (st.core.End), none of them starts
// any more and one that goes on finds the cancel request at its every look.
bool MarkingTableBusy(const Station& st);

// ---- Rotate-and-mark and the marking-table keys ----
// One laser-on turn of the stone (a round plan one full turn, other shapes four quarters), then
// the laser off and the focus and rotation axes back by their counters. Refused unless homed.
void RotateAndMark(Station& st);
// The marking-table keys of the two-click state with MarkingOption 1: '8' RotateAndMark, '5' the
// laser, '2'/space the vacuum (analyser), '!' the lights, '4'/'6' a jog (the caller's), and with
// AdjustEnable 1 '9'/'7' the height and '3'/'1' the focus. While a marking run, a homing or the
// manual marking sequence goes on, the height and focus keys do nothing and '5' only switches the
// laser off. True when the key was one of them.
bool HandleMarkingTableKey(Station& st, int16_t code);
// '5': the laser on when it is off (not while the table is busy), off when it is on (on the real
// port too), with the labels that say so.
void ToggleMarkingLaser(Station& st);

// ---- Facet waves and strokes ----
// The facet profiles of "\p8.txt" (u0..u5) and "\p16.txt" (u0..u6), defaults value by value.
std::array<float, 6> ReadProfile8(Station& st);
std::array<float, 7> ReadProfile16(Station& st);
// The wave writers: "\abc.txt" with the outline of the 8 mains or 16 halves around the stone from
// the table's position. False (with a message) when the plan has no diameter or the file cannot
// be written.
bool MakePavilion8Wave(Station& st);
bool MakeCrown8Wave(Station& st);
bool MakePavilion16Wave(Station& st);
bool MakeCrown16Wave(Station& st);
// The stroke drivers: vertical laser strokes around the stone. Refused (with a message) when not
// homed or when the plan has no diameter; Esc stops them within one step, the laser off.
void MarkPavilion8Lines(Station& st);
void MarkCrown8Lines(Station& st);
void MarkPavilion16Lines(Station& st);
void MarkCrown16Lines(Station& st);

// ---- The manual marking window's sequence and settings ----
// "&START": every checked group in turn brought under the focus and marked its repeat count;
// while it runs a second click only clears the cancel request. A laser left on by '5' goes off
// first. A stop ends it where the table stands (no homing follows).
void RunManualMarking(Station& st);
// "&STOP" (its click, Alt+S, Space or Enter on it): the cancel request, and the laser off at once,
// as Esc does.
void StopManualMarking(Station& st);
// "&Mark and Init": the sequence, then the parameters, park and homing twice; nothing of it after a
// stop of the sequence.
void MarkAndInit(Station& st);
// "&All": the twelve boxes take its state.
void SetAllManualGroups(Station& st, bool checked);
// "Panel.txt": read (its first 16 lines; a missing file gives the start values) and written (18).
void ReadPanelFile(Station& st);
bool WritePanelFile(Station& st);
// The number at the start of a box's text, 0 when there is none.
double BoxValue(const QString& text);

// ---- The marking windows ----
// Reads "\last.txt" into the positions, the focus offset and the delays; values it does not hold
// keep theirs.
void ReadLastPositionFile(Station& st);
// The marking window's load values (start positions, parameters, "\last.txt", laser off).
void LoadMarkingWindowValues(Station& st);
// The marking window's unload: the port byte (the laser off) and "\last.txt".
void UnloadMarkingWindowValues(Station& st);
// The Window menu's "&Laser Mark": shows mark11 at (left, top) in pixels when unchecked, hides
// it when checked; the new checked state.
bool ToggleLaserMarkWindow(Station& st, bool checked, int left, int top);
// The show-all toggle and the end of start-up: both marking windows shown or hidden, only while
// MarkingOption is 1.
void ShowMarkingWindows(Station& st, bool show);
// The manual marking window loaded (hidden) and its place; its unload writes "Panel.txt".
QPoint ManualMarkingWindowPlace(Station& st);
void UnloadManualMarkingWindow(Station& st);

// Switches the laser off when it goes out of scope, whatever way the routine that holds it ends
// (its end, Esc, a refusal, a file error or an exception).
class LaserOffGuard {
public:
    explicit LaserOffGuard(Station& st) : st_(st) {}
    ~LaserOffGuard();
    LaserOffGuard(const LaserOffGuard&) = delete;
    LaserOffGuard& operator=(const LaserOffGuard&) = delete;

private:
    Station& st_;
};
