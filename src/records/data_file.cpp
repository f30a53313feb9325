// The data file of saved stones: one result record per stone, and the save that adds or replaces
// one.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/numeric.h"
#include "base/record_file.h"
#include "base/text_files.h"
#include "definitions/definitions_services.h"
#include "records/backup_files.h"
#include "records/backup_places.h"
#include "records/data_file_backup.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/replace_notes.h"
#include "stonemodel/stonemodel_services.h"

using namespace records;

namespace {

const QString SaveTitle = QStringLiteral("Save");

// A folder named in [records] of "station.ini"; a relative one lies in the program folder.
QString ConfiguredFolder(const Station& st, const QString& key) {
    const QString folder = st.platform.Ini.Value(key);
    return QDir::isAbsolutePath(folder) ? folder : st.FilePath(folder);
}

// The folder of the data file and its twin: the shared folder ("lan_folder", "co" of the program
// folder by default) when " \CO" is on, else the program folder.
QString DataFolder(const Station& st) {
    return Setting(st, GeneralSlot::DataFileInLanFolder) != 0
               ? ConfiguredFolder(st, QStringLiteral("records/lan_folder"))
               : st.ProgramFolder();
}

QString TwinPath(const Station& st) { return QDir(DataFolder(st)).filePath(DataFileName(st) + ".mdb"); }

// Yes and No; defaultNo puts Enter on No. A warning shows the critical icon, a plain question
// the question's.
bool Confirmed(Station& st, const QString& text, const QString& title, bool defaultNo = false,
               PromptIcon icon = PromptIcon::Critical) {
    const auto byDefault = defaultNo ? std::optional(PromptAnswer::No) : std::nullopt;
    return st.Ask().Ask(text, title, icon, PromptButtons::YesNo, byDefault) == PromptAnswer::Yes;
}

// The look-up for a save into the data file at `path`: a build of it under way since the file was
// opened is taken over, once it is ready.
records::DataFileKeys& Keys(Station& st, const QString& path) {
    auto& rec = st.records;
    if (const auto build = std::move(rec.DataFileKeysBuild); build && build->Path() == path) {
        if (!build->Ready()) Tell(st.seams.SaveStepReached, QStringLiteral("keys awaited"));
        if (auto built = build->Take()) rec.DataFileKeys = std::move(built);
    }
    if (!rec.DataFileKeys) rec.DataFileKeys = std::make_shared<records::DataFileKeys>();
    return *rec.DataFileKeys;
}

// The look-up of a data file that has none is built off the event loop from its opening on.
void StartBuildingKeys(Station& st, const QString& path) {
    auto& rec = st.records;
    if (rec.DataFileRecordCount < 2 || (rec.DataFileKeys && rec.DataFileKeys->Path() == path) ||
        (rec.DataFileKeysBuild && rec.DataFileKeysBuild->Path() == path))
        return;
    rec.DataFileKeysBuild = std::make_shared<records::DataFileKeysBuild>(path, st.seams.DataFileKeysBuildStarts);
}

// Puts the record `number` back as it was (`before`) after a write into it failed part way:
// only the bytes that differ now are written, so that the limit or the fault that cut the write
// short (a file-size limit, a share's error) does not cut this one. The caller holds the file's
// lock. False with why when it could not be.
bool PutRecordBack(RecordFile& file, int64_t number, const QByteArray& before, QString& why) {
    QByteArray now;
    int first = 0, last = int(before.size());
    if (file.ReadMany(number, 1, now) && now.size() == before.size()) {
        while (first < last && now[first] == before[first]) ++first;
        while (last > first && now[last - 1] == before[last - 1]) --last;
        if (first == last) return true;
    }
    return file.WritePart(number, first, before.mid(first, last - first), &why);
}

// The data file's bytes put on the disk, after a replace's write or a put-back. False with why.
bool SyncDataFile(RecordFile& file, QString& why) {
    if (file.SyncData()) return true;
    why = ErrnoText();
    return false;
}

// What the save says of a record it could not put back after a failed write, and where the
// record's last copy is.
QString DamagedRecordText(const Station& st, const QString& path, int64_t number, const QString& why) {
    const QString copy = BackupCopyOf(st, path);
    const QString n = QString::number(number);
    QString text = QStringLiteral(". Record ") + n + QStringLiteral(" of \"") +
                   QDir::toNativeSeparators(path) +
                   QStringLiteral("\" may be damaged: it could not be written back as it was (") + why +
                   QStringLiteral(")");
    if (!copy.isEmpty() && QFileInfo(copy).size() >= number * resultrec::RecordLength)
        return text + QStringLiteral("; its last copy is record ") + n + QStringLiteral(" of the backup \"") +
               QDir::toNativeSeparators(copy) + QStringLiteral("\"");
    return text + QStringLiteral("; no backup holds a copy of it");
}

// How this station has used the data file at `path`, now that it is missing (a link to it
// included, whose target is missing): opened or written in this run, backed up (a copy in the
// backup folder names it), or written in an earlier run (the program folder remembers it). Empty
// when it is there, or was never seen: a new data file is then made without a question.
QString MissingDataFileSeen(const Station& st, const QString& path) {
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) == 0 || errno != ENOENT) return {};
    if (st.records.SeenDataFiles.contains(path))
        return QStringLiteral("this station has used it in this run");
    const QString copy = BackupCopyOf(st, path);
    if (copy.isEmpty())
        return WrittenBefore(st, path) ? QStringLiteral("this station has saved stones into it before")
                                       : QString();
    // A copy made while the file was empty holds no record to count.
    const qint64 held = QFileInfo(copy).size() / resultrec::RecordLength;
    if (held == 0)
        return QStringLiteral("this station has backed it up to \"") + QDir::toNativeSeparators(copy) +
               QStringLiteral("\"");
    return QStringLiteral("its backup \"") + QDir::toNativeSeparators(copy) + QStringLiteral("\" holds ") +
           QString::number(held) + QLatin1String(held == 1 ? " record of it" : " records of it");
}

