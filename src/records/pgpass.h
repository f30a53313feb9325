#pragma once
// The password of the results database's server from a pgpass-format file, looked up as the
// PostgreSQL client looks it up: the file station.ini names (password_file), else the user's own
// (PGPASSFILE, or ~/.pgpass). A file that others may read is not used; where none gives a
// password, what is said names the file, the line looked for and why it was not used.
#include <QString>

#include "records/database_services.h"

namespace records {

// The password for the configured server from the pgpass-format file that station.ini names,
// which only its owner may read. Empty with problem set when the file is unusable.
QString PasswordFromFile(const ValuesDatabaseConfig& c, QString& problem);

// A server that asked for a password the client did not have, when station.ini names no password
// file: which pgpass file was looked in, which line it lacks or why it was not used. Empty when
// that file gives a password (the driver's text then says more).
QString DefaultPgpassProblem(const ValuesDatabaseConfig& c);

}  // namespace records
