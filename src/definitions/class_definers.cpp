/*
 * Keeps the class limits of laboratories in SQLite tables, through free functions that work on the
 * open database handed to them. The list of class databases gives a shape's file;
 * ReadClassParameters then reads the column stems, and that same vector goes into the read, save
 * and create calls, because a parameter's position in it is the index into the value arrays and
 * the ID of its include row. The writing functions check names and look up existing tables before
 * they open a transaction, and a failing step inside it goes through Abandon, which rolls back.
 */
#include "definitions/class_definers.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <deque>

#include "base/text_files.h"
#include "core/core_services.h"
#include "core/station.h"
#include "platform/sqlite_services.h"

// The order of the data table prefixes matters: position 0 holds the minimum and maximum or the
// deviations and decides how many classes are read, position 1 holds the symmetry limits. The
// names are function statics, so the returned reference stays valid after the call.
const ClassKindNames& NamesOf(ClassKind kind) {
    static const ClassKindNames cut{"Cut", "CutParameters", "CutLab", "CUT_INCLUDE", {"Cut"}};
    static const ClassKindNames sym{"Sym", "SymParameters", "SymLab", "SYM_INCLUDE", {"Sym", "DevA"}};
    return kind == ClassKind::Cut ? cut : sym;
}

// For example "\DBases\x.mdb" becomes "/DBases/x.mdb", loses its first slash and ends as
// "DBases/x.mdb" under the program folder, while "\\host\x.mdb" keeps both slashes and is left to
// the absolute path test.
QString ClassDatabasePath(const Station& st, const QString& text) {
    QString p = text.trimmed();
    // "\DBases\x.mdb", as the station names its files, lies in the program folder.
    const bool programFolder = p.startsWith(QLatin1Char('\\')) && !p.startsWith(QStringLiteral("\\\\"));
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The slash has to go before the test for an absolute path, because a path with a leading
    // slash can pass for one. The flag was taken from the backslash form, so a text that begins
    // with "/" is not cut.
    if (programFolder) p.remove(0, 1);
    if (QDir::isAbsolutePath(p)) return QDir::cleanPath(p);
    return QDir::cleanPath(st.ProgramFolder() + QLatin1Char('/') + p);
}

// A missing list and an unreadable one are reported apart, through Missing and Problem, and both
// return without entries.
ClassListRead ReadClassDatabaseList(const Station& st) {
    ClassListRead out;
    const QString path = st.FilePath(QStringLiteral("DBases/Classes.txt"));
    if (!QFileInfo::exists(path)) {
        out.Missing = true;
        return out;
    }
    QStringList items;
    QString why;
    if (!textfile::ReadItems(path, items, &why)) {
        out.Problem = why;
        return out;
    }
    for (int i = 0; i < items.size(); ++i) {
        // The split is at the first tilde, so a path may hold further ones: "Round~a~b.mdb" gives
        // the shape "Round" and the path "a~b.mdb".
        const int tilde = items[i].indexOf(QLatin1Char('~'));
        if (tilde < 0) {
            out.BadLine = i;
            break;
        }
        out.Entries.push_back({items[i].left(tilde), ClassDatabasePath(st, items[i].mid(tilde + 1))});
    }
    return out;
}

namespace {
// Callers may pass a null problem pointer; the text is then dropped and the return value alone
// tells of the failure.
void SetProblem(QString* problem, const QString& text) {
    if (problem) *problem = text;
}

bool Fail(QString* problem, const QSqlQuery& q) {
    SetProblem(problem, q.lastError().text());
    return false;
}

// The table whatever its case; a problem when there is none.
QString TableOf(const SqliteFile& db, const QString& name, QString* problem) {
    const QString t = db.FindTable(name);
    if (t.isEmpty()) SetProblem(problem, QStringLiteral("the table ") + name + QStringLiteral(" is missing"));
    return t;
}

// False can mean that the list could not be read as well as that the name is not in it; the
// problem text tells which. Save and delete ask this first, so a table that merely carries the
// right prefix is not enough to be rewritten or dropped.
bool Listed(const SqliteFile& db, ClassKind kind, const QString& lab, QString* problem) {
    QStringList labs;
    if (!ReadLabNames(db, kind, labs, problem)) return false;
    for (const QString& l : labs)
        if (l.compare(lab, Qt::CaseInsensitive) == 0) return true;
    SetProblem(problem, QStringLiteral("\"") + lab + QStringLiteral("\" is not a laboratory of the list"));
    return false;
}

// Rolls back and names the failure.
template <class T>
T Abandon(QSqlDatabase& d, const QSqlQuery& q, QString* problem, T result) {
    // The query's own error comes first; the connection's error covers a failed commit, after
    // which the query may hold none. The text is taken before the rollback, which could change the
    // connection's last error.
    SetProblem(problem, q.lastError().isValid() ? q.lastError().text() : d.lastError().text());
    d.rollback();
    return result;
}

// A column that the table lacks has the index -1 and reads as empty text, so a missing column
// shows blank boxes instead of failing the whole read.
QString FieldText(const QSqlQuery& q, int field) { return field < 0 ? QString() : q.value(field).toString(); }
}  // namespace

