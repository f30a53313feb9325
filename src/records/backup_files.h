#pragma once
// The files of the backup folder as every part of the backup writes them: a file written aside
// under a name of its own and renamed into place, a rename that never replaces what stands, an
// old copy kept under a dated name, a whole file locked for a while, and the syncs that put each
// on the disk before the next step.
#include <QString>

namespace records {

// Every sync the backup makes goes through here: the records appended to a copy (their data), a
// copy written aside before it is renamed into place, an owner file written again in place, and
// the folder once a name in it changed.
enum class BackupSync { AppendedRecords, AsideBeforeRename, OwnerInPlace, Folder };
bool SyncBackup(int fd, BackupSync what);
// The folder that holds `path`, synced.
void SyncFolderOf(const QString& path);

// What the last failed call's errno says.
QString ErrnoText();

// A new file beside `target` that a copy is written into before it is renamed over `target`: a
// name of its own ("<target>.part-<random>"), made with O_EXCL, so that two writers never share
// one and no pipe or other file standing there is opened. -1 (with why) when none could be made.
int CreateAside(const QString& target, QString& aside, QString& why);

// Renames `from` to `to` only where nothing stands at `to` (errno EEXIST when something does).
bool RenameNoReplace(const QString& from, const QString& to);

// The old copy at `copy` moved to a dated name of its own beside it ("<base>-yyyyMMdd-HHmmss"
// and its suffix), never over a file that stands; empty when it could not be moved.
QString KeepUnderDatedName(const QString& copy);

// A write lock on the whole file `fd`, tried until waitMs have passed.
bool LockWholeFile(int fd, int waitMs);

}  // namespace records
