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

// ---- Reports run outside the station ----
// Reports 1 and 2: the stone looked up in the data file by kapan, lot, serial and shape (saved
// when it is not there), handed off in "orvik.tmp", then "labe.bat" or "labe1.bat" started.
// Kapan and lot are left in the store form of the record keys. A look-up that waited for another
// station's write past LockWaitMs says so, and nothing is saved, handed off or started.
void PrintLargeLabel(Station& st);
void PrintSecondLabel(Station& st);
// Reports 3, 8, 14 to 23: the stone handed off in "orvik.tmp", then "dos<ReportBatchNumber>.BAT"
// started (none before the first of reports 14 to 23). A script is not started when the hand-off
// could not be written, nor a picture batch after a failed picture run.
void RunReportBatch(Station& st);
// Report 10: the stone written into the data file (over the record of its kapan, lot and serial
// when the operator agrees, else after the last), then the facet guide shown.
void SaveFancyReport(Station& st);
// Report 11: starts "your.bat".
void RunUserBatch(Station& st);
// Starts a batch file of the program folder by its absolute path; a missing one is told once.
void StartReportBatch(Station& st, const QString& batch);

// ---- Report pictures of the measuring view ----
// Grabs a frame (unless the view is frozen) and saves the report pictures of the current view:
// "u1.bmp", "u3.bmp", "u8.bmp", "u11.bmp" (side) or "u2.bmp", "u4.bmp", "u9.bmp", "u12.bmp" (top).
// A failure is told and sets PictureRunFailed (each report clears it); the working state is as
// before the run.
void MakeReportPictures(Station& st);
// The real-image pictures (without the outline trace), the outline pictures.
void MakeRealImagePictures(Station& st);
// "&Real Image": a new frame, the real-image pictures with "Outline" off for the run.
void RealImagePictures(Station& st);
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
