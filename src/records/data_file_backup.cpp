/*
 * Copies the data file and its database twin into the backup folder at most once a run for each
 * path, then tells the operator how that went. The first step runs while the data file is held and
 * shows nothing: it puts each result and each reason for failing into a BackupOutcome. The second
 * turns that outcome into log lines and messages. An empty string in the outcome means there is
 * nothing to tell, so a failure must always carry a text. Notes of replaces that were cut short
 * travel through both steps: they are gathered and matched against the old copy in the first, and
 * marked told at the end of the second.
 */
#include "records/data_file_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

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

// Whether nothing stands at `folder` (a link whose target is missing included).
bool Missing(const QString& folder) {
    struct stat sb {};
    // Only ENOENT counts as missing. A folder that cannot be looked at for another reason, such as
    // a denied permission, gives false here and is left to the later steps, which fail with a
    // reason of their own.
    return ::stat(QFile::encodeName(folder).constData(), &sb) != 0 && errno == ENOENT;
}

// Drops the Torn flag and keeps the lines as they stand, for the case where no backup was made and
// so nothing new was found out about them.
QList<MemoryLine> LinesOf(const QList<BackupNotes::OpenNote>& open) {
    QList<MemoryLine> lines;
    for (const BackupNotes::OpenNote& o : open) lines << o.Line;
    return lines;
}

}  // namespace

