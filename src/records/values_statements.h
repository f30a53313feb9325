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
// blanks dropped, the first 7 characters, blanks at the end of no account. The station makes it
// (RowKeyText); the database reads only the start of it that every server encoding reads alike
// (KeyStartOf), and the station keeps the rows whose whole key is the stone's (SameStone).
QString RowKeyText(const QString& text);
// A column's (or a value's) start of the key in SQL: the first printable ASCII characters of the
// first 7 after the leading blanks, up to the first other character, in upper case, blanks at the
// end of no account. It folds no letter beyond ASCII and names none, so it reads alike on every
// server encoding (a character of UTF8, LATIN1 or WIN1252, a byte of SQL_ASCII) and on SQLite,
// whatever the database's locale; a row of the stone's key has one of its KeyStarts
// (records/stone_key.h).
QString KeyStartOf(const QString& operand, bool postgres);
// The most starts a key has: the key itself and one before each of its 7 characters.
constexpr int KeyStartsBound = 8;
// The rule rows were found by before: upper case of ASCII letters only (the index
// "Values0_StoneKey" of a database made before).
QString AsciiKeyOf(const QString& operand);
// The rows of a stone are looked for by the start of their keys (KeyStartIndex), or, where only
// the index of the ASCII rule stands, by that rule (the case of other letters counts until the
// administrator adds the index); either way only a row of the stone's whole key is its row.
enum class KeyRule { Start, AsciiOnly };
// The index of the rows' key starts, and the ones it replaces: the key folded by every letter in
// SQL (which names letters that some server encodings lack or read as bytes), and the ASCII rule.
inline const QString KeyStartIndex = QStringLiteral("Values0_KeyStart");
inline const QString EveryLetterIndex = QStringLiteral("Values0_RowKey");
inline const QString AsciiKeyIndex = QStringLiteral("Values0_StoneKey");

QString RowStatement();
QString HighestStatement();
// The highest row number of the station given, on a shared table.
QString OwnHighestStatement();
QString RangeStatement();
// The rows that may be a stone's by the rule, lowest number first, each with its number, kapan, lot
// and serial; on a shared table (PostgreSQL) only among the rows of the station given last.
QString KeyStatement(bool postgres, KeyRule rule = KeyRule::Start);
// The values KeyStatement takes for a stone, from its texts as typed (file name, kapan, lot,
// serial): by the starts, the KeyStartsBound starts of each of kapan, lot and serial.
QVariantList KeyValues(KeyRule rule, const QVariantList& typed);
// Whether a row's kapan, lot and serial as stored are the stone's typed ones (`typed` as
// KeyValues takes them) by the key rule.
bool SameStone(const QStringList& stored, const QVariantList& typed);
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
