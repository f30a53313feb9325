// The stone's row in the results database, written by the save from the Entry Window's boxes.
// The row is noted in "pending_rows.txt" of the program folder before the stone's record goes
// into the data file, with the record it belongs to, and the note goes once the row is in. A
// noted row is written at the next save or start when its record is in the data file (a locked
// or unreachable database, a station ended between the data file and the database), and dropped
// when the record never got there; so a station ended at any point leaves the data file and the
// database agreeing.
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "base/record_file.h"
#include "base/result_record.h"
#include "base/text_files.h"
#include "platform/platform_services.h"
#include "records/auto_form7.h"
#include "records/database_services.h"
#include "records/entry_window.h"
#include "records/records_internal.h"
#include "records/records_services.h"

namespace {

constexpr qint64 MaxPendingBytes = 64 * 1024 * 1024;
// A note of a stone's row begins with this; a note of an older station is its row alone.
const QByteArray StoneNoteMark = "S ";

QString PendingPath(const Station& st) { return st.FilePath("pending_rows.txt"); }

QByteArray RecordHash(const QByteArray& record) {
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256);
}

// One note: the row with every value and its type, so it is written back as it was, and the
// data file, number and bytes of the stone's record.
struct Note {
    QByteArray Line;  // as the file holds it, with its line end
    QVariantList Row;
    bool OfRecord = false;  // an older note has no record
    QString DataFile;
    qint64 Number = 0;
    QByteArray Hash;
};

QByteArray StoneNoteLine(const QString& dataFile, qint64 number, const QByteArray& record,
                         const QVariantList& row) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << dataFile << number << RecordHash(record) << row;
    return StoneNoteMark + bytes.toBase64() + '\n';
}

// The note of a line; none for a line cut short (a station ended while writing it).
std::optional<Note> NoteOf(const QByteArray& line) {
    Note n;
    n.Line = line;
    n.OfRecord = line.startsWith(StoneNoteMark);
    const QByteArray bytes = QByteArray::fromBase64(line.mid(n.OfRecord ? StoneNoteMark.size() : 0).trimmed());
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    if (n.OfRecord) in >> n.DataFile >> n.Number >> n.Hash;
    in >> n.Row;
    if (in.status() != QDataStream::Ok || !in.atEnd() || n.Row.isEmpty()) return std::nullopt;
    return n;
}

QList<QByteArray> ReadNoteLines(const Station& st) {
    QByteArray bytes;
    if (!textfile::ReadRegularFile(PendingPath(st), bytes, MaxPendingBytes)) return {};
    QList<QByteArray> lines;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty()) lines << line + '\n';
    return lines;
}

// No note is left: the file goes (only a file of ours; a pipe or a folder there stays).
void ForgetNotes(const Station& st) {
    if (QFileInfo(PendingPath(st)).isFile()) QFile::remove(PendingPath(st));
}

void WriteNoteLines(const Station& st, const QList<QByteArray>& lines) {
    if (lines.isEmpty()) return ForgetNotes(st);
    textfile::WriteBytesAtomic(PendingPath(st), lines.join());
}

void DropNoteLine(const Station& st, const QByteArray& line) {
    QList<QByteArray> lines = ReadNoteLines(st);
    lines.removeAll(line);
    WriteNoteLines(st, lines);
}

enum class RecordState { Written, NotWritten, Unknown };

