#pragma once
// Services of reports and printing.
#include "core/station.h"

// Clears the command lock, saves the stone and runs report n (0..23).
void PrintReport(Station& st, int n);
// ---- Report windows ----
// Report 0: the standard report, loaded (graded and filled) when it is not open, else raised.
void ShowStandardReport(Station& st);
// Report 6: the 8- or 16-facet report (slot 85), loaded afresh every time.
void ShowFacetReport(Station& st);
// Report 9 and 7: the side view and the girdle plot, loaded when not open, else raised.
void ShowSideView(Station& st);
void ShowGirdlePlot(Station& st);
// Report 13: a new four-plans window every time.
void ShowFourPlans(Station& st);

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
