#pragma once
// The optimize results list: alternative plans of the current stone from the proportion sets of
// table OPTIMIZE in "DBases/Optimize.mdb", each sized in the silhouette by the auto-plan, one list
// row per plan; a row applied back to plan 0.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "core/station.h"

// The fifteen column headers, blanks included.
const std::array<QString, 15>& OptimizeHeaders();
// The database file of the proportion sets (the folder's name in any case).
QString OptimizeDatabasePath(const Station& st);
// The cells of a list row numbered n showing plan 0.
QStringList OptimizeRowCells(const Station& st, int n);

// One row of table OPTIMIZE; a value that is not a number is not read.
struct OptimizeProportions {
    double Table = 0, Crown = 0, Pavilion = 0, Girdle = 0;
    bool TableRead = false, CrownRead = false, PavilionRead = false, GirdleRead = false;
};
// Puts a row's proportions into the current plan: pavilion and crown angle, crown height
// tan(C x 3.14 / 180) x (100 - T) x 0.5, girdle. A value not read leaves what the plan held.
void SetPlanFromOptimizeRow(Station& st, const OptimizeProportions& row);

struct OptimizeFillOutcome {
    int Rows = 0;     // rows added
    QString Problem;  // why nothing could be read (the file named); empty when the table was read
    bool Stopped = false;
};
// findpb01: clears AbortFlag; for each row of table OPTIMIZE, in table order: lets events through
// (letEventsThrough), stops when AbortFlag is -1, puts the row into the current plan, refreshes,
// sizes the plan in the silhouette, refreshes again and calls addRow. At the end hands code 1 to
// the command keys. A database or table that cannot be read adds no row and tells the operator.
OptimizeFillOutcome FillOptimizeList(Station& st, const std::function<void()>& addRow,
                                     const std::function<void()>& letEventsThrough);

// A double click on a list row: the row's shape (with its tables), weight, diameter, girdle,
// crown height, angles, rotations, L/W (when the diameter is not 0) and position into plan 0,
// then a refresh.
void ApplyOptimizeRow(Station& st, const QStringList& cells);
