#pragma once
// The menu bar of the main window: the whole tree, the settings items' states by the settings
// password, the toggles of the Window menu and the shutdown of "E&xit".
#include <QString>

class Station;
class main1;
class QAction;
class QMenu;

// Builds the menus of the main window (its constructor calls it).
void BuildMainMenus(Station& st, main1& w);
// The item of the main window's menus with the object name, or null (also without main window).
QAction* MainMenuItem(Station& st, const QString& name);

// ---- The hidden "3D-Settin&gs" menu; each ends with the main window's repaint ----
// "Color White" (0), "Color Random" (1), "Color Gradient" (2): the current mesh's colours.
void mnuColorOption_Click(Station& st, int index);
// "Light": its tick flipped and the current light switched to match.
void mnuLight_Click(Station& st);
// "Wireframe" (0), "Solid" (1), "Shaded" (2): the draw style, the ticks following it.
void mnuDrawStyleOption_Click(Station& st, int index);
// "Double-Sided" (0), "Metallic" (1), "Atmosphere" (2), "Color-Correct" (3): the item's tick
// flipped and the current camera's flag set to match.
void mnuDrawModeOption_Click(Station& st, int index);
