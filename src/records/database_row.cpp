// The stone's row in the results database, written by the save from the Entry Window's boxes.
// Each row is noted in "pending_rows.txt" of the program folder before it is written and the note
// goes once the row is in; a row that did not get there (a locked or unreachable database, a
// station ended between the data file and the database) is written at the next save or start.
#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include "base/text_files.h"
#include "records/auto_form7.h"
#include "records/database_services.h"
#include "records/entry_window.h"
#include "records/records_services.h"

namespace {

constexpr qint64 MaxPendingBytes = 64 * 1024 * 1024;

QString PendingPath(const Station& st) { return st.FilePath("pending_rows.txt"); }

// A row as one line of the notes: every value with its type, so it is written back as it was.
QByteArray NoteOf(const QVariantList& row) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << row;
    return bytes.toBase64() + '\n';
}

// The rows of the notes, oldest first; a note cut short (a station ended while writing it) is
// no row.
QList<QVariantList> RowsOf(const QList<QByteArray>& notes) {
    QList<QVariantList> rows;
    for (const QByteArray& note : notes) {
        const QByteArray bytes = QByteArray::fromBase64(note.trimmed());
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_6_4);
        QVariantList row;
        in >> row;
        if (in.status() == QDataStream::Ok && in.atEnd() && !row.isEmpty()) rows << row;
    }
    return rows;
}

QList<QByteArray> ReadNotes(const Station& st) {
    QByteArray bytes;
    if (!textfile::ReadRegularFile(PendingPath(st), bytes, MaxPendingBytes)) return {};
    QList<QByteArray> notes;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty()) notes << line + '\n';
    return notes;
}

// No note is left: the file goes (only a file of ours; a pipe or a folder there stays).
void ForgetNotes(const Station& st) {
    if (QFileInfo(PendingPath(st)).isFile()) QFile::remove(PendingPath(st));
}

void WriteNotes(const Station& st, const QList<QVariantList>& rows) {
    if (rows.isEmpty()) return ForgetNotes(st);
    QByteArray bytes;
    for (const QVariantList& row : rows) bytes += NoteOf(row);
    textfile::WriteBytesAtomic(PendingPath(st), bytes);
}

// Writes the noted rows the database lacks; tells the operator how many were written, or why
// none could be.
void CatchUp(Station& st, QList<QVariantList> rows) {
    int written = 0;
    QString error;
    const bool ok = CatchUpValuesRows(st, rows, written, error);
    WriteNotes(st, rows);
    if (written > 0)
        st.Ask().Message(written == 1 ? QString("1 stone saved in the data file had no row in the results "
                                                "database; its row was written now.")
                                      : QString("%1 stones saved in the data file had no row in the results "
                                                "database; their rows were written now.")
                                            .arg(written),
                         "Results database", PromptIcon::Information);
    if (!ok)
        st.Ask().Message(QString("The results database could not take the rows of %1 saved stones that it "
                                 "lacks: %2\nThey are written at a later save or start.")
                             .arg(rows.size())
                             .arg(error),
                         "Results database", PromptIcon::Warning);
}

}  // namespace

// The save's last step: the row is written from the entry boxes as they stand, then the focus
// goes back into the Entry Window's remembered box.
void WriteResultDatabaseRow(Station& st) {
    ValuesWindow window = EntryValuesWindow(st);
    const QByteArray note = NoteOf(ValuesRowValues(st, window));
    textfile::AppendRegularFile(PendingPath(st), {}, note);
    if (WriteValuesRecord(st, window, true)) {
        TakeEntryValuesWindow(st, window);
        // This row is in; rows of earlier saves that are not follow it.
        QList<QByteArray> notes = ReadNotes(st);
        notes.removeAll(note);
        if (notes.isEmpty())
            ForgetNotes(st);
        else
            CatchUp(st, RowsOf(notes));
    }
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) w->BtnSave1_Click();
}

void CatchUpSavedStoneRows(Station& st) {
    const QList<QByteArray> notes = ReadNotes(st);
    if (!notes.isEmpty()) CatchUp(st, RowsOf(notes));
}
