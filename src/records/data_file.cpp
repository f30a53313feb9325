// The data file of saved stones: one result record per stone, and the save that adds or replaces
// one.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <cstdio>

#include "base/numeric.h"
#include "base/record_file.h"
#include "definitions/definitions_services.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QString SaveTitle = QStringLiteral("Save");

QString DataFileName(const Station& st) { return st.definitions.FileDefinition.DataFileName.trimmed(); }

// A folder named in [records] of "station.ini"; a relative one lies in the program folder.
QString ConfiguredFolder(const Station& st, const QString& key, const QString& byDefault) {
    const QString folder = st.platform.Ini.Value(key, byDefault);
    return QDir::isAbsolutePath(folder) ? folder : st.FilePath(folder);
}

// The folder of the data file and its twin: the shared folder ("lan_folder", "co" of the program
// folder by default) when " \CO" is on, else the program folder.
QString DataFolder(const Station& st) {
    return Setting(st, GeneralSlot::DataFileInLanFolder) != 0
               ? ConfiguredFolder(st, QStringLiteral("records/lan_folder"), QStringLiteral("co"))
               : st.ProgramFolder();
}

QString TwinPath(const Station& st) { return QDir(DataFolder(st)).filePath(DataFileName(st) + ".mdb"); }

// The backup folder: "backup_folder" of [records] in "station.ini", "zov" of the program folder by
// default.
QString BackupFolder(const Station& st) {
    return ConfiguredFolder(st, QStringLiteral("records/backup_folder"), QStringLiteral("zov"));
}

// A copy made aside and renamed over the old one, so that the old copy stays until the new one
// is whole.
bool CopyOver(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile()) return true;  // nothing to back up yet
    const QString aside = to + ".part";
    QFile::remove(aside);
    if (!QFile::copy(from, aside)) return false;
    return std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(to).constData()) == 0;
}

// The twin's copy: left as it is when it already holds the twin's bytes (nothing in the station
// writes into the twin, so it seldom changes), made anew otherwise.
bool CopyTwinOver(const QString& from, const QString& to) {
    QFile twin(from), copy(to);
    if (twin.size() == copy.size() && twin.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly)) {
        bool same = true;
        while (same && !twin.atEnd()) {
            const QByteArray bytes = twin.read(qint64(1) << 20);
            same = !bytes.isEmpty() && copy.read(bytes.size()) == bytes;
        }
        if (same && twin.error() == QFileDevice::NoError) return true;
    }
    return CopyOver(from, to);
}

// Beside a data file's backup copy: the station replaced a record that the copy holds, so the
// copy no longer holds the file's first records as they stand.
QString ReplacedNotePath(const QString& copy) { return copy + QStringLiteral(".replaced"); }

// The backup copy `copy` holds the first records of the data file `data` as they stand: whole
// records, no more than the file holds, its first and its last record the same as the file's,
// and no record of it replaced since it was made. Each record is read whole (another station
// may be writing one).
bool HoldsFirstRecordsOf(const QString& copy, const RecordFile& data) {
    const qint64 length = QFileInfo(copy).size();
    if (length <= 0 || length % resultrec::RecordLength != 0 || QFileInfo::exists(ReplacedNotePath(copy)))
        return false;
    const int64_t held = length / resultrec::RecordLength;
    if (held > data.Count()) return false;
    RecordFile kept;
    if (!kept.Open(copy, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) return false;
    for (const int64_t n : {int64_t{1}, held}) {
        QByteArray inCopy, inData;
        if (!kept.Read(n, inCopy) || !data.Read(n, inData) || inCopy != inData) return false;
    }
    return true;
}

// The bytes of `from` past the length of `copy` appended to it; the copy is cut back to that
// length when they cannot all be written.
bool AppendRest(const QString& from, const QString& copy) {
    QFile in(from), out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadWrite)) return false;
    const qint64 kept = out.size();
    bool ok = in.seek(kept) && out.seek(kept);
    QByteArray chunk;
    while (ok) {
        chunk = in.read(qint64(1) << 20);
        if (chunk.isEmpty()) {
            ok = in.error() == QFileDevice::NoError;
            break;
        }
        ok = out.write(chunk) == chunk.size();
    }
    ok = out.flush() && ok;
    if (!ok) out.resize(kept);
    return ok;
}

