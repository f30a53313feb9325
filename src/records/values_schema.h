#pragma once
// What a connection to the results database adds to a table made before it: the finds' indexes of
// the shipped schema, and the column "station" that a shared table's rows need. The station
// never creates a table; what the user may not change stays as it is (the README gives the lines
// its owner runs).
#include <QSqlDatabase>

#include "records/database_services.h"
#include "records/values_statements.h"

namespace records {

// Adds the indexes that the table lacks (each told in the log). False when the database held a
// statement past its time: nothing is added then.
bool AddMissingIndexes(QSqlDatabase db, bool postgres);

// Whether the shared table holds the column "station".
ColumnIs LookUpStationColumn(QSqlDatabase db);

// Adds the column "station" to a shared table made before it (as the table's owner may); a
// failure is logged. True when it was added.
bool AddStationColumn(QSqlDatabase db, const ValuesDatabaseConfig& config);

}  // namespace records
