#pragma once
// Services of the laser marking part: the table's parameters and homing, the ordering of the mark
// points and the marking run. The marking windows call them; so do the main window's "3D&Mapping"
// items.
#include <QString>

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
void HomeMarkingAxes(Station& st);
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
void LaserOn(Station& st);
void LaserOff(Station& st);
// Marks the line of "\abc.txt" and returns the table to where it started.
void RunMarking(Station& st);
// Turns the stone back to angle 0.
void ParkMotor(Station& st);
// Brings the laser focus onto the first click of the two-click measure.
void MoveToMarkTarget(Station& st);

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
