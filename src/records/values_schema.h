#pragma once
// What a connection to the results database adds to a table made before it: the finds' indexes of
// the shipped schema, and the column "station" that a shared table's rows need. The station
// never creates a table; what the user may not change stays as it is (the README gives the lines
// its owner runs).
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

#include "records/database_services.h"
#include "records/values_statements.h"

namespace records {

// A table of at most this many rows gets a missing index from the station when it connects: the
// build is short (it holds every station's writes while it runs). A larger table's index is left
// to its administrator.
constexpr qint64 IndexBuiltUpToRows = 20000;

// What the indexes came to at a connection.
struct IndexUpkeep {
    bool TimedOut = false;  // the database held a statement past its time: nothing was added
    QString TimeOutWords;   // what it said of that time-out
    // The indexes the table lacks that are left to its administrator, and why: the table holds
    // more than IndexBuiltUpToRows rows (or cannot be counted), or the station's user may not add
    // an index (only the table's owner may).
    QStringList LeftToAdministrator;
    enum class Left { Large, NotOwner } LeftFor = Left::Large;
    // The rule a stone's rows are looked for by: the outlines of their keys, unless that index is
    // missing and one of an earlier version stands (the newest of them).
    KeyRule Rule = KeyRule::Marks;
    // No key index stands: every look-up of a stone's row reads the whole table.
    bool KeyReadsWholeTable = false;
    // A find's index is missing: a find of the records browser reads the whole table.
    bool FindReadsWholeTable = false;
};

// Adds the indexes of the finds that a table of at most IndexBuiltUpToRows rows lacks, each
// logged and said while it is built (`busy` with a status, then with an empty one); a larger
// table's, and those the user may not add, are left to its administrator (logged with the
// statement that adds each).
IndexUpkeep AddMissingIndexes(QSqlDatabase db, const ValuesDatabaseConfig& config,
                              const std::function<void(const QString&)>& busy);

// What a PostgreSQL database whose server encoding cannot hold every character a record holds
// (Windows-1252's; LATIN1 lacks "€" and "š", for one) is told, with the cure: moving the table
// into a database made in UTF8. Empty where it holds them all (UTF8, WIN1252, and SQL_ASCII, which
// keeps the bytes the stations send), or where it could not be asked (the next statement says why).
QString EncodingProblem(QSqlDatabase db, const ValuesDatabaseConfig& config);

// Whether a PostgreSQL database reads a text's bytes rather than its characters (its server
// encoding is SQL_ASCII); false where it cannot be asked.
bool ReadsBytes(QSqlDatabase db);

// Whether the shared table holds the column "station".
ColumnIs LookUpStationColumn(QSqlDatabase db);

// Adds the column "station" to a shared table made before it (as the table's owner may); a
// failure is logged. True when it was added.
bool AddStationColumn(QSqlDatabase db, const ValuesDatabaseConfig& config);

}  // namespace records
