#pragma once
#include <QString>

// Makes sure the program folder exists and holds the default files: every file of
// share/station/ that the folder does not have yet is copied in. Existing files are never
// touched. False (with the reason) when the folder cannot be made.
bool SeedProgramFolder(const QString& folder, const QString& shareFolder, QString* error);
// The default program folder under the user's data directory.
QString DefaultProgramFolder();
// share/station/ of the installation: next to the executable's build tree, or the source tree.
QString ShareFolder();
