#include "records/pgpass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <utility>

namespace records {

namespace {

// The socket folder the PostgreSQL client (Debian's libpq) reaches a server through when it is
// given no host; a pgpass line's "localhost" stands for it.
const QString DefaultPgSocketFolder = QStringLiteral("/var/run/postgresql");

// The host a pgpass line names for the configured server, as the client looks it up: a server
// reached through the client's default socket folder as "localhost"; any other socket folder only
// by its own path.
QString PgpassHost(const ValuesDatabaseConfig& c) {
    return c.Host == DefaultPgSocketFolder ? QStringLiteral("localhost") : c.Host;
}

// A pgpass line's field, "*" matching anything.
bool PgpassFieldMatches(const QString& field, const QString& value) { return field == "*" || field == value; }

// The fields of a pgpass line: ":" separates, "\" escapes ":" and "\".
QStringList PgpassFields(const QString& line) {
    QStringList fields{QString()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (ch == '\\' && i + 1 < line.size()) {
            fields.last() += line[++i];
        } else if (ch == ':' && fields.size() < 5) {
            fields << QString();
        } else {
            fields.last() += ch;
        }
    }
    return fields;
}

// A pgpass line's field as written: ":" and "\\" escaped.
QString PgpassField(QString value) {
    value.replace('\\', "\\\\");
    value.replace(':', "\\:");
    return value;
}

// What a pgpass-format file gives the configured server: its password, or why it gives none.
struct PgpassLookup {
    enum class Outcome { Found, Missing, NotAFile, OthersMayRead, Unreadable, NoLine } What = Outcome::Found;
    QString Password;
    QString ReadError;  // why it could not be read
};

// Looks up the configured host, port, database and user in a pgpass-format file as the
// PostgreSQL client does: a file that others may read or write is not used.
PgpassLookup LookUpPgpass(const ValuesDatabaseConfig& c, const QString& path) {
    using Outcome = PgpassLookup::Outcome;
    PgpassLookup found;
    const QFileInfo info(path);
    if (!info.exists()) {
        found.What = Outcome::Missing;
        return found;
    }
    if (!info.isFile()) {
        found.What = Outcome::NotAFile;
        return found;
    }
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.permissions() & others) {
        found.What = Outcome::OthersMayRead;
        return found;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        found.What = Outcome::Unreadable;
        found.ReadError = f.errorString();
        return found;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    const QString host = PgpassHost(c);
    auto hostMatches = [&](const QString& field) { return PgpassFieldMatches(field, host); };
    for (QString line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList fields = PgpassFields(line);
        if (fields.size() != 5) continue;
        if (hostMatches(fields[0]) && PgpassFieldMatches(fields[1], QString::number(c.Port)) &&
            PgpassFieldMatches(fields[2], c.Database) && PgpassFieldMatches(fields[3], c.User)) {
            found.Password = fields[4];
            return found;
        }
    }
    found.What = Outcome::NoLine;
    return found;
}

// The line a pgpass file needs for the configured server, its password left out.
QString PgpassLineLookedFor(const ValuesDatabaseConfig& c) {
    const QString host = PgpassHost(c);
    return QString(
               "it has no line for host \"%1\", port %2, database \"%3\" and user \"%4\" (a line "
               "\"%5:%2:%6:%7:PASSWORD\"; * stands for any value)")
        .arg(host)
        .arg(c.Port)
        .arg(c.Database, c.User, PgpassField(host), PgpassField(c.Database), PgpassField(c.User));
}

// Why a pgpass file gave no password, in words; empty when it gave one.
QString PgpassUnused(const ValuesDatabaseConfig& c, const QString& shown, const PgpassLookup& found) {
    using Outcome = PgpassLookup::Outcome;
    switch (found.What) {
    case Outcome::Found: return {};
    case Outcome::Missing: return "it is missing";
    case Outcome::NotAFile: return "it is not a file";
    case Outcome::OthersMayRead:
        return "other users can read it, and a password file is used only when its owner alone can read "
               "it (chmod 600 " +
               shown + ")";
    case Outcome::Unreadable: return "it cannot be read: " + found.ReadError;
    case Outcome::NoLine: return PgpassLineLookedFor(c);
    }
    return {};
}

// The pgpass file the PostgreSQL client reads when station.ini names none: PGPASSFILE, else
// .pgpass in the user's home folder. Second: how it is named in a message.
std::pair<QString, QString> DefaultPgpassFile() {
    const QString named = qEnvironmentVariable("PGPASSFILE");
    if (!named.isEmpty()) return {named, "named by PGPASSFILE"};
    return {QDir::homePath() + "/.pgpass", "the user's own"};
}

}  // namespace

QString PasswordFromFile(const ValuesDatabaseConfig& c, QString& problem) {
    const QString shown = QDir::toNativeSeparators(c.PasswordFile);
    const PgpassLookup found = LookUpPgpass(c, c.PasswordFile);
    using Outcome = PgpassLookup::Outcome;
    switch (found.What) {
    case Outcome::Found: return found.Password;
    case Outcome::Missing:
        problem = "The password file " + shown + " named in station.ini is missing.";
        return {};
    case Outcome::NotAFile:
        problem = "The password file " + shown + " named in station.ini is not a file (a folder, a device or a pipe).";
        return {};
    case Outcome::OthersMayRead:
        problem = "The password file " + shown +
                  " can be read by other users; it is not used until only its owner can read it "
                  "(chmod 600).";
        return {};
    case Outcome::Unreadable:
        problem = "The password file " + shown + " cannot be read: " + found.ReadError;
        return {};
    case Outcome::NoLine:
        problem = "The password file " + shown + " is not used: " + PgpassLineLookedFor(c) + ".";
        return {};
    }
    return {};
}

QString DefaultPgpassProblem(const ValuesDatabaseConfig& c) {
    const auto [path, how] = DefaultPgpassFile();
    const QString shown = QDir::toNativeSeparators(path);
    const QString why = PgpassUnused(c, shown, LookUpPgpass(c, path));
    if (why.isEmpty()) return {};
    return "The server asks for a password, and the pgpass file " + shown + " (" + how +
           "; station.ini names no password_file) gave none: " + why + ".";
}

}  // namespace records
