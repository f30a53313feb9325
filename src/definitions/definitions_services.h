#pragma once
// Services of the settings records and calibration.
#include "core/station.h"

// Loads and applies the settings records at start-up (no window shown, no operator access):
// general settings, both calibrations, the class tables.
void ApplyStartupSettings(Station& st);