// Asked before a data file this station has used, and that is missing now, is made anew: a shared
// folder that is away (an empty mount point) looks like a new installation, and a new file made
// there would hide the stones of the old one once it is back. Yes makes it.
bool NewDataFileWanted(Station& st, const QString& path, const QString& seen) {
    const QString text =
        QStringLiteral("The data file \"") + QDir::toNativeSeparators(path) + QStringLiteral("\" is missing, though ") +
        seen +
        QStringLiteral(
            ". Is the shared folder that holds it there? A shared folder that is away may look like an "
            "empty folder, and a new data file made there would hide the stones saved in the old one "
            "once it is back.\n\nMake a new, empty data file (for a new installation)?");
    const bool wanted = Confirmed(st, text, SaveTitle, true);
    qCWarning(RecordsLog).noquote() << "the data file" << QDir::toNativeSeparators(path) << "is missing:"
                                    << (wanted ? "a new one is asked for" : "no new one is made");
    return wanted;
}

// The data file's folder, and its twin made from "DBF.MDB" where it is missing.
void MakeDataFolderAndTwin(Station& st, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString twin = TwinPath(st);
    const QString templ = st.FilePath(QStringLiteral("DBF.MDB"));
    // Nothing stands there, not even a link whose target is missing.
    struct stat sb {};
    if (::lstat(QFile::encodeName(twin).constData(), &sb) != 0 && errno == ENOENT &&
        QFileInfo(templ).isFile())
        QFile::copy(templ, twin);
}

// How a stone is written into the data file: the save's way (Auto-In as set, the stone's row
// noted before the record is written) or the fancy report's (the serial as typed, no row).
struct StoneWrite {
    bool AutoSerial = false;
    bool NoteRow = false;
    // Asks whether the record of the same stone is replaced.
    std::function<bool()> Replace;
};

// The operator's answer to "Already Exists!!", and the record it was asked about.
struct ReplaceAnswer {
    int64_t Record = 0;
    bool Replace = false;
};

