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
// "E&xit": stops the machine, saves the settings register and closes the main window, whose
// unload ends the program.
void ExitStation(Station& st);
