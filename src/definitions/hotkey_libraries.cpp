/*
 * Reads and writes named sets of twelve rows of six text boxes in a SQLite file, with one table
 * for each set and a separate table that lists the set names. Reading or saving first matches the
 * wanted name against that list in any case, then finds the table and works with the spelling
 * stored there. Saving and creating each run in one transaction, so a failure leaves the file as
 * it was. Failures travel back as a return value plus an optional reason text, and only the
 * function that fills the on-screen list reports to the operator itself.
 */
#include "definitions/hotkey_libraries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "core/core_services.h"
#include "core/register/register_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "platform/sqlite_services.h"

// The order of these names is the box order. ReadLibrary finds the columns by these names, but the
// INSERT in SaveLibrary spells them out again, so a change of name or order has to be made in both
// places.
const std::array<QString, 6>& HotKeyColumns() {
    static const std::array<QString, 6> c = {"BotA", "CrnA", "CrnH", "Grd", "Tht", "Tbl"};
    return c;
}

QString HotKeyDatabasePath(const Station& st) { return st.FilePath(QStringLiteral("DBases/HotKeys.mdb")); }

namespace {
// Used for comparisons only: the SELECT in ReadLibraryNames and the INSERT in CreateLibrary carry
// the name inside their SQL text and must be changed with it.
const QString KeysTable = QStringLiteral("KeysTable");

// Callers may pass null when they do not need the reason.
void SetProblem(QString* problem, const QString& text) {
    if (problem) *problem = text;
}

// The listed name that matches name in any case ("" when none).
QString ListedName(const SqliteFile& db, const QString& name, QString* problem) {
    QStringList names;
    if (!ReadLibraryNames(db, names, problem)) return QString();
    // The first match wins, and its stored spelling is returned, which may differ in case from
    // what the caller passed.
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    SetProblem(problem, QStringLiteral("\"") + name + QStringLiteral("\" is not a library of the list"));
    return QString();
}
}  // namespace

bool ReadLibraryNames(const SqliteFile& db, QStringList& names, QString* problem) {
    names.clear();
    QSqlQuery q(db.Db());
    // Only the first column is used, whatever it is called. The list was cleared beforehand, so a
    // failed query leaves it empty rather than stale.
    if (!q.exec(QStringLiteral("SELECT * FROM KeysTable ORDER BY rowid"))) {
        SetProblem(problem, q.lastError().text());
        return false;
    }
    while (q.next()) names << q.value(0).toString();
    return true;
}

bool ReadLibrary(const SqliteFile& db, const QString& name, HotKeyBoxes& boxes, QString* problem) {
    const QString listed = ListedName(db, name, problem);
    if (listed.isEmpty()) return false;
    const QString table = db.FindTable(listed);
    // A table name cannot be bound as a parameter and goes into the SQL text, so it must pass the
    // plain-name test. KeysTable is refused as well, or the list itself could be read as a
    // library.
    if (table.isEmpty() || !sqlname::IsPlainName(table) ||
        table.compare(KeysTable, Qt::CaseInsensitive) == 0) {
        SetProblem(problem, QStringLiteral("the library \"") + listed + QStringLiteral("\" has no table"));
        return false;
    }
    QSqlQuery q(db.Db());
    // CreateLibrary makes ID a text column, so the order is "1", "10", "11", "12", "2". This does
    // no harm because each row is placed by its own ID; it only decides which of two rows with the
    // same ID is read last and wins.
    if (!q.exec(QStringLiteral("SELECT * FROM ") + sqlname::Quoted(table) + QStringLiteral(" ORDER BY ID"))) {
        SetProblem(problem, q.lastError().text());
        return false;
    }
    const QSqlRecord rec = q.record();
    std::array<int, 6> field{};
    // A column that the table lacks gives -1 here and an empty box below.
    for (int c = 0; c < 6; ++c) field[c] = rec.indexOf(HotKeyColumns()[c]);
    const int id = rec.indexOf(QStringLiteral("ID"));
    while (q.next()) {
        bool ok = false;
        const int key = q.value(id).toString().trimmed().toInt(&ok);
        // Row "3" fills boxes[2], the boxes of F3. IDs such as "0", "13" or "x" are passed over
        // without an error.
        if (!ok || key < 1 || key > HotKeyRowCount) continue;
        for (int c = 0; c < 6; ++c)
            boxes[key - 1][c] = field[c] < 0 ? QString() : q.value(field[c]).toString();
    }
    return true;
}

