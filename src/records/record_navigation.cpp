// Bringing a saved stone back from the data file: by its number, one record back or on, by a
// search for kapan, lot and serial; and the main window's Data operations.
#include <optional>

#include "base/numeric.h"
#include "base/record_file.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QString NumberTitle = QStringLiteral("Record number");

// What a read that waited for another station's write past LockWaitMs says.
const QString AnotherStationWrites = QStringLiteral("another station is writing the data file; try again.");

// Opens the data file and counts its records, which the Entry Window's count label shows. The file
// stays open in `file` for reading, each read waiting at most LockWaitMs for a record another
// station is writing; a missing file counts 0.
int64_t OpenAndCount(Station& st, RecordFile& file) {
    OpenResultDataFile(st);
    const QString path = ResultDataFilePath(st);
    const int64_t n = !path.isEmpty() && file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly)
                          ? file.Count()
                          : 0;
    file.SetReadWait(st.records.LockWaitMs);
    st.records.DataFileRecordCount = n;
    st.records.Entry.TotalRecMin1 = QStringLiteral("1");
    return n;
}

// The whole number in TxtRec1 (an empty box counts 0); false, with a message, for any other text.
bool RecordNumberInBox(Station& st, int64_t& number) {
    const QString text = st.records.Entry.TxtRec1.trimmed();
    bool ok = true;
    number = text.isEmpty() ? 0 : text.toLongLong(&ok);
    if (!ok)
        st.Ask().Message(QStringLiteral("The record number \"") + text +
                             QStringLiteral("\" is not a whole number; nothing was loaded."),
                         NumberTitle, PromptIcon::Warning);
    return ok;
}

// Reads record r into ResultReadBuffer and unpacks it; a damaged record, or one another station
// held past the wait, is reported and loads nothing.
bool LoadRecord(Station& st, RecordFile& file, int64_t r) {
    auto& rec = st.records;
    QByteArray bytes;
    if (!file.Read(r, bytes) && file.ReadWaitedOut()) {
        st.Ask().Message(QStringLiteral("Record ") + QString::number(r) +
                             QStringLiteral(" was not loaded: ") + AnotherStationWrites,
                         NumberTitle, PromptIcon::Warning);
        return false;
    }
    if (bytes.isEmpty() || !rec.ResultReadBuffer.SetBytes(bytes) || !UnpackResultRecord(st)) {
        st.Ask().Message(QStringLiteral("Record ") + QString::number(r) +
                             QStringLiteral(" of the data file is damaged; nothing was loaded."),
                         NumberTitle, PromptIcon::Warning);
        return false;
    }
    rec.CurrentRecordNumber = r;
    rec.DataFileRecordCount = file.Count();
    return true;
}

// Previous (-1) and next (+1): one step from the number in TxtRec1 (or from `from`), held at 1 and
// at the count. Gives the number the step led to; none when it took no step.
std::optional<int64_t> StepRecord(Station& st, int direction, std::optional<int64_t> from = std::nullopt) {
    if (RefuseMachineCommand(st, GuardedCommand::RecordLoad)) return std::nullopt;
    RecordFile file;
    const int64_t n = OpenAndCount(st, file);
    std::optional<int64_t> led;
    int64_t r = from.value_or(0);
    if (n > 0 && (from || RecordNumberInBox(st, r))) {
        if (direction < 0 ? r != 1 : r != n) r += direction;
        led = r;
        // A step that leads outside the file reads nothing, and the box keeps the number it showed:
        // it never names a record that is not there (no "-1" after "<" at 0).
        if (r >= 1 && r <= n) {
            st.records.Entry.TxtRec1 = QString::number(r);
            LoadRecord(st, file, r);
        }
    }
    file.Close();
    ApplyPlanShape(st);
    return led;
}

// The search keys of the Entry Window's kapan, lot and serial. An empty kapan or lot, and a serial
// 0 or not a number, match every record.
struct SearchKeys {
    QString Kapan, Lot;  // by the store rule, empty for any
    double Serial = 0;

    explicit SearchKeys(const EntryWindowBoxes& boxes) {
        if (!boxes.TxtEntries[4].trimmed().isEmpty()) Kapan = RecordKey(boxes.TxtEntries[4].trimmed());
        if (!boxes.TxtEntries[5].trimmed().isEmpty()) Lot = RecordKey(boxes.TxtEntries[5].trimmed());
        Serial = num::Nearest(num::ReadNumber(boxes.TxtEntries[6]));
    }
    bool Match(const ResultRecord& r) const {
        if (!Kapan.isEmpty() && RecordKey(r.Field(0)) != Kapan) return false;
        if (!Lot.isEmpty() && RecordKey(r.Field(1)) != Lot) return false;
        double stored = 0;
        // A stored serial that is not a number counts as equal.
        return Serial == 0 || !r.IsNumber(2, &stored) || stored == Serial;
    }
};

