#pragma once
// The name a station made for its rows in a shared results table belongs to the place it was
// made: the machine (its id) and the program folder (its device and inode number). "station_name.txt"
// of the program folder keeps the name on its first line and the place below it. A copy of the
// folder carries the file but neither the machine's id nor the folder's inode, so it can tell that
// the name is another station's; a folder renamed within its file system, a file system mounted
// again, or a host renamed keeps both, and so its name. A host name and a path alone prove nothing:
// another computer installed from the same image has both. A computer whose id is missing or new
// at each boot keeps its name where all else of the place is as kept, and is told once.
#include <QString>
#include <QStringList>
#include <optional>

namespace records {

// The files the machine's id is read from, in order: systemd's, then D-Bus's (a copy of it, or the
// only one on a system without systemd).
QStringList SystemMachineIdFiles();

// The machine's id: the first of `files` (the system's when none are named; tests name their own)
// that holds one, trimmed; an empty file, one that reads "uninitialized" (a first boot not done)
// or one that cannot be read holds none. Empty when none does: the id is unknown.
QString MachineId(const QStringList& files = {});

// This place as a copy cannot carry it: the machine's id and the device and inode number of the
// file or folder at `path`, as "MACHINE:DEV:INO"; empty when it cannot be looked at. (Whose a copy
// is, such as a backup's, is judged by it, never by a host name and a path.)
QString PlaceMark(const QString& path, const QStringList& machineIdFiles = {});

// Where a station runs.
struct StationPlace {
    QString Host;      // the host name
    QString Machine;   // the machine's id (/etc/machine-id); empty when unknown
    QString Folder;    // the program folder, its canonical path
    QString FolderId;  // the folder's device and inode number ("dev:ino"); empty when unknown
    // The machine's id was found missing or changed where all else of the place was as kept (a
    // computer whose id is new at each boot): the place's connections are told by its host name,
    // folder and inode alone (Tag), so that one from before a restart is still this place's.
    bool MachineUnsure = false;

    static StationPlace Of(const QString& programFolder, const QStringList& machineIdFiles = {});
    // The same computer: the same machine id where both are known; where neither is (a system
    // that keeps none), the same host name; otherwise not.
    bool SameMachine(const StationPlace& other) const;
    // Proven the same program folder: the same computer and the folder's own inode, on the same
    // device or at the same path (its file system mounted again). A host renamed or a folder
    // renamed within its file system is the same place; a copy, or another computer with the
    // same host name and path, is not.
    bool SameAs(const StationPlace& other) const;
    // Not the same computer by its id (one side's is missing, or they differ), and yet the same
    // host name, folder path and inode (the device as for SameAs: a file system mounted again, as
    // a boot may number it anew): the same folder on a computer whose id is missing or new at each
    // boot, or its disk copied whole to another computer (a cloned image). Nothing this station
    // can read tells the two apart.
    bool SameButForMachineId(const StationPlace& other) const;
    // What was made at `made` (a kept name, a note) is this place's: proven (SameAs), or all of
    // the place but the machine's id as it was (SameButForMachineId).
    bool TakesAsItsOwn(const StationPlace& made) const {
        return made.SameAs(*this) || made.SameButForMachineId(*this);
    }
    // What a database connection from this place calls itself (a short digest of the machine and
    // the folder's device and inode), so that a station can tell its own connections from another
    // place's.
    QString Tag() const;
    // "host:folder", as names were made before there was a kept file.
    QString FormerName() const { return Host + ":" + Folder; }
    // The place as lines of "key=value" (the kept name's file holds them below the name; a note
    // made before its station had a name holds them too), and back: none when the text lacks the
    // host or the folder.
    QString Text() const;
    static std::optional<StationPlace> FromText(const QString& text);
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
    Here,              // made in this place, as the file records it
    Moved,             // made in this place, proven (StationPlace::SameAs), now at another path or host
    MachineIdDiffers,  // the host, folder and inode as kept, the machine's id missing on
                       // one side or changed (StationPlace::SameButForMachineId)
    Copied,            // not proven, and the folder it was made in on this machine still holds it: a copy
    Elsewhere,         // not proven: another computer, a folder whose first place is gone or cannot be
                       // looked at, a folder put in place of the first one
    Unplaced,          // the file does not say where (an earlier version kept it)
};
// The verdict, and in `where` the place the name was made as the messages name it.
KeptNameIs JudgeKeptName(const KeptStationName& kept, const StationPlace& here, QString& where);

}  // namespace records
