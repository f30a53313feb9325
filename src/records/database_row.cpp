// The stone's row in the results database, written by the save from the Entry Window's boxes.
// The row is noted in "pending_rows.txt" of the program folder before the stone's record goes
// into the data file, with the record it belongs to, and the note goes once the row is in. A
// noted row is written at the next save or start when its record is in the data file (a locked
// or unreachable database, a station ended between the data file and the database), and dropped
// when the record never got there; so a station ended at any point leaves the data file and the
// database agreeing. A note that cannot be read is never dropped: its line (or the whole file,
// when that cannot be read) is set aside beside the notes, with the time in its name, and the
// operator is told.
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "base/record_file.h"
#include "base/result_record.h"
#include "base/text_files.h"
#include "platform/platform_services.h"
#include "records/auto_form7.h"
#include "records/database_services.h"
#include "records/entry_window.h"
#include "records/records_internal.h"
#include "records/records_services.h"
#include "records/row_notes.h"

namespace {

using records::RowNote;

constexpr qint64 MaxPendingBytes = 64 * 1024 * 1024;
const QString NotesName = QStringLiteral("pending_rows.txt");
const QString NotesTitle = QStringLiteral("Results database");

QString PendingPath(const Station& st) { return st.FilePath(NotesName); }

// The lines of the notes, each with its line end; none when there is no file. Nothing, with why,
// when a file stands there that cannot be read.
std::optional<QList<QByteArray>> ReadNoteLines(const Station& st, QString& why) {
    const QString path = PendingPath(st);
    if (const QFileInfo fi(path); fi.isFile() && fi.size() > MaxPendingBytes) {
        why = QString("it is %1 bytes long, more than the %2 bytes the notes can be")
                  .arg(fi.size())
                  .arg(MaxPendingBytes);
        return std::nullopt;
    }
    QByteArray bytes;
    if (!textfile::ReadRegularFile(path, bytes, MaxPendingBytes, &why)) {
        const QFileInfo fi(path);
        if (!fi.exists() && !fi.isSymLink()) return QList<QByteArray>{};
        return std::nullopt;
    }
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

// A file that is none of ours or a line the notes' reader refuses stays where it is: the next
// save or start tries again. The operator hears of it once a run.
void TellNotesKept(Station& st, const QString& what) {
    qCWarning(RecordsLog).noquote() << what;
    if (st.records.RowNotesKeptReported) return;
    st.records.RowNotesKeptReported = true;
    st.Ask().Message(what, NotesTitle, PromptIcon::Warning);
}

// A name beside the notes for what could not be read, with the time in it, where no file stands;
// empty, with why, when every such name is taken.
QString AsideName(const Station& st, QString& why) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int k = 1; k <= 100; ++k) {
        const QString path = st.FilePath(QStringLiteral("pending_rows-unreadable-") + stamp +
                                         (k > 1 ? QStringLiteral("-") + QString::number(k) : QString()) +
                                         QStringLiteral(".txt"));
        const QFileInfo fi(path);
        if (!fi.exists() && !fi.isSymLink()) return path;
    }
    why = QStringLiteral("every name for it is taken");
    return {};
}

// Writes the lines into a new file beside the notes, synced before the notes lose them; its path,
// or empty with why.
QString WriteLinesAside(const Station& st, const QList<QByteArray>& lines, QString& why) {
    const QString path = AsideName(st, why);
    if (path.isEmpty()) return {};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = f.errorString();
        return {};
    }
    const QByteArray bytes = lines.join();
    const bool ok = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    if (!ok)
        why = f.error() != QFileDevice::NoError ? f.errorString()
                                                : QString::fromLocal8Bit(std::strerror(errno));
    f.close();
    if (ok) return path;
    QFile::remove(path);
    return {};
}

// Moves the whole notes file aside; its new path, or empty with why.
QString MoveNotesAside(const Station& st, QString& why) {
    const QString path = AsideName(st, why);
    if (path.isEmpty()) return {};
    // QFile never renames over a file that stands.
    QFile notes(PendingPath(st));
    if (notes.rename(path)) return path;
    why = notes.errorString();
    return {};
}

