#pragma once
// Services of the application core that other subsystems call.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

#include "base/numeric.h"
#include "base/record_file.h"
#include "core/station.h"
#include "base/text_files.h"

class main1;
class QObject;
class QWidget;

// ---- Operator state and start-up defaults ----
void InitDefaults(Station& st);
// The second pass of defaults that the main window's load makes (text tables, plan defaults).
void InitSecondPassDefaults(Station& st);
void InitTextTables(Station& st);
void ReleaseCommandLock(Station& st);
// Fills the per-shape suffixes "_57", "_m", ... of st.core.ShapeSuffixes.
void FillShapeSuffixes(Station& st);
// The main window, created on first use (app/ makes it and wires its signals).
main1& GetMain1(Station& st);

// ---- Files that could not be used as they stand ----
// Tells the operator about a file (problem names it first): during start-up the line joins the
// one start-up message; otherwise it is shown at once under the title.
void ReportFileProblem(Station& st, const QString& problem, const QString& title);
// The one start-up message of every file problem collected; nothing when there was none.
void TellStartupProblems(Station& st);
// A quoted value cut to a short excerpt, so that a damaged file cannot fill a message.
QString Excerpt(const QString& text, int maxChars = 40);
// The file name as the operator knows it: the path inside the program folder.
QString FileLabel(const Station& st, const QString& path);
// A picture file (BMP, JPEG, PNG), read only when it is a regular file of a sane size: a named
// pipe or a folder in its place gives a null picture at once.
QImage ReadPictureFile(const QString& path);

// ---- Information box ----
// The title of the station's information messages.
extern const char* const InformationTitle;
void ShowInformation(Station& st, const QString& text);

// ---- Services of the main window that other Parts complete ----
// Clears the highlight of the result boxes and redraws.
void ClearFieldHighlight(Station& st);
// Ticks (or unticks) item `item` of the Plan menu ("Plan-&1", "Plan-&2").
void SetPlanMenuItemChecked(Station& st, int item, bool checked);
// Ticks (or unticks) item `item` (0 "Wireframe", 1 "Solid", 2 "Shaded") of the draw-style menu.
void SetDrawStyleMenuItemChecked(Station& st, int item, bool checked);
// Enables and ticks the settings items of the main window's menus by the settings access and
// "Allow"; nothing without a main window.
void UpdateSettingsMenus(Station& st);
// The rotation dial on the bruting panel (made with the panel): rounds the angle offset to two
// decimals and draws the dial again. Nothing more while there is no bruting panel.
void drawcir(Station& st);

// ---- Wheel notches ----
// Modifier codes of a mouse or wheel event: Shift 1, Ctrl 2, Alt 4, added.
int ModifierCode(Qt::KeyboardModifiers modifiers);
// One notch on a value box: the box's number (0 when it holds none) moved by f x direction x step,
// f by the modifiers held (none or Shift 0.1, Ctrl 0.2, Shift+Ctrl 0.5, Alt 0.3, Shift+Alt 1,
// Ctrl+Alt 2, anything else 0.1). The new text; "0" for a result below 0.
QString TextBoxWheelValue(const QString& text, int direction, int modifier, double step);
// One notch over wheel picture `index` (0 plan 0 x, 1 plan 1 x, 2 angle offset, 3 brut line,
// 4 X-line) toward direction +1 (away from the operator) or -1; Ctrl is tested before Shift.
// The angle offset and the brut line stay while a bruting run runs. The proportions are
// refreshed after every notch.
void WheelAction(Station& st, int index, int direction, int modifier);

// Pops up the main window's "Laborator&y" menu at `globalPos` (screen coordinates).
void PopupLaboratoryMenu(Station& st, const QPoint& globalPos);

// ---- Main window ----
// "E&xit": stops the machine, saves the settings register and closes the main window, whose
// unload ends the program.
void ExitStation(Station& st);
// The measuring view's press handler (button: left 1, right 2, middle 4; shift: Shift 1, Ctrl 2,
// Alt 4; position in view pixels), as the view and the windows laid over it hand it on.
void MeasuringViewPress(Station& st, int button, int shift, double x, double y);
// The weight label Label1 (7) shows the weight of the last refresh.
void ShowMainWeightLabel(Station& st);
// What other rooms may ask of the main window. Unless it says otherwise, each does nothing (or
// answers empty) while there is no main window: none is made for them.
bool MainWindowExists(const Station& st);
bool IsMainWindow(const Station& st, const QWidget* w);
// The main window's paint: redraws the overlay (plans, guide lines, dial) and shows it.
void RepaintMainWindow(Station& st);
// Shows the main window and its measuring view again as they are drawn, without a redraw.
void UpdateMainWindow(Station& st);
// Makes the main window the active window; gives it the keyboard focus.
void ActivateMainWindow(Station& st);
void SetMainWindowFocus(Station& st);
void ShowMainWindow(Station& st);
bool MainWindowMinimised(const Station& st);
QRect MainWindowGeometry(const Station& st);
// The main window's title caption.
void SetMainWindowTitle(Station& st, const QString& title);
// The pointer shape over the main window.
void SetMainWindowCursor(Station& st, Qt::CursorShape shape);
// The measuring view: its size, and a picture of what it shows (video, still and overlay).
QSize MeasuringViewSize(const Station& st);
QImage GrabMeasuringView(Station& st);
// The still shown instead of the live video (frozen view, preview); null while live. Setting it
// repaints the view.
QImage MainBackgroundPicture(const Station& st);
void SetMainBackgroundPicture(Station& st, const QImage& picture);
// The "FROZEN" marker over the measuring view.
void ShowFrozenMarker(Station& st, bool shown);
// Drops the still and its marker: the view shows the live video again.
void ClearBackgroundPicture(Station& st);
// Sets measurement's ViewFrozen, with or without a main window; the Video menu's Freeze item
// mirrors it: "Un&Freeze" while frozen, "&Freeze" while live.
void SetViewFrozen(Station& st, bool frozen);
// The main window's progress bar shows measurement's Progress (made on first use).
void ShowMainProgress(Station& st);
// The progress bar placed at `top`, `width` wide, at its own height.
void PlaceMainProgress(Station& st, int top, int width);
// The measuring view's magnifier: flips it and answers whether it was shown; with no magnifier
// nothing changes and the answer is `otherwise`.
bool ToggleMagnifier(Station& st, bool otherwise);
// Whether the magnifier is shown (false without one).
bool MagnifierShown(const Station& st);
// Shows or hides the magnifier with its readouts Labelx and labely; shown, it moves to the top
// left corner of the measuring view. Nothing without a main window.
void ShowMagnifier(Station& st, bool shown);
// Pops up the main window's "&Operations" menu at `globalPos` (screen coordinates).
void PopupOperationsMenu(Station& st, const QPoint& globalPos);
// Stops or starts the main window's 500 ms clock (Timer4); answers whether it was running.
bool SetMainClockRunning(Station& st, bool running);
// Runs `tick` on the main window's 500 ms blink timer while `receiver` lives.
void OnMainBlinkTick(Station& st, QObject* receiver, std::function<void()> tick);
