#pragma once
// The statements the station runs on the results table "Values0", the same text on SQLite and on
// PostgreSQL: the table's columns in the order a row is written (and where each value comes from),
// the key of a stone's row, and the indexes of the finds. Identifiers are the table's, quoted;
// every value is bound.
#include <QString>
#include <array>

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

QString RowStatement();
QString HighestStatement();
QString RangeStatement();
// The row of a key; on a shared table only among the rows of the station given last.
QString KeyStatement(bool shared);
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
const std::array<ValuesIndex, 4>& ValuesIndexes();

}  // namespace records
