#pragma once
// The statements the station runs on the results table "Values0", the same text on SQLite and on
// PostgreSQL: the table's columns in the order a row is written (and where each value comes from),
// the key of a stone's row, and the indexes of the finds. Identifiers are the table's, quoted;
// every value is bound.
#include <QString>
#include <QVariantList>
#include <array>
#include <vector>

namespace records {

// Where a column's value comes from, and where a row display puts it back.
enum class From {
    RowNumber,    // RECORDNO
    Entry,        // the window's entry box Entry
    Panel,        // the side panel's box Box
    Pixels,       // ScDiaDev once more (shown last into that box)
    Millimetres,  // number: value of Box x value of ScDia x 0.01
    Date,
    Time,
    StartTime,   // the bruting panel's ScStartTime
    EndTime,     // the bruting panel's ScEndTime
    ActualTime,  // XXT1
    TotalTime,   // XXT2
    ShapeId,
    ShapeName,
    CycleFile,
    ProgramFile,
};

struct Column {
    const char* Name;  // the table's spelling
    From Source;
    int Entry = -1;
    const char* Box = nullptr;
};

// Values0 in the order the row is written.
extern const std::array<Column, 78> Columns;

inline const QString TableName = QStringLiteral("\"Values0\"");
// The shared table's column of the station that wrote a row (none in the station's own SQLite
// file).
inline const QString StationColumnName = QStringLiteral("\"station\"");
// Whether a table holds that column: Unknown when the look-up failed.
enum class ColumnIs { Present, Missing, Unknown };

// The key of a stone's row: its kapan, lot or serial as the data file keys its record (RecordKey)
// for every character a record holds (Windows-1252): the upper case a record stores
// (UpperCaseAsStored, records/stone_key.h: a sharp s as "SS", a micro sign as it stands), leading
// blanks dropped, the first 7 characters, blanks at the end of no account. The same on both
// engines, whatever the database's locale, for the column and for the value (`operand`).
QString RowKeyOf(const QString& operand, bool postgres);
// The same key as the station makes it of a text (what the rule's expression gives for it on
// either engine): RecordKey without the blanks at its end.
QString RowKeyText(const QString& text);
// The rule rows were found by before: upper case of ASCII letters only (the index
// "Values0_StoneKey" of a database made before).
QString AsciiKeyOf(const QString& operand);
enum class KeyRule { EveryLetter, AsciiOnly };
// The index of the row key by every letter, and the one by ASCII letters only that it replaces.
inline const QString RowKeyIndex = QStringLiteral("Values0_RowKey");
inline const QString FormerRowKeyIndex = QStringLiteral("Values0_StoneKey");

QString RowStatement();
QString HighestStatement();
// The highest row number of the station given, on a shared table.
QString OwnHighestStatement();
QString RangeStatement();
// The row of a key by the rule; on a shared table (PostgreSQL) only among the rows of the station
// given last.
QString KeyStatement(bool postgres, KeyRule rule = KeyRule::EveryLetter);
// The values KeyStatement takes for a stone, from its texts as typed (file name, kapan, lot,
// serial): by every letter, the key of each of kapan, lot and serial (RowKeyText).
QVariantList KeyValues(KeyRule rule, const QVariantList& typed);
QString LockStatement();
// The find with a condition for each of kapan, lot and serial that is given.
QString FindStatement(bool kapan, bool lot, bool serial);
// A new row; on a shared table with the station that writes it last.
QString InsertStatement(bool shared);
// The row of a number; on a shared table only if the station given last wrote it.
QString UpdateStatement(bool shared);

// An index of the finds, as the schema scripts make it.
struct ValuesIndex {
    QString Name;
    QString Definition;  // the columns, in parentheses
};
std::vector<ValuesIndex> ValuesIndexes(bool postgres);
QString CreateIndexStatement(const ValuesIndex& index);

}  // namespace records