void TellSetAside(Station& st, const QString& text) {
    qCWarning(RecordsLog).noquote() << text;
    st.Ask().Message(text, NotesTitle, PromptIcon::Warning);
}

// The notes file cannot be read at all: it goes aside whole, so that the next note starts a new
// file and nothing of the old one is lost.
void SetNotesFileAside(Station& st, const QString& readWhy) {
    const QString what = QString(
                             "\"%1\" (rows of saved stones that the results database may lack) could not "
                             "be read: %2.")
                             .arg(NotesName, readWhy);
    if (!QFileInfo(PendingPath(st)).isFile())
        return TellNotesKept(st,
                             what + QStringLiteral(" It is no file of the station's and stays as it is; no "
                                                   "row it holds was written."));
    QString why;
    const QString aside = MoveNotesAside(st, why);
    if (aside.isEmpty())
        return TellNotesKept(st,
                             what + QString(" It could not be set aside (%1) and stays as it is; no row it "
                                            "holds was written.")
                                        .arg(why));
    TellSetAside(st,
                 what + QString(" It was set aside as \"%1\" beside it; the rows it holds were not written.")
                            .arg(QFileInfo(aside).fileName()));
}

// Lines the reader refuses go into a file of their own beside the notes; false (the lines stay
// in the notes) when that file cannot be written.
bool SetLinesAside(Station& st, const QList<QByteArray>& lines) {
    const QString what = lines.size() == 1
                             ? QString(
                                   "1 line of \"%1\" (a row of a saved stone that the results database may "
                                   "lack) could not be read.")
                                   .arg(NotesName)
                             : QString(
                                   "%1 lines of \"%2\" (rows of saved stones that the results database may "
                                   "lack) could not be read.")
                                   .arg(lines.size())
                                   .arg(NotesName);
    QString why;
    const QString aside = WriteLinesAside(st, lines, why);
    if (aside.isEmpty()) {
        TellNotesKept(st,
                      what + QString(" Setting them aside failed (%1): they stay in it, and no row they hold "
                                     "was written.")
                                 .arg(why));
        return false;
    }
    TellSetAside(st, what + QString(" Set aside in \"%1\" beside it; %2 not written.")
                                .arg(QFileInfo(aside).fileName(), lines.size() == 1
                                                                      ? QStringLiteral("its row was")
                                                                      : QStringLiteral("their rows were")));
    return true;
}

void DropNoteLine(const Station& st, const QByteArray& line) {
    QString why;
    std::optional<QList<QByteArray>> lines = ReadNoteLines(st, why);
    // Notes that cannot be read stay as they are; the next save or start sets them aside.
    if (!lines) return;
    lines->removeAll(line);
    WriteNoteLines(st, *lines);
}

// Whether a new note would start a line of its own: after a line cut short (a station ended
// while writing it) it needs a line end first, or the two would read as one line.
bool EndsInLineEnd(const QString& path) {
    if (!QFileInfo(path).isFile()) return true;
    QFile f(path);
    char last = '\n';
    if (f.open(QIODevice::ReadOnly) && f.size() > 0 && f.seek(f.size() - 1)) f.getChar(&last);
    return last == '\n';
}

enum class RecordState { Written, NotWritten, Unknown };

// Whether the note's record stands in its data file as it was written. A data file that cannot
// be opened or read (a shared folder away) cannot tell.
RecordState RecordOf(const RowNote& n) {
    if (!n.OfRecord) return RecordState::Written;
    RecordFile file;
    if (!file.Open(n.DataFile, resultrec::RecordLength, RecordFile::Mode::ReadOnly))
        return RecordState::Unknown;
    if (n.Number > file.Count()) return RecordState::NotWritten;
    QByteArray record;
    if (!file.ReadMany(n.Number, 1, record)) return RecordState::Unknown;
    return QCryptographicHash::hash(record, QCryptographicHash::Sha256) == n.Hash ? RecordState::Written
                                                                                  : RecordState::NotWritten;
}

