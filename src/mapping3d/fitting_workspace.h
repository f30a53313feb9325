#pragma once
// The fitting workspace: what the never-shown fitting window owns and shows. Its handlers run on
// a Station with or without the window; the window frmShapeFitter shows these fields and writes
// them back from the operator's edits only.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "mapping3d/fit_results.h"
#include "mapping3d/fitting_services.h"
#include "mapping3d/mapping3d_services.h"

class clsFitter;
class clsObject;
class clsPreDefObject;
class clsTransformer;
class SettingsStore;

// The lines of the shape type list cboShapeType: text and type code.
struct ShapeTypeLine {
    const char* Text;
    int Code;
};
extern const std::array<ShapeTypeLine, 11> ShapeTypeLines;

struct FittingOptions {
    bool FitWhilePos = true;  // chkFitWhilePos, and chkPosFWP with it
    bool CourseRot = true, FineRot = true, FindInit = true, FinalJog = true;
    int FitOption = 0;                           // 0 "Binary Search", 1 "Full Fit", -1 neither chosen
    std::array<bool, 3> LockShift{}, LockRot{};  // X, Y, Z
};

// The window's value fields, as its controls hold them.
struct FittingFields {
    int ShapeTypeRow = -1;  // the selected line of cboShapeType
    QString TopAngle, BottomAngle, Girdle, CrownHt, Taper, AspectRatio, Corner, nnn1;
    QString Radius = "5";
    QString Enlarge;  // scrEnlarge
    int ShapeRotX = 0, ShapeRotY = 0, ShapeRotZ = 0;
    bool TaperEnabled = true, AspectRatioEnabled = true;
    QString ObjDesc, ObjComments;
    QString Density = "1";
    int Resolution = 1, PlaneHt = 5, LightBGCutoff = 64, DarkBGCutoff = 32;
    bool LockSize = true;      // "&Lock Size" (mnusetbase)
    bool HideResults = false;  // "Hide &Results" (hidere)
    bool Debug = false;        // Check1
    FittingOptions Options;
    int ViewRotX = 0, ViewRotY = 0, ViewRotZ = 0;       // scrViewRotX .. Z, -180..180
    int Preset = -1;                                    // the chosen OPTPRESET
    int PlaneY = 0, PlaneYMin = -150, PlaneYMax = 150;  // scrY
    int PlaneNo = 1;                                    // scrPlaneNo
    // Labels and the status bar's panels.
    QString ObjWeight, ShapeWeight, Yield, Diameter, Weight, PlaneText;
    QString Status, YieldPanel;
    bool RoughOk = false, ShapeOk = false;
    // Frames.
    bool FittingFrame = true, SettingsFrame = false, SplitFrame = false, FitSettingsFrame = false;
    bool CreateFrame = false, SetBaseMode = false, SplitMode = false;
    bool RestoreEnabled = false, DeleteEnabled = false;
    // The window's place from the settings store (twips there, pixels here); the size only while
    // "&Lock Size" is checked. Null: not stored.
    QRect Place;
};

struct FittingWorkspace {
    explicit FittingWorkspace(Station& st);
    ~FittingWorkspace();

    bool Loaded = false;
    std::shared_ptr<clsObject> Rough;        // mobjRough, none until a rough is taken
    std::shared_ptr<clsPreDefObject> Shape;  // mobjPreDef
    std::unique_ptr<clsFitter> Fitter;       // mobjFitter
    std::vector<clsFitResults> Results;      // mcolResults; a line's Index counts from 1
    std::vector<clsFitResults> DefaultSets;  // "ShapeDft1" .. "ShapeDft20", read and kept
    std::shared_ptr<clsTransformer> View;    // mobjView
    QStringList Recent;                      // mcolRecent, most recent first, at most 5
    QString SourceFolder;                    // of the image set
    int ShiftX = 0, ShiftY = 0, ShiftZ = 0;  // read at load
    FittingFields F;
    // The display picDisplay: W x H pixels, logical (0, 0) in its centre, Y up.
    QImage Display;
    bool SuppressRebuild = false;  // ShapeChange does nothing while set
    bool PresetRunning = false;    // view field changes are not the operator's own view
    // The toolbar window's "S" box as the fit button last read it: straight fits only.
    int StraightFits = 0;
};

// The display's size.
constexpr int FittingDisplayWidth = 480, FittingDisplayHeight = 400;

// The workspace, loaded by this first call into it.
FittingWorkspace& Fitting(Station& st);
// The settings store the workspace reads and writes: the user's own under the application title
// (a user's first use takes the values an existing "registry.ini" of the program folder holds).
// A store that is no settings file (a named pipe, a folder) is said once to the operator; the
// workspace then starts from its defaults and its unload writes nothing.
extern const char* const FittingSettingsTitle;
SettingsStore OpenFittingSettings(Station& st);

// ---- Window and settings ----
void ApplyFitterOptions(Station& st);  // FindInitialPosition, LockOptions, FitOptions
void ShowPanels(Station& st, int mask);
void HideResultsToggle(Station& st);
void SetFitOptions(Station& st, const FittingOptions& options);
void ShapeTypeClick(Station& st, int row);  // cboShapeType_Click
bool txtRadius_Validate(Station& st);       // true: cancel

// ---- View ----
void optPreset_Click(Station& st, int index);
void SetViewRotation(Station& st, int axis, int value);  // scrViewRot{X,Y,Z}_Change
void SetPlaneField(Station& st, int value);              // scrY
void SetPlaneNumber(Station& st, int value);             // scrPlaneNo
void Draw_Shape(Station& st);
// Draws the shape's visible facets on `picture` (W x H, centre origin, Y up).
void Draw3D_Shape(const clsPreDefObject& shape, QImage& picture);

// ---- Shape and fits ----
void ShapeChange(Station& st);
void cmdCrtShape_Click(Station& st);
void Init_Shape(Station& st);
void ShowYield(Station& st);
void ShowShapeParameters(Station& st);
void SetShapeRotation(Station& st, int axis, int value);  // scrShapeRot{X,Y,Z}_Change
void cmdQuickFit_Click(Station& st);
void cmdFindBest_Click(Station& st);
void cmdAdjShift_Click(Station& st);
void cmdJogFit_Click(Station& st);
void cmdTestFit_Click(Station& st);
void cmdTestPlane_Click(Station& st);
void cmdShapeSave_Click(Station& st);
void cmdPosReset_Click(Station& st);
void cmdPosResetShift_Click(Station& st);
void mobjFitter_Finished(Station& st);
// The results line's text: shape name, diameter in mm, yield in per cent.
QString FitResultText(const clsFitResults& fit, float diameterMm);

// ---- Rough ----
void NewRough(Station& st);
void SetObjectDescription(Station& st, const QString& text);  // txtObjDesc_LostFocus
void SetObjectComments(Station& st, const QString& text);     // txtObjComments_LostFocus
// The image-set calibration records "pln_" and "pln2_" of a folder: each must be 200 bytes
// (100 16-bit values) with a calibration factor above 0. Empty when they are usable, else why not.
QString ImageSetCalibrationProblem(const QString& folder);
// Copies a folder's calibration records "pln_" and "pln2_" (any case) into the program folder as
// "Pln_" and "Pln2_" and applies them once in place of the station's own; nothing when the folder
// holds none, and the operator is told when they are not usable.
void UseImageSetCalibration(Station& st, const QString& folder);
// A file of `folder` named `name` in any case; empty when there is none.
QString FileInAnyCase(const QString& folder, const QString& name);
// The folder of the file last chosen in the main window's file dialog; the data folder before
// one was chosen.
QString DialogFolder(const Station& st);
