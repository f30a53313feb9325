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
    // The indexes a larger table lacks, left to its administrator.
    QStringList LeftToAdministrator;
    // The row key's rule the table has an index for (every letter, unless only the index of the
    // former rule stands and the one of the rule now is left to the administrator).
    KeyRule Rule = KeyRule::EveryLetter;
};

// Adds the indexes of the finds that a table of at most IndexBuiltUpToRows rows lacks, each
// logged and said while it is built (`busy` with a status, then with an empty one); a larger
// table's are left to its administrator (logged with the statement that adds each).
IndexUpkeep AddMissingIndexes(QSqlDatabase db, const ValuesDatabaseConfig& config,
                              const std::function<void(const QString&)>& busy);

// Whether the shared table holds the column "station".
ColumnIs LookUpStationColumn(QSqlDatabase db);

// Adds the column "station" to a shared table made before it (as the table's owner may); a
// failure is logged. True when it was added.
bool AddStationColumn(QSqlDatabase db, const ValuesDatabaseConfig& config);

}  // namespace records
