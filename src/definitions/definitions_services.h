#pragma once
// Services of the settings records and calibration.
#include "core/station.h"

// Loads and applies the settings records at start-up (no window shown, no operator access):
// general settings, both calibrations, the class tables.
void ApplyStartupSettings(Station& st);

// Loads and unloads the Calibration-1 record window: with LiveCalibrationSave set it writes the
// live measuring values (slots 28..30) into the record file.
void LoadUnloadCalibration1(Station& st);
