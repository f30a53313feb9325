#pragma once
// Services of the main window, for app/, which wires the station, and for the window itself. The
// rooms below reach the main window only through the station's view (core/main_view.h).
#include <QPoint>
#include <functional>
#include <memory>

#include "core/station.h"

class main1;

// ---- Start-up values ----
void InitDefaults(Station& st);
// The second pass of defaults that the main window's load makes (text tables, plan defaults).
void InitSecondPassDefaults(Station& st);
void InitTextTables(Station& st);

// ---- The window ----
// "E&xit": stops the machine, saves the settings register and closes the main window, whose
// unload ends the program. A marking run, a homing or the manual marking sequence that goes on is
// stopped first, and Exit's steps follow once it has (EndWaitsForMarkingTable).
void ExitStation(Station& st);
// The end of the station (Exit, the close box, a signal) asked for. When a marking run, a homing
// or the manual marking sequence goes on, it is asked to stop as Esc asks it (the laser off at
// once), nothing of the marking table starts any more, and `then` runs once it has stopped and
// given the machine back (its end reads the input it left first), or after a few seconds at most:
// true, and the caller's end waits for `then`. True with `then` dropped while another end waits
// already. False when the caller ends at once: nothing goes on, or the wait is over.
bool EndWaitsForMarkingTable(Station& st, std::function<void()> then);
// The main window, made on first use; st.events.MainWindowMade is told once it is made.
main1& GetMain1(Station& st);
// The station's view of the main window: each service does nothing (or answers empty) while
// there is no main window.
std::unique_ptr<MainView> MakeMainWindowView(Station& st);
// Redraws the overlay (plans, guide lines), the bruting panel's dial with it, and shows them.
void RedrawOverlay(Station& st);

// ---- Labels and menus ----
// The weight label Label1 (7) shows the weight of the last refresh.
void ShowMainWeightLabel(Station& st);
// Clears the highlight of the result boxes and redraws.
void ClearFieldHighlight(Station& st);
// The Plan menu's and the draw-style menu's items show core's ticks.
void ShowMenuTicks(Station& st);
// Enables and ticks the settings items of the main window's menus by the settings access and
// "Allow"; nothing without a main window.
void UpdateSettingsMenus(Station& st);
// Pops up the "Laborator&y" or the "&Operations" menu at `globalPos` (screen coordinates).
void PopupLaboratoryMenu(Station& st, const QPoint& globalPos);
void PopupOperationsMenu(Station& st, const QPoint& globalPos);

// ---- The measuring view ----
// The measuring view's press handler (button: left 1, right 2, middle 4; shift: Shift 1, Ctrl 2,
// Alt 4; position in view pixels), as the view and the windows laid over it hand it on.
void MeasuringViewPress(Station& st, int button, int shift, double x, double y);