// The question that offers a hit, from the record's own fields.
QString HitText(const ResultRecord& r, int64_t number, int64_t count) {
    int shape = num::NearestInt(r.Number(3));
    if (shape < 1 || shape > 12) shape = 1;
    const QString nl = QStringLiteral("\r\n");
    return QStringLiteral("Record_no = ") + QString::number(number) + QStringLiteral(" of ") +
           QString::number(count) + QStringLiteral("   [") + ShapeName(shape) + QStringLiteral("]") + nl +
           QStringLiteral("Kapan = ") + r.Field(0) + nl + QStringLiteral("Lotno = ") + r.Field(1) + nl +
           QStringLiteral("Serno = ") + QString::number(num::NearestInt(r.Number(2))) + nl +
           QStringLiteral("Dia   = ") + num::Format(r.Number(6), u"0.00") + QStringLiteral("mm  and Wgt=") +
           num::Format(r.Number(15), u"0.0000") + QStringLiteral("Cts");
}

// The Data operations clear the command lock before and after, then hand the dispatcher its key.
template <typename Operation>
void DataOperation(Station& st, Operation operation, KeyCommand key) {
    ReleaseCommandLock(st);
    operation();
    ReleaseCommandLock(st);
    Tell(st.events.Commands.CommandWanted, key);
}

}  // namespace

void GotoResultRecord(Station& st) {
    if (RefuseMachineCommand(st, GuardedCommand::RecordLoad)) return;
    RecordFile file;
    const int64_t n = OpenAndCount(st, file);
    int64_t r = 0;
    if (!RecordNumberInBox(st, r) || r < 1 || r > n) return;
    if (!LoadRecord(st, file, r)) return;
    file.Close();
    ApplyPlanShape(st);
    ResumeLiveVideo(st);
}

void PreviousResultRecord(Station& st) { StepRecord(st, -1); }

void NextResultRecord(Station& st) { StepRecord(st, +1); }

void StepBackAndOnResultRecord(Station& st) {
    if (RefuseMachineCommand(st, GuardedCommand::RecordLoad)) return;
    // The second step goes on from where the first led, inside the file or not, so the pair
    // leaves the stone it found when no record is shown (the box at 0).
    const std::optional<int64_t> led = StepRecord(st, -1);
    StepRecord(st, +1, led);
}

void FindResultRecord(Station& st) {
    // A running job's target is the working stone's: no other stone is looked for meanwhile.
    if (RefuseMachineCommand(st, GuardedCommand::RecordLoad)) return;
    auto& rec = st.records;
    PackResultRecord(st);
    // One open (and one backup) for the whole search.
    RecordFile file;
    const int64_t n = OpenAndCount(st, file);
    const SearchKeys keys(rec.Entry);
    ResultRecord candidate;
    QByteArray bytes;
    for (int64_t r = 1; r <= n; ++r) {
        if (!file.Read(r, bytes) && file.ReadWaitedOut()) {
            file.Close();
            st.Ask().Message(QStringLiteral("The search stopped at record ") + QString::number(r) +
                                 QStringLiteral(": ") + AnotherStationWrites,
                             QStringLiteral("not found"), PromptIcon::Warning);
            ApplyPlanShape(st);
            return;
        }
        if (bytes.isEmpty() || !records::LooksLikeRecord(bytes) || !candidate.SetBytes(bytes)) continue;
        if (!keys.Match(candidate)) continue;
        // The working stone stays until the operator takes the hit.
        const PromptAnswer answer = st.Ask().Ask(
            HitText(candidate, r, n), QStringLiteral("Found!! Want to Load ?  [Select [No] to search ahead]"),
            PromptIcon::Critical, PromptButtons::YesNo);
        if (answer != PromptAnswer::Yes) continue;
        if (LoadRecord(st, file, r)) {
            file.Close();
            ApplyPlanShape(st);
            return;
        }
    }
    file.Close();
    st.Ask().Ask(QStringLiteral("not Found!"), QStringLiteral("not found"), PromptIcon::Critical,
                 PromptButtons::OkCancel, PromptAnswer::Cancel);
    ApplyPlanShape(st);
}

void SaveRecordFromMenu(Station& st) {
    DataOperation(
        st, [&] { SaveResultRecord(st); }, KeyCommand::DataKey);
}

void LoadRecordFromMenu(Station& st) {
    DataOperation(
        st,
        [&] {
            FindResultRecord(st);
            ApplyPlanShape(st);
        },
        KeyCommand::DataKey);
}

void NextRecordFromMenu(Station& st) {
    DataOperation(
        st, [&] { NextResultRecord(st); }, KeyCommand::DataKey);
}

void GotoRecordFromMenu(Station& st) {
    DataOperation(
        st, [&] { GotoResultRecord(st); }, KeyCommand::RecordGoneTo);
}
