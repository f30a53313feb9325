#pragma once
// The emerald parameters dialog's logic: the eight step values of "\emr.txt", stepped by the
// adjustment step and checked for a consistent centre step.
#include <QString>
#include <array>

#include "stonemodel/stonemodel_state.h"

class Station;

// Values 0..7: B1, P1, B3, P3, T1, C1, T3, C3.
using EmeraldValues = std::array<double, 8>;
EmeraldValues EmeraldValuesOf(const EmeraldStepValues& v);
EmeraldStepValues EmeraldStepValuesOf(const EmeraldValues& v);
// A value as the dialog shows it ("00.0").
QString EmeraldValueText(double x);

// The adjustment step index: "+" raises it (above 9 it becomes 0), "-" lowers it (below 0 it
// becomes 9). For 1..9 MoveStepSize and FineStep follow the table (1 and 0.1 .. 100 and 10);
// 0 keeps them.
void StepAdjustStepIndex(Station& st, int direction);
void ApplyAdjustStepIndex(Station& st);
// One step of an emerald value: MoveStepSize x 0.1.
double EmeraldStep(const Station& st);

struct EmeraldCheck {
    bool Accepted = false;
    double CentreBottom = 0, CentreTop = 0;  // degrees
};
// The centre-step check against the current plan's pavilion value, crown height and table.
EmeraldCheck CheckEmeraldValues(const Station& st, const EmeraldValues& v);
// "The center value for Bottom Angle is  ..." of a refused check.
QString CentreAngleMessage(const EmeraldCheck& c);

// "&Save": the values become EmeraldParameters; accepted, they are written and the plan is
// refreshed; refused, the message is shown and nothing is written. Either way the stored values
// are read back (a missing file leaves the values in memory) and returned for showing.
EmeraldValues SaveEmeraldValues(Station& st, const EmeraldValues& v);
