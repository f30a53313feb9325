#pragma once
// The direction-table rows: the current stone with its values in the eight measuring directions
// (and in the sixteen of the G-minima run's second set) as one row of the table DIRECTION_ROWS.
// The eight-direction row is added to the data file's database twin (when the stone was saved)
// and rewrites the first row of "orvik.mdb" in the program folder; the sixteen-direction row
// rewrites only that first row. Both files are SQLite databases; the table is made in them when
// it is missing. Nothing in the station writes these rows yet.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/station.h"

// One column of a direction row: its name and the value it takes (a formatted text, a
// fixed-width text, a number, or a value as the working state holds it).
struct DirectionColumn {
    QString Name;
    QVariant Value;
};
using DirectionRow = QList<DirectionColumn>;

// The columns of the eight-direction row (155) and of the sixteen-direction row (195), in the
// order they are assigned, taken from the current plan slot and the measuring state. Upper-cases
// the kapan and the lot of the stone's particulars, as the writers do just before the kapan.
DirectionRow EightDirectionRowValues(Station& st);
DirectionRow SixteenDirectionRowValues(Station& st);

// The columns of DIRECTION_ROWS as it is made: every column of both rows, in the
// sixteen-direction row's order, with its SQLite type ("TEXT", "REAL" or "INTEGER").
QList<std::pair<QString, QString>> DirectionTableColumns();

// When SaveAcceptedFlag is set: a data directory that names no folder becomes ".", then the row
// is added to the data file's twin. Always then: the first row of "orvik.mdb" in the program
// folder takes the row (a table without rows gets it as its first). The second write is tried
// whatever came of the first. False when a write failed; why then names each database and what
// went wrong. The kapan, lot and directory changes stay either way.
bool WriteEightDirectionRow(Station& st, QString* why = nullptr);
// The first row of "orvik.mdb" in the program folder takes the sixteen-direction row.
bool WriteSixteenDirectionRow(Station& st, QString* why = nullptr);
