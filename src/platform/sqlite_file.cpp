/*
 * Opens a SQLite file on a named connection and records either success or the reason for failure.
 * The constructor settles this once, with a first query as the final test; later calls look the
 * connection up by its stored name. Table lookup gives an empty result unless that test passed.
 */
#include "platform/sqlite_services.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The atomic counter keeps names distinct across threads; addDatabase would replace a connection
// whose name is already in use.
QString NextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("station_sqlite_file_%1").arg(++counter);
}
}  // namespace

SqliteFile::SqliteFile(const QString& path, Access access) : path_(path), name_(NextConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    if (access == Access::ReadOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    const QFileInfo info(path);
    if (!info.exists()) {
        problem_ = QStringLiteral("the file does not exist");
    } else if (!info.isFile()) {
        problem_ = QStringLiteral("it is not a regular file");
    } else if (!db.open()) {
        problem_ = db.lastError().text();
    } else {
        // A file that is not a database opens; the first statement tells.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            problem_ = q.lastError().text();
            db.close();
        } else {
            open_ = true;
        }
    }
}

SqliteFile::~SqliteFile() {
    {
        // The inner block destroys this handle before removeDatabase runs, since Qt warns of a
        // connection still in use while a copy exists. Passing false fetches the connection
        // without opening it.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase SqliteFile::Db() const { return QSqlDatabase::database(name_, false); }

QString SqliteFile::FindTable(const QString& name) const {
    if (!open_ || name.isEmpty() || sqlname::IsReserved(name)) return QString();
    QSqlQuery q(Db());
    q.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(name);
    // Returns the spelling stored in the file: asking for "out" yields "Out" if the table was
    // created so.
    if (q.exec() && q.next()) return q.value(0).toString();
    return QString();
}

namespace sqlname {
bool IsPlainName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
    return pattern.match(name).hasMatch();
}
QString Quoted(const QString& name) {
    QString n = name;
    // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}
bool IsReserved(const QString& name) {
    return name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive);
}
}  // namespace sqlname

// Matches the message because SQLite reports both cases under its generic error code.
bool IsMissingTableOrColumn(const QSqlError& e) {
    const QString t = e.text();
    return t.contains(QStringLiteral("no such table"), Qt::CaseInsensitive) ||
           t.contains(QStringLiteral("no such column"), Qt::CaseInsensitive);
}
