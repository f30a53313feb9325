#pragma once
// The stone data export: chosen values of "out.txt" written, in the order of a template, into an
// export file for an outside system, laid out by a named export profile. The profiles live in the
// user's settings under "SOFTWARE/Quarel/brimtok/<profile>", beside "LastProfile" and the
// supervisor password's hash.
#include <QString>
#include <QStringList>

#include "core/station.h"

struct ExportProfile {
    QString ExpPath;        // export folder
    int ExProcedure = 0;    // 0 a file per stone, 1 append, 2 overwrite
    QString AppendFile;     // file name (no extension) for procedure 1
    QString OverWriteFile;  // file name (no extension) for procedure 2
    int FileTypes = 0;      // 0 ".txt", 1 ".csv"
    int DataFormat = 0;     // 0 ROW, 1 COLOUMN
    bool IncludeBookmark = false;
    bool IncludeSymbol = false;
    bool IncludeTag = false;
    QString Symbol;  // one character
    QString Tag;
    bool operator==(const ExportProfile&) const = default;
};

// The profile names, in the store's order.
QStringList GetProfiles(Station& st);
QString LastProfile(Station& st);
void SetLastProfile(Station& st, const QString& name);
// A profile's values; a missing profile or value reads as the defaults.
ExportProfile ReadExportProfile(Station& st, const QString& name);
// Why a name cannot be a profile's (empty, "/" or "\"); empty when it can.
QString ProfileNameProblem(const QString& name);
// Writes the profile's eleven values under its name (an existing profile of that name is
// overwritten). False, with a message, for a name ProfileNameProblem refuses.
bool SaveExportProfile(Station& st, const QString& name, const ExportProfile& profile);
// Deletes that profile's values and nothing else. False for an empty or refused name.
bool DeleteExportProfile(Station& st, const QString& name);

// The supervisor password of the export window's "&Password...": kept as a salted PBKDF2-SHA256
// hash, never as the password. With none stored no password matches.
void SetSupervisorPassword(Station& st, const QString& password);
bool SupervisorPasswordMatches(Station& st, const QString& typed);

enum class ExportResult {
    Exported,     // the export file was written; the export window closes
    Stopped,      // a check stopped the export (the message was shown); the window stays
    CloseWindow,  // "out.txt" is missing: the window closes
};
// Exports the current stone's "out.txt" with the profile; identifier names the file of
// procedure 0 and must be one file-name component.
ExportResult ExportStoneData(Station& st, const ExportProfile& profile, const QString& identifier);
// The export file's path for the profile and identifier (not checked).
QString ExportFilePath(const ExportProfile& profile, const QString& identifier);

class FrmDiaData;
// The export window "Dia-Data Export", made and loaded on first use and shown. No command of the
// station opens it.
FrmDiaData& ShowStoneDataExport(Station& st);