void BackUpDataFileOnce(Station& st, const QString& dataPath, const RecordFile& data, BackupOutcome& outcome) {
    auto& done = st.records.BackedUpDataFiles;
    // On this return the outcome stays as the caller made it, so a later save with the same path
    // has nothing to tell.
    if (dataPath.isEmpty() || done.contains(dataPath)) return;
    const QString folder = BackupFolder(st);
    QString why;
    outcome.Place = DataFilePlace::Of(dataPath, st.seams.MachineIdFiles);
    outcome.DataPath = dataPath;
    // The notes of the data file's replaces are read, and those of earlier forms put beside it,
    // whatever becomes of the copy.
    BackupNotes notes(st, dataPath, outcome.Place);
    // A share that is away leaves its mount point empty: a backup folder made there would take
    // the copies and lie hidden under the share once it is back. Tried again at the next save.
    const bool away = Missing(folder) && BackupFolderUsedBefore(st, folder);
    // Marked before the work, not after it: unreadable notes, a folder that cannot be made or a
    // failed copy are not tried again in this run. Only the missing folder leaves the path
    // unmarked.
    if (!away) done << dataPath;
    // This return also skips the Keep at the end, which would otherwise be given a list built from
    // notes that were not read.
    if (!notes.Read(why)) {
        outcome.Failed = why;
        return;
    }
    // Filled only once the folder is known to exist. It lives until the function returns, so it
    // can still be asked what was left alone after the loop, and it outlasts the last Keep.
    std::optional<BackupPlace> place;
    bool kept = false;
    if (away) {
        why = QStringLiteral(
            "it is missing, though this station has backed up into it before. Is the shared folder that holds "
            "it there? No new one is made, where it would lie hidden under the share once it is back: make the "
            "folder, or name another one as backup_folder in [records] of \"station.ini\"");
    } else if (const QString live = LiveDataFileIn(folder, data, dataPath); !live.isEmpty()) {
        why = live + QStringLiteral("; name another folder as backup_folder in [records] of \"station.ini\"");
    } else if (!QDir().mkpath(folder)) {
        why = QStringLiteral("the folder cannot be made");
    } else {
        notes.TakeOrphans(folder, st.records.LockWaitMs);
        place.emplace(folder, DataFileName(st), outcome.Place, st.records.LockWaitMs);
        // Each pass tries one base name, which the copy, the twin and the old notes share with
        // different endings. A copy judged another's moves on to the next name; a failure or a
        // finished copy ends the loop. On success why must still be empty, because it becomes
        // outcome.Failed whichever way the loop ends.
        while (place->TakeNext(why)) {
            const QString base = place->Base();
            // An earlier version noted replaces beside the copy (those beside a copy left as
            // another's name this data file too): they go beside the data file.
            if (QString notesWhy; !notes.TakeBeside(base, notesWhy)) {
                why = QStringLiteral("the notes of replaces beside its copy \"") +
                      QDir::toNativeSeparators(base + QStringLiteral(".replacing")) +
                      QStringLiteral("\" cannot be read (") + notesWhy + QStringLiteral(")");
                break;
            }
            // Asked for again in each pass, since TakeBeside may just have added notes found
            // beside this copy.
            const QList<BackupNotes::OpenNote> open = notes.Open(data);
            QList<TornRecord> torn;
            for (const BackupNotes::OpenNote& o : open)
                if (o.Torn) torn << TornRecord{o.Line.Number, o.Line.Was, TornHeld::NotFound, {}};
            DataFileBackup backup(st, data, base + QStringLiteral(".dpf"), torn);
            QString cause;
            // Judged before anything is written under this name. A copy left alone therefore never
            // reaches outcome.Copy, which the messages name as the backup.
            if (backup.Judge(place->Named(), cause) == CopyIs::Anothers) {
                place->LeaveAlone(cause);
                continue;
            }
            outcome.Copy = base + QStringLiteral(".dpf");
            place->NoteWriting();
            Tell(st.seams.SaveStepReached, QStringLiteral("copy writing"));
            // NoteWriting comes before the copy is touched, and one of NoteCopyKept or
            // NoteCopyWritten follows according to how Make ends.
            if (!backup.Make()) {
                place->NoteCopyKept();
                // The fallback text keeps Failed from being empty, which would be read as a backup
                // that was made.
                why = backup.Why().isEmpty() ? QStringLiteral("the copy could not be written") : backup.Why();
                break;
            }
            Tell(st.seams.SaveStepReached, QStringLiteral("copy written"));
            place->NoteCopyWritten(backup.Content());
            // Remembered only after a copy was written. A folder that never took one is not
            // recorded here, so its absence does not by itself count as a share that is away.
            RememberBackupFolder(st, folder);
            // What this backup found of each record not written whole. A note no backup found is
            // found now and told by this station (an earlier version's note, which does not say
            // what the record held, names none where no copy held another form of it); one another
            // station found is its to tell, and this station tells only the copy it kept for it.
            QList<MemoryLine> standing;
            // Walks backup.Torn() in step with the torn entries of open, which were listed in the
            // same order. With open holding torn, whole, torn, the first takes index 0, the second
            // takes none and the third takes index 1. Skipping or reordering entries in one list
            // alone would pair a record with another's finding.
            qsizetype next = 0;
            for (const BackupNotes::OpenNote& o : open) {
                MemoryLine l = o.Line;
                const TornRecord* t = o.Torn ? &backup.Torn()[next++] : nullptr;
                if (l.Found == TornHeld::NotFound) {
                    // Left out of standing as well, so the note is not among those handed to Keep.
                    if (t->Held == TornHeld::None && l.Was.isEmpty()) continue;
                    notes.NoteFound(l, t->Held, t->KeptAs, data);
                }
                // A note this station tells goes into both lists, so it is marked told afterwards.
                // For another station's note only the copy kept now is reported, with what this
                // backup found in it, and the note stays out of TornNotes.
                if (notes.TellsIt(l)) {
                    outcome.Torn << TornRecord{l.Number, l.Was, l.Found, l.KeptAs};
                    outcome.TornNotes << l;
                } else if (t && !t->KeptAs.isEmpty()) {
                    outcome.Torn << TornRecord{l.Number, l.Was, t->Held, t->KeptAs};
                }
                standing << l;
            }
            // Set whatever Keep returns, so that the unfiltered list at the end of the function is
            // not written over the one with the findings.
            kept = true;
            // The copies left as another's keep their notes until those stand beside the data file.
            if (notes.Keep(standing, data)) place->NoteLeft();
            outcome.KeptAs = backup.KeptAs();
            // A twin that fails does not touch why: the data file's backup still counts as made,
            // and TwinFailed is told separately.
            CopyTwin(TwinDatabasePath(st), base + QStringLiteral(".MDB"), outcome.TwinKeptAs, outcome.TwinFailed);
            break;
        }
        // Read after the loop however it ended, so copies passed over are told even when no free
        // name was found.
        outcome.LeftAlone = place->LeftAlone();
        outcome.LeftAloneCause = place->LeftAloneCause();
        outcome.FormerOwner = place->FormerOwner();
        outcome.IdUnsure = place->IdUnsureToTell();
    }
    // Reached with kept false on every route without a new copy. The notes gathered so far,
    // including those taken from the backup folder, are still handed on to be kept.
    if (!kept) notes.Keep(LinesOf(notes.Open(data)), data);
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
        // The lead must end with an opening quote, as the closing quote and the full stop are
        // added here. Without a copy to name, the full stop alone ends the sentence.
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
    // Set when a torn record's message has already named a kept old copy and the new backup. The
    // general message about KeptAs is then left out; if no torn record had a kept copy, it is
    // still told.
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
    // One text is enough: the twin is copied only after the data file's copy succeeded, so the two
    // failures do not occur together.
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
        // Each failure is logged, but the operator is shown only the first. A missing folder is
        // tried at every save and would otherwise bring up the same message each time. Data file
        // and twin share this flag.
        if (!st.records.BackupErrorReported) {
            st.records.BackupErrorReported = true;
            st.Ask().Message(failed, SaveTitle, PromptIcon::Warning);
        }
    }
    // Comes last, so that notes are marked only after their messages were given; a run that ends
    // before this leaves them unmarked.
    MarkToldNotes(st, outcome.DataPath, outcome.TornNotes);
}

}  // namespace records