bool ReadClassParameters(const SqliteFile& db, ClassKind kind, std::vector<ClassParameter>& params,
                         QString* problem) {
    params.clear();
    const QString table = TableOf(db, NamesOf(kind).Parameters, problem);
    if (table.isEmpty()) return false;
    QSqlQuery q(db.Db());
    // This order fixes the position of a parameter everywhere else. Selecting all columns lets a
    // table without Display_Name still load, with empty captions.
    if (!q.exec(QStringLiteral("SELECT * FROM ") + sqlname::Quoted(table) + QStringLiteral(" ORDER BY ID")))
        return Fail(problem, q);
    const QSqlRecord rec = q.record();
    const int stem = rec.indexOf(QStringLiteral("Parameters")),
              caption = rec.indexOf(QStringLiteral("Display_Name"));
    if (stem < 0) {
        SetProblem(problem, table + QStringLiteral(" has no column Parameters"));
        return false;
    }
    while (q.next()) {
        const ClassParameter p{q.value(stem).toString(), FieldText(q, caption)};
        // Stems are later joined into SQL as column names, which cannot be bound as values. The
        // test uses the longer cut form, so a stem "DIA" is checked as "DIA_MIN", for both kinds.
        if (!sqlname::IsPlainName(p.Stem + QStringLiteral("_MIN"))) {
            SetProblem(problem, QStringLiteral("the parameter \"") + Excerpt(p.Stem) +
                                    QStringLiteral("\" cannot name a column"));
            // The parameters read so far are dropped too, so a caller cannot go on with a
            // shortened list.
            params.clear();
            return false;
        }
        params.push_back(p);
    }
    return true;
}

bool ReadLabNames(const SqliteFile& db, ClassKind kind, QStringList& labs, QString* problem) {
    labs.clear();
    const QString table = TableOf(db, NamesOf(kind).Labs, problem);
    if (table.isEmpty()) return false;
    QSqlQuery q(db.Db());
    // The rowid order normally lists the laboratories as they were added, not by name.
    if (!q.exec(QStringLiteral("SELECT LabName FROM ") + sqlname::Quoted(table) +
                QStringLiteral(" ORDER BY rowid")))
        return Fail(problem, q);
    while (q.next()) labs << q.value(0).toString();
    return true;
}

