#pragma once
// Services of the laser marking part.
#include "core/station.h"

void SetDefaultMarkingParameters(Station& st);
// Keeps the marking angle in 0..359.
void ShowMarkingPosition(Station& st);
// Writes "\last.txt": the three positions, the focus offset and the two scroll values.
bool WriteLastPositionFile(Station& st);
