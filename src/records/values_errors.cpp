#include "records/values_errors.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace records {

QString ErrorText(const QSqlError& e) {
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QString("the statement failed.") : t;
}

QString QueryError(const QSqlQuery& q) { return ErrorText(q.lastError()); }

bool PlanOutdated(const QSqlError& e, bool postgres) {
    return postgres && e.nativeErrorCode() == QLatin1String("0A000") &&
           e.databaseText().contains(QLatin1String("cached plan must not change result type"));
}

bool IsRefusal(const QSqlError& e, bool postgres) {
    return e.nativeErrorCode() == (postgres ? QLatin1String("42501") : QLatin1String("8"));
}

bool IsTimeOut(const QSqlError& e, bool postgres) {
    const QString code = e.nativeErrorCode();
    if (postgres) return code == QLatin1String("57014") || code == QLatin1String("55P03");
    return code == QLatin1String("5") || code == QLatin1String("6") ||
           e.databaseText().contains(QLatin1String("database is locked"));
}

bool TextSaysTimedOut(const QString& error) {
    return error.contains("timeout", Qt::CaseInsensitive) ||
           error.contains("canceling statement", Qt::CaseInsensitive);
}

namespace {

// A line of the server's text as the operator reads it: without "ERROR:" and its code.
QString Words(QString line) {
    line = line.trimmed();
    for (const char* severity : {"ERROR:", "FATAL:"})
        if (line.startsWith(QLatin1String(severity))) line = line.mid(int(qstrlen(severity))).trimmed();
    static const QRegularExpression code(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    return line.remove(code);
}

}  // namespace

QString TimeOutWords(const QSqlError& e, bool postgres) {
    if (!IsTimeOut(e, postgres)) return {};
    for (const QString& line : (e.databaseText() + "\n" + e.driverText()).split('\n'))
        if (const QString words = Words(line); !words.isEmpty()) return words;
    return {};
}

QString TimeOutWords(const QString& error) {
    for (const QString& line : error.split('\n'))
        if (line.contains(QLatin1String("canceling statement"), Qt::CaseInsensitive)) return Words(line);
    return {};
}

bool IsUntranslatable(const QSqlError& e) {
    // PostgreSQL's "untranslatable character" and "character not in repertoire".
    return e.nativeErrorCode() == QLatin1String("22P05") || e.nativeErrorCode() == QLatin1String("22021");
}

bool IsConnectionLost(const QSqlError& e, bool postgres) {
    if (!postgres) return false;
    const QString code = e.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
        code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return true;
    const QString text = e.databaseText() + "\n" + e.driverText();
    for (const char* lost :
         {"server closed the connection", "terminating connection", "no connection to the server",
          "connection to server was lost", "could not receive data from server",
          "could not send data to server", "SSL SYSCALL error", "SSL connection has been closed"})
        if (text.contains(QLatin1String(lost), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace records
