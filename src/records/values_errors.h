#pragma once
// What a failure of the results database is, read from the engine's error: a refusal of the
// user's rights, a statement that waited its time out, a connection the server closed, a
// statement prepared before the table changed.
#include <QSqlError>
#include <QString>

class QSqlQuery;

namespace records {

// The error's text, never empty.
QString ErrorText(const QSqlError& e);
QString QueryError(const QSqlQuery& q);

// A statement prepared on the server before another station changed the table's columns (added
// "station"): PostgreSQL refuses to run its plan once, and the statement prepared again runs.
bool PlanOutdated(const QSqlError& e, bool postgres);

// The database refused this station's user a right: PostgreSQL's "insufficient privilege", or
// SQLite's read-only database (a file this user may not write).
bool IsRefusal(const QSqlError& e, bool postgres);

// A statement that waited its time out: PostgreSQL's statement or lock time-out ("query
// canceled", "lock not available"), SQLite's busy or locked file (another program holds it).
bool IsTimeOut(const QSqlError& e, bool postgres);
// The same, where only the driver's text is left.
bool TextSaysTimedOut(const QString& error);
// What the server (or SQLite) said of a statement it ended at its time-out, in its own words (its
// first line, without the severity and the code): "canceling statement due to lock timeout",
// "database is locked". Empty where the failure is no such time-out (a connection that was never
// made within its time says nothing of the server).
QString TimeOutWords(const QSqlError& e, bool postgres);
QString TimeOutWords(const QString& error);

// The server's encoding has no code for a character of the statement or its values.
bool IsUntranslatable(const QSqlError& e);

// The server closed the connection (a restart, an administrator's end of it) or it broke: a new
// connection may well work.
bool IsConnectionLost(const QSqlError& e, bool postgres);

}  // namespace records
