#pragma once
// Services of reports and printing.
#include "core/station.h"

// Clears the command lock, saves the stone and runs report n (0..23).
void PrintReport(Station& st, int n);
// Grabs a frame and saves the report pictures of the current view.
void MakeReportPictures(Station& st);
