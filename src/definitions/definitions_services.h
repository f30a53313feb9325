#pragma once
// Services of the settings records and calibration.
#include <QString>
#include <QStringList>

#include "core/station.h"
#include "definitions/general_slots.h"
#include "definitions/record_editor.h"

// Loads and applies the settings records at start-up (no window shown, no operator access):
// general settings, both calibrations, the class tables.
void ApplyStartupSettings(Station& st);

// ---- Problems met while reading records without a window ----
// Each entry names the file and what went wrong; the caller tells the operator once.
struct DefinitionProblems {
    QStringList Lines;
    void Add(const QString& fileName, const QString& why);
    // Shows one message when there is anything to tell; clears the list.
    void Tell(Station& st);
};

// ---- General settings "CLRS" ----
// A general setting as applied (the value in effect).
inline double Setting(const Station& st, GeneralSlot slot) {
    return st.definitions.GeneralSettings[SlotIndex(slot)];
}
// Applies the record to GeneralSettings and the program values, with the fixed overrides.
void ApplySettingsRecord(Station& st, const EditorRecord& rec);
// Reads "CLRS" and applies it; nothing is written. A file that cannot be read applies a record
// of zeros (values 0 and the overrides).
void LoadGeneralSettings(Station& st, DefinitionProblems& problems);
// The settings window's closing steps after the apply (caption, plan placement, data file).
void FinishSettingsUnload(Station& st);
// "   Orvik ZUN Bruter" and the fancy and table-blocking variants.
QString MachineCaption(const Station& st);
// The caption text of general settings slot n (as the settings window labels its box).
QString SettingsSlotCaption(int slot);

// ---- Per-shape tables ----
enum class ShapeTableKind { CutClass, Symmetry, Standards, AutoPlan };
// Base name of a table file for a shape (1..12), e.g. "clas_m".
QString ShapeTableBaseName(ShapeTableKind kind, int shape);
// The file name with LanFolderPrefix in front, trimmed: "clas_m" or "\co\clas_m".
QString ShapeTableFileName(const Station& st, ShapeTableKind kind, int shape);
// The shape's name ("Brilliant" .. "SqrRad") and its girdle allowance slot of GeneralSettings.
QString ShapeName(int shape);
GeneralSlot GirdleAllowanceSlot(int shape);
// Opening steps shared by the table windows: forces the current plan's shape into 1..12 and sets
// CurrentWeightAdjust; with names also CurrentGirdleAllowance and CurrentShapeName. Returns the
// shape.
int PrepareShapeTableOpen(Station& st, bool setGirdleAndName);
// Sets CurrentWeightAdjust, CurrentGirdleAllowance and CurrentShapeName for the current plan's
// shape (what applying a plan's shape does).
void SetCurrentShapeValues(Station& st);
// Force the current plan's shape into 1..12 and put it in force: weight adjustment, girdle
// allowance, the shape's standards file (result-record layout, read-only); after start-up also
// releases the key lock.
void ApplyPlanShape(Station& st);

void ApplyCutClassRecord(Station& st, const EditorRecord& rec);
void ApplySymmetryRecord(Station& st, const EditorRecord& rec);
void ApplyHotKeyRecord(Station& st, const EditorRecord& rec);
void ApplyAutoPlanRecord(Station& st, const EditorRecord& rec);
// Derived columns of the standards and auto-plan windows: total height and table of row j
// from the box texts. The table text is empty when the crown angle is 0 (the box keeps its text).
QString DerivedTotalHeightText(const EditorRecord& rec, int row);
QString DerivedTableText(const EditorRecord& rec, int row);
// Recomputes both derived columns of all twelve rows in the record's texts. A derived slot of a
// row whose entered boxes were edited counts as edited.
void RecomputeDerivedColumns(EditorRecord& rec);
// The pavilion-height label of a cut-class pavilion angle: 50 x tan(angle), "0.00".
QString PavilionHeightLabel(double angle);

