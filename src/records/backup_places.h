#pragma once
// Where the copies of a data file lie in the backup folder, and whose they are: a folder holding
// a live data file takes none; each data file's copies lie under a base of their own, named by
// the owner file beside them, and locked while a backup writes them.
#include <QDir>
#include <QString>

#include "records/backup_owner.h"

class RecordFile;
class Station;

namespace records {

// Why no copy may be written into the backup folder `folder`: it is, or holds, a data file in
// use, which a copy of the same name would be written over. This station's own data file (`data`)
// is told by its device and inode, whatever name or path leads to it; another station's by its
// twin ("<name>.mdb", the name in any case) beside it or by a lock held on it. Empty when it holds
// none. (A data file that shows neither is never taken for a copy either: BackupPlace.)
QString LiveDataFileIn(const QString& folder, const RecordFile& data, const QString& dataPath);

// Where in the backup folder the copies of one data file lie: "<base>.dpf" and "<base>.MDB", with
// "<base>.owner" beside them naming the data file's place. The base is the data file's name for
// the first data file of that name to back up into the folder where nothing stands under it,
// "<name>-<host>-<8 hex digits>" for another. The owner file is held locked for the backup's
// length, so no two stations write one copy at once.
class BackupPlace {
public:
    BackupPlace() = default;
    BackupPlace(const BackupPlace&) = delete;
    BackupPlace& operator=(const BackupPlace&) = delete;
    ~BackupPlace();

    // Finds the base whose owner file names `place`, or claims a free one, and locks its owner
    // file, waiting at most waitMs for another holder. An owner file is read before anything is
    // opened for writing: one naming another place, or one this station may not read, is
    // another's, and the next name is tried. A file standing without an owner file is never
    // claimed, whatever it holds: it may be another station's data file (its twin missing, no lock
    // held this moment) or that of a share that ignores case, which a copy would be written into,
    // renamed over or renamed away. False with why.
    bool Take(const QString& folder, const QString& name, const DataFilePlace& place, int waitMs,
              QString& why);
    // The copies' path without the suffix.
    const QString& Base() const { return base_; }
    // Notes in the owner file (held) the copy as the backup left it, so that one written by any
    // other since is known at the next backup. Until then the owner file says it is being written.
    void NoteCopyWritten();
    // Whether the file LeftAlone names is a copy its owner file names as this data file's, written
    // by another since this station's last backup.
    bool LeftAloneChangedSince() const { return changedSince_; }
    // A file without an owner file that was left as it stands when this data file's copies took a
    // name of their own (only when they took it now, so that it is told once).
    QString LeftAlone() const { return claimed_ ? leftAlone_ : QString(); }
    // A copy whose owner file is an earlier version's naming this host and path, left as it stands
    // when this data file's copies took a name of their own (told once, as LeftAlone).
    QString FormerOwner() const { return claimed_ ? formerOwner_ : QString(); }
    // The copies were taken as this data file's though the machine's id is not the one their owner
    // file names (DataFilePlace::IdUnsure), and that is to be told now (once: the owner file keeps
    // that it was).
    bool IdUnsureToTell() const { return idUnsureToTell_; }

private:
    enum class Owner { Mine, Other, Missing, Failed };
    // What the owner file says of its copy while a backup writes it.
    static inline const QString Writing = QStringLiteral("writing");

    static QString HostTag();

    // Whose the owner file says the copies are; Mine keeps it open for writing in fd_. It is read
    // first, so that another's is never opened for writing.
    Owner Look(const QString& owner, const DataFilePlace& place, QString& why);

    // A copy's state: its inode, size and status change time, which any write into it changes and
    // no program can set back (the device is left out: a share mounted again numbers it anew).
    // Empty when it is missing.
    static QString CopyState(const QString& copy);

    // Writes what the owner file names (named_) into it again, in place, under its lock.
    void Rewrite();

    // The copies are taken though only the machine's id differs from what their owner file names:
    // logged at each run, and told once, which the owner file (held locked) then keeps.
    void NoteIdUnsure(const DataFilePlace& place);

    // Whether anything stands under `base` though no owner file names its data file; the first
    // such regular file goes into `standing`, to be told.
    static bool StandsWithoutOwner(const QDir& dir, const QString& base, QString& standing);

    // Puts an owner file naming `place` in place whole (written aside, then given its name only
    // where none stands). False with errno EEXIST when another station put one there first.
    bool Claim(const QString& owner, const DataFilePlace& place, QString& why);

    // Files a run of this station left half made (it ended before it renamed them), found once
    // the owner file is held: no other station writes under this base.
    static void RemoveLeftAsides(const QDir& dir, const QString& base);

    QString base_;
    int fd_ = -1;
    bool claimed_ = false;
    bool idUnsure_ = false;
    bool idUnsureToTell_ = false;
    bool changedSince_ = false;
    DataFilePlace named_;  // what the held owner file names
    QString leftAlone_;
    QString formerOwner_;
};

// The copy in the backup folder whose owner file names the data file at `dataPath` (the file
// itself; where it is missing, its path on this computer), found by reading only (nothing is
// locked or written); empty when none stands.
QString BackupCopyOf(const Station& st, const QString& dataPath);

}  // namespace records
