#pragma once
// Services of the fitting workspace: the rough and the polished shape fitted into it, the fitter,
// the stored fits and their results list, the view and its snapshots. The workspace is loaded by
// the first call into it (its settings read from the settings store) and unloaded, its settings
// written, with the main window.
#include <QString>

#include "core/station.h"

// ---- Load and unload ----
void LoadFittingWorkspace(Station& st);  // nothing when it is loaded
bool FittingWorkspaceLoaded(const Station& st);
void UnloadFittingWorkspace(Station& st);  // nothing when it is not loaded

// ---- Rough and image set ----
// Opens "1.3dd" of the folder of the file last chosen in the main window's file dialog (the data
// folder before one was chosen) as the rough ("L&oad").
void MnuOpen_Click(Station& st);
// Writes the rough as "1.3dd" of `folder` (an empty folder: the program folder). False when
// there is no rough or the write failed (told).
bool MnuSaveAs_Click(Station& st, const QString& folder);
void mnuRecent_Click(Station& st, int index);
// Loads pictures 0..80 of a folder the operator chooses as the image set.
void loadimages(Station& st);
// Builds the rough from the loaded image set ("OK" of "3D Object Creation").
void InitCreate(Station& st);
// The density check of the density box; returns the cancel flag.
bool txtDensity_Validate(Station& st, bool cancel);

// ---- Shape, fits and the results list ----
void convertto_Click(Station& st);  // "Shape Ref": the current plan into the shape
void ShowShapeSize(Station& st);    // the shape into the current plan
// Stores the shape as a fit and inserts its results list line; the yield stored is returned
// (`yield` stands when no weight gives one).
float AddResult(Station& st, float yield);
void cmdRstCfg_Click(Station& st);     // "Restore"
void cmdDelResult_Click(Station& st);  // "Delete"
void cmdAdj4Shift_Click(Station& st);  // the L/W sweep
// The results list's selection as the operator set it.
void SelectFitResults(Station& st, const std::vector<bool>& selected);
// A key (Windows key code) on the toolbar window's results list: Delete 46, Insert 45, Enter 13,
// "C" 67; a click on it and a double click.
void FitResultListKey(Station& st, int keyCode);
void FitResultListClick(Station& st);
void FitResultListDoubleClick(Station& st);
// The toolbar window's fit button Image13, with its "S" box.
void FitButtonClick(Station& st, bool straightFits);