bool ReadLabValues(const SqliteFile& db, ClassKind kind, const std::vector<ClassParameter>& params,
                   const QString& lab, ClassLabValues& values, QString* problem) {
    // Sizing comes first, so that even a failed read leaves arrays that can be indexed by
    // parameter. An empty laboratory name counts as success and gives blank values.
    values = ClassLabValues(params.size());
    if (lab.isEmpty()) return true;
    if (!sqlname::IsPlainName(lab)) {
        SetProblem(problem, QStringLiteral("\"") + Excerpt(lab) + QStringLiteral("\" cannot name a table"));
        return false;
    }
    const ClassKindNames& n = NamesOf(kind);
    // A deque builds each query in place and does not move the earlier ones as it grows; their
    // result sets stay open side by side for the class loop below.
    std::deque<QSqlQuery> tables;
    for (const QString& prefix : n.DataTables) {
        const QString t = TableOf(db, prefix + lab, problem);
        if (t.isEmpty()) return false;
        QSqlQuery& q = tables.emplace_back(db.Db());
        // IDs are stored as text, and SaveLabValues writes "1" to "9", so with one digit the text
        // order is also the numeric order.
        if (!q.exec(QStringLiteral("SELECT * FROM ") + sqlname::Quoted(t) + QStringLiteral(" ORDER BY ID")))
            return Fail(problem, q);
    }
    // No class rows: nothing more is shown.
    if (!tables.front().next()) return true;
    // The tables are walked in step and paired by row position, not by comparing IDs, so the
    // deviation and limit rows must sort alike.
    for (size_t i = 1; i < tables.size(); ++i) tables[i].next();

    const QString include = TableOf(db, n.Include, problem);
    if (include.isEmpty()) return false;
    QSqlQuery inc(db.Db());
    inc.prepare(QStringLiteral("SELECT ISSelect FROM ") + sqlname::Quoted(include) +
                QStringLiteral(" WHERE LabName = ? COLLATE NOCASE ORDER BY ID"));
    inc.addBindValue(lab);
    if (!inc.exec()) return Fail(problem, inc);
    // The n-th include row belongs to the n-th parameter. With 5 rows for 7 parameters the last
    // two flags stay false, and surplus rows are ignored.
    for (size_t p = 0; p < params.size() && inc.next(); ++p) values.Included[p] = inc.value(0).toInt() != 0;

    for (int c = 0; c < ClassCount; ++c) {
        // Class 0 uses the row already fetched above. A table with 4 rows fills classes 0 to 3,
        // then the loop ends and classes 4 to 8 stay blank.
        if (c > 0) {
            const bool more = tables.front().next();
            for (size_t i = 1; i < tables.size(); ++i) tables[i].next();
            if (!more) break;
        }
        for (size_t p = 0; p < params.size(); ++p) {
            const QString& stem = params[p].Stem;
            if (kind == ClassKind::Cut) {
                const QSqlRecord r = tables[0].record();
                values.First[p][c] = FieldText(tables[0], r.indexOf(stem + QStringLiteral("_MIN")));
                values.Second[p][c] = FieldText(tables[0], r.indexOf(stem + QStringLiteral("_MAX")));
            } else {
                values.First[p][c] = FieldText(tables[0], tables[0].record().indexOf(stem));
                // The limits table may run out of rows before the deviations do; the remaining
                // limits then stay empty.
                if (tables[1].isValid())
                    values.Second[p][c] = FieldText(tables[1], tables[1].record().indexOf(stem));
            }
        }
        // Class names are taken from the first table alone; SaveLabValues writes the same names
        // into both symmetry tables.
        values.Names[c] = FieldText(tables[0], tables[0].record().indexOf(QStringLiteral("DISNAME")));
    }
    return true;
}

