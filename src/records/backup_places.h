#pragma once
// Where the copies of a data file lie in the backup folder: a folder holding a live data file takes
// none; each data file's copies lie under a base of their own, named by the owner file beside
// them, and locked while a backup writes them. Whether a copy under a base is still this data
// file's is judged by what it holds (backup_copy.h, WhoseCopy).
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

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

// The base of the copies the last backup of the data file at `place` wrote in `folder` (of the
// sets whose owner file names it and that no backup left as another's, the one written last;
// where the file is missing, its path on this computer names it), found by reading only; empty
// when none stands.
QString CurrentBackupBase(const QString& folder, const DataFilePlace& place);

// Where in the backup folder the copies of one data file lie: "<base>.dpf" and "<base>.MDB", with
// "<base>.owner" beside them naming the data file's place. The base is the data file's name for
// the first data file of that name to back up into the folder where nothing stands under it,
// "<name>-<host>-<8 hex digits>" for another, then that with "-2", "-3", ... as far as it takes:
// the data file never runs out of names for copies of its own. The owner file is held locked for
// the backup's length, so no two stations write one copy at once.
class BackupPlace {
public:
    BackupPlace(const QString& folder, const QString& name, const DataFilePlace& place, int waitMs);
    ~BackupPlace();
    BackupPlace(const BackupPlace&) = delete;
    BackupPlace& operator=(const BackupPlace&) = delete;

    // Takes the next base the copies may lie under and locks its owner file, waiting at most
    // waitMs for another holder; what it names is read again under the lock. First the sets whose
    // owner file names this data file (the one the last backup wrote first), then a name of its
    // own that it claims. An owner file is read before anything is opened for writing: one naming
    // another place, or one this station may not read, is another's, and the next name is tried.
    // A file standing without an owner file is never claimed, whatever it holds: it may be another
    // station's data file (its twin missing, no lock held this moment) or that of a share that
    // ignores case, which a copy would be written into, renamed over or renamed away. False with
    // why.
    bool TakeNext(QString& why);
    // The copies' path without the suffix.
    const QString& Base() const { return base_; }
    // What the held owner file names.
    const DataFilePlace& Named() const { return named_; }
    // The held copy is no longer this data file's (`cause` says why), and the next base is to be
    // taken. Its lock is held until the backup ends (LeftBases), so that the notes beside it can be
    // moved to the copy the backup writes.
    void LeaveAlone(const QString& cause);
    // The backup wrote the data file's copy elsewhere: the owner files of the copies left alone
    // note that they were, which keeps them out of every later backup.
    void NoteLeft();
    // Notes in the owner file (held) that a backup writes the copy; "held=" keeps what the copy held
    // before, so that a backup stopped part way is taken up only where the copy is what it can have
    // left.
    void NoteWriting();
    // Notes in the owner file (held) the copy as the backup left it: what it holds, its status (as
    // earlier versions judge it) and when it was written.
    void NoteCopyWritten(const CopyContent& content);
    // The backup ended without writing the copy: it is as it was.
    void NoteCopyKept();
    // The bases left alone in this backup.
    const QStringList& LeftBases() const { return leftBases_; }
    // A copy left as it stands: one of this data file's that was written by another since its last
    // backup (LeftAloneCause says why) when it was left now, or a file without an owner file naming
    // its data file (none, or one that names none) when this data file's copies took a name of
    // their own now (so that each is told once).
    QString LeftAlone() const { return changedSince_ || claimed_ ? leftAlone_ : QString(); }
    QString LeftAloneCause() const { return changedSince_ ? leftCause_ : QString(); }
    // A copy whose owner file is an earlier version's naming this host and path, left as it stands
    // when this data file's copies took a name of their own (told once, as LeftAlone).
    QString FormerOwner() const { return claimed_ ? formerOwner_ : QString(); }
    // The copies were taken as this data file's though the machine's id is not the one their owner
    // file names (DataFilePlace::IdUnsure), and that is to be told now (once: the owner file keeps
    // that it was).
    bool IdUnsureToTell() const { return idUnsureToTell_; }

private:
    enum class Owner { Mine, Other, Missing, Failed };

    QString NameAt(int k) const;
    // Opens, locks and reads the owner file of `base`; Mine holds it. Failed (with why) when it
    // names this data file but cannot be held.
    Owner Hold(const QString& base, QString& why);
    // Whose the owner file says the copies are, read only. It is read first, so that another's is
    // never opened for writing.
    Owner Look(const QString& owner, QString& why);
    // Writes what the owner file names (named_) into it again, in place, under its lock.
    void Rewrite();
    static void Write(int fd, const QString& base, const DataFilePlace& named);
    // The copies are taken though only the machine's id differs from what their owner file names:
    // logged at each run, and told once, which the owner file (held locked) then keeps.
    void NoteIdUnsure();
    // Whether anything stands under `base` though no owner file names its data file; the first
    // such regular file goes into `standing`, to be told.
    static bool StandsWithoutOwner(const QDir& dir, const QString& base, QString& standing);
    // The copy standing beside `owner`, a file that names no data file (emptied, cut short,
    // written over, or something other than a file), noted to be told as one without an owner
    // file (LeftAlone) where nothing was noted so yet.
    void NoteStandingWithoutOwner(const QString& owner);
    // Puts an owner file naming the data file in place whole (written aside, then given its name
    // only where none stands). False with errno EEXIST when another station put one there first.
    bool Claim(const QString& owner, QString& why);
    // Files a run of this station left half made (it ended before it renamed them), found once
    // the owner file is held: no other station writes under this base.
    static void RemoveLeftAsides(const QDir& dir, const QString& base);

    const QDir dir_;
    const QString name_;
    const DataFilePlace place_;
    const int waitMs_;
    bool scanned_ = false;
    QStringList own_;  // the bases whose owner file names this data file, the current one first
    qsizetype nextOwn_ = 0;
    int nextName_ = 0;
    QStringList tried_;
    QString base_;
    int fd_ = -1;
    struct Left {
        int Fd;
        QString Base;
        DataFilePlace Named;
    };
    QList<Left> left_;
    QStringList leftBases_;
    bool claimed_ = false;
    bool idUnsure_ = false;
    bool idUnsureToTell_ = false;
    bool changedSince_ = false;
    DataFilePlace named_;  // what the held owner file names
    QString leftAlone_;
    QString leftCause_;
    QString formerOwner_;
};

// The copy the last backup of the data file at `dataPath` wrote in the station's backup folder
// (CurrentBackupBase); empty when none stands.
QString BackupCopyOf(const Station& st, const QString& dataPath);

}  // namespace records
