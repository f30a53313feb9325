#pragma once
// Services of 3D mapping and shape fitting.
#include "core/station.h"

void ClearFitterDrawTable(Station& st);

// ---- Captures and the fitting window, as the key dispatchers start them ----
// The 80-image rotation set (Ctrl+K) and the ring images (Ctrl+E).
void CaptureImageSet(Station& st);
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
// The fitting window's save of the rough as "1.3dd" of the folder; an empty folder is the
// program folder.
void ShapeFitterSaveAs(Station& st, const QString& folder);
// The fitting window's view snapshots again (the same run as Label52_Click).
void RefreshFitterViews(Station& st);