// The record number the stone goes to, 0 when nothing is written: the operator declined to
// replace its match. A match the operator was not asked about (`answered` names another record,
// or none) gives 0 with `askAbout` set to it. With Auto-In the serial box's text is raised past
// every stored serial of the kapan and lot. ResultReadBuffer is left holding the record matched,
// or else the last record.
int64_t ChooseRecordNumber(Station& st, RecordFile& file, const records::DataFileKeys& keys, QString& serial,
                           const StoneWrite& how, const std::optional<ReplaceAnswer>& answered,
                           int64_t& askAbout) {
    askAbout = 0;
    // A stone the operator chose not to write over its match stays unwritten, even where the match
    // is gone since.
    const bool declined = answered && !answered->Replace;
    const int64_t count = keys.Records();
    if (count == 0) return declined ? 0 : 1;
    const auto& boxes = st.records.Entry.TxtEntries;
    auto keyOf = [&](const QString& s) { return records::DataFileKeys::KeyOf(boxes[4], boxes[5], s); };
    auto readBack = [&](int64_t n) {
        QByteArray bytes;
        if (file.ReadMany(n, 1, bytes)) st.records.ResultReadBuffer.SetBytes(bytes);
    };
    if (how.AutoSerial) {
        // Raised until no record holds it, so the serial ends unused.
        serial = QStringLiteral("1");
        while (keys.Find(file, keyOf(serial)) > 0)
            serial = QString::number(num::Nearest(num::ReadNumber(serial)) + 1, 'f', 0);
    } else if (const int64_t n = keys.Find(file, keyOf(serial)); n > 0) {
        if (!answered || answered->Record != n) {
            askAbout = n;
            return 0;
        }
        readBack(n);
        return answered->Replace ? n : 0;
    } else if (declined) {
        return 0;
    }
    readBack(count);
    return count + 1;
}

// Why the stone cannot go into its record as it stands: its kapan, lot or serial (as typed; the
// serial that Auto-In gives is a number) or the data file name holds a character that Windows-1252
// has no code for. The record would store a "?" for it while the stone's row keeps the character,
// so the stone's key would never find its own record or row again. Empty when all can be stored.
// (The reports' saves have put kapan and lot in their stored form, blank-padded, before: the
// blanks at the end are not shown.)
QString UnstorableIdentity(const Station& st, const StoneWrite& how, const QString& serial) {
    const auto& boxes = st.records.Entry.TxtEntries;
    const std::pair<QString, QString> typed[] = {
        {QStringLiteral("kapan"), boxes[4]}, {QStringLiteral("lot"), boxes[5]}, {QStringLiteral("serial"), serial}};
    for (auto [field, text] : typed) {
        if (field == QLatin1String("serial") && how.AutoSerial) continue;
        const QString c = textfile::FirstWithoutCp1252Code(text);
        if (c.isEmpty()) continue;
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        return QStringLiteral("the ") + field + QStringLiteral(" \"") + text + QStringLiteral("\" holds \"") + c +
               QStringLiteral("\", which the data file cannot store; type it without that character");
    }
    const QString name = DataFileName(st);
    if (const QString c = textfile::FirstWithoutCp1252Code(name); !c.isEmpty())
        return QStringLiteral("the data file name \"") + name + QStringLiteral("\" holds \"") + c +
               QStringLiteral("\", which the data file cannot store; give the file definition a name without "
                              "that character");
    return {};
}

