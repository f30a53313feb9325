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
// (RowKeyText); the database reads only the key's outline, which names no letter beyond ASCII
// (KeyMarksOf), and the station keeps the rows whose whole key is the stone's (SameStone).
QString RowKeyText(const QString& text);
// A column's (or a value's) outline of the key in SQL: its first 7 characters after the leading
// blanks (a sharp s as "SS"), each printable ASCII character in upper case and every other one a
// "*", blanks at the end of no account. It names no letter beyond ASCII, so every server encoding
// and SQLite read it as the station makes it (KeyMarks, records/stone_key.h), whatever the
// database's locale: one a character where the database reads characters, one a byte where it
// reads bytes (SQL_ASCII).
QString KeyMarksOf(const QString& operand, bool postgres);
// The most outlines a key's field is looked for by (a database that reads bytes: each place where
// a row may hold a sharp s for "SS"). A field with more is looked for without its outline.
constexpr int KeyMarksBound = 8;
// The start of the key as the station's previous rule read it (the index "Values0_KeyStart"): the
// first printable ASCII characters of the first 7 after the leading blanks, up to the first other
// character, in upper case, blanks at the end of no account; a row of the stone's key has one of
// its KeyStarts (records/stone_key.h).
QString KeyStartOf(const QString& operand, bool postgres);
// The most starts a key has: the key itself and one before each of its 7 characters.
constexpr int KeyStartsBound = 8;
// The key folded by every letter in SQL, as the index "Values0_RowKey" of an earlier version holds
// it: the same as the station's key where the database reads characters; where it reads bytes
// (SQL_ASCII) only for a key of ASCII characters.
QString EveryLetterKeyOf(const QString& operand, bool postgres);
// The rule rows were found by before that: upper case of ASCII letters only (the index
// "Values0_StoneKey").
QString AsciiKeyOf(const QString& operand);
// The rows of a stone are looked for by the index the table has: the outlines of their keys
// (KeyMarksIndex), or, until its administrator adds that index, the index an earlier version made:
// the key's start, every letter folded in SQL, or the ASCII rule (under which the case of other
// letters counts). Only a row of the stone's whole key is its row.
enum class KeyRule { Marks, Start, EveryLetter, AsciiOnly };
inline const QString KeyMarksIndex = QStringLiteral("Values0_KeyMarks");
inline const QString KeyStartIndex = QStringLiteral("Values0_KeyStart");
inline const QString EveryLetterIndex = QStringLiteral("Values0_RowKey");
inline const QString AsciiKeyIndex = QStringLiteral("Values0_StoneKey");
// The index of a shared table's rows by their station.
inline const QString StationIndex = QStringLiteral("Values0_Station");
// The finds' indexes: the outline of the kapan, of the lot (then the serial's), of the serial.
inline const QString FindIndexes[] = {QStringLiteral("Values0_KapanMarks"), QStringLiteral("Values0_LotMarks"),
                                      QStringLiteral("Values0_SerialMarks")};

QString RowStatement();
QString HighestStatement();
// The highest row number of the station given, on a shared table.
QString OwnHighestStatement();
QString RangeStatement();
// The rows that may be a stone's by the rule, lowest number first, each with its number, kapan, lot
// and serial; on a shared table (PostgreSQL) only among the rows of the station given last. Of
// kapan, lot and serial only those `keyed` are looked for by the rule's index.
QString KeyStatement(bool postgres, KeyRule rule = KeyRule::Marks,
                     std::array<bool, 3> keyed = {true, true, true});
// The look-up of a stone's rows: the statement and its values, from the stone's texts as typed
// (file name, kapan, lot, serial). `bytewise`: the database reads a text's bytes (SQL_ASCII).
struct KeyLookUp {
    QString Statement;
    QVariantList Values;
};
KeyLookUp KeyLookUpOf(bool postgres, KeyRule rule, bool bytewise, const QVariantList& typed);
// Whether a row's kapan, lot and serial as stored are the stone's typed ones (`typed` as
// KeyLookUpOf takes them) by the key rule.
bool SameStone(const QStringList& stored, const QVariantList& typed);
QString LockStatement();
// A find of the records browser: the rows whose kapan, lot and serial, each one given, are the
// texts given by the rule of the key for their blanks and letters (FindText: leading blanks of no
// account, every letter a record holds in either case, a sharp s as "SS"), whole. The database
// reads the outline of each field given (KeyMarksOf, by the finds' indexes), as the save's look-up
// does, and the station keeps the rows whose texts are the ones given (SameFindTexts). A field whose
// outlines are more than KeyMarksBound (a database that reads bytes) is looked for by the station
// alone; where no field given is looked for by its outline, or a find's index is missing, the find
// reads the whole table a part at a time (FindPartStatement).
struct FindLookUp {
    QString Statement;  // empty: the find reads the whole table a part at a time
    QVariantList Values;
};
FindLookUp FindLookUpOf(bool postgres, bool bytewise, const QStringList& given);
// The find's statement with a condition for each of kapan, lot and serial that is `keyed`: the rows
// whose field's outline is one of KeyMarksBound values; each row with its number, kapan, lot and
// serial, lowest number first.
QString FindStatement(bool postgres, std::array<bool, 3> keyed);
// A part of the whole table for a find: the rows numbered above the number bound first, at most
// the number bound last, lowest first, each with its number, kapan, lot and serial.
QString FindPartStatement();
// A text as a find compares it: its fold (UpperCaseAsStored), leading blanks dropped, as the key
// of a record and of a row drops them.
QString FindText(const QString& text);
// Whether a row's kapan, lot and serial (`stored`) are the texts `given` (an empty one: any) by
// FindText.
bool SameFindTexts(const QStringList& stored, const QStringList& given);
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
