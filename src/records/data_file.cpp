// The data file of saved stones: one result record per stone, and the save that adds or replaces
// one.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include "base/numeric.h"
#include "base/record_file.h"
#include "definitions/definitions_services.h"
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

bool CopyOver(const QString& from, const QString& to) {
    if (!QFileInfo(from).isFile()) return true;  // nothing to back up yet
    QFile::remove(to);
    return QFile::copy(from, to);
}

void BackUpDataFile(Station& st, const QString& dataPath) {
    const QString folder = BackupFolder(st);
    const QString name = DataFileName(st);
    const bool copied = QDir().mkpath(folder) && CopyOver(dataPath, QDir(folder).filePath(name + ".dpf")) &&
                        CopyOver(TwinPath(st), QDir(folder).filePath(name + ".MDB"));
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

// The record number the stone goes to, 0 when the operator declines to replace a match. With
// Auto-In the serial box's text is raised past every stored serial of the kapan and lot.
int64_t ChooseRecordNumber(Station& st, RecordFile& file, QString& serial) {
    const int64_t count = file.Count();
    if (count == 0) return 1;
    const bool autoIn = Setting(st, GeneralSlot::AutoSerial) == 1;
    const auto& boxes = st.records.Entry.TxtEntries;
    const QString kapan = RecordKey(boxes[4]), lot = RecordKey(boxes[5]);
    if (autoIn) serial = QStringLiteral("1");
    auto& rb = st.records.ResultReadBuffer;
    QByteArray bytes;
    // Auto-In scans again from the start after each raise, so the serial ends unused.
    for (bool raised = true; raised;) {
        raised = false;
        const QString key = RecordKey(serial);
        for (int64_t n = 1; n <= count; ++n) {
            if (!file.Read(n, bytes) || !rb.SetBytes(bytes)) continue;
            if (RecordKey(rb.Field(0)) != kapan || RecordKey(rb.Field(1)) != lot ||
                RecordKey(rb.Field(2)) != key)
                continue;
            if (!autoIn) {
                return Confirmed(st, QStringLiteral("Already Exists!! Do you want to replace ?"),
                                 QStringLiteral("already exists"), true)
                           ? n
                           : 0;
            }
            serial = QString::number(num::Nearest(num::ReadNumber(serial)) + 1, 'f', 0);
            raised = true;
            break;
        }
    }
    return count + 1;
}

// Counts, checks and writes under one lock on the whole data file. Returns false (with why) when
// the record was not written; number is 0 when the operator declined.
bool WriteIntoDataFile(Station& st, int64_t& number, QString& serial, QString& why) {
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
    // Count, duplicate check and write under one lock, so two stations never take one number.
    RecordFile::FileLock lock(file, st.records.LockWaitMs);
    if (!lock.Locked()) {
        why = QStringLiteral("another station holds the data file; try again");
        return false;
    }
    number = ChooseRecordNumber(st, file, serial);
    if (number == 0) return true;
    auto& wb = st.records.ResultWriteBuffer;
    wb.SetCut7(92, QString::number(number));
    wb.SetCut7(2, serial);
    if (!file.Write(number, wb.Bytes(), &why)) return false;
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

void OpenResultDataFile(Station& st) {
    auto& rec = st.records;
    const QString path = ResultDataFilePath(st);
    if (path.isEmpty()) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString twin = TwinPath(st);
    const QString templ = st.FilePath(QStringLiteral("DBF.MDB"));
    if (!QFileInfo::exists(twin) && QFileInfo(templ).isFile()) QFile::copy(templ, twin);
    BackUpDataFile(st, path);
    rec.DataFilePath = path;
    const QFileInfo fi(path);
    qint64 length = fi.isFile() ? fi.size() : 0;
    if (length % resultrec::RecordLength != 0) length = SettledLength(st, path);
    if (length < 0) return;
    rec.DataFileRecordCount = length / resultrec::RecordLength;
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
        Tell(st.hooks.ReportPicturesWanted);
        if (Setting(st, GeneralSlot::BothViewPictures) == 1) {
            Tell(st.hooks.RunHooks.CommandKey, 'E');
            Tell(st.hooks.ReportPicturesWanted);
            Tell(st.hooks.RunHooks.CommandKey, 'E');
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
        PackResultRecord(st);
        OpenResultDataFile(st);
        QString serial = rec.Entry.TxtEntries[6];
        int64_t number = 0;
        QString why;
        if (!WriteIntoDataFile(st, number, serial, why)) {
            st.Ask().Message(QStringLiteral("The stone was not saved in the data file: ") + why, SaveTitle,
                             PromptIcon::Critical);
        } else if (number > 0) {
            rec.CurrentRecordNumber = number;
            if (Setting(st, GeneralSlot::AutoSerial) == 1) {
                auto& box = rec.Entry.TxtEntries[6];
                box = num::GeneralText(num::ReadNumber(box) + Setting(st, GeneralSlot::SerialStep));
            }
            rec.ResultWriteBuffer.SetCut7(92, QString::number(rec.CurrentRecordNumber));
            rec.ResultWriteBuffer.SetCut7(2, rec.Entry.TxtEntries[6]);
            WriteResultDatabaseRow(st);
            const std::optional<int64_t> row = LastWrittenValuesRow(st);
            qCInfo(RecordsLog).noquote()
                << "stone saved: record" << number << "of" << QDir::toNativeSeparators(rec.DataFilePath) + ";"
                << "results database" << ValuesDatabaseName(st) + ":"
                << (row ? "row " + QString::number(*row)
                        : "no row yet (it is written when the database takes it)");
        }
    }

    // The hand-off runs whether or not the stone was written.
    PackResultRecord(st);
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
