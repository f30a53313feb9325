#pragma once
// A SQLite database file of the station (the ".mdb" files of the definitions and the register
// editor), opened on its own connection for as long as the object lives.
#include <QSqlDatabase>
#include <QString>

class SqliteFile {
public:
    enum class Access { ReadOnly, ReadWrite };
    // Opens path, which must be an existing regular file: opening a named pipe would wait for a
    // writer for good, and a missing file is not made.
    SqliteFile(const QString& path, Access access);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool IsOpen() const { return open_; }
    // Why it did not open ("" when it did).
    const QString& Problem() const { return problem_; }
    QSqlDatabase Db() const;
    const QString& Path() const { return path_; }

    // The table of that name whatever its case ("" when there is none); sqlite_ tables are never
    // found.
    QString FindTable(const QString& name) const;

private:
    QString path_;
    QString name_;
    bool open_ = false;
    QString problem_;
};

namespace sqlname {
// A name that may stand as a table or column name: ^[A-Za-z0-9_]{1,40}$.
bool IsPlainName(const QString& name);
// The name quoted as an identifier.
QString Quoted(const QString& name);
// True for a name of SQLite's own tables ("sqlite_..." in any case).
bool IsReserved(const QString& name);
}  // namespace sqlname

// True when the error says that a table or column is missing.
bool IsMissingTableOrColumn(const class QSqlError& e);