// Reads and applies the tables of the current plan's shape without a window; nothing is written.
// A table that cannot be read applies zeros (as a new table) and is named in problems.
void LoadCutClassTable(Station& st, DefinitionProblems& problems);
void LoadSymmetryTable(Station& st, DefinitionProblems& problems);
void LoadStandardsTable(Station& st, DefinitionProblems& problems);
void LoadAutoPlanTable(Station& st, DefinitionProblems& problems);
// A change of the current plan's shape: cut-class then symmetry table, problems told at once.
void LoadShapeClassTables(Station& st);

// ---- Camera calibration "PLN", "PLN2" ----
QString Calibration1FileName(const Station& st);  // "PLN" or "Pln_"
QString Calibration2FileName(const Station& st);  // "PLN2" or "Pln2_"
// Factor = whole + hundredths / 100 of the pair that the set chooses; 0 or less gives 1.
double CalibrationFactor(const std::array<double, 100>& slotValues, int calibrationSet);
// While LiveCalibrationSave is set, replaces the live slots of a calibration record by the
// current values (they count as edited).
void PutLiveCalibration1(Station& st, EditorRecord& rec);
void PutLiveCalibration2(Station& st, EditorRecord& rec);
void ApplyCalibrationRecord(Station& st, const EditorRecord& rec);
void ApplyTopCalibrationRecord(Station& st, const EditorRecord& rec);
// The calibration records a new program folder starts with.
QByteArray DefaultCalibration1Record();
QByteArray DefaultCalibration2Record();
// Reads and applies a calibration record without a window (nothing written). A record that
// cannot be read is named in problems; during start-up the default record is applied in its
// place, later the values in force stay.
void LoadCalibration1(Station& st, DefinitionProblems& problems);
void LoadCalibration2(Station& st, DefinitionProblems& problems);
// Loads a calibration record, puts the live values in and writes it back, then applies it
// (the calibration windows loaded and unloaded with LiveCalibrationSave set).
bool SaveLiveCalibration1(Station& st);
bool SaveLiveCalibration2(Station& st);
// The main window's unload: Calibration-2, then Calibration-1, with live values.
void SaveLiveCalibration(Station& st);
// Calibration-2 then Calibration-1 applied again (image sets, toolbar).
void ReloadCalibrations(Station& st);

// Gauge calibration of the side camera from a gauge of known diameter.
struct GaugeOutcome {
    bool Calibrated = false;
    QString NewText;    // the new diameter text as asked about
    double Factor = 0;  // pixels per mm from the gauge before storing
    double Whole = 0, Hundredths = 0;
};
// The old diameter in mm of the current plan ("0.000" in the dialog).
double GaugeOldDiameter(const Station& st);
// Asks the question and, on Yes, stores the new factor through Calibration-1. A diameter that is
// not a number or negative, or another calibration set in force, is refused with a message and
// changes nothing.
GaugeOutcome CalibrateGaugeDiameter(Station& st, const QString& newText);

// ---- File definition "comp.cfg" ----
// True for one plain file-name component (no separators, "..", ":", control characters).
bool IsPlainFileName(const QString& name);
// Applies the record; false (with a message, nothing applied) when the data file name is not a
// plain file name.
bool ApplyFileDefinition(Station& st, const EditorRecord& rec);
void LoadFileDefinition(Station& st, DefinitionProblems& problems);

// ---- Windows ----
enum class DefinitionWindow { CLRS, clas, mxmn1, set0, pet0, filldef, form1, rec2, txtnm };
// Loads the window (once) and shows it; the window is returned.
QWidget* ShowDefinitionWindow(Station& st, DefinitionWindow which);

// ---- Windows the key dispatchers open ----
// The critical pointers window crit, shown.
void ShowCriticalPointersWindow(Station& st);

// ---- Class definers and hot-key libraries (the hidden items of the Window menu) ----
// The cut class definer Auto_Form15 and the symmetry class definer Auto_Form14, shown.
void ShowCutClassDefiner(Station& st);
void ShowSymClassDefiner(Station& st);
// The hot-key library window Auto_Form9 ("ALT+FUNCTION KEY"), shown.
void ShowHotKeyLibraries(Station& st);
// The library names of "\DBases\HotKeys.mdb" put into the register editor's list "Library"
// (start-up, and the hot-key window's "CL&OSE"). A database that cannot be read is named and
// leaves the list empty.
void GetLibrary(Station& st);
