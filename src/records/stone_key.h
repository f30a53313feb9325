#pragma once
// The key rule of a stone (its kapan, lot and serial) for every character a record holds
// (Windows-1252), in one place: the upper case a record stores kapan and lot in, the data file's
// key of a text (RecordKey, records_services.h) and a row's key of it (RowKeyText,
// values_statements.h) are all made by UpperCaseAsStored, and the rows' key in SQL (RowKeyOf)
// folds by its letters.
#include <QString>

namespace records {

// The lower-case letters of Windows-1252 beyond ASCII whose upper case is a letter of it too, and
// that upper case, in one order.
extern const QString FoldedFrom;
extern const QString FoldedTo;

// A text in the upper case a record stores: ASCII letters and FoldedFrom's in their upper case, a
// sharp s as "SS"; every other character as it stands. A micro sign and a florin sign stay
// themselves (their upper case, a Greek capital Mu and a Latin capital F with hook, has no
// Windows-1252 code and would be stored as "?").
QString UpperCaseAsStored(const QString& text);

}  // namespace records
