#pragma once
// Services of 3D mapping and shape fitting.
#include "core/station.h"

void ClearFitterDrawTable(Station& st);

// ---- Captures and the fitting window, as the key dispatchers start them ----
// The 80-image rotation set (Ctrl+K): pictures 0..80 of one revolution into the stored frames,
// and with the "Real" setting 1, after the operator's OK, the real photos 81..161 of a second
// one. Esc or a frame that does not come stops it, turns the stage back and keeps no set.
void CaptureImageSet(Station& st);
// The real photos alone: pictures 81..161 of one revolution.
void CaptureRealImages(Station& st);
// The ring images (Ctrl+E): twice the ring image count of frames over one revolution, each
// written as "ring<k>.bmp" to the folder "ring1" of the data folder; the image set stays as it
// was.
void CaptureRingImageSet(Station& st);
// The fitting window's "Cancel Fit": the running fit stops at its next test.
void CancelFitClick(Station& st);
// The fitting window's view snapshots: the shape in its current pose and in each preset view,
// each saved as a picture (the main window's "LASER" label asks for them).
void Label52_Click(Station& st);
// The optimize results list Auto_Form19, moved to (left, top) and shown; with fill also filled
// from table OPTIMIZE (findpb01).
void ShowOptimizeResults(Station& st, int left, int top, bool fill);
// The rough directory operations: 0 save images and all data, 1 save images, 2 save all data,
// 3 load images and all data, 4 load images, 5 load all data, 6 delete.
void RoughDirectoryCommand(Station& st, int mode);
// The steps of the rough directory commands. SaveImageSet writes pictures 0..80 (81..160 with
// real photos) as "n.bmp" and the calibration copies "Pln_" and "Pln2_"; false (nothing told)
// when a picture or a copy could not be written. SavePlanRecords writes each results list line,
// restored into the plan its fit was made for, as record 1 of "k.dat" (k = 1, 2, ...) packed from
// that plan, and the calibration copies.
// LoadPlanRecords applies the folder's calibration copies and adds a results line for each
// record file "1.dat", "2.dat", ... up to the first missing one; a file that is not one good
// record is skipped and told.
bool SaveImageSet(Station& st, const QString& folder);
void SavePlanRecords(Station& st, const QString& folder);
void LoadPlanRecords(Station& st, const QString& folder);
// The fitting window's save of the rough as "1.3dd" of the folder; an empty folder is the
// program folder.
void ShapeFitterSaveAs(Station& st, const QString& folder);
// The fitting window's view snapshots again (the same run as Label52_Click).
void RefreshFitterViews(Station& st);
