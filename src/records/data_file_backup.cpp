#include "records/data_file_backup.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "base/record_file.h"
#include "base/text_files.h"
#include "core/station.h"
#include "platform/platform_services.h"
#include "records/backup_copy.h"
#include "records/backup_files.h"
#include "records/backup_places.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/replace_notes.h"

namespace records {

namespace {

const QString SaveTitle = QStringLiteral("Save");

// The notes of the records not written whole that were just told are dropped from beside the
// copy, under its owner file's lock (waited for as a backup waits): told once. One that cannot be
// dropped now is told again by the next backup.
void DropToldNotes(const Station& st, const BackupOutcome& outcome) {
    const QString owner = outcome.NotesBase + QStringLiteral(".owner");
    const int fd = textfile::OpenRegularFile(owner, O_RDWR);
    if (fd < 0) return;
    QList<MemoryLine> notes;
    QString why;
    const std::optional<DataFilePlace> named =
        LockWholeFile(fd, st.records.LockWaitMs) ? DataFilePlace::FromOwnerText(OwnerFileText(fd)) : std::nullopt;
    if (named && outcome.Place.Owns(*named) && ReadNotesBeside(outcome.NotesBase, notes, why)) {
        const qsizetype before = notes.size();
        notes.removeIf([&](const MemoryLine& l) {
            return std::any_of(outcome.TornNotes.cbegin(), outcome.TornNotes.cend(), [&](const MemoryLine& told) {
                return told.SameReplace(l) && l.Found != TornHeld::NotFound;
            });
        });
        if (notes.size() != before && !WriteNotesBeside(outcome.NotesBase, notes, why))
            qCWarning(RecordsLog).noquote() << "the notes of replaces told could not be dropped beside"
                                            << QDir::toNativeSeparators(outcome.NotesBase) + ":" << why;
    }
    ::close(fd);
}

}  // namespace

void BackUpDataFileOnce(Station& st, const QString& dataPath, const RecordFile& data, BackupOutcome& outcome) {
    auto& done = st.records.BackedUpDataFiles;
    if (dataPath.isEmpty() || done.contains(dataPath)) return;
    done << dataPath;
    const QString folder = BackupFolder(st);
    QString why;
    if (const QString live = LiveDataFileIn(folder, data, dataPath); !live.isEmpty()) {
        why = live + QStringLiteral("; name another folder as backup_folder in [records] of \"station.ini\"");
    } else if (!QDir().mkpath(folder)) {
        why = QStringLiteral("the folder cannot be made");
    } else {
        outcome.Place = DataFilePlace::Of(dataPath, st.seams.MachineIdFiles);
        BackupPlace place(folder, DataFileName(st), outcome.Place, st.records.LockWaitMs);
        // Notes an earlier version (or a replace whose data file had no copy) left in the program
        // folder, and those beside copies this backup leaves as another's: they go beside the copy.
        const QList<MemoryLine> remembered = RememberedReplaces(st, outcome.Place);
        QList<MemoryLine> carried;
        while (place.TakeNext(why)) {
            const QString base = place.Base();
            QList<MemoryLine> notes;
            if (QString notesWhy; !ReadNotesBeside(base, notes, notesWhy)) {
                why = QStringLiteral("the notes of replaces beside its copy \"") +
                      QDir::toNativeSeparators(base + QStringLiteral(".replacing")) +
                      QStringLiteral("\" cannot be read (") + notesWhy + QStringLiteral(")");
                break;
            }
            QList<MemoryLine> open;  // the notes not done with, each once
            for (const MemoryLine& l : notes + carried + remembered) {
                const bool twice = std::any_of(open.cbegin(), open.cend(), [&](const MemoryLine& o) {
                    return o.SameReplace(l) && o.Found == l.Found;
                });
                if (!twice && (l.Found != TornHeld::NotFound || !ReplaceDone(l, data))) open << l;
            }
            QList<TornRecord> torn;
            for (const MemoryLine& l : open)
                if (l.Found == TornHeld::NotFound) torn << TornRecord{l.Number, l.Was, TornHeld::NotFound, {}};
            DataFileBackup backup(st, data, base + QStringLiteral(".dpf"), torn);
            QString cause;
            if (backup.Judge(place.Named(), cause) == CopyIs::Anothers) {
                carried += notes;
                place.LeaveAlone(cause);
                continue;
            }
            outcome.Copy = base + QStringLiteral(".dpf");
            place.NoteWriting();
            Tell(st.seams.SaveStepReached, QStringLiteral("copy writing"));
            if (!backup.Make()) {
                place.NoteCopyKept();
                why = backup.Why().isEmpty() ? QStringLiteral("the copy could not be written") : backup.Why();
                break;
            }
            Tell(st.seams.SaveStepReached, QStringLiteral("copy written"));
            place.NoteCopyWritten(backup.Content());
            // The notes left: each record not written whole with what the copy held of it, until
            // that is told. An earlier version's note, which does not say what the record held, names
            // no record not written whole where no copy held another form of it.
            QList<MemoryLine> left;
            qsizetype next = 0;
            for (MemoryLine l : open) {
                if (l.Found == TornHeld::NotFound) {
                    const TornRecord& t = backup.Torn()[next++];
                    if (t.Held == TornHeld::None && l.Was.isEmpty()) continue;
                    l.Found = t.Held;
                    l.KeptAs = t.KeptAs;
                }
                left << l;
                outcome.Torn << TornRecord{l.Number, l.Was, l.Found, l.KeptAs};
            }
            if (QString notesWhy; WriteNotesBeside(base, left, notesWhy)) {
                for (const QString& leftBase : place.LeftBases()) WriteNotesBeside(leftBase, {}, notesWhy);
                ForgetRememberedReplaces(st, remembered);
                place.NoteLeft();
            } else {
                qCWarning(RecordsLog).noquote() << "the notes of replaces beside" << QDir::toNativeSeparators(base)
                                                << "could not be written:" << notesWhy;
            }
            outcome.TornNotes = left;
            outcome.NotesBase = base;
            outcome.KeptAs = backup.KeptAs();
            CopyTwin(TwinDatabasePath(st), base + QStringLiteral(".MDB"), outcome.TwinKeptAs, outcome.TwinFailed);
            break;
        }
        outcome.LeftAlone = place.LeftAlone();
        outcome.LeftAloneCause = place.LeftAloneCause();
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
    // Where the data file's copy is now, named only where this backup wrote it: one that failed
    // (no name free, the folder not writable, a full disk) is told on its own below.
    auto backupIs = [&outcome](const QString& lead) {
        if (!outcome.Failed.isEmpty() || outcome.Copy.isEmpty()) return QStringLiteral(".");
        return lead + QDir::toNativeSeparators(outcome.Copy) + QStringLiteral("\".");
    };
    if (!outcome.LeftAlone.isEmpty() && !outcome.LeftAloneCause.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.LeftAlone) +
                 QStringLiteral("\", which its owner file names as the backup of the data file \"") +
                 dataName + QStringLiteral("\", but ") + outcome.LeftAloneCause +
                 QStringLiteral(": it may now be another station's data file. It is left as it stands") +
                 backupIs(QStringLiteral("; the backup of the data file is \"")),
             PromptIcon::Warning);
    else if (!outcome.LeftAlone.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.LeftAlone) +
                 QStringLiteral(
                     "\" without an owner file naming its data file: it may be another station's "
                     "data file or copy, whatever it holds. It is left as it stands") +
                 backupIs(QStringLiteral("; the backup of the data file \"") + dataName + QStringLiteral("\" is \"")),
             PromptIcon::Information);
    if (!outcome.FormerOwner.isEmpty())
        tell(QStringLiteral("The backup folder holds \"") + QDir::toNativeSeparators(outcome.FormerOwner) +
                 QStringLiteral("\", whose owner file names this computer's host name and the data file's "
                                "path, as earlier versions did, but not the computer itself: another "
                                "computer with that host name and path may have made it. It is left as it "
                                "stands (remove it once it is known to be no other's)") +
                 backupIs(QStringLiteral("; the data file's backup is \"")),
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
    bool keptForTorn = false;
    for (const TornRecord& t : outcome.Torn) {
        QString text = QStringLiteral("Record ") + QString::number(t.Number) + QStringLiteral(" of the data file \"") +
                       dataName + QStringLiteral("\" was not written whole: a replace of it was cut short");
        if (t.KeptAs.isEmpty()) {
            text += QStringLiteral(", and no backup holds it as it was.");
        } else {
            keptForTorn = true;
            text += (t.Held == TornHeld::EarlierForm ? QStringLiteral(". The backup that holds an earlier form of it")
                                                     : QStringLiteral(". The backup that holds it as it was")) +
                    QStringLiteral(" is kept as \"") + QDir::toNativeSeparators(t.KeptAs) +
                    QStringLiteral("\", and a new backup of the data file as it stands was made.");
        }
        tell(text, PromptIcon::Warning);
    }
    if (!outcome.KeptAs.isEmpty() && !keptForTorn)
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
    if (!outcome.Torn.isEmpty()) DropToldNotes(st, outcome);
}

}  // namespace records
