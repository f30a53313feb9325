#pragma once
// The run's backup of the data file: its copy and its twin's copy made in the backup folder once
// a run, under the data file's lock, and what the operator is told of it.
#include <QString>
#include <cstdint>

class RecordFile;
class Station;

namespace records {

// What the run's backup step came to, told once the data file's lock is let go.
struct BackupOutcome {
    QString Failed;      // why the backup was not made
    QString TwinFailed;  // why the twin's copy was not made (the data file's was)
    QString KeptAs;      // the old copy's dated name, when the file no longer holds what it held
    int64_t Torn = 0;    // the record not written whole that the old copy was kept for
    QString TwinKeptAs;  // the twin's old copy's dated name, when the twin lost rows it held
    QString LeftAlone;   // a file without an owner file, left as it stands
    bool LeftAloneChanged = false;  // LeftAlone: a copy of this data file's, written by another since
    QString FormerOwner;  // a copy an earlier version's owner file names by this host and path
    bool IdUnsure = false;  // the copies were taken though only the machine's id differs, told now
    QString Copy;        // the data file's copy in the backup folder
};

// The data file (open and locked in `data`) and its twin copied to the backup folder once a run,
// before this station first writes into the data file (a copy at every open made each save cost
// as much as the file). The copies are this data file's own, whoever else backs up into the
// folder, and locked while they are written. A backup folder that is, or holds, a data file in use
// takes no copy.
void BackUpDataFileOnce(Station& st, const QString& dataPath, const RecordFile& data, BackupOutcome& outcome);

// Tells the operator what the backup step came to.
void TellBackupOutcome(Station& st, const BackupOutcome& outcome);

}  // namespace records
