#pragma once
// Hot-key libraries: named sets of twelve proportion sets (F1..F12) in "\DBases\HotKeys.mdb",
// one table per library, listed in KeysTable.
#include <QString>
#include <QStringList>
#include <array>

class Station;
class SqliteFile;

constexpr int HotKeyRowCount = 12;
// The six boxes of a function key: BotA, CrnA, CrnH, Grd, Tht, Tbl.
using HotKeyRow = std::array<QString, 6>;
using HotKeyBoxes = std::array<HotKeyRow, HotKeyRowCount>;
// The library table's value columns, in box order.
const std::array<QString, 6>& HotKeyColumns();

QString HotKeyDatabasePath(const Station& st);

// The library names of KeysTable in table order; false with the reason.
bool ReadLibraryNames(const SqliteFile& db, QStringList& names, QString* problem);
// Fills the boxes of the function keys that the library's rows name (ID 1..12; other rows are
// ignored, a NULL cell gives an empty box, keys without a row keep their boxes). False with the
// reason when the library is not listed or its table is missing.
bool ReadLibrary(const SqliteFile& db, const QString& name, HotKeyBoxes& boxes, QString* problem);
// Replaces the library's rows by the twelve rows of the boxes, in one transaction. Refused
// (false, nothing changed) for a name that is not listed, KeysTable or a table of SQLite's own,
// and for a value longer than 8 characters.
bool SaveLibrary(const SqliteFile& db, const QString& name, const HotKeyBoxes& boxes, QString* problem);

enum class LibraryCreate { Created, EmptyName, BadName, Exists, Failed };
// Creates the library's table (no rows) and lists it, in one transaction.
LibraryCreate CreateLibrary(const SqliteFile& db, const QString& name, QString* problem);
