#pragma once
// The lines of "pending_rows.txt": each notes a row for the results database that may not be
// there yet, with the data file, record number and SHA-256 of the stone's record it belongs to.
// A line is a mark, the note's data stream (Qt 6.4) in base 64, a blank and the SHA-256 of that
// data stream in hexadecimal. The mark is "N ": the stream holds the name of the station whose row
// it is, the data file, the record's number, its SHA-256 and its key fields, then the row; or "P "
// where the station had no name yet: the place that noted it (StationPlace::Text) stands in for
// the name. Lines of earlier stations are marked "S " and lack the station and the
// key fields, earlier ones lack the sum too, and the oldest lack the mark and the record (their
// row alone). Nothing here needs a station, so the fuzz targets build it.
#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <optional>

namespace records {

struct RowNote {
    QByteArray Line;        // as the file holds it, with its line end
    QVariantList Row;       // every value with its type, so it is written back as it was
    bool OfRecord = false;  // an oldest note has its row alone
    QString DataFile;       // relative to the program folder when it lies in it (earlier: whole)
    qint64 Number = 0;
    QByteArray Hash;  // SHA-256 of the record's bytes
    // The station whose row it is; empty when the note names none (its station had no name, or it
    // is of an earlier station).
    QString Station;
    // Where a station that had no name noted it (the machine, the program folder, its device and
    // inode, as StationPlace::Text writes them); empty in other notes.
    QString Place;
    // The key fields (kapan, lot, serial) of the record as it was written; empty in notes of
    // earlier stations.
    QByteArray KeyFields;
};

// The line of a stone's row: `record` the bytes of its record `number` in `dataFile`, the row
// of the station named `station`, or, where that is empty, of the station at `place`.
QByteArray RowNoteLine(const QString& dataFile, qint64 number, const QByteArray& record,
                       const QVariantList& row, const QString& station = {}, const QString& place = {});

// The line of the same note, now the row of the station named `station`, or, where that is empty,
// of the station at `place` (a note taken over by another station).
QByteArray RowNoteLine(const RowNote& note, const QString& station, const QString& place = {});

// The note of a line; nothing when the line cannot be read (cut short, a byte changed, not a note
// at all). A row has exactly `columns` values, each of a plain type; every length in the line is
// checked against the bytes left before anything is made, so no line makes the reader take more
// memory than its own size.
std::optional<RowNote> ReadRowNote(const QByteArray& line, qsizetype columns);

}  // namespace records
