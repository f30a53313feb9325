#pragma once
// The name a station made for its rows in a shared results table belongs to the place it was
// made: the host and the program folder. "station_name.txt" of the program folder keeps the name
// on its first line and the place below it, so a copy of the folder (which carries the file) can
// tell that the name is another station's, and a folder moved can tell that it is its own.
#include <QString>
#include <optional>

namespace records {

// Where a station runs.
struct StationPlace {
    QString Host;      // the host name
    QString Machine;   // the machine's id (/etc/machine-id); empty when unknown
    QString Folder;    // the program folder, its canonical path
    QString FolderId;  // the folder's device and inode number ("dev:ino"); empty when unknown

    static StationPlace Of(const QString& programFolder);
    // The same host and program folder.
    bool SameAs(const StationPlace& other) const { return Host == other.Host && Folder == other.Folder; }
    // The same computer: the same machine id where both are known, else the same host name.
    bool SameMachine(const StationPlace& other) const;
    // What a database connection from this place calls itself (a short digest of host and
    // folder), so that a station can tell its own connections from another place's.
    QString Tag() const;
    // "host:folder", as names were made before there was a kept file.
    QString FormerName() const { return Host + ":" + Folder; }
};

// What "station_name.txt" holds.
struct KeptStationName {
    QString Name;                        // empty when no file stands there or it holds no name
    std::optional<StationPlace> MadeAt;  // none in a file an earlier version kept (the name alone)
    QString Problem;                     // why a file that stands there is of no use; empty when it is
};

KeptStationName ReadKeptStationName(const QString& path);

// Keeps the name and its place in the file: written whole beside it and renamed into place. With
// `replace` false a file that stands there meanwhile is never replaced (its name then counts,
// returned); with `replace` true it is. The name kept, or empty with why.
QString KeepStationName(const QString& path, const QString& name, const StationPlace& place, bool replace,
                        QString& why);

// What a kept name is to a station at `here`.
enum class KeptNameIs {
    Here,       // made in this place
    Moved,      // made in another folder of this machine, which no longer holds it: moved here
    Copied,     // made in another folder of this machine, which still holds it: this is a copy
    Elsewhere,  // made on another machine, or where this station cannot look: moved or copied
    Unplaced,   // the file does not say where (an earlier version kept it)
};
// The verdict, and in `where` the place the name was made as the messages name it.
KeptNameIs JudgeKeptName(const KeptStationName& kept, const StationPlace& here, QString& where);

}  // namespace records
