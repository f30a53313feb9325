#pragma once
#include <QIcon>
#include <QString>

// Makes sure the program folder exists and holds the default files: every file of
// share/station/ that the folder does not have yet is copied in. Existing files are never
// touched, nor is a link in a default file's place (one that leads nowhere included). False
// (with the reason) when the default files are not there (an empty shareFolder) or the folder
// cannot be made.
bool SeedProgramFolder(const QString& folder, const QString& shareFolder, QString* error);
// The default program folder under the user's data directory.
QString DefaultProgramFolder();
// What stops the station from starting on the folder it is given: an argument of its command line
// (the folder of --folder above all), or without --folder the environment variable the default
// folder is taken from (XDG_DATA_HOME, else HOME), that holds a byte which is not UTF-8; or such a
// folder that is relative, in a current folder whose path holds one. Qt reads each as UTF-8, with
// U+FFFD in that byte's place, and the station would make and use a folder of that other name.
// Empty when there is none.
QString NameNotUtf8(int argc, char** argv);
// share/station/ beside the running program: ../share/station of its folder (an installation,
// or a build folder inside the source tree), or share/station in its folder (the link the build
// makes). Empty when there is none.
QString ShareFolder();
// The station's icon in its sizes: the installed ones (../share/icons/hicolor/SIZE/apps of the
// program's folder) or, in a build folder inside the source tree, those of ../dist. Null when
// none is found.
QIcon StationIcon();