// Settles the notes: a line that cannot be read is set aside, a row whose record is in its data
// file is written when the database lacks it, a row whose record never reached the data file is
// dropped, and one whose data file cannot be read now stays noted. Tells the operator how many
// rows were written, or why none could be.
void CatchUp(Station& st, const QList<QByteArray>& lines) {
    QList<QByteArray> unread;
    QList<std::optional<RowNote>> notes;
    for (const QByteArray& line : lines) {
        notes << records::ReadRowNote(line, ValuesColumnCount());
        if (!notes.last()) unread << line;
    }
    // The lines that cannot be read leave the notes only once they stand in a file of their own.
    const bool unreadKept = !unread.isEmpty() && !SetLinesAside(st, unread);

    QList<QByteArray> kept;
    QList<RowNote> due;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<RowNote>& n = notes[i];
        if (!n) {
            if (unreadKept) kept << lines[i];
            continue;
        }
        switch (RecordOf(*n)) {
        case RecordState::Written: due << *n; break;
        case RecordState::Unknown:
            qCWarning(RecordsLog).noquote()
                << "a noted database row waits: its data file" << n->DataFile << "cannot be read";
            kept << lines[i];
            break;
        case RecordState::NotWritten:
            qCInfo(RecordsLog).noquote() << "a noted database row is dropped: record" << n->Number << "of"
                                         << n->DataFile << "was never written";
            break;
        }
    }
    QList<QVariantList> rows;
    for (RowNote& n : due) {
        // A stone's row overwrites the row of its key as the save itself would.
        if (n.OfRecord) n.Row[0] = QVariant::fromValue<qlonglong>(-1);
        rows << n.Row;
    }
    int written = 0;
    QString error;
    const bool ok = CatchUpValuesRows(st, rows, written, error);
    // The rows not dealt with keep their notes.
    int left = 0;
    for (const RowNote& n : due) {
        const qsizetype at = rows.indexOf(n.Row);
        if (at < 0) continue;
        kept << n.Line;
        rows.removeAt(at);
        ++left;
    }
    WriteNoteLines(st, kept);
    if (written > 0)
        st.Ask().Message(written == 1 ? QString("1 stone saved in the data file had no row in the results "
                                                "database; its row was written now.")
                                      : QString("%1 stones saved in the data file had no row in the results "
                                                "database; their rows were written now.")
                                            .arg(written),
                         NotesTitle, PromptIcon::Information);
    if (!ok && !error.isEmpty())
        st.Ask().Message(QString("The results database could not take the rows of %1 saved stones that it "
                                 "lacks: %2\nThey are written at a later save or start.")
                             .arg(left)
                             .arg(error),
                         NotesTitle, PromptIcon::Warning);
}

// Settles the notes as they stand, but for `written`, the note of the row just written. Notes
// that cannot be read at all go aside whole.
void Settle(Station& st, const QByteArray& written = {}) {
    QString why;
    std::optional<QList<QByteArray>> lines = ReadNoteLines(st, why);
    if (!lines) return SetNotesFileAside(st, why);
    if (!written.isEmpty()) lines->removeAll(written);
    if (lines->isEmpty())
        ForgetNotes(st);
    else
        CatchUp(st, *lines);
}

}  // namespace

QByteArray records::NoteStoneRow(Station& st, const QString& serial, const QString& dataFile, int64_t number,
                                 const QByteArray& record) {
    ValuesWindow window = EntryValuesWindow(st);
    window.TxtEntries[6] = serial;
    const QByteArray line = records::RowNoteLine(dataFile, number, record, ValuesRowValues(st, window));
    QString why;
    if (!textfile::AppendRegularFile(PendingPath(st), {}, (EndsInLineEnd(PendingPath(st)) ? "" : "\n") + line,
                                     &why))
        qCWarning(RecordsLog).noquote()
            << "the stone's database row could not be noted in" << PendingPath(st) + ":" << why;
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
        Settle(st, note);
    }
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) w->BtnSave1_Click();
}

void CatchUpSavedStoneRows(Station& st) { Settle(st); }