// Backs the data file up (once a run), counts, checks and writes under one lock on the whole data
// file, waiting at most LockWaitMs for it; the stone's database row is noted before its record is
// written (`note`) when `how` says so. Whether a match is replaced is asked before the lock, never
// while it is held (other stations' reads and saves would wait on the question); under the lock
// the answer is taken only while the stone's first record is still the one asked about, and asked
// again otherwise. A record appended only in part is cut back under the same lock. An identity the
// record cannot store (UnstorableIdentity) is refused before anything else. Returns false (with
// why) when the record was not written; number is 0 when the operator declined.
bool WriteIntoDataFile(Station& st, const StoneWrite& how, int64_t& number, QString& serial,
                       const QString& rowSerial, QString& why, QByteArray& note) {
    const QString path = ResultDataFilePath(st);
    number = 0;
    // Refused before anything is asked, made or written.
    why = UnstorableIdentity(st, how, serial);
    if (!why.isEmpty()) return false;
    if (path.isEmpty()) {
        why = DataFileName(st).isEmpty() ? QStringLiteral("no data file name is set in the file definition")
                                         : QStringLiteral("the data file name \"") + DataFileName(st) +
                                               QStringLiteral("\" is not a plain file name");
        return false;
    }
    // A link whose target is missing leads where no file is made (perhaps into a share that is
    // away): nothing is asked, since no answer would make one.
    if (const QFileInfo link(path); link.isSymLink() && !link.exists()) {
        why = QStringLiteral("the data file \"") + QDir::toNativeSeparators(path) + QStringLiteral("\" is a link to \"") +
              QDir::toNativeSeparators(link.symLinkTarget()) +
              QStringLiteral("\", which is missing: is the shared folder that holds it there? No file is made "
                             "through a link whose target is missing");
        return false;
    }
    if (const QString seen = MissingDataFileSeen(st, path); !seen.isEmpty()) {
        if (!NewDataFileWanted(st, path, seen)) {
            why = QStringLiteral("the data file \"") + QDir::toNativeSeparators(path) +
                  QStringLiteral("\" is missing, and no new one was made (is its shared folder there?)");
            return false;
        }
        MakeDataFolderAndTwin(st, path);
    }
    RecordFile file;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite, &why)) return false;
    auto& keys = Keys(st, path);
    // The stones already in the file are looked up before the lock, so that other stations wait
    // only for what was appended since, and the question (when there is one) is asked now.
    keys.Follow(path, file, false);
    int64_t ask = 0;
    if (!how.AutoSerial) {
        const auto& boxes = st.records.Entry.TxtEntries;
        ask = keys.Find(file, records::DataFileKeys::KeyOf(boxes[4], boxes[5], serial));
    }
    std::optional<ReplaceAnswer> answered;
    BackupOutcome backup;
    // A question asked again comes from another station's change while the first one stood; a
    // third such change ends the save.
    for (int round = 1; why.isEmpty(); ++round) {
        if (ask > 0) {
            answered = ReplaceAnswer{ask, how.Replace()};
            ask = 0;
        }
        // Backup, count, duplicate check and write under one lock, so two stations never take one
        // number and the backup is the file as this save found it.
        RecordFile::FileLock lock(file, st.records.LockWaitMs);
        if (!lock.Locked()) {
            why = QStringLiteral("another station holds the data file; try again");
            break;
        }
        BackUpDataFileOnce(st, path, file, backup);
        if (!keys.Follow(path, file)) {
            why = QStringLiteral("the data file could not be read");
        } else if (number = ChooseRecordNumber(st, file, keys, serial, how, answered, ask); ask > 0) {
            if (round < 3) continue;
            why = QStringLiteral(
                "another station kept changing the stone's record while the question stood; "
                "try again");
        } else if (number > 0) {
            const int64_t whole = file.Count();
            // The record replaced, as it stands: a write that fails part way puts it back.
            QByteArray replaced;
            if (number <= whole && !file.ReadMany(number, 1, replaced)) {
                why = QStringLiteral("the data file could not be read");
                number = -1;
                break;
            }
            auto& wb = st.records.ResultWriteBuffer;
            wb.SetCut7(92, QString::number(number));
            wb.SetCut7(2, serial);
            // A record replaced is noted first, beside the data file, where every station that
            // writes or backs it up reads it, so that one this write leaves not whole (a machine
            // stop, a power cut before the record is on the disk, a failed put-back) is found by the
            // next backup, which keeps the copy that holds it as it was.
            const bool replace = number <= whole;
            ReplaceNote replacing(st, path, DataFilePlace::Of(path, st.seams.MachineIdFiles));
            if (QString notNoted; replace && !replacing.Note(number, replaced, wb.Bytes(), notNoted)) {
                why = QStringLiteral("record ") + QString::number(number) +
                      QStringLiteral(" was not replaced, since the replace could not be noted first ") + notNoted;
                number = -1;
                break;
            }
            if (replace) Tell(st.seams.SaveStepReached, QStringLiteral("replace noted"));
            if (how.NoteRow) note = records::NoteStoneRow(st, rowSerial, path, number, wb.Bytes());
            // A replaced record is on the disk before its note goes.
            bool written = file.Write(number, wb.Bytes(), &why);
            if (written && replace && !SyncDataFile(file, why)) {
                why = QStringLiteral("the record could not be put on the disk (") + why + QStringLiteral(")");
                written = false;
            }
            if (!written) {
                if (how.NoteRow) records::DropStoneRowNote(st, note);
                // What the failed write appended is cut back, and a replaced record put back as it
                // was (and on the disk), while the lock is held, so that no station (this one
                // included) later finds part of a record. One that cannot be put back keeps its note.
                if (!replace)
                    file.Truncate(whole);
                else if (QString notBack; !PutRecordBack(file, number, replaced, notBack) ||
                                          !SyncDataFile(file, notBack))
                    why += DamagedRecordText(st, path, number, notBack);
                else
                    replacing.PutBack();
                number = -1;
            } else {
                Tell(st.seams.SaveStepReached, QStringLiteral("record written"));
                if (replace) replacing.WrittenWhole();
                RememberWrittenDataFile(st, path, PlaceMark(path, st.seams.MachineIdFiles));
                keys.Wrote(number, records::DataFileKeys::KeyOfRecord(wb.Bytes()));
                st.records.DataFilePath = path;
                st.records.DataFileRecordCount = file.Count();
                if (!st.records.SeenDataFiles.contains(path)) st.records.SeenDataFiles << path;
            }
        }
        break;
    }
    TellBackupOutcome(st, backup);
    if (number < 0 || !why.isEmpty()) {
        number = 0;
        return false;
    }
    return true;
}

