#pragma once
// The owner file of a data file's copies in the backup folder ("<base>.owner"): what it names of
// the data file (its place, as a copy of the file cannot carry it) and of its copy (what the copy
// held as the last backup left it, and whether a backup is writing it).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "records/station_name.h"

namespace records {

// What a copy holds, as a backup of this data file left it: its length and the CRC-32 of its
// bytes. A chmod, a touch, a hard link, a restore with `cp -a` or `rsync -a`, a move to another
// disk or a file system mounted again leave it as it is; any write into the copy changes it.
struct CopyContent {
    int64_t Size = 0;
    uint32_t Crc = 0;
    bool operator==(const CopyContent&) const = default;
    // "SIZE:CRC" (the CRC in eight hexadecimal digits), and back; none for a text of another form.
    QString Text() const;
    static std::optional<CopyContent> FromText(const QString& text);
};

// The place of a data file as the owner file of its copies in the backup folder names it: the
// computer and the file's own device and inode, which a copy of the file carries to no other
// place, and its path (its folder's, with the name, while the file is missing). A file that is
// missing has no mark. In an owner file it comes with what the file says of the copy.
struct DataFilePlace {
    StationPlace At;  // Folder: the file's path; FolderId: its "dev:ino"
    QString Mark;     // "MACHINE:DEV:INO"; empty when the file cannot be looked at
    // Its copy's status as the station's last backup left it ("INODE:SIZE:CTIME", which earlier
    // versions judge the copy by), or "writing" while a backup writes it; empty in an owner file
    // that does not say.
    QString Copy;
    // What the copy holds as the last backup that ended left it; while a backup writes the copy
    // ("copy=writing"), what it held before. None in an owner file of an earlier version.
    std::optional<CopyContent> Held;
    // When a backup last wrote the copy (UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ"), so that of several sets
    // of copies of one data file the current one is known; empty in an earlier version's.
    QString Written;
    // When a backup found the copy written by another since and left it as it stands (as Written):
    // the data file's copies are elsewhere from then on. Empty while they are these.
    QString Left;

    static DataFilePlace Of(const QString& dataPath, const QStringList& machineIdFiles);
    // What an owner file holds: the mark, then "path=" and the path, then "host=" and the host
    // name (read only where the machine's id is missing or changed: SameButForMachineId),
    // "machine_unsure=1" once that was told, then "copy=", "held=" and "written=" after a backup,
    // and "left=" once the copy was left as it stands.
    // Earlier versions read the lines they know and pass over the others.
    QByteArray OwnerText() const;
    // The place an owner file's text names; none for a text of another form (an earlier version's
    // "host:path", which another computer installed from one image shares).
    static std::optional<DataFilePlace> FromOwnerText(const QByteArray& text);
    // Whether the copies of an owner file naming `named` are this file's: the same computer and the
    // file's own inode, on the same device or at the same path (its file system mounted again); or
    // the same host name, path and inode, only the machine's id missing on one side or changed (a
    // computer whose id is new at each boot), which IdUnsure tells.
    bool Owns(const DataFilePlace& named) const;
    bool IdUnsure(const DataFilePlace& named) const;
    // Whether this file, now missing, is the one `named` was: the same computer and path.
    bool WasAt(const DataFilePlace& named) const;
    // The place as an earlier version's owner file named it.
    QByteArray FormerText() const;
    // A digest of it that a remount, which numbers the device anew, leaves as it is.
    QString Tag() const;
};

// What an owner file holds (its first 4 KB).
QByteArray OwnerFileText(int fd);

// The time of a backup's write as an owner file keeps it ("written=", "left="): now, in UTC.
QString WrittenNow();

}  // namespace records
