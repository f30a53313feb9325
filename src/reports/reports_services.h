#pragma once
// Services of reports and printing.
#include "core/station.h"

// Clears the command lock, saves the stone and runs report n (0..23).
void PrintReport(Station& st, int n);
// Grabs a frame and saves the report pictures of the current view.
void MakeReportPictures(Station& st);

// ---- Report pictures of the measuring view ----
void PrintRealImage(Station& st);
void PrintScreenRealImage(Station& st);
void MakeOutlinePictures(Station& st);
void PrintOutlineImage(Station& st);
void PrintScreenOutlineImage(Station& st);
void ShowSingleImagePrint(Station& st);
// The image print window imagform, opened afresh.
void ShowImageForm(Station& st);
// Loads a JPEG or bitmap file chosen by the operator into the measuring view.
void LoadMeasuringViewImage(Station& st);