// The data file's length once no station is writing into it. Another station may be writing a
// record this moment (under the file's lock), and its length then lies between two whole
// records; -1 when the lock did not come free in time.
qint64 SettledLength(Station& st, const QString& path) {
    RecordFile file;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite)) return -1;
    RecordFile::FileLock lock(file, st.records.LockWaitMs);
    return lock.Locked() ? QFileInfo(path).size() : -1;
}

}  // namespace

QString records::DataFileName(const Station& st) { return st.definitions.FileDefinition.DataFileName.trimmed(); }

QString records::BackupFolder(const Station& st) {
    return ConfiguredFolder(st, QStringLiteral("records/backup_folder"));
}

QString records::TwinDatabasePath(const Station& st) {
    return IsPlainFileName(DataFileName(st)) ? TwinPath(st) : QString();
}

QString ResultDataFilePath(const Station& st) {
    const QString name = DataFileName(st);
    if (!IsPlainFileName(name)) return QString();
    return QDir(DataFolder(st)).filePath(name + ".dpf");
}

bool WriteStoneIntoDataFile(Station& st, const std::function<bool()>& replace, int64_t& number, QString& why) {
    StoneWrite how;
    how.Replace = replace;
    QString serial = st.records.Entry.TxtEntries[6];
    QByteArray note;
    return WriteIntoDataFile(st, how, number, serial, serial, why, note);
}

void OpenResultDataFile(Station& st) {
    auto& rec = st.records;
    const QString path = ResultDataFilePath(st);
    if (path.isEmpty()) return;
    // A data file used before and missing now makes nothing beside it: the save asks first.
    if (MissingDataFileSeen(st, path).isEmpty()) MakeDataFolderAndTwin(st, path);
    rec.DataFilePath = path;
    const QFileInfo fi(path);
    if (fi.isFile() && !rec.SeenDataFiles.contains(path)) rec.SeenDataFiles << path;
    qint64 length = fi.isFile() ? fi.size() : 0;
    if (length % resultrec::RecordLength != 0) length = SettledLength(st, path);
    if (length < 0) return;
    rec.DataFileRecordCount = length / resultrec::RecordLength;
    StartBuildingKeys(st, path);
    if (length % resultrec::RecordLength != 0 && !rec.PartialTailReported) {
        rec.PartialTailReported = true;
        st.Ask().Message(QStringLiteral("The data file \"") + fi.fileName() +
                             QStringLiteral("\" ends in a partial record after record ") +
                             QString::number(rec.DataFileRecordCount) +
                             QStringLiteral("; the next stone is saved over it."),
                         SaveTitle, PromptIcon::Warning);
    }
}

