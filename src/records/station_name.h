#pragma once
// The name a station made for its rows in a shared results table belongs to the place it was
// made: the machine (its id) and the program folder (its device and inode number). "station_name.txt"
// of the program folder keeps the name on its first line and the place below it. A copy of the
// folder carries the file but neither the machine's id nor the folder's inode, so it can tell that
// the name is another station's; a folder renamed within its file system, a file system mounted
// again, or a host renamed keeps both, and so its name. A host name and a path alone prove nothing:
// another computer installed from the same image has both.
#include <QString>
#include <optional>

namespace records {

// The machine's id: the first line of `machineIdFile` when one is named (tests name one of their
// own), else the id the system keeps (/etc/machine-id); empty when there is none.
QString MachineId(const QString& machineIdFile = {});

// This place as a copy cannot carry it: the machine's id and the device and inode number of the
// file or folder at `path`, as "MACHINE:DEV:INO"; empty when it cannot be looked at. (Whose a copy
// is, such as a backup's, is judged by it, never by a host name and a path.)
QString PlaceMark(const QString& path, const QString& machineIdFile = {});

// Where a station runs.
struct StationPlace {
    QString Host;      // the host name
    QString Machine;   // the machine's id (/etc/machine-id); empty when unknown
    QString Folder;    // the program folder, its canonical path
    QString FolderId;  // the folder's device and inode number ("dev:ino"); empty when unknown

    static StationPlace Of(const QString& programFolder, const QString& machineIdFile = {});
    // The same computer: the same machine id where both are known; where neither is (a system
    // that keeps none), the same host name; otherwise not.
    bool SameMachine(const StationPlace& other) const;
    // Proven the same program folder: the same computer and the folder's own inode, on the same
    // device or at the same path (its file system mounted again). A host renamed or a folder
    // renamed within its file system is the same place; a copy, or another computer with the
    // same host name and path, is not.
    bool SameAs(const StationPlace& other) const;
    // What a database connection from this place calls itself (a short digest of the machine and
    // the folder's device and inode), so that a station can tell its own connections from another
    // place's.
    QString Tag() const;
    // "host:folder", as names were made before there was a kept file.
    QString FormerName() const { return Host + ":" + Folder; }
};

// What "station_name.txt" holds.
struct KeptStationName {
    QString Name;                        // empty when no file stands there or it holds no name
    std::optional<StationPlace> MadeAt;  // none in a file an earlier version kept (the name alone)
    QString Problem;                     // why a file that stands there is of no use; empty when it is
    // The name of the station whose program folder this one was copied from, when this station
    // made its own name for that reason (the notes of that station's rows here are a copy of its).
    QString CopyOf;
};

KeptStationName ReadKeptStationName(const QString& path);

// Keeps the name and its place in the file: written whole beside it and renamed into place. With
// `replace` false a file that stands there meanwhile is never replaced (its name then counts,
// returned); with `replace` true it is. `copyOf` as KeptStationName::CopyOf. The name kept, or
// empty with why.
QString KeepStationName(const QString& path, const QString& name, const StationPlace& place, bool replace,
                        QString& why, const QString& copyOf = {});

// What a kept name is to a station at `here`.
enum class KeptNameIs {
    Here,       // made in this place, as the file records it
    Moved,      // made in this place, proven (StationPlace::SameAs), now at another path or host
    Copied,     // not proven, and the folder it was made in on this machine still holds it: a copy
    Elsewhere,  // not proven: another computer, a folder whose first place is gone or cannot be
                // looked at, a folder put in place of the first one
    Unplaced,   // the file does not say where (an earlier version kept it)
};
// The verdict, and in `where` the place the name was made as the messages name it.
KeptNameIs JudgeKeptName(const KeptStationName& kept, const StationPlace& here, QString& where);

}  // namespace records
