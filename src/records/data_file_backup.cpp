#include "records/data_file_backup.h"

#include <QDir>
#include <QFileInfo>

#include "base/record_file.h"
#include "core/station.h"
#include "platform/platform_services.h"
#include "records/backup_copy.h"
#include "records/backup_places.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/replace_notes.h"

namespace records {

namespace {

const QString SaveTitle = QStringLiteral("Save");

}  // namespace

void BackUpDataFileOnce(Station& st, const QString& dataPath, const RecordFile& data, BackupOutcome& outcome) {
    auto& done = st.records.BackedUpDataFiles;
    if (dataPath.isEmpty() || done.contains(dataPath)) return;
    done << dataPath;
    const QString folder = BackupFolder(st);
    BackupPlace place;
    QString why;
    if (const QString live = LiveDataFileIn(folder, data, dataPath); !live.isEmpty()) {
        why = live + QStringLiteral("; name another folder as backup_folder in [records] of \"station.ini\"");
    } else if (!QDir().mkpath(folder)) {
        why = QStringLiteral("the folder cannot be made");
    } else if (const DataFilePlace dataPlace = DataFilePlace::Of(dataPath, st.seams.MachineIdFiles);
               place.Take(folder, DataFileName(st), dataPlace, st.records.LockWaitMs, why)) {
        outcome.Copy = place.Base() + QStringLiteral(".dpf");
        DataFileBackup backup(st, data, outcome.Copy, RecordsNotWrittenWhole(st, dataPlace, data));
        const bool made = backup.Make();
        place.NoteCopyWritten();
        if (!made) {
            why = backup.Why().isEmpty() ? QStringLiteral("the copy could not be written") : backup.Why();
        } else {
            // A record a replace left not whole is now kept as it was in the old copy (or no copy
            // held it): the notes of the file's replaces have served.
            DropReplacing(st, dataPlace);
            CopyTwin(TwinDatabasePath(st), place.Base() + QStringLiteral(".MDB"), outcome.TwinKeptAs,
                     outcome.TwinFailed);
        }
        outcome.KeptAs = backup.KeptAs();
        outcome.Torn = backup.Torn();
        outcome.LeftAlone = place.LeftAlone();
        outcome.LeftAloneChanged = place.LeftAloneChangedSince();
        outcome.FormerOwner = place.FormerOwner();
        outcome.IdUnsure = place.IdUnsureToTell();
    }
    outcome.Failed = why;
}

void TellBackupOutcome(Station& st, const BackupOutcome& outcome) {
    const QString dataName = QFileInfo(ResultDataFilePath(st)).fileName();
    auto tell = [&st](const QString& text, PromptIcon icon) {
        qCWarning(RecordsLog).noquote() << text;
        st.Ask().Message(text, SaveTitle, icon);
    };
    if (!outcome.LeftAlone.isEmpty() && outcome.LeftAloneChanged)
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.LeftAlone) +
                 QStringLiteral("\", which its owner file names as the backup of the data file \"") +
                 dataName +
                 QStringLiteral(
                     "\", but it was written by another program or station since this station's last "
                     "backup (or a run of this station stopped in the middle of it): it may now be another "
                     "station's data file. It is left as it stands; the backup of the data file is \"") +
                 QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\"."),
             PromptIcon::Warning);
    else if (!outcome.LeftAlone.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.LeftAlone) +
                 QStringLiteral(
                     "\" without an owner file naming its data file: it may be another station's "
                     "data file or copy, whatever it holds. It is left as it stands; the backup of the "
                     "data file \"") +
                 dataName + QStringLiteral("\" is \"") + QDir::toNativeSeparators(outcome.Copy) +
                 QStringLiteral("\"."),
             PromptIcon::Information);
    if (!outcome.FormerOwner.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.FormerOwner) +
                 QStringLiteral("\", whose owner file names this computer's host name and the data file's "
                                "path, as earlier versions did, but not the computer itself: another "
                                "computer with that host name and path may have made it. It is left as it "
                                "stands (remove it once it is known to be no other's); the data file's backup "
                                "is \"") +
                 QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\"."),
             PromptIcon::Information);
    if (outcome.IdUnsure)
        tell(
            QStringLiteral("This computer's machine id (/etc/machine-id) is not the one the backup \"") +
                QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\" of the data file \"") + dataName +
                QStringLiteral(
                    "\" was made with, while the host name and the data file's path and inode are as they "
                    "were. The backup goes on in that copy: the id may be made anew at each start. It "
                    "cannot tell this computer from another one whose disk is a copy of this one's (a cloned "
                    "image), whose station would back up into the same copy.\r\nGive each computer a machine "
                    "id of its own that stays. If this computer is such a copy, name a backup folder of its "
                    "own as backup_folder in [records] of \"station.ini\"."),
            PromptIcon::Information);
    if (!outcome.KeptAs.isEmpty() && outcome.Torn > 0)
        tell(QStringLiteral("Record ") + QString::number(outcome.Torn) +
                 QStringLiteral(" of the data file \"") + dataName +
                 QStringLiteral(
                     "\" was not written whole: a replace of it was cut short. The backup that holds "
                     "it as it was is kept as \"") +
                 QDir::toNativeSeparators(outcome.KeptAs) +
                 QStringLiteral("\", and a new backup of the data file as it stands was made."),
             PromptIcon::Warning);
    else if (!outcome.KeptAs.isEmpty())
        tell(QStringLiteral("The data file \"") + dataName +
                 QStringLiteral("\" no longer holds what its backup held (it is shorter, or holds other "
                                "stones in the place of some). The old backup is kept as \"") +
                 QDir::toNativeSeparators(outcome.KeptAs) +
                 QStringLiteral("\", and a new backup of the data file as it stands was made."),
             PromptIcon::Warning);
    if (!outcome.TwinKeptAs.isEmpty())
        tell(QStringLiteral("The database twin \"") + QFileInfo(TwinDatabasePath(st)).fileName() +
                 QStringLiteral("\" of the data file holds fewer rows than its backup held. The old "
                                "backup is kept as \"") +
                 QDir::toNativeSeparators(outcome.TwinKeptAs) +
                 QStringLiteral("\", and a new backup of the twin as it stands was made."),
             PromptIcon::Warning);
    QString failed;
    if (!outcome.Failed.isEmpty())
        failed = QStringLiteral("The data file could not be copied to the backup folder \"") +
                 QDir::toNativeSeparators(BackupFolder(st)) + QStringLiteral("\": ") + outcome.Failed +
                 QStringLiteral(".");
    else if (!outcome.TwinFailed.isEmpty())
        failed = QStringLiteral("The database twin \"") + QDir::toNativeSeparators(TwinDatabasePath(st)) +
                 QStringLiteral("\" of the data file could not be copied to the backup folder \"") +
                 QDir::toNativeSeparators(BackupFolder(st)) + QStringLiteral("\": ") + outcome.TwinFailed +
                 QStringLiteral(".");
    if (!failed.isEmpty()) {
        qCWarning(RecordsLog).noquote() << failed;
        if (!st.records.BackupErrorReported) {
            st.records.BackupErrorReported = true;
            st.Ask().Message(failed, SaveTitle, PromptIcon::Warning);
        }
    }
}

}  // namespace records