// The value arrays must have been sized for this same parameter vector, since they are indexed by
// its positions without a further check.
bool SaveLabValues(const SqliteFile& db, ClassKind kind, const std::vector<ClassParameter>& params,
                   const QString& lab, const ClassLabValues& values, QString* problem) {
    if (!sqlname::IsPlainName(lab)) {
        SetProblem(problem, QStringLiteral("\"") + Excerpt(lab) + QStringLiteral("\" cannot name a table"));
        return false;
    }
    if (!Listed(db, kind, lab, problem)) return false;
    // SQLite does not enforce the length in a VarChar(7) column, so the limit is kept here, before
    // the transaction starts and while the old rows are still untouched.
    for (size_t p = 0; p < params.size(); ++p)
        for (int c = 0; c < ClassCount; ++c)
            for (const QString& v : {values.First[p][c], values.Second[p][c]})
                if (v.size() > 7) {
                    SetProblem(problem,
                               QStringLiteral("the value \"%1\" of %2, class %3, is longer than 7 characters")
                                   .arg(Excerpt(v), params[p].Caption)
                                   .arg(c + 1));
                    return false;
                }
    for (int c = 0; c < ClassCount; ++c)
        if (values.Names[c].size() > 15) {
            SetProblem(problem, QStringLiteral("the name \"%1\" of class %2 is longer than 15 characters")
                                    .arg(Excerpt(values.Names[c]))
                                    .arg(c + 1));
            return false;
        }
    const ClassKindNames& n = NamesOf(kind);
    QStringList tables;
    for (const QString& prefix : n.DataTables) {
        const QString t = TableOf(db, prefix + lab, problem);
        if (t.isEmpty()) return false;
        tables << t;
    }
    const QString include = TableOf(db, n.Include, problem);
    if (include.isEmpty()) return false;

    QSqlDatabase d = db.Db();
    if (!d.transaction()) {
        SetProblem(problem, d.lastError().text());
        return false;
    }
    QSqlQuery q(d);
    for (int t = 0; t < tables.size(); ++t) {
        // Deleting first makes the result independent of how many class rows were there, also for
        // a newly created laboratory that has none.
        if (!q.exec(QStringLiteral("DELETE FROM ") + sqlname::Quoted(tables[t])))
            return Abandon(d, q, problem, false);
        // The column order here must match the order of binding below. Two cut parameters give 1 +
        // 4 + 1 = 6 columns, two symmetry parameters 1 + 2 + 1 = 4.
        QStringList columns{QStringLiteral("ID")};
        for (const ClassParameter& p : params) {
            if (kind == ClassKind::Cut) {
                columns << sqlname::Quoted(p.Stem + QStringLiteral("_MIN"))
                        << sqlname::Quoted(p.Stem + QStringLiteral("_MAX"));
            } else {
                columns << sqlname::Quoted(p.Stem);
            }
        }
        columns << QStringLiteral("DISNAME");
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        if (!q.prepare(QStringLiteral("INSERT INTO ") + sqlname::Quoted(tables[t]) + QStringLiteral(" (") +
                       columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                       marks.join(QStringLiteral(", ")) + QStringLiteral(")")))
            return Abandon(d, q, problem, false);
        // The insert is prepared once per table and run nine times; after each run the positional
        // binding starts again at the first mark.
        for (int c = 0; c < ClassCount; ++c) {
            q.addBindValue(QString::number(c + 1));
            for (size_t p = 0; p < params.size(); ++p) {
                if (kind == ClassKind::Cut) {
                    q.addBindValue(values.First[p][c]);
                    q.addBindValue(values.Second[p][c]);
                } else {
                    // For symmetry the first table receives the deviations and the second the
                    // limits, following the prefix order in NamesOf.
                    q.addBindValue(t == 0 ? values.First[p][c] : values.Second[p][c]);
                }
            }
            q.addBindValue(values.Names[c]);
            if (!q.exec()) return Abandon(d, q, problem, false);
        }
    }
    if (!q.prepare(QStringLiteral("UPDATE ") + sqlname::Quoted(include) +
                   QStringLiteral(" SET ISSelect = ? WHERE LabName = ? COLLATE NOCASE AND ID = ?")))
        return Abandon(d, q, problem, false);
    // Include rows are updated in place and found by the parameter's index from 0, the ID that
    // CreateLab gave them. Changing the numbering in one place breaks the other.
    for (size_t p = 0; p < params.size(); ++p) {
        q.addBindValue(values.Included[p] ? 1 : 0);
        q.addBindValue(lab);
        q.addBindValue(static_cast<int>(p));
        if (!q.exec()) return Abandon(d, q, problem, false);
    }
    if (!d.commit()) return Abandon(d, q, problem, false);
    return true;
}

