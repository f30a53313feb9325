// The reports that run outside the station: labels and report batches that read the current stone
// from the hand-off file "orvik.tmp", the operator's own batch, and the fancy report's save.
#include <QDate>
#include <QFileInfo>
#include <QTime>

#include "base/record_file.h"
#include "base/result_record.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "definitions/facet_guide_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"

namespace {

const QString ReportsTitle = QStringLiteral("Reports");

// A serial as the label and fancy look-ups compare it: its text padded with blanks to a field.
QString SerialKey(const QString& serial) { return serial.leftJustified(resultrec::FieldWidth, ' '); }

// Kapan and lot of the working stone in the store form of the record keys (upper case, leading
// blanks removed, at most 7 characters, padded to 8); the serial is left as typed.
void NormaliseIdentity(Station& st) {
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[4] = RecordKey(boxes[4]);
    boxes[5] = RecordKey(boxes[5]);
}

// The records of the data file (a partial tail is not a record); the file stays open in `file`,
// whose reads wait for another station's write at most LockWaitMs.
int64_t OpenDataFileRecords(Station& st, RecordFile& file) {
    OpenResultDataFile(st);
    const QString path = ResultDataFilePath(st);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return 0;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) return 0;
    file.SetReadWait(st.records.LockWaitMs);
    return file.Count();
}

// The first of the n records of `file` with the kapan, lot and serial of the working stone (and
// the current plan's shape when `shape` is set); 0 when there is none, -1 when a record could not
// be read because another station held it past the wait.
int64_t FindStone(const Station& st, const RecordFile& file, int64_t n, bool shape) {
    const auto& boxes = st.records.Entry.TxtEntries;
    const QString serial = SerialKey(boxes[6]);
    const auto& sm = st.stonemodel;
    ResultRecord r;
    QByteArray bytes;
    for (int64_t i = 1; i <= n; ++i) {
        if (!file.Read(i, bytes)) {
            if (file.ReadWaitedOut()) return -1;
            continue;
        }
        if (!r.SetBytes(bytes)) continue;
        if (r.Field(0) != boxes[4] || r.Field(1) != boxes[5] || r.Field(2) != serial) continue;
        if (shape && sm.Plans.ShapeType[sm.PlanSlot] != r.Number(3)) continue;
        return i;
    }
    return 0;
}

// Rewrites "orvik.tmp" with the packed record; false (the operator told what was not started)
// when it could not be written.
bool WriteReportHandOff(Station& st, const QString& batch) {
    // The failure is told here each time, with what it stops.
    bool& told = st.records.HandOffErrorReported;
    const bool wasTold = told;
    told = true;
    const bool written = WriteHandOffFile(st);
    told = wasTold;
    if (!written)
        st.Ask().Message(QStringLiteral("The hand-off file \"orvik.tmp\" could not be written; \"") + batch +
                             QStringLiteral("\" was not started."),
                         ReportsTitle, PromptIcon::Warning);
    return written;
}

}  // namespace

void StartReportBatch(Station& st, const QString& batch) {
    if (st.seams.ReportBatchStandIn) {
        st.seams.ReportBatchStandIn(batch);
        return;
    }
    const QString path = st.FilePath(batch);
    if (!QFileInfo(path).isFile()) {
        if (!st.reports.MissingBatchesReported.contains(batch)) {
            st.reports.MissingBatchesReported << batch;
            st.Ask().Message(QStringLiteral("The batch file \"") + batch +
                                 QStringLiteral("\" is not in the program folder."),
                             ReportsTitle, PromptIcon::Information);
        }
        return;
    }
    StartProgram(QStringLiteral("/bin/sh"), {path}, st.ProgramFolder());
}

void RunUserBatch(Station& st) { StartReportBatch(st, QStringLiteral("your.bat")); }

namespace {

// Reports 1 and 2, which differ only in their batch file.
void PrintLabel(Station& st, const QString& batch) {
    auto& rec = st.records;
    NormaliseIdentity(st);
    int64_t found = 0;
    {
        RecordFile file;
        const int64_t n = OpenDataFileRecords(st, file);
        found = FindStone(st, file, n, true);
    }
    ApplyPlanShape(st);
    if (found < 0) {
        // Whether the stone is saved cannot be told now: nothing is saved twice or printed.
        st.Ask().Message(
            QStringLiteral("The label was not printed: another station is writing the data file; "
                           "try again."),
            ReportsTitle, PromptIcon::Warning);
        return;
    }
    if (found == 0) {
        SaveResultRecord(st);
        Tell(st.events.Commands.CommandWanted, KeyCommand::ChangeCheck);
    }
    if (Setting(st, GeneralSlot::ReportDateToday) != 0) {
        rec.Particulars.DateText = QDate::currentDate().toString(QStringLiteral("ddMMyy"));
        rec.Particulars.TimeText =
            QTime::currentTime().toString(QStringLiteral("HHmmss")).leftJustified(10, ' ');
    }
    PackResultRecord(st);
    rec.ResultWriteBuffer.SetCut7(92, QString::number(rec.CurrentRecordNumber));
    rec.ResultWriteBuffer.SetCut7(2, rec.Entry.TxtEntries[6]);
    if (WriteReportHandOff(st, batch)) StartReportBatch(st, batch);
}

}  // namespace

void PrintLargeLabel(Station& st) { PrintLabel(st, QStringLiteral("labe.bat")); }

void PrintSecondLabel(Station& st) { PrintLabel(st, QStringLiteral("labe1.bat")); }

void RunReportBatch(Station& st) {
    PackResultRecord(st);
    const int16_t n = st.reports.ReportBatchNumber;
    if (n < 1 || n > 5) {
        // No report 14 to 23 has run yet: the stone is handed off and nothing starts.
        WriteHandOffFile(st);
        return;
    }
    const QString batch = QStringLiteral("dos%1.BAT").arg(n);
    if (!WriteReportHandOff(st, batch)) return;
    // A picture batch would print the pictures of an earlier stone.
    if (st.reports.PictureReportFlag == 1 && st.reports.PictureRunFailed) return;
    StartReportBatch(st, batch);
}

void SaveFancyReport(Station& st) {
    auto& rec = st.records;
    PackResultRecord(st);
    OpenResultDataFile(st);
    if (rec.DataFileRecordCount > 0) NormaliseIdentity(st);
    // The save's own step: the backup, the count, the check by key and the write under the data
    // file's lock, so that a stone another station appends meanwhile is never written over.
    int64_t number = 0;
    QString why;
    const bool written = WriteStoneIntoDataFile(
        st,
        [&st] {
            return st.Ask().Ask(QStringLiteral("Already Exists!! Do you want to replace ?"),
                                QStringLiteral("already exists"), PromptIcon::Critical,
                                PromptButtons::YesNoDefaultNo) == PromptAnswer::Yes;
        },
        number, why);
    if (!written)
        st.Ask().Message(QStringLiteral("The stone was not written into the data file: ") + why, ReportsTitle,
                         PromptIcon::Critical);
    else if (number > 0)
        rec.CurrentRecordNumber = number;
    PackResultRecord(st);
    ApplyPlanShape(st);
    ShowFacetGuide(st);
}
