#pragma once
// The run's backup of the data file: its copy and its twin's copy made in the backup folder once
// a run, under the data file's lock, and what the operator is told of it.
#include <QList>
#include <QString>
#include <cstdint>

#include "records/backup_copy.h"
#include "records/replace_notes.h"

class RecordFile;
class Station;

namespace records {

// What the run's backup step came to, told once the data file's lock is let go.
struct BackupOutcome {
    QString Failed;      // why the backup was not made
    QString TwinFailed;  // why the twin's copy was not made (the data file's was)
    QString KeptAs;      // the old copy's dated name, when the file no longer holds what it held
    // The records a replace did not write whole, to be told, with what the copy held of each; the
    // notes this station found of them (beside the data file at DataPath, for the data file at
    // Place), marked told once told.
    QList<TornRecord> Torn;
    QList<MemoryLine> TornNotes;
    QString DataPath;
    DataFilePlace Place;
    QString TwinKeptAs;  // the twin's old copy's dated name, when the twin lost rows it held
    QString LeftAlone;   // a file without an owner file, left as it stands
    // LeftAlone is a copy of this data file's that is not its copy any more, for this reason.
    QString LeftAloneCause;
    QString FormerOwner;  // a copy an earlier version's owner file names by this host and path
    bool IdUnsure = false;  // the copies were taken though only the machine's id differs, told now
    QString Copy;        // the data file's copy in the backup folder
};

// The data file (open and locked in `data`) and its twin copied to the backup folder once a run,
// before this station first writes into the data file (a copy at every open made each save cost
// as much as the file). The copies are this data file's own, whoever else backs up into the
// folder, and locked while they are written. A backup folder that is, or holds, a data file in use
// takes no copy, and one this station has backed up into before that is missing is not made anew
// (a share that is away leaves its mount point empty): the backup is tried again at the next save.
// The notes of the data file's replaces (beside it, and where earlier versions left them) are read
// under the same locks: a record a replace did not write whole is found, and the copy that holds
// another form of it kept.
void BackUpDataFileOnce(Station& st, const QString& dataPath, const RecordFile& data, BackupOutcome& outcome);

// Tells the operator what the backup step came to; the notes of the records not written whole that
// this station found are marked told once that is told.
void TellBackupOutcome(Station& st, const BackupOutcome& outcome);

}  // namespace records
