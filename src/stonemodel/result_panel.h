#pragma once
// The result panel of the current plan: what the proportion refresh writes into the side panel's
// boxes, group by group, as texts and colours in StoneModelState::Panel.
#include <QColor>
#include <QString>

#include "core/station.h"

namespace panel {

// The text of a single-precision number (up to 7 significant digits, "." always).
QString SingleText(float x);
// Group A: angles, crown height, diameter (current plan) and girdle.
void FillGroupA(Station& st);
// Group B: view diameters, table, depths, distances, grade names, status boxes. sizeTextBefore
// is the size text of the previous refresh.
void FillGroupB(Station& st, const QString& sizeTextBefore);
// Group C: millimetre values, charni and size (unless the user weight is 0.01 or less), shape,
// tilt.
void FillGroupC(Station& st);
// Group D: grade colours, the main parameter boxes, the main window's weight label.
void FillGroupD(Station& st);
// Group E: view and plan rotations and positions in the Label5 labels.
void FillGroupE(Station& st);

}  // namespace panel