bool SaveLibrary(const SqliteFile& db, const QString& name, const HotKeyBoxes& boxes, QString* problem) {
    // Checked on the name as given, before the file is read, because a save deletes all rows of
    // the table it reaches.
    if (name.compare(KeysTable, Qt::CaseInsensitive) == 0 || sqlname::IsReserved(name) ||
        !sqlname::IsPlainName(name)) {
        SetProblem(problem, QStringLiteral("\"") + name + QStringLiteral("\" is not a library of the list"));
        return false;
    }
    const QString listed = ListedName(db, name, problem);
    if (listed.isEmpty()) return false;
    const QString table = db.FindTable(listed);
    if (table.isEmpty()) {
        SetProblem(problem, QStringLiteral("the library \"") + listed + QStringLiteral("\" has no table"));
        return false;
    }
    // SQLite does not enforce the length in VarChar(8), so the limit is kept here. The check comes
    // before the transaction, so one long value refuses the whole save with nothing deleted.
    for (int r = 0; r < HotKeyRowCount; ++r)
        for (int c = 0; c < 6; ++c)
            if (boxes[r][c].size() > 8) {
                SetProblem(problem, QStringLiteral("the value \"%1\" of F%2 is longer than 8 characters")
                                        .arg(Excerpt(boxes[r][c]))
                                        .arg(r + 1));
                return false;
            }
    // A copy of QSqlDatabase refers to the same connection, so the query below runs inside the
    // transaction started here.
    QSqlDatabase d = db.Db();
    if (!d.transaction()) {
        SetProblem(problem, d.lastError().text());
        return false;
    }
    QSqlQuery q(d);
    // All old rows go first, which also clears duplicate or out-of-range IDs. A later failure
    // brings them back through the rollback.
    bool ok = q.exec(QStringLiteral("DELETE FROM ") + sqlname::Quoted(table));
    if (ok)
        ok = q.prepare(QStringLiteral("INSERT INTO ") + sqlname::Quoted(table) +
                       QStringLiteral(" (ID, BotA, CrnA, CrnH, Grd, Tht, Tbl) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // The statement is prepared once and bound afresh for each row: the ID as text "1" to "12",
    // then the six boxes in column order. Empty boxes are written too, so a saved library has
    // twelve rows.
    for (int r = 0; ok && r < HotKeyRowCount; ++r) {
        q.addBindValue(QString::number(r + 1));
        for (int c = 0; c < 6; ++c) q.addBindValue(boxes[r][c]);
        ok = q.exec();
    }
    if (!ok || !d.commit()) {
        // A failed commit leaves its error on the connection and not on the query, so the query is
        // asked first and the connection second. The text is taken before the rollback, which
        // could replace it.
        SetProblem(problem, q.lastError().isValid() ? q.lastError().text() : d.lastError().text());
        d.rollback();
        return false;
    }
    return true;
}

LibraryCreate CreateLibrary(const SqliteFile& db, const QString& name, QString* problem) {
    // An empty or unsuitable name is answered by the return value alone; the problem text stays
    // untouched.
    if (name.isEmpty()) return LibraryCreate::EmptyName;
    if (!sqlname::IsPlainName(name)) return LibraryCreate::BadName;
    QStringList names;
    if (!ReadLibraryNames(db, names, problem)) return LibraryCreate::Failed;
    bool listed = false;
    for (const QString& n : names) listed = listed || n.compare(name, Qt::CaseInsensitive) == 0;
    // A table that exists without being listed also counts as taken, since CREATE TABLE would fail
    // on it.
    if (listed || sqlname::IsReserved(name) || !db.FindTable(name).isEmpty() ||
        name.compare(KeysTable, Qt::CaseInsensitive) == 0)
        return LibraryCreate::Exists;
    QSqlDatabase d = db.Db();
    if (!d.transaction()) {
        SetProblem(problem, d.lastError().text());
        return LibraryCreate::Failed;
    }
    QSqlQuery q(d);
    // SQLite can roll back CREATE TABLE, so if listing the name fails, the new table disappears
    // too.
    bool ok = q.exec(QStringLiteral("CREATE TABLE ") + sqlname::Quoted(name) +
                     QStringLiteral("(\r\nID VarChar(2),\r\nBotA VarChar(8),\r\nCrnA VarChar(8),\r\nCrnH "
                                    "VarChar(8),\r\nGrd VarChar(8),\r\nTht VarChar(8),\r\nTbl VarChar(8))"));
    // No column is named here, so this works only while KeysTable has exactly one column.
    if (ok) ok = q.prepare(QStringLiteral("INSERT INTO KeysTable VALUES (?)"));
    if (ok) {
        q.addBindValue(name);
        ok = q.exec();
    }
    if (!ok || !d.commit()) {
        SetProblem(problem, q.lastError().isValid() ? q.lastError().text() : d.lastError().text());
        d.rollback();
        return LibraryCreate::Failed;
    }
    return LibraryCreate::Created;
}

void GetLibrary(Station& st) {
    const QString path = HotKeyDatabasePath(st);
    SqliteFile db(path, SqliteFile::Access::ReadOnly);
    QStringList names;
    // Starts with the reason from opening the file; ReadLibraryNames replaces it when the query is
    // what fails.
    QString why = db.Problem();
    if (db.IsOpen() && ReadLibraryNames(db, names, &why)) {
        ShowLibraryNames(st, names);
        return;
    }
    // The shown list is emptied on failure, so no names of an earlier reading stay on offer.
    ShowLibraryNames(st, {});
    ReportFileProblem(st,
                      FileLabel(st, path) + QStringLiteral(": the hot-key libraries could not be read (") +
                          why + QStringLiteral(")"),
                      QStringLiteral("ALT+FUNCTION KEY"));
}
