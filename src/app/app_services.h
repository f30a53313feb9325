#pragma once
// Start-up, shutdown and the layout of the windows.
#include <QRect>
#include <QString>

class QWidget;
class Station;
class main14;

// ---- Start-up and shutdown ----
// Wires a station as the program runs it: the panels' and the runs' keys to the dispatchers,
// what the lower rooms tell to the rooms above them, the simulated stone to the stage, and the
// main window's view. Called once, right after the station is made (main() and every test).
void WireStation(Station& st);
// The ticks of "Show-&Debgg" and "Show-&Labels" from the marker file "\deb".
void ReadDebugMarkerFile(Station& st);
// The main window's load: defaults, settings, windows, controller link. A mesh file named on the
// command line is read into the scene and dropped again. Returns false (after a message) when the
// program folder cannot be used: the program must end.
bool LoadMainWindow(Station& st, const QString& commandLine = QString());
// The main window's unload: stops the machine, writes the files of the shutdown, closes the link.
void UnloadMainWindow(Station& st);

// ---- Main window layout ----
// Lays out the main window and the tool windows from "\winpos.txt" (twips, 15 per pixel).
// A missing or short file leaves the windows not yet read where they are.
void setwindowsize(Station& st);
// The screen rectangle a top-level window takes with its frame (assumed while the window
// manager has not framed it yet).
QRect WindowOuterRect(const QWidget* w);
// Moves a window that opens over the shown windows onto the screen, to the nearest place where
// it covers none of them; where no place holds it whole, to the one that keeps most of its width
// (its controls scroll), never lower than it is; where none is free, to the one that covers least
// of the windows a running job needs soonest. A window shown the first time is placed with the
// frame the window manager draws around the station's windows framed already, and moved back
// onto the screen once its own frame is drawn, where that reaches past it.
void PlaceOpenedWindow(Station& st, QWidget* w);
// From here on every window shown after start-up is placed as it shows by PlaceOpenedWindow, but
// the windows the layout shows at start-up and those that stand where their code puts them
// (KeepWindowWherePut). Called by WireStation.
void PlaceShownWindows(Station& st);
// Minimises the tool windows with the main window.
void MinimizeToolWindows(Station& st);

// ---- The fitting workspace's views ----
// The toolbar window with its results list and fit button connected to the fitting workspace.
main14& FittingToolbarWindow(Station& st);
// The fitting workspace's events (density check, results list, fields).
void WireFitting(Station& st);