// Name faults and duplicates have results of their own and set no problem text; Failed stands for
// database trouble.
LabCreate CreateLab(const SqliteFile& db, ClassKind kind, const std::vector<ClassParameter>& params,
                    const QString& name, const std::vector<bool>& included, QString* problem) {
    if (name.isEmpty()) return LabCreate::EmptyName;
    if (!sqlname::IsPlainName(name)) return LabCreate::BadName;
    const ClassKindNames& n = NamesOf(kind);
    QStringList labs;
    if (!ReadLabNames(db, kind, labs, problem)) return LabCreate::Failed;
    // SQLite ignores ASCII case in table names, so "LAB1" would collide with the tables of "Lab1".
    for (const QString& l : labs)
        if (l.compare(name, Qt::CaseInsensitive) == 0) return LabCreate::Exists;
    // A data table without a laboratory row also counts as existing, because CREATE TABLE would
    // fail on it.
    for (const QString& prefix : n.DataTables)
        if (!db.FindTable(prefix + name).isEmpty()) return LabCreate::Exists;
    const QString labTable = db.FindTable(n.Labs), include = TableOf(db, n.Include, problem);
    if (include.isEmpty()) return LabCreate::Failed;

    QSqlDatabase d = db.Db();
    // SQLite takes CREATE TABLE into a transaction, so a later failure removes the new tables
    // along with the inserted rows.
    if (!d.transaction()) {
        SetProblem(problem, d.lastError().text());
        return LabCreate::Failed;
    }
    QSqlQuery q(d);
    // The new tables get no class rows here, so ReadLabValues returns blank values for the
    // laboratory until SaveLabValues has run.
    for (const QString& prefix : n.DataTables) {
        QString sql = QStringLiteral("CREATE TABLE ") + sqlname::Quoted(prefix + name) +
                      QStringLiteral("(\r\nID VarChar(2),\r\n");
        for (const ClassParameter& p : params) {
            if (kind == ClassKind::Cut) {
                sql += sqlname::Quoted(p.Stem + QStringLiteral("_MIN")) + QStringLiteral(" VarChar(7),\r\n");
                sql += sqlname::Quoted(p.Stem + QStringLiteral("_MAX")) + QStringLiteral(" VarChar(7),\r\n");
            } else {
                sql += sqlname::Quoted(p.Stem) + QStringLiteral(" VarChar(7),\r\n");
            }
        }
        sql += QStringLiteral("DISNAME VarChar(15))");
        if (!q.exec(sql)) return Abandon(d, q, problem, LabCreate::Failed);
    }
    if (!q.prepare(QStringLiteral("INSERT INTO ") + sqlname::Quoted(labTable) +
                   QStringLiteral(" (LabName) VALUES (?)")))
        return Abandon(d, q, problem, LabCreate::Failed);
    q.addBindValue(name);
    if (!q.exec()) return Abandon(d, q, problem, LabCreate::Failed);
    if (!q.prepare(QStringLiteral("INSERT INTO ") + sqlname::Quoted(include) +
                   QStringLiteral(" (ID, LabName, PARAMETERS, ISSelect) VALUES (?, ?, ?, ?)")))
        return Abandon(d, q, problem, LabCreate::Failed);
    for (size_t p = 0; p < params.size(); ++p) {
        q.addBindValue(static_cast<int>(p));
        q.addBindValue(name);
        q.addBindValue(params[p].Stem);
        // The flag vector may be shorter than the parameter list; parameters beyond its end are
        // stored as not included.
        q.addBindValue(p < included.size() && included[p] ? 1 : 0);
        if (!q.exec()) return Abandon(d, q, problem, LabCreate::Failed);
    }
    if (!d.commit()) return Abandon(d, q, problem, LabCreate::Failed);
    return LabCreate::Created;
}

bool DeleteLab(const SqliteFile& db, ClassKind kind, const QString& lab, QString* problem) {
    if (!sqlname::IsPlainName(lab)) {
        SetProblem(problem, QStringLiteral("\"") + Excerpt(lab) + QStringLiteral("\" cannot name a table"));
        return false;
    }
    if (!Listed(db, kind, lab, problem)) return false;
    const ClassKindNames& n = NamesOf(kind);
    // Listed has already read the laboratory table, so it exists; a missing include table is
    // allowed and its step is left out.
    const QString labTable = db.FindTable(n.Labs), include = db.FindTable(n.Include);
    QSqlDatabase d = db.Db();
    if (!d.transaction()) {
        SetProblem(problem, d.lastError().text());
        return false;
    }
    QSqlQuery q(d);
    if (!include.isEmpty()) {
        q.prepare(QStringLiteral("DELETE FROM ") + sqlname::Quoted(include) +
                  QStringLiteral(" WHERE LabName = ? COLLATE NOCASE"));
        q.addBindValue(lab);
        if (!q.exec()) return Abandon(d, q, problem, false);
    }
    q.prepare(QStringLiteral("DELETE FROM ") + sqlname::Quoted(labTable) +
              QStringLiteral(" WHERE LabName = ? COLLATE NOCASE"));
    q.addBindValue(lab);
    if (!q.exec()) return Abandon(d, q, problem, false);
    for (const QString& prefix : n.DataTables) {
        const QString t = db.FindTable(prefix + lab);
        // A laboratory that lacks one of its data tables can still be removed. FindTable gives the
        // name as stored, which may differ in case from the prefix and laboratory joined here.
        if (t.isEmpty()) continue;
        if (!q.exec(QStringLiteral("DROP TABLE ") + sqlname::Quoted(t))) return Abandon(d, q, problem, false);
    }
    if (!d.commit()) return Abandon(d, q, problem, false);
    return true;
}