void SaveResultRecord(Station& st) {
    auto& rec = st.records;
    // An identity the record cannot store is refused before anything is asked, written or handed
    // off (the hand-off would carry a "?" in the character's place).
    StoneWrite typed;
    typed.AutoSerial = Setting(st, GeneralSlot::AutoSerial) == 1;
    if (const QString why = UnstorableIdentity(st, typed, rec.Entry.TxtEntries[6]); !why.isEmpty()) {
        rec.SaveAcceptedFlag = false;
        qCWarning(RecordsLog).noquote() << "the stone was not saved in the data file:" << why;
        st.Ask().Message(QStringLiteral("The stone was not saved in the data file: ") + why, SaveTitle,
                         PromptIcon::Critical);
        return;
    }
    rec.SaveAcceptedFlag = true;
    // After a picture report every save makes the report pictures, with "dbl-pht" in both views.
    if (st.reports.PictureReportFlag == 1) {
        Tell(st.events.ReportPicturesWanted);
        if (Setting(st, GeneralSlot::BothViewPictures) == 1) {
            Tell(st.events.Commands.CommandWanted, KeyCommand::ViewToggle);
            Tell(st.events.ReportPicturesWanted);
            Tell(st.events.Commands.CommandWanted, KeyCommand::ViewToggle);
        }
    }
    bool write = true;
    if (Setting(st, GeneralSlot::SaveWithoutAsking) != 1) {
        if (!Confirmed(st, QStringLiteral("Save ?"), SaveTitle, false, PromptIcon::Question)) {
            rec.SaveAcceptedFlag = false;
            write = false;
        }
    } else if (Setting(st, GeneralSlot::NoSaveWithoutAsking) == 1) {
        rec.SaveAcceptedFlag = false;
        write = false;
    }
    if (write && st.core.CriticalFlags[0] == 1)
        write = Confirmed(st, QStringLiteral("Critical!! Do you want to save ?"), QStringLiteral("Critical"),
                          true);

    if (write) {
        const QDate today = QDate::currentDate();
        rec.Particulars.DateText = today.toString(QStringLiteral("ddMMyy"));
        rec.Particulars.TimeText =
            QTime::currentTime().toString(QStringLiteral("HHmmss")).leftJustified(10, ' ');
        // "out.txt" is rewritten once, by the hand-off's pack below, which follows whether or not
        // the stone was written.
        PackResultRecord(st, PackStep::RecordBeforeSave);
        OpenResultDataFile(st);
        QString serial = rec.Entry.TxtEntries[6];
        // With Auto-In the serial box goes on by the step once the stone is written; the row
        // carries the box as it will show.
        auto& box = rec.Entry.TxtEntries[6];
        const QString rowSerial = Setting(st, GeneralSlot::AutoSerial) == 1
                                      ? num::GeneralText(num::ReadNumber(box) + Setting(st, GeneralSlot::SerialStep))
                                      : box;
        int64_t number = 0;
        QString why;
        QByteArray note;
        StoneWrite how;
        how.AutoSerial = Setting(st, GeneralSlot::AutoSerial) == 1;
        how.NoteRow = true;
        how.Replace = [&st] {
            return Confirmed(st, QStringLiteral("Already Exists!! Do you want to replace ?"),
                             QStringLiteral("already exists"), true);
        };
        if (!WriteIntoDataFile(st, how, number, serial, rowSerial, why, note)) {
            qCWarning(RecordsLog).noquote() << "the stone was not saved in the data file:" << why;
            st.Ask().Message(QStringLiteral("The stone was not saved in the data file: ") + why, SaveTitle,
                             PromptIcon::Critical);
        } else if (number > 0) {
            rec.CurrentRecordNumber = number;
            box = rowSerial;
            rec.ResultWriteBuffer.SetCut7(92, QString::number(rec.CurrentRecordNumber));
            rec.ResultWriteBuffer.SetCut7(2, rec.Entry.TxtEntries[6]);
            WriteResultDatabaseRow(st, note);
            const std::optional<int64_t> row = LastWrittenValuesRow(st);
            qCInfo(RecordsLog).noquote()
                << "stone saved: record" << number << "of" << QDir::toNativeSeparators(rec.DataFilePath) + ";"
                << "results database" << ValuesDatabaseName(st) + ":"
                << (row           ? "row " + QString::number(*row)
                    : note.isEmpty() ? QStringLiteral("no row, and none later (no note of it could be kept)")
                                     : "no row yet (it is written when the database takes it)");
        }
    }

    // The hand-off runs whether or not the stone was written; a saved stone's keeps its moment.
    PackResultRecord(st, write ? PackStep::AfterSave : PackStep::Whole);
    rec.ResultWriteBuffer.SetCut7(92, QString::number(rec.CurrentRecordNumber));
    rec.ResultWriteBuffer.SetCut7(2, rec.Entry.TxtEntries[6]);
    const bool handedOff = WriteHandOffFile(st);
    ApplyPlanShape(st);
    if (Setting(st, GeneralSlot::Oracle) == 1) {
        if (handedOff)
            StartHandOffBatch(st);
        else
            st.Ask().Message(
                QStringLiteral("\"ORACLE.BAT\" was not started: the hand-off file could not be written."),
                SaveTitle, PromptIcon::Warning);
    }
}