// Whether the note's record stands in its data file as it was written. A data file that cannot
// be opened (a shared folder away) cannot tell.
RecordState RecordOf(const Note& n) {
    if (!n.OfRecord) return RecordState::Written;
    RecordFile file;
    if (!file.Open(n.DataFile, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) return RecordState::Unknown;
    QByteArray record;
    if (!file.ReadMany(n.Number, 1, record)) return RecordState::NotWritten;
    return RecordHash(record) == n.Hash ? RecordState::Written : RecordState::NotWritten;
}

// Writes the noted rows the database lacks; tells the operator how many were written, or why
// none could be. A row whose record never reached the data file is dropped; one whose data file
// cannot be read now stays noted.
void CatchUp(Station& st, const QList<QByteArray>& lines) {
    QList<QByteArray> kept;
    QList<Note> due;
    for (const QByteArray& line : lines) {
        const std::optional<Note> n = NoteOf(line);
        if (!n) continue;
        switch (RecordOf(*n)) {
        case RecordState::Written: due << *n; break;
        case RecordState::Unknown:
            qCWarning(RecordsLog).noquote() << "a noted database row waits: its data file" << n->DataFile
                                            << "cannot be read";
            kept << line;
            break;
        case RecordState::NotWritten:
            qCInfo(RecordsLog).noquote() << "a noted database row is dropped: record" << n->Number << "of"
                                         << n->DataFile << "was never written";
            break;
        }
    }
    QList<QVariantList> rows;
    for (Note& n : due) {
        // A stone's row overwrites the row of its key as the save itself would.
        if (n.OfRecord) n.Row[0] = QVariant::fromValue<qlonglong>(-1);
        rows << n.Row;
    }
    int written = 0;
    QString error;
    const bool ok = CatchUpValuesRows(st, rows, written, error);
    // The rows not dealt with keep their notes.
    for (const Note& n : due) {
        const qsizetype at = rows.indexOf(n.Row);
        if (at < 0) continue;
        kept << n.Line;
        rows.removeAt(at);
    }
    WriteNoteLines(st, kept);
    if (written > 0)
        st.Ask().Message(written == 1 ? QString("1 stone saved in the data file had no row in the results "
                                                "database; its row was written now.")
                                      : QString("%1 stones saved in the data file had no row in the results "
                                                "database; their rows were written now.")
                                            .arg(written),
                         "Results database", PromptIcon::Information);
    if (!ok && !error.isEmpty())
        st.Ask().Message(QString("The results database could not take the rows of %1 saved stones that it "
                                 "lacks: %2\nThey are written at a later save or start.")
                             .arg(kept.size())
                             .arg(error),
                         "Results database", PromptIcon::Warning);
}

}  // namespace

QByteArray records::NoteStoneRow(Station& st, const QString& serial, const QString& dataFile, int64_t number,
                                 const QByteArray& record) {
    ValuesWindow window = EntryValuesWindow(st);
    window.TxtEntries[6] = serial;
    const QByteArray line = StoneNoteLine(dataFile, number, record, ValuesRowValues(st, window));
    QString why;
    if (!textfile::AppendRegularFile(PendingPath(st), {}, line, &why))
        qCWarning(RecordsLog).noquote() << "the stone's database row could not be noted in"
                                        << PendingPath(st) + ":" << why;
    Tell(st.seams.SaveStepReached, QStringLiteral("row noted"));
    return line;
}

void records::DropStoneRowNote(const Station& st, const QByteArray& note) { DropNoteLine(st, note); }

// The save's last step: the row is written from the entry boxes as they stand, then the focus
// goes back into the Entry Window's remembered box.
void WriteResultDatabaseRow(Station& st, const QByteArray& note) {
    ValuesWindow window = EntryValuesWindow(st);
    if (WriteValuesRecord(st, window, true)) {
        TakeEntryValuesWindow(st, window);
        Tell(st.seams.SaveStepReached, QStringLiteral("row written"));
        // This row is in; rows of earlier saves that are not follow it.
        QList<QByteArray> lines = ReadNoteLines(st);
        lines.removeAll(note);
        if (lines.isEmpty())
            ForgetNotes(st);
        else
            CatchUp(st, lines);
    }
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) w->BtnSave1_Click();
}

void CatchUpSavedStoneRows(Station& st) {
    const QList<QByteArray> lines = ReadNoteLines(st);
    if (!lines.isEmpty()) CatchUp(st, lines);
}