// The data file brought into its backup copy: a copy that holds the file's first records gets the
// records appended since, any other a whole new copy.
bool BackUpRecords(const QString& from, const QString& copy) {
    if (!QFileInfo(from).isFile()) return true;  // nothing to back up yet
    RecordFile data;
    if (!data.Open(from, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) return false;
    const bool done = HoldsFirstRecordsOf(copy, data) ? AppendRest(from, copy) : CopyOver(from, copy);
    return done && (!QFileInfo::exists(ReplacedNotePath(copy)) || QFile::remove(ReplacedNotePath(copy)));
}

// The data file and its twin copied to the backup folder once a run, before this station first
// writes into the data file (a copy at every open made each save cost as much as the file). The
// data file's copy gets only what was appended since the last run where it can (above); the twin,
// a small database, is copied whole where its copy differs.
void BackUpDataFileOnce(Station& st, const QString& dataPath) {
    auto& done = st.records.BackedUpDataFiles;
    if (dataPath.isEmpty() || done.contains(dataPath)) return;
    done << dataPath;
    const QString folder = BackupFolder(st);
    const QString name = DataFileName(st);
    const bool copied = QDir().mkpath(folder) && BackUpRecords(dataPath, QDir(folder).filePath(name + ".dpf")) &&
                        CopyTwinOver(TwinPath(st), QDir(folder).filePath(name + ".MDB"));
    if (!copied && !st.records.BackupErrorReported) {
        st.records.BackupErrorReported = true;
        st.Ask().Message(QStringLiteral("The data file could not be copied to the backup folder \"") +
                             folder + QStringLiteral("\"."),
                         SaveTitle, PromptIcon::Warning);
    }
}

// Yes and No; defaultNo puts Enter on No.
bool Confirmed(Station& st, const QString& text, const QString& title, bool defaultNo = false) {
    const auto byDefault = defaultNo ? std::optional(PromptAnswer::No) : std::nullopt;
    return st.Ask().Ask(text, title, PromptIcon::Critical, PromptButtons::YesNo, byDefault) ==
           PromptAnswer::Yes;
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

// The record number the stone goes to, 0 when the operator declines to replace a match. With
// Auto-In the serial box's text is raised past every stored serial of the kapan and lot.
// ResultReadBuffer is left holding the record matched, or else the last record.
int64_t ChooseRecordNumber(Station& st, RecordFile& file, const records::DataFileKeys& keys, QString& serial) {
    const int64_t count = keys.Records();
    if (count == 0) return 1;
    const bool autoIn = Setting(st, GeneralSlot::AutoSerial) == 1;
    const auto& boxes = st.records.Entry.TxtEntries;
    auto keyOf = [&](const QString& s) { return records::DataFileKeys::KeyOf(boxes[4], boxes[5], s); };
    auto readBack = [&](int64_t n) {
        QByteArray bytes;
        if (file.ReadMany(n, 1, bytes)) st.records.ResultReadBuffer.SetBytes(bytes);
    };
    if (autoIn) {
        // Raised until no record holds it, so the serial ends unused.
        serial = QStringLiteral("1");
        while (keys.Find(file, keyOf(serial)) > 0)
            serial = QString::number(num::Nearest(num::ReadNumber(serial)) + 1, 'f', 0);
    } else if (const int64_t n = keys.Find(file, keyOf(serial)); n > 0) {
        readBack(n);
        return Confirmed(st, QStringLiteral("Already Exists!! Do you want to replace ?"),
                         QStringLiteral("already exists"), true)
                   ? n
                   : 0;
    }
    readBack(count);
    return count + 1;
}

// Counts, checks and writes under one lock on the whole data file; the stone's database row is
// noted before its record is written (`note`). Returns false (with why) when the record was not
// written; number is 0 when the operator declined.
bool WriteIntoDataFile(Station& st, int64_t& number, QString& serial, const QString& rowSerial, QString& why,
                       QByteArray& note) {
    const QString path = ResultDataFilePath(st);
    number = 0;
    if (path.isEmpty()) {
        why = DataFileName(st).isEmpty() ? QStringLiteral("no data file name is set in the file definition")
                                         : QStringLiteral("the data file name \"") + DataFileName(st) +
                                               QStringLiteral("\" is not a plain file name");
        return false;
    }
    RecordFile file;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite, &why)) return false;
    auto& keys = Keys(st, path);
    // The stones already in the file are looked up before the lock, so that other stations wait
    // only for what was appended since.
    keys.Follow(path, file, false);
    // Count, duplicate check and write under one lock, so two stations never take one number.
    RecordFile::FileLock lock(file, st.records.LockWaitMs);
    if (!lock.Locked()) {
        why = QStringLiteral("another station holds the data file; try again");
        return false;
    }
    if (!keys.Follow(path, file)) {
        why = QStringLiteral("the data file could not be read");
        return false;
    }
    number = ChooseRecordNumber(st, file, keys, serial);
    if (number == 0) return true;
    auto& wb = st.records.ResultWriteBuffer;
    wb.SetCut7(92, QString::number(number));
    wb.SetCut7(2, serial);
    note = records::NoteStoneRow(st, rowSerial, path, number, wb.Bytes());
    if (!file.Write(number, wb.Bytes(), &why)) {
        records::DropStoneRowNote(st, note);
        return false;
    }
    NoteDataFileRecordWritten(st, number);
    Tell(st.seams.SaveStepReached, QStringLiteral("record written"));
    keys.Wrote(number, records::DataFileKeys::KeyOfRecord(wb.Bytes()));
    st.records.DataFilePath = path;
    st.records.DataFileRecordCount = file.Count();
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

QString records::TwinDatabasePath(const Station& st) {
    return IsPlainFileName(DataFileName(st)) ? TwinPath(st) : QString();
}

QString RecordKey(const QString& text) {
    QString t = text.toUpper();
    qsizetype i = 0;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    return t.mid(i, 7).leftJustified(8, QLatin1Char(' '));
}

QString ResultDataFilePath(const Station& st) {
    const QString name = DataFileName(st);
    if (!IsPlainFileName(name)) return QString();
    return QDir(DataFolder(st)).filePath(name + ".dpf");
}

void NoteDataFileRecordWritten(Station& st, int64_t number) {
    const QString copy = QDir(BackupFolder(st)).filePath(DataFileName(st) + ".dpf");
    if (!QFileInfo(copy).isFile() || QFileInfo(copy).size() < number * resultrec::RecordLength) return;
    QFile note(ReplacedNotePath(copy));
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        note.write(QStringLiteral("Record %1 of the data file was replaced after this copy was made; the next "
                                  "backup copies the whole data file.\r\n")
                       .arg(number)
                       .toLatin1());
}

void OpenResultDataFile(Station& st) {
    auto& rec = st.records;
    const QString path = ResultDataFilePath(st);
    if (path.isEmpty()) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString twin = TwinPath(st);
    const QString templ = st.FilePath(QStringLiteral("DBF.MDB"));
    if (!QFileInfo::exists(twin) && QFileInfo(templ).isFile()) QFile::copy(templ, twin);
    rec.DataFilePath = path;
    const QFileInfo fi(path);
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
        if (!Confirmed(st, QStringLiteral("Save ?"), SaveTitle)) {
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
        BackUpDataFileOnce(st, ResultDataFilePath(st));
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
        if (!WriteIntoDataFile(st, number, serial, rowSerial, why, note)) {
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
