#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTime>
#include <QUuid>
#include <QVariant>
#include <QtEndian>
#include <unistd.h>
#include <utility>

#include "base/text_files.h"
#include "core/core_services.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "records/station_boxes.h"
#include "records/station_name.h"

namespace {

const char* const Title = "Results database";

// ---- The table ----

// Where a column's value comes from, and where a row display puts it back.
enum class From {
    RowNumber,    // RECORDNO
    Entry,        // the window's entry box Entry
    Panel,        // the side panel's box Box
    Pixels,       // ScDiaDev once more (shown last into that box)
    Millimetres,  // number: value of Box x value of ScDia x 0.01
    Date,
    Time,
    StartTime,   // the bruting panel's ScStartTime
    EndTime,     // the bruting panel's ScEndTime
    ActualTime,  // XXT1
    TotalTime,   // XXT2
    ShapeId,
    ShapeName,
    CycleFile,
    ProgramFile,
};

struct Column {
    const char* Name;  // the table's spelling
    From Source;
    int Entry = -1;
    const char* Box = nullptr;
};

// Values0 in the order the row is written. Entry box 13 (captioned "Girdle Description") goes to
// CULET_DESC and box 14 to GIRDLE_DESC: the row displays put them back into the same boxes.
const std::array<Column, 78> Columns = {{
    {"RECORDNO", From::RowNumber},
    {"COMPANY", From::Entry, 0},
    {"MACHINE", From::Entry, 1},
    {"operator", From::Entry, 2},
    {"FILE_NO", From::Entry, 3},
    {"KAPAN_NO", From::Entry, 4},
    {"lot_no", From::Entry, 5},
    {"SERIAL_NO", From::Entry, 6},
    {"Date", From::Date},
    {"time", From::Time},
    {"START_TIME", From::StartTime},
    {"END_TIME", From::EndTime},
    {"ACTUAL_TIME", From::ActualTime},
    {"TOTAL_TIME", From::TotalTime},
    {"Weight", From::Panel, -1, "ScWeight"},
    {"WEIGHT_USER", From::Entry, 7},
    {"WEIGHT_EXP", From::Entry, 8},
    {"WEIGHT_EXP_PC", From::Entry, 9},
    {"Spread", From::Panel, -1, "ScSpread"},
    {"Deduction", From::Panel, -1, "ScDeduc"},
    {"Charni", From::Panel, -1, "ScCharni"},
    {"Size", From::Panel, -1, "ScSize"},
    {"Color", From::Entry, 10},
    {"Clarity", From::Entry, 11},
    {"FLOURASANCE", From::Entry, 12},
    {"CULET_DESC", From::Entry, 13},
    {"GIRDLE_DESC", From::Entry, 14},
    {"SHAPE_ID", From::ShapeId},
    {"Shape", From::ShapeName},
    {"DIAMETER_REQ", From::Panel, -1, "ScMainP(0)"},
    {"DIAMETER_AVG", From::Panel, -1, "ScDia"},
    {"DIAMETER_MAX", From::Panel, -1, "ScDiaMax"},
    {"DIAMETER_MIN", From::Panel, -1, "ScDiaMin"},
    {"DIAMETER_DEV", From::Panel, -1, "ScDiaDev"},
    {"pixels", From::Pixels, -1, "ScDiaDev"},
    {"TOTAL_HEIGHT_PC", From::Panel, -1, "ScTht"},
    {"TOTAL_HEIGHT_MM", From::Panel, -1, "ScThtMm"},
    {"ACTUAL_HEIGHT_PC", From::Panel, -1, "ScActH"},
    {"ACTUAL_HEIGHT_MM", From::Panel, -1, "ScActHMm"},
    {"ACTUAL_HEIGHT_DASH_PC", From::Panel, -1, "ScActHDash"},
    {"ACTUAL_HEIGHT_DASH_MM", From::Panel, -1, "ScActHDashmm"},
    {"TABLE_PC", From::Panel, -1, "ScTbl"},
    {"TABLE_MM", From::Panel, -1, "ScTblMm"},
    {"CROWN_ANGLE", From::Panel, -1, "ScCrnA"},
    {"CROWN_HEIGHT_PC", From::Panel, -1, "ScCrnH"},
    {"CROWN_HEIGHT_MM", From::Panel, -1, "ScCrnHMm"},
    {"PAVILION_ANGLE", From::Panel, -1, "ScBotA"},
    {"PAVILION_HEIGHT_PC", From::Panel, -1, "ScBotH"},
    {"PAVILION_HEIGHT_MM", From::Panel, -1, "ScBotHMm"},
    {"GIRDLE_PC", From::Panel, -1, "ScGrd"},
    {"GIRDLE_MM", From::Panel, -1, "ScGrdMm"},
    {"STAR_PC", From::Panel, -1, "ScStar"},
    {"STAR_MM", From::Millimetres, -1, "ScStar"},
    {"UPPER_PC", From::Panel, -1, "ScUpper"},
    {"UPPER_MM", From::Millimetres, -1, "ScUpper"},
    {"HALVES_PC", From::Panel, -1, "ScHalves"},
    {"HALVES_MM", From::Millimetres, -1, "ScHalves"},
    {"CULET_OPEN", From::Panel, -1, "ScCuletO"},
    {"TL_VALUE", From::Panel, -1, "ScTL"},
    {"CL_VALUE", From::Panel, -1, "ScCL"},
    {"CL_DASH_VALUE", From::Panel, -1, "ScCLDash"},
    {"LG", From::Panel, -1, "ScLG"},
    {"LG_16", From::Panel, -1, "ScLGSix"},
    {"UG", From::Panel, -1, "ScUG"},
    {"UG_16", From::Panel, -1, "ScUGSix"},
    {"KNIFE", From::Panel, -1, "ScKnife"},
    {"Tilt", From::Panel, -1, "ScTilt"},
    {"CLASS_PAVILION_ANGLE", From::Panel, -1, "ScBotACut"},
    {"CLASS_PAVILION_HEIGHT", From::Panel, -1, "ScBotHCut"},
    {"CLASS_CROWN_ANGLE", From::Panel, -1, "ScCrnACut"},
    {"CLASS_CROWN_HEIGHT", From::Panel, -1, "ScCrnHCut"},
    {"CLASS_GIRDLE", From::Panel, -1, "ScGrdCut"},
    {"CLASS_TOTAL_HEIGHT", From::Panel, -1, "ScThtCut"},
    {"CLASS_TABLE", From::Panel, -1, "ScTblCut"},
    {"CLASS_OVER", From::Panel, -1, "ScCutOver"},
    {"SYM_DIAMETER", From::Panel, -1, "ScDiaSym"},
    {"CYCLE_FILE", From::CycleFile},
    {"PROGRAM_FILE", From::ProgramFile},
}};

QString Quoted(const char* name) { return QString("\"%1\"").arg(QLatin1String(name)); }

// The fixed statements. Identifiers are the table's, quoted; every value is bound.
const QString TableName = "\"Values0\"";
// A kapan, lot or serial by the data file's key rule (RecordKey): upper case, leading blanks
// dropped, the first 7 characters, blanks at the end of no account. Both engines run the same
// text functions on the column and on the value, so a row's key is its record's key.
QString StoneKeyOf(const QString& operand) {
    return "rtrim(upper(substr(ltrim(" + operand + ", ' '), 1, 7)), ' ')";
}
// The row of a stone: its data file (file name) and its kapan, lot and serial by the key rule.
const QString KeyCondition = "lower(\"FILE_NO\") = lower(?) AND " + StoneKeyOf("\"KAPAN_NO\"") + " = " +
                             StoneKeyOf("?") + " AND " + StoneKeyOf("\"lot_no\"") + " = " + StoneKeyOf("?") +
                             " AND " + StoneKeyOf("\"SERIAL_NO\"") + " = " + StoneKeyOf("?");

QString RowStatement() { return "SELECT * FROM " + TableName + " WHERE \"RECORDNO\" = ?"; }
QString HighestStatement() { return "SELECT max(\"RECORDNO\") FROM " + TableName; }
// Two lone aggregates: each one reads a single end of the key.
QString RangeStatement() {
    return "SELECT (SELECT max(\"RECORDNO\") FROM " + TableName + "), (SELECT min(\"RECORDNO\") FROM " +
           TableName + ")";
}
// The shared table's column of the station that wrote a row (none in the station's own SQLite
// file).
const QString StationColumnName = "\"station\"";
// The row of a key; on a shared table only among the rows of the station given last.
QString KeyStatement(bool shared) {
    return "SELECT \"RECORDNO\" FROM " + TableName + " WHERE " + KeyCondition +
           (shared ? " AND " + StationColumnName + " = ?" : QString()) + " ORDER BY \"RECORDNO\" LIMIT 1";
}
QString LockStatement() { return "LOCK TABLE " + TableName + " IN SHARE ROW EXCLUSIVE MODE"; }

// The find with a condition for each of kapan, lot and serial that is given.
QString FindStatement(bool kapan, bool lot, bool serial) {
    QStringList conditions;
    if (kapan) conditions << "lower(\"KAPAN_NO\") = lower(?)";
    if (lot) conditions << "lower(\"lot_no\") = lower(?)";
    if (serial) conditions << "lower(\"SERIAL_NO\") = lower(?)";
    return "SELECT \"RECORDNO\" FROM " + TableName + " WHERE " + conditions.join(" AND ") +
           " ORDER BY \"RECORDNO\"";
}

// A new row; on a shared table with the station that writes it last.
QString InsertStatement(bool shared) {
    QStringList names, marks;
    for (const Column& c : Columns) {
        names << Quoted(c.Name);
        marks << "?";
    }
    if (shared) {
        names << StationColumnName;
        marks << "?";
    }
    return "INSERT INTO " + TableName + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
}

// The row of a number; on a shared table only if the station given last wrote it.
QString UpdateStatement(bool shared) {
    QStringList sets;
    for (size_t i = 1; i < Columns.size(); ++i) sets << Quoted(Columns[i].Name) + " = ?";
    return "UPDATE " + TableName + " SET " + sets.join(", ") + " WHERE \"RECORDNO\" = ?" +
           (shared ? " AND " + StationColumnName + " = ?" : QString());
}

// The indexes of the finds, as the schema scripts make them.
const std::pair<QString, QString> Indexes[] = {
    {"Values0_StoneKey", "(lower(\"FILE_NO\"), " + StoneKeyOf("\"KAPAN_NO\"") + ", " +
                             StoneKeyOf("\"lot_no\"") + ", " + StoneKeyOf("\"SERIAL_NO\"") + ")"},
    {"Values0_Kapan", "(lower(\"KAPAN_NO\"))"},
    {"Values0_Lot", "(lower(\"lot_no\"), lower(\"SERIAL_NO\"))"},
    {"Values0_Serial", "(lower(\"SERIAL_NO\"))"},
};

QString ErrorText(const QSqlError& e) {
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QString("the statement failed.") : t;
}
QString QueryError(const QSqlQuery& q) { return ErrorText(q.lastError()); }

// A statement prepared on the server before another station changed the table's columns (added
// "station"): PostgreSQL refuses to run its plan once, and the statement prepared again runs.
bool PlanOutdated(const QSqlError& e, bool postgres) {
    return postgres && e.nativeErrorCode() == QLatin1String("0A000") &&
           e.databaseText().contains(QLatin1String("cached plan must not change result type"));
}

// The file of the program folder that keeps the name a station made for its rows.
const QString StationNameFileName = "station_name.txt";

// The database refused this station's user a right: PostgreSQL's "insufficient privilege", or
// SQLite's read-only database (a file this user may not write).
bool IsRefusal(const QSqlError& e, bool postgres) {
    return e.nativeErrorCode() == (postgres ? QLatin1String("42501") : QLatin1String("8"));
}

// A statement that waited its time out: PostgreSQL's statement or lock time-out ("query
// canceled", "lock not available"), SQLite's busy or locked file (another program holds it).
bool IsTimeOut(const QSqlError& e, bool postgres) {
    const QString code = e.nativeErrorCode();
    if (postgres) return code == QLatin1String("57014") || code == QLatin1String("55P03");
    return code == QLatin1String("5") || code == QLatin1String("6") ||
           e.databaseText().contains(QLatin1String("database is locked"));
}

// The server closed the connection (a restart, an administrator's end of it) or it broke: a new
// connection may well work.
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

}  // namespace

ValuesDatabaseConfig ValuesDatabaseConfig::Load(const Station& st) {
    ValuesDatabaseConfig c;
    c.SqliteFile = boxes::EntryAnyCase(boxes::EntryAnyCase(st.ProgramFolder(), "DBases"), "Out.Mdb");
    const StationIni& ini = st.platform.Ini;
    bool ok = false;
    const QString timeout = ini.Value("database/timeout", "3").trimmed();
    c.TimeoutSeconds = timeout.toInt(&ok);
    if (!ok || c.TimeoutSeconds < 1 || c.TimeoutSeconds > 60) {
        qCWarning(RecordsLog) << "station.ini: [database] timeout" << timeout
                              << "is not a whole number of seconds from 1 to 60; 3 s are used";
        c.TimeoutSeconds = 3;
    }
    // As it stands: blanks that station.ini keeps in quotes are part of the name. Blanks alone name none.
    c.StationName = ini.Value("database/station");
    if (c.StationName.trimmed().isEmpty()) {
        c.StationName.clear();
        // The name made once and kept in the program folder, when it was made here (this host and
        // program folder); before there was one, the host and the program folder told one
        // station from every other.
        c.StationNameFile = st.FilePath(StationNameFileName);
        const records::StationPlace here = records::StationPlace::Of(st.ProgramFolder());
        c.FormerStationName = here.FormerName();
        const records::KeptStationName kept = records::ReadKeptStationName(c.StationNameFile);
        c.StationNameProblem = kept.Problem;
        if (kept.MadeAt ? kept.MadeAt->SameAs(here) : kept.Name == c.FormerStationName)
            c.StationName = kept.Name;
    }
    c.Host = ini.Value("database/host").trimmed();
    if (c.Host.isEmpty()) return c;
    c.Postgres = true;
    c.Database = ini.Value("database/database").trimmed();
    c.User = ini.Value("database/user").trimmed();
    const QString port = ini.Value("database/port", "5432").trimmed();
    c.Port = port.toInt(&ok);
    c.PortText = ok ? QString::number(c.Port) : port;
    const QString file = ini.Value("database/password_file").trimmed();
    if (!file.isEmpty()) c.PasswordFile = QDir::isAbsolutePath(file) ? file : st.FilePath(file);
    if (!ok || c.Port < 1 || c.Port > 65535)
        c.Problem = "station.ini: [database] port \"" + port + "\" is not a port number.";
    else if (c.Database.isEmpty() || c.User.isEmpty())
        c.Problem = "station.ini: [database] names a host but no database or no user.";
    return c;
}

QString ValuesDatabaseConfig::Describe() const {
    if (!Postgres) return "\"" + QDir::toNativeSeparators(SqliteFile) + "\"";
    return QString("PostgreSQL database \"%1\" on %2:%3 (user \"%4\")").arg(Database, Host, PortText, User);
}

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
    return QString("it has no line for host \"%1\", port %2, database \"%3\" and user \"%4\" (a line "
                   "\"%5:%2:%6:%7:PASSWORD\"; * stands for any value)")
        .arg(host)
        .arg(c.Port)
        .arg(c.Database, c.User, PgpassField(host), PgpassField(c.Database), PgpassField(c.User));
}

// Why a pgpass file gave no password, in words; empty when it gave one.
QString PgpassUnused(const ValuesDatabaseConfig& c, const QString& shown, const PgpassLookup& found) {
    using Outcome = PgpassLookup::Outcome;
    switch (found.What) {
        case Outcome::Found:
            return {};
        case Outcome::Missing:
            return "it is missing";
        case Outcome::NotAFile:
            return "it is not a file";
        case Outcome::OthersMayRead:
            return "other users can read it, and a password file is used only when its owner alone can read "
                   "it (chmod 600 " + shown + ")";
        case Outcome::Unreadable:
            return "it cannot be read: " + found.ReadError;
        case Outcome::NoLine:
            return PgpassLineLookedFor(c);
    }
    return {};
}

// The password for the configured server from the pgpass-format file that station.ini names,
// which only its owner may read. Empty with problem set when the file is unusable.
QString PasswordFromFile(const ValuesDatabaseConfig& c, QString& problem) {
    const QString shown = QDir::toNativeSeparators(c.PasswordFile);
    const PgpassLookup found = LookUpPgpass(c, c.PasswordFile);
    using Outcome = PgpassLookup::Outcome;
    switch (found.What) {
        case Outcome::Found:
            return found.Password;
        case Outcome::Missing:
        case Outcome::NotAFile:
            problem = "The password file " + shown + " named in station.ini is missing.";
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

// The pgpass file the PostgreSQL client reads when station.ini names none: PGPASSFILE, else
// .pgpass in the user's home folder. Second: how it is named in a message.
std::pair<QString, QString> DefaultPgpassFile() {
    const QString named = qEnvironmentVariable("PGPASSFILE");
    if (!named.isEmpty()) return {named, "named by PGPASSFILE"};
    return {QDir::homePath() + "/.pgpass", "the user's own"};
}

// A server that asked for a password the client did not have, when station.ini names no password
// file: which pgpass file was looked in, which line it lacks or why it was not used. Empty when
// that file gives a password (the driver's text then says more).
QString DefaultPgpassProblem(const ValuesDatabaseConfig& c) {
    const auto [path, how] = DefaultPgpassFile();
    const QString shown = QDir::toNativeSeparators(path);
    const QString why = PgpassUnused(c, shown, LookUpPgpass(c, path));
    if (why.isEmpty()) return {};
    return "The server asks for a password, and the pgpass file " + shown + " (" + how +
           "; station.ini names no password_file) gave none: " + why + ".";
}

}  // namespace

// The station's one connection to the results database: opened on first use under a name of its
// own, kept open, and opened afresh after an error. Its statements are prepared once.
class ValuesDatabaseLink {
public:
    explicit ValuesDatabaseLink(const Station& st)
        : config_(ValuesDatabaseConfig::Load(st)),
          name_("values0_" + QUuid::createUuid().toString(QUuid::WithoutBraces)),
          here_(records::StationPlace::Of(st.ProgramFolder())) {}
    ~ValuesDatabaseLink() { Close(); }
    ValuesDatabaseLink(const ValuesDatabaseLink&) = delete;
    ValuesDatabaseLink& operator=(const ValuesDatabaseLink&) = delete;

    // Open, or opened now. After a connection that did not answer within the timeout, no new one
    // is tried for HoldOffMs: the station does not freeze again at every access.
    bool Ensure() {
        if (open_) return true;
        if (notAnswering_ && holdOff_.isValid() && holdOff_.elapsed() < HoldOffMs) return false;
        Open();
        return open_;
    }
    bool IsOpen() const { return open_; }
    const QString& Error() const { return error_; }
    const ValuesDatabaseConfig& Config() const { return config_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    // True while the database does not answer; Told() says whether the operator knows.
    bool NotAnswering() const { return notAnswering_; }
    // The open failure has been told: the same failure is not told again until the connection
    // opens once more.
    bool Told() const { return told_; }
    void SetTold() { told_ = true; }
    // The row the last write of a stone's row wrote (0: none).
    void WroteRow(int64_t number) { writtenRow_ = number; }
    int64_t WrittenRow() const { return writtenRow_; }
    // Whether the failure noted last was a refusal of the user's rights, a statement that ran out
    // of time, or a connection the server closed.
    void Note(const QSqlError& error) {
        refused_ = IsRefusal(error, config_.Postgres);
        timedOut_ = IsTimeOut(error, config_.Postgres);
        lost_ = IsConnectionLost(error, config_.Postgres);
    }
    void ForgetNote() { refused_ = timedOut_ = lost_ = false; }
    bool Refused() const { return refused_; }
    bool Lost() const { return lost_; }
    bool RanOutOfTime() const { return timedOut_; }
    // Inside a write's transaction a statement is never run again on its own.
    void Writing(bool writing) { writing_ = writing; }
    bool IsWriting() const { return writing_; }
    // The connection the server closed is opened anew, once for the use that met it (no hold-off
    // applies: the server answered a moment ago). True when it opened.
    bool Reopen() {
        qCInfo(RecordsLog).noquote() << "results database" << config_.Describe()
                                     << ": the server closed the connection; it is opened again";
        Close();
        lost_ = false;
        writing_ = false;
        Open();
        return open_;
    }
    // A refusal to read has been told: it is not told again until a statement runs.
    bool RefusalTold() const { return refusalTold_; }
    void SetRefusalTold() { refusalTold_ = true; }

    enum class Column { Present, Missing, Unknown };
    // Whether the table holds the column "station" that a shared table's rows need (SQLite: no
    // need). Looked up again while it is missing, so a column the owner adds counts at once;
    // Unknown when the lookup failed (the statements that follow say why).
    Column StationColumn() {
        if (!config_.Postgres || stationColumn_) return Column::Present;
        const Column found = LookUpStationColumn();
        stationColumn_ = found == Column::Present;
        return found;
    }

    // A statement ran: after a failure the log says that the database answers again, and a
    // database that did not answer is told of again when it next does not.
    void Answered() {
        refusalTold_ = false;
        if (notAnswering_) notAnswering_ = told_ = false;
        if (!failed_) return;
        failed_ = false;
        qCInfo(RecordsLog).noquote() << "results database" << config_.Describe() << "answers again";
    }

    // A statement prepared on the connection, kept for the next use. Null, with error set, when
    // it cannot be prepared.
    QSqlQuery* Prepared(const QString& sql, QString& error) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            auto q = std::make_unique<QSqlQuery>(Db());
            q->setForwardOnly(true);
            if (!q->prepare(sql)) {
                error = QueryError(*q);
                prepareError_ = q->lastError();
                return nullptr;
            }
            it = statements_.emplace(sql, std::move(q)).first;
        }
        return it->second.get();
    }

    // Why the last statement could not be prepared.
    const QSqlError& PrepareError() const { return prepareError_; }

    // Why the kept name could not be used, once (empty when it could, or when it was taken).
    QString TakeStationNameProblem() { return std::exchange(nameProblem_, QString()); }

    // A statement prepared before the table changed under it: prepared again at its next use.
    void Forget(const QString& sql) { statements_.erase(sql); }

    // The connection ends without a failure; the next use opens a new one.
    void Drop() { Close(); }

    // After a failed statement the connection is dropped; the next use opens a new one. A
    // statement that ran out of time means the database does not answer.
    void Failed(const QString& error) {
        qCWarning(RecordsLog).noquote() << "results database" << config_.Describe() << ":" << error;
        failed_ = true;
        if (timedOut_ || TimedOut(error)) MarkNotAnswering();
        timedOut_ = false;
        Close();
    }

private:
    static constexpr int HoldOffMs = 30000;

    static bool TimedOut(const QString& error) {
        return error.contains("timeout", Qt::CaseInsensitive) ||
               error.contains("canceling statement", Qt::CaseInsensitive);
    }
    void MarkNotAnswering() {
        if (!notAnswering_) told_ = false;
        notAnswering_ = true;
        holdOff_.start();
    }

    void Close() {
        statements_.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            if (db.isValid()) db.close();
        }
        if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
        open_ = false;
    }

    void Open() {
        const QString before = error_;
        error_.clear();
        QElapsedTimer waited;
        waited.start();
        OpenConnection();
        bool outOfTime = false;
        if (open_) {
            // The file opens (SQLite) or the server takes the connection; whether the database
            // answers again shows at the first statement that runs (Answered).
            if (!notAnswering_) told_ = false;
            // A database whose first statement waits out its time (a file another program holds
            // locked) does not answer: the connection ends, and is not tried again for a while.
            if (AddMissingIndexes()) {
                // A column that could not be added is tried again on every new connection.
                stationColumnTried_ = false;
                AddStationColumn();
                SettleStationName();
                if (config_.Postgres)
                    qCInfo(RecordsLog).noquote()
                        << "results database" << config_.Describe()
                        << "opened; this station's rows carry the name \"" + config_.StationName + "\"";
                return;
            }
            open_ = false;
            outOfTime = true;
        }
        failed_ = true;
        Close();
        if (outOfTime || waited.elapsed() >= config_.TimeoutSeconds * 1000 - 100 || TimedOut(error_)) {
            MarkNotAnswering();
            error_ = QString("it does not answer (waited %1 s).").arg(config_.TimeoutSeconds);
        }
        // A new kind of failure is told again.
        if (error_ != before) told_ = false;
        qCWarning(RecordsLog).noquote()
            << "results database" << config_.Describe() << "could not be opened:" << error_;
    }

    void OpenConnection() {
        if (!config_.Problem.isEmpty()) {
            error_ = config_.Problem;
            return;
        }
        const int timeoutMs = config_.TimeoutSeconds * 1000;
        if (!config_.Postgres) {
            // Opening a missing file would make an empty one without the table.
            if (!QFileInfo(config_.SqliteFile).isFile()) {
                error_ = "The database file is missing.";
                return;
            }
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
            db.setDatabaseName(config_.SqliteFile);
            db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(timeoutMs));
            open_ = db.open();
            if (!open_) error_ = db.lastError().text();
            return;
        }
        if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
            error_ = "The PostgreSQL driver of Qt is not installed (package libqt6sql6-psql).";
            return;
        }
        QString password;
        if (!config_.PasswordFile.isEmpty()) {
            password = PasswordFromFile(config_, error_);
            if (!error_.isEmpty()) return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
        db.setHostName(config_.Host);
        db.setPort(config_.Port);
        db.setDatabaseName(config_.Database);
        db.setUserName(config_.User);
        if (!password.isEmpty()) db.setPassword(password);
        // libpq waits at least 2 s for a connection; the server ends a statement or a lock wait
        // that takes longer than the timeout.
        // The connection names its place (a digest), so that stations can tell whose it is.
        db.setConnectOptions(
            QString(
                "connect_timeout=%1;options='-c statement_timeout=%2 -c lock_timeout=%2';application_name=%3")
                .arg(std::max(2, config_.TimeoutSeconds))
                .arg(timeoutMs)
                .arg(here_.Tag()));
        open_ = db.open();
        if (open_) return;
        error_ = db.lastError().text().trimmed();
        // No password where the server asks for one: the pgpass file that was to give it is said
        // (the driver's text goes to the log).
        if (config_.PasswordFile.isEmpty() && error_.contains("no password supplied")) {
            const QString problem = DefaultPgpassProblem(config_);
            if (!problem.isEmpty()) {
                qCWarning(RecordsLog).noquote() << "results database" << config_.Describe() << ":" << error_;
                error_ = problem;
            }
        }
    }

    // The finds' indexes of the shipped schema, added once to a database made before them. A
    // database this user may not change keeps its indexes (the README says how to add them).
    // False when the database held a statement past its time (nothing is added then, and the
    // indexes are looked at again at the next connection).
    bool AddMissingIndexes() {
        if (indexesChecked_) return true;
        indexesChecked_ = true;
        QSqlDatabase db = Db();
        for (const auto& [name, definition] : Indexes) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            const QString exists =
                config_.Postgres ? "SELECT 1 FROM pg_indexes WHERE tablename = 'Values0' AND indexname = ?"
                                 : "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?";
            bool ran = q.prepare(exists);
            if (ran) {
                q.addBindValue(name);
                ran = q.exec();
            }
            if (!ran) {
                // SQLite reads its schema when it prepares: a file held by another program stops
                // the prepare itself.
                if (!IsTimeOut(q.lastError(), config_.Postgres)) continue;
                indexesChecked_ = false;
                return false;
            }
            const bool found = q.next();
            q.finish();
            if (found) continue;
            const QString create = QString("CREATE INDEX \"%1\" ON %2 %3").arg(name, TableName, definition);
            if (q.exec(create))
                qCInfo(RecordsLog) << "results database: index" << name << "added";
            else
                qCWarning(RecordsLog).noquote()
                    << "results database: index" << name << "could not be added:" << QueryError(q);
        }
        return true;
    }

    Column LookUpStationColumn() {
        QSqlQuery q(Db());
        q.setForwardOnly(true);
        if (!q.exec("SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('\"Values0\"') AND "
                    "attname = 'station' AND NOT attisdropped"))
            return Column::Unknown;
        return q.next() ? Column::Present : Column::Missing;
    }

    // A shared table made before the column "station" gets it from the first station whose user
    // may change the table (its owner); other stations keep their rows waiting until it is there.
    // Two owners connecting at once both add it: the second finds it there.
    void AddStationColumn() {
        if (stationColumnTried_ || StationColumn() != Column::Missing) return;
        stationColumnTried_ = true;
        QSqlQuery q(Db());
        if (q.exec("ALTER TABLE " + TableName + " ADD COLUMN IF NOT EXISTS " + StationColumnName + " text")) {
            stationColumn_ = true;
            qCInfo(RecordsLog).noquote() << "results database" << config_.Describe()
                                         << ": column \"station\" added to the table \"Values0\"";
        } else {
            qCWarning(RecordsLog).noquote() << "results database" << config_.Describe()
                                            << ": the table \"Values0\" has no column \"station\", and "
                                               "adding it failed (it is tried again "
                                               "at the next connection):"
                                            << QueryError(q);
        }
    }

    // The name this station's rows carry on a shared table. A name that station.ini gives is
    // used as it stands. Otherwise the kept name belongs to the place it was made (host and
    // program folder): a station there uses it, a folder moved here from elsewhere on this machine
    // takes it over, and a copy, or a folder from a place this station cannot look at, makes a
    // name of its own and says so once (before its first write). A file of an earlier version,
    // which does not say where its name was made, is taken and from then on kept with this place;
    // where the table holds rows of that name, that it could not tell is said once. With no kept
    // name, one is made: the name the stations gave before (host and folder) where rows already
    // carry it or the table cannot tell, else the host name with a random part. Whatever the
    // name, two stations running at once never carry one made name: a station that finds its
    // name held by a running station of another place makes its own.
    void SettleStationName() {
        if (!config_.Postgres) return;
        if (config_.StationNameFile.isEmpty()) {
            // station.ini names the station: the administrator's name, as it stands.
            if (ClaimName(config_.StationName) == Claim::HeldElsewhere)
                qCWarning(RecordsLog).noquote()
                    << "results database: another station, at another place, runs with the name"
                    << config_.StationName << "that station.ini gives this one";
            return;
        }
        if (config_.StationName.isEmpty()) DecideStationName();
        if (ClaimName(config_.StationName) == Claim::HeldElsewhere) {
            const QString held = config_.StationName;
            MakeOwnName(
                QString("Another station, in another program folder or on another computer, runs with "
                        "the name \"%1\" now: this program folder and its folder are copies of one "
                        "another.")
                    .arg(held),
                held);
        }
    }

    // The name for this place, when the kept file holds none of this place's.
    void DecideStationName() {
        const QString former = config_.FormerStationName;
        if (!config_.StationNameProblem.isEmpty()) {
            config_.StationName = former;
            nameProblem_ = "The name of this station in the results database: " + config_.StationNameProblem +
                           ".\r\nUntil it holds the station's name (or station.ini names the station), this "
                           "station's rows carry \"" +
                           former + "\"; rows written under another name are not overwritten.";
            qCWarning(RecordsLog).noquote()
                << "results database: the station's name:" << config_.StationNameProblem
                << "; this station's rows carry" << former << "until it holds one";
            return;
        }
        const records::KeptStationName kept = records::ReadKeptStationName(config_.StationNameFile);
        if (kept.Name.isEmpty()) return MakeFirstName();
        QString where;
        switch (records::JudgeKeptName(kept, here_, where)) {
        case records::KeptNameIs::Here: config_.StationName = kept.Name; return;
        case records::KeptNameIs::Moved:
            if (ClaimName(kept.Name) == Claim::HeldElsewhere) break;  // its first place runs still
            // A file that cannot be rewritten with this place is judged so again at the next start.
            KeepName(kept.Name, true);
            config_.StationName = kept.Name;
            qCInfo(RecordsLog).noquote() << "results database: the program folder was moved here from" << where
                                         << "; its rows keep the name" << kept.Name;
            return;
        case records::KeptNameIs::Unplaced:
            if (ClaimName(kept.Name) == Claim::HeldElsewhere) break;
            config_.StationName = kept.Name;
            KeepName(kept.Name, true);
            if (CarriesRows(kept.Name) != Column::Missing) {
                nameProblem_ =
                    QString(
                        "The name \"%1\" in station_name.txt does not say where it was made (an earlier "
                        "version of the station kept it), and the results database holds rows of "
                        "that name. This station takes the name as its own, from now on for this "
                        "host and program folder.\r\nIf this program folder is a copy of another "
                        "station's, give it a name of its own before it saves (\"station=NAME\" under "
                        "[database] in station.ini), so that it overwrites none of the other's rows.")
                        .arg(kept.Name);
                qCWarning(RecordsLog).noquote()
                    << "results database: the name" << kept.Name
                    << "in station_name.txt does not say where it was made; this station takes it as its own";
            }
            return;
        case records::KeptNameIs::Copied:
            return MakeOwnName(
                QString("This program folder is a copy of %1: the name \"%2\" in station_name.txt "
                        "is that station's.")
                    .arg(where, kept.Name),
                kept.Name);
        case records::KeptNameIs::Elsewhere:
            return MakeOwnName(
                QString("The name \"%1\" in station_name.txt was made for %2, and this station cannot tell "
                        "whether its program folder was moved here from there or copied.")
                    .arg(kept.Name, where),
                kept.Name,
                QString(
                    "If the folder was moved here and no station runs there any more, \"station=%1\" under "
                    "[database] in station.ini takes that name and its rows back.")
                    .arg(kept.Name));
        }
        // Its first place runs with the name now.
        MakeOwnName(
            QString("Another station, in another program folder or on another computer, runs with the "
                    "name \"%1\" in station_name.txt now: this program folder is a copy of its folder.")
                .arg(kept.Name),
            kept.Name);
    }

    // No name kept yet: the name the stations gave before, where rows carry it or the table cannot
    // tell, else a new one.
    void MakeFirstName() {
        const QString former = config_.FormerStationName;
        const QString made = CarriesRows(former) != Column::Missing ? former : NewName();
        QString why;
        const QString kept = records::KeepStationName(config_.StationNameFile, made, here_, false, why);
        if (kept.isEmpty()) {
            // A name that is not kept would change at every start: the former one stays.
            config_.StationName = former;
            qCWarning(RecordsLog).noquote() << "results database: the station's name could not be kept in"
                                            << QDir::toNativeSeparators(config_.StationNameFile) + ":" << why
                                            << "; this station's rows carry" << former;
            return;
        }
        config_.StationName = kept;
        if (kept == made)
            qCInfo(RecordsLog).noquote() << "results database: this station's rows carry the name \"" + made +
                                                "\", made now and kept in"
                                         << QDir::toNativeSeparators(config_.StationNameFile);
    }

    // A name of this station's own in place of one that belongs to another (`other`): made now,
    // kept in place of the file, and told once with why (`because`) and what else to know.
    void MakeOwnName(const QString& because, const QString& other, const QString& also = {}) {
        const QString made = NewName();
        const bool kept = KeepName(made, true);
        // A name that could not be kept would change at every start: the host and folder stand in.
        config_.StationName = kept ? made : config_.FormerStationName;
        ClaimName(config_.StationName);
        nameProblem_ =
            because +
            QString(
                "\r\nThis station's rows carry a name of its own, \"%1\"%2; it overwrites "
                "none of the rows of \"%3\".")
                .arg(config_.StationName,
                     kept ? QString(", made now and kept in station_name.txt") : QString(), other) +
            (also.isEmpty() ? QString() : "\r\n" + also);
        qCWarning(RecordsLog).noquote() << "results database:" << QString(because).replace("\r\n", " ")
                                        << "This station's rows carry" << config_.StationName;
    }

    QString NewName() const {
        return QSysInfo::machineHostName() + ":" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    // Keeps the name with this place in the program folder; false (logged) when it cannot.
    bool KeepName(const QString& name, bool replace) {
        QString why;
        if (!records::KeepStationName(config_.StationNameFile, name, here_, replace, why).isEmpty())
            return true;
        qCWarning(RecordsLog).noquote() << "results database: the station's name could not be kept in"
                                        << QDir::toNativeSeparators(config_.StationNameFile) + ":" << why;
        return false;
    }

    // Whether rows of the name stand in the table: Present, Missing, or Unknown when the table
    // cannot tell.
    Column CarriesRows(const QString& name) {
        const Column column = StationColumn();
        if (column != Column::Present) return column;
        QSqlQuery q(Db());
        q.setForwardOnly(true);
        Column found = Column::Unknown;
        if (q.prepare("SELECT 1 FROM " + TableName + " WHERE " + StationColumnName + " = ? LIMIT 1")) {
            q.addBindValue(name);
            if (q.exec()) found = q.next() ? Column::Present : Column::Missing;
        }
        q.finish();
        return found;
    }

    enum class Claim { Ours, HeldElsewhere, Unknown };
    // A running station holds its name on the server for as long as its connection lasts (a
    // session lock on a number drawn from the name). Ours: this connection holds it now, or a
    // connection of this place does (an ended station's, not yet closed by the server);
    // HeldElsewhere: a connection of another place holds it.
    Claim ClaimName(const QString& name) {
        const QByteArray digest =
            QCryptographicHash::hash(("station name\n" + name).toUtf8(), QCryptographicHash::Sha256);
        const qint64 key = qFromBigEndian<qint64>(digest.constData());
        QSqlQuery q(Db());
        q.setForwardOnly(true);
        if (!q.prepare("SELECT pg_try_advisory_lock(?)")) return Claim::Unknown;
        q.addBindValue(QVariant::fromValue<qlonglong>(key));
        if (!q.exec() || !q.next()) return Claim::Unknown;
        if (q.value(0).toBool()) return Claim::Ours;
        q.finish();
        QSqlQuery holders(Db());
        holders.setForwardOnly(true);
        if (!holders.prepare(
                "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 AND "
                "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
                "l.classid::bigint = ? AND l.objid::bigint = ?"))
            return Claim::Unknown;
        holders.addBindValue(
            QVariant::fromValue<qlonglong>(static_cast<qlonglong>(static_cast<quint64>(key) >> 32)));
        holders.addBindValue(
            QVariant::fromValue<qlonglong>(static_cast<qlonglong>(static_cast<quint64>(key) & 0xffffffffu)));
        if (!holders.exec()) return Claim::Unknown;
        Claim claim = Claim::Ours;  // a holder gone meanwhile holds nothing
        while (holders.next())
            if (holders.value(0).toString() != here_.Tag()) claim = Claim::HeldElsewhere;
        return claim;
    }

    ValuesDatabaseConfig config_;
    QString name_;
    records::StationPlace here_;  // where this station runs
    bool open_ = false;
    QString error_;
    bool notAnswering_ = false;
    bool told_ = false;
    bool failed_ = false;
    bool refused_ = false;
    bool timedOut_ = false;
    bool lost_ = false;
    bool writing_ = false;
    QSqlError prepareError_;
    bool refusalTold_ = false;
    int64_t writtenRow_ = 0;
    bool indexesChecked_ = false;
    bool stationColumn_ = false;
    bool stationColumnTried_ = false;
    QString nameProblem_;
    QElapsedTimer holdOff_;
    std::map<QString, std::unique_ptr<QSqlQuery>> statements_;
};

namespace {

// A use of the station's connection (made on first use, opened when it is not open).
class ValuesConnection {
public:
    explicit ValuesConnection(Station& st) {
        auto& link = st.records.ValuesLink;
        if (!link) link = std::make_shared<ValuesDatabaseLink>(st);
        link_ = link.get();
        link_->Ensure();
        // A kept name that cannot be used is told once.
        if (const QString problem = link_->TakeStationNameProblem(); !problem.isEmpty())
            st.Ask().Message(problem, Title, PromptIcon::Warning);
    }
    bool IsOpen() const { return link_->IsOpen(); }
    const QString& Error() const { return link_->Error(); }
    const ValuesDatabaseConfig& Config() const { return link_->Config(); }
    QSqlDatabase Db() const { return link_->Db(); }
    ValuesDatabaseLink& Link() const { return *link_; }

private:
    ValuesDatabaseLink* link_;
};

// What a stone saved while its row cannot be written is told: it waits in the data file.
const char* const KeptForLaterText =
    "The stone is kept in the data file; its row is written when the database takes it.";

// A database that does not answer. `later`: the stones saved meanwhile keep their rows waiting
// (false where the stone being saved has no note to wait in).
QString NotAnsweringText(const ValuesConnection& c, bool later = true) {
    return QString(
               "The results database %1 does not answer (waited %2 s). Its rows are neither read nor "
               "written until it answers again.%3")
        .arg(c.Config().Describe())
        .arg(c.Config().TimeoutSeconds)
        .arg(later ? QString(" The stones saved meanwhile are kept in the data file; their rows are written "
                             "once it answers.")
                   : QString());
}

// The rights on the table that a station's user needs: to read its rows, add rows and change
// them.
const char* const NeededRights[] = {"SELECT", "INSERT", "UPDATE"};

// What a right lets the user do, in words.
QString RightInWords(const QString& right) {
    if (right == "SELECT") return "read its rows";
    if (right == "INSERT") return "add rows";
    return "change rows";
}

// The rights of NeededRights that the connection's user lacks on the table (PostgreSQL), as the
// server says; empty when it holds them all or cannot say.
QStringList LackedRights(const ValuesConnection& c) {
    if (!c.Config().Postgres || !c.IsOpen()) return {};
    QSqlQuery q(c.Db());
    q.setForwardOnly(true);
    if (!q.prepare("SELECT has_table_privilege(CAST(? AS text), CAST(? AS text)), "
                   "has_table_privilege(CAST(? AS text), CAST(? AS text)), "
                   "has_table_privilege(CAST(? AS text), CAST(? AS text))"))
        return {};
    for (const char* right : NeededRights) {
        q.addBindValue(TableName);
        q.addBindValue(QLatin1String(right));
    }
    if (!q.exec() || !q.next()) {
        qCWarning(RecordsLog).noquote() << "results database" << c.Config().Describe()
                                        << ": the user's rights could not be looked up:" << QueryError(q);
        return {};
    }
    QStringList lacked;
    for (int i = 0; i < 3; ++i)
        if (!q.value(i).toBool()) lacked << QLatin1String(NeededRights[i]);
    return lacked;
}

// What the user lacks, in words: the rights on the table that the server says it lacks, else the
// right to read or write the table (PostgreSQL), or the database file (SQLite).
QString RefusalText(const ValuesDatabaseConfig& config, bool reading = false, const QStringList& lacked = {}) {
    if (config.Postgres && !lacked.isEmpty()) {
        QStringList named;
        for (const QString& right : lacked) named << right + " (to " + RightInWords(right) + ")";
        const QString list = named.size() == 1 ? named[0]
                                               : named.mid(0, named.size() - 1).join(", ") + " and " + named.last();
        return QString("its user \"%1\" lacks the right%2 %3 on the table \"Values0\"")
            .arg(config.User, named.size() == 1 ? QString() : QString("s"), list);
    }
    const QString right = reading ? "read" : "write";
    if (config.Postgres)
        return QString("its user \"%1\" lacks the right to %2 the table \"Values0\"").arg(config.User, right);
    return "this user of the computer lacks the right to " + right + " the database file";
}

// A role name as a GRANT names it: plain when PostgreSQL would read it so, else quoted.
QString RoleInStatement(const QString& role) {
    static const QRegularExpression plain("^[a-z_][a-z0-9_$]*$");
    if (plain.match(role).hasMatch()) return role;
    return "\"" + QString(role).replace('"', "\"\"") + "\"";
}

// What the operator does about a refusal: on PostgreSQL the statement that grants the station's
// user every right it needs.
QString RefusalCure(const ValuesDatabaseConfig& config) {
    if (!config.Postgres) return "Make the file writable for this user.";
    return QString("Its administrator grants them, as the owner of the table, in the database \"%1\":\r\n"
                   "GRANT SELECT, INSERT, UPDATE ON \"Values0\" TO %2;")
        .arg(config.Database, RoleInStatement(config.User));
}

// For a stone's row (`row`): whether it waits in the data file (`later`, its note), which the
// message then says.
void Report(Station& st, const ValuesConnection& c, const QString& what, const QString& error,
            bool row = false, bool later = false) {
    const bool refused = c.Link().Refused();
    // The rights are looked up before the failure closes the connection.
    const QStringList lacked = refused && !c.Link().RefusalTold() ? LackedRights(c) : QStringList();
    c.Link().Failed(error);
    // A database that does not answer is told once, until it answers again.
    if (c.Link().NotAnswering()) {
        if (c.Link().Told()) return;
        c.Link().SetTold();
        st.Ask().Message(NotAnsweringText(c, !row || later), Title, PromptIcon::Warning);
        return;
    }
    // A read refused for want of rights is told once, plainly, as a refused save is (the driver's
    // text is in the log), until the database runs a statement again.
    if (refused) {
        if (c.Link().RefusalTold()) return;
        c.Link().SetRefusalTold();
        qCWarning(RecordsLog).noquote() << "results database" << c.Config().Describe()
                                        << "refuses to be read:" << RefusalText(c.Config(), true, lacked);
        st.Ask().Message("The results database " + c.Config().Describe() + " cannot be read: " +
                             RefusalText(c.Config(), true, lacked) + ".\r\n" + RefusalCure(c.Config()) +
                             "\r\nUntil then the station shows none of its rows, and each stone saved is kept in "
                             "the data file; its row is written when the database takes it.",
                         Title, PromptIcon::Warning);
        return;
    }
    st.Ask().Message(what + " " + c.Config().Describe() + ":\r\n" + error +
                         (row && later ? QString("\r\n") + KeptForLaterText : QString()),
                     Title, PromptIcon::Warning);
}

// A stone's row the database did not take, for want of what `lacks` names: said plainly with its
// cure (the driver's own text goes only to the log), and whether the stone waits for the database.
void ReportRowNotTaken(Station& st, const ValuesConnection& c, const QString& logged, const QString& lacks,
                       const QString& cure, bool keptForLater) {
    qCWarning(RecordsLog).noquote() << "results database" << c.Config().Describe() << logged
                                    << lacks + (keptForLater ? "; the stone's row waits to be written" : "");
    QString text = "The results database " + c.Config().Describe() + " did not take the stone's row: " + lacks +
                   ".\r\n" + cure;
    if (keptForLater) text += QString("\r\n") + KeptForLaterText;
    st.Ask().Message(text, Title, PromptIcon::Warning);
}

// A write the database refused for want of rights.
void ReportRefusal(Station& st, const ValuesConnection& c, const QString& error, bool keptForLater) {
    const QStringList lacked = LackedRights(c);
    c.Link().Failed(error);
    ReportRowNotTaken(st, c, "refuses the write:", RefusalText(c.Config(), false, lacked), RefusalCure(c.Config()),
                      keptForLater);
}

// What a shared table made before the column "station" lacks, in words.
QString MissingStationColumnText() {
    return "its table \"Values0\" has no column \"station\" yet, which keeps the stations' rows apart";
}

// What the table's owner runs to add the column "station".
QString MissingStationColumnCure(const ValuesDatabaseConfig& config) {
    return QString("Its owner adds it in the database \"%1\":\r\n"
                   "ALTER TABLE \"Values0\" ADD COLUMN IF NOT EXISTS \"station\" text;")
        .arg(config.Database);
}

// A write into a shared table still without the column "station". The connection ends, so that
// the next use connects again and tries again to add the column.
void ReportMissingStationColumn(Station& st, const ValuesConnection& c, bool keptForLater) {
    c.Link().Drop();
    ReportRowNotTaken(st, c, "takes no row:", MissingStationColumnText(), MissingStationColumnCure(c.Config()),
                      keptForLater);
}

// The values of a statement about one station's rows: on a shared table the station's name
// follows them (KeyStatement, InsertStatement, UpdateStatement).
QVariantList OfThisStation(const ValuesConnection& c, QVariantList values) {
    if (c.Config().Postgres) values << c.Config().StationName;
    return values;
}

// The texts of a row's key (file, kapan, lot, serial) for the log.
QString KeyForLog(const QVariantList& keys) {
    QStringList texts;
    for (const QVariant& k : keys) texts << k.toString();
    return "(file, kapan, lot, serial: " + texts.join(", ") + ")";
}

// False when the connection did not open; the failure is told once, until it opens again. For a
// stone's row (`row`), whether it waits in the data file (`later`).
bool Opened(Station& st, const ValuesConnection& c, bool row = false, bool later = false) {
    if (c.IsOpen()) return true;
    ValuesDatabaseLink& link = c.Link();
    if (link.Told()) return false;
    link.SetTold();
    if (link.NotAnswering())
        st.Ask().Message(NotAnsweringText(c, !row || later), Title, PromptIcon::Warning);
    else
        st.Ask().Message("The results database could not be opened: " + c.Config().Describe() + ":\r\n" +
                             c.Error() + (row && later ? QString("\r\n") + KeptForLaterText : QString()),
                         Title, PromptIcon::Warning);
    return false;
}

// A row number held as text: the whole text must be a (64-bit) integer.
std::optional<int64_t> RowNumber(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// The whole number a text begins with (blanks skipped), 0 when none.
int64_t LeadingInteger(const QString& text) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == '-' || t[end] == '+')) ++end;
    while (end < t.size() && t[end].isDigit() && end < 19) ++end;
    bool ok = false;
    const qlonglong n = t.left(end).toLongLong(&ok);
    return ok ? n : 0;
}

QString CellText(const QSqlRecord& row, const char* name) {
    const QVariant v = row.value(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

// Runs a statement of the connection with its values bound; the query (to read from, then
// finish) or null with error set.
// A connection the server closed is opened again once, and the statement run through the new one
// (not inside a write's transaction, which its caller runs again whole).
QSqlQuery* Run(const ValuesConnection& c, const QString& statement, const QVariantList& values,
               QString& error) {
    for (bool again = false, reopened = false;;) {
        QSqlQuery* q = c.Link().Prepared(statement, error);
        QSqlError failure;
        if (q) {
            for (qsizetype i = 0; i < values.size(); ++i) q->bindValue(int(i), values[i]);
            if (q->exec()) {
                c.Link().Answered();
                return q;
            }
            failure = q->lastError();
            q->finish();
            if (!again && PlanOutdated(failure, c.Config().Postgres)) {
                qCInfo(RecordsLog).noquote()
                    << "results database" << c.Config().Describe()
                    << ": the table changed since a statement was prepared; it is prepared again";
                c.Link().Forget(statement);
                again = true;
                continue;
            }
            error = ErrorText(failure);
        } else {
            failure = c.Link().PrepareError();
        }
        c.Link().Note(failure);
        if (reopened || !c.Link().Lost() || c.Link().IsWriting()) return nullptr;
        reopened = true;
        if (!c.Link().Reopen()) {
            error = c.Link().Error();
            return nullptr;
        }
    }
}

// Overwrites this station's row numbered by the last of `values` (the row's columns but RECORDNO,
// then the number) in the write's transaction; false with error unless that one row changed.
bool OverwriteRow(const ValuesConnection& c, const QVariantList& values, QString& error) {
    QSqlQuery* q = Run(c, UpdateStatement(c.Config().Postgres), OfThisStation(c, values), error);
    if (!q) return false;
    const int changed = q->numRowsAffected();
    q->finish();
    if (changed == 1) return true;
    error = QString("overwriting row %1 of this station would have changed %2 rows; none was changed.")
                .arg(values.last().toLongLong())
                .arg(changed);
    return false;
}

// The row numbered n: an empty record when there is none, nothing when the query failed.
std::optional<QSqlRecord> ReadRow(const ValuesConnection& c, int64_t n, QString& error) {
    QSqlQuery* q = Run(c, RowStatement(), {QVariant::fromValue<qlonglong>(n)}, error);
    if (!q) return std::nullopt;
    const QSqlRecord row = q->next() ? q->record() : QSqlRecord();
    q->finish();
    return row;
}

std::optional<int64_t> NextRecordNo(const ValuesConnection& c, QString& error) {
    QSqlQuery* q = Run(c, HighestStatement(), {}, error);
    if (!q) return std::nullopt;
    const QVariant highestValue = q->next() ? q->value(0) : QVariant();
    q->finish();
    if (highestValue.isNull()) return 1;
    bool ok = false;
    const qlonglong highest = highestValue.toLongLong(&ok);
    if (!ok || highest < 0 || highest == std::numeric_limits<qlonglong>::max()) {
        error = "the highest RECORDNO \"" + highestValue.toString() + "\" cannot be counted on.";
        return std::nullopt;
    }
    return highest + 1;
}

bool ReadRange(Station& st, const ValuesConnection& c, ValuesWindow& w) {
    QString error;
    QSqlQuery* q = Run(c, RangeStatement(), {}, error);
    if (!q || !q->next()) {
        if (q) {
            error = QueryError(*q);
            q->finish();
        }
        Report(st, c, "The row numbers could not be read from", error);
        return false;
    }
    w.TotalRec = q->value(0).isNull() ? QString() : q->value(0).toString();
    w.TotalRecMin = q->value(1).isNull() ? QString() : q->value(1).toString();
    q->finish();
    return true;
}

// An entry box's text as the row holds it: an empty box is an empty text, never a missing value,
// so that a stone whose file (or lot) box is empty finds its row again by its key.
QString EntryText(const QString& box) { return box.isNull() ? QString("") : box; }
QVariant KeyValue(const QVariant& v) { return v.isNull() || v.toString().isNull() ? QVariant(QString("")) : v; }

// The row's values in table order, from the window and the station as they show them now.
QVariantList RowValues(Station& st, const ValuesWindow& w, int64_t recordNo) {
    QVariantList values;
    const QString diameter = boxes::PanelText(st, "ScDia");
    for (const Column& c : Columns) {
        switch (c.Source) {
        case From::RowNumber: values << QVariant::fromValue<qlonglong>(recordNo); break;
        case From::Entry: values << EntryText(w.TxtEntries[c.Entry]); break;
        case From::Panel:
        case From::Pixels: values << boxes::PanelText(st, c.Box); break;
        case From::Millimetres:
            values << num::ReadNumber(boxes::PanelText(st, c.Box)) * num::ReadNumber(diameter) * 0.01;
            break;
        case From::Date: values << QDate::currentDate().toString("yyyy-MM-dd"); break;
        case From::Time: values << QTime::currentTime().toString("HH:mm:ss"); break;
        case From::StartTime: values << boxes::HeldText(st, boxes::StartTime); break;
        case From::EndTime: values << st.bruting.ScEndTime; break;
        case From::ActualTime: values << st.bruting.XXT1; break;
        case From::TotalTime: values << st.bruting.XXT2; break;
        case From::ShapeId:
            values << static_cast<int>(
                st.stonemodel.Plans.ShapeType[std::clamp(st.stonemodel.PlanSlot, 0, PlanRows - 1)]);
            break;
        case From::ShapeName: values << st.definitions.CurrentShapeName; break;
        case From::CycleFile: values << boxes::HeldText(st, boxes::CycleFile); break;
        case From::ProgramFile: values << boxes::HeldText(st, boxes::ProgramFile); break;
        }
    }
    return values;
}

// The row display map: each shown column back into the box it was written from; an empty
// column empties its box. The Entry Window's own display skips a column the table lacks, leaves
// out the cycle file and puts the shape code into the current plan.
void ShowRow(Station& st, const QSqlRecord& row, ValuesWindow& w, bool entryWindow = false) {
    for (const Column& c : Columns) {
        if (entryWindow && row.indexOf(QLatin1String(c.Name)) < 0) continue;
        const QString text = CellText(row, c.Name);
        if (entryWindow && c.Source == From::CycleFile) continue;
        if (entryWindow && c.Source == From::ShapeId) {
            bool ok = false;
            const int shape = text.trimmed().toInt(&ok);
            auto& sm = st.stonemodel;
            if (ok && shape >= 1 && shape <= 12)
                sm.Plans.ShapeType[std::clamp(sm.PlanSlot, 0, PlanRows - 1)] = static_cast<int16_t>(shape);
            continue;
        }
        switch (c.Source) {
        case From::Entry: w.TxtEntries[c.Entry] = text; break;
        case From::Panel:
        case From::Pixels: boxes::SetPanelText(st, c.Box, text); break;
        case From::StartTime: boxes::SetHeldText(st, boxes::StartTime, text); break;
        case From::EndTime: st.bruting.ScEndTime = text; break;
        case From::CycleFile: boxes::SetHeldText(st, boxes::CycleFile, text); break;
        case From::ProgramFile: boxes::SetHeldText(st, boxes::ProgramFile, text); break;
        default: break;  // RECORDNO goes to TxtRec; dates, times, shape and mm are not shown
        }
    }
}

// Runs a statement that returns no rows; false with error set when it fails.
bool RunOnly(const ValuesConnection& c, const QString& statement, const QVariantList& values,
             QString& error) {
    QSqlQuery* q = Run(c, statement, values, error);
    if (q) q->finish();
    return q != nullptr;
}

// Begins the write's transaction, holding off every other writer until it ends (a wait for
// another station's write ends with the timeout).
bool BeginWrite(const ValuesConnection& c, QString& error) {
    QSqlDatabase db = c.Db();
    if (!c.Config().Postgres) {
        if (!RunOnly(c, "BEGIN IMMEDIATE", {}, error)) return false;
        c.Link().Writing(true);
        return true;
    }
    if (!db.transaction()) {
        error = db.lastError().text();
        c.Link().Note(db.lastError());
        return false;
    }
    c.Link().Writing(true);
    // A LOCK cannot be prepared on the server: it runs as it stands.
    QSqlQuery lock(db);
    if (!lock.exec(LockStatement())) {
        error = QueryError(lock);
        c.Link().Note(lock.lastError());
        lock.finish();
        db.rollback();
        c.Link().Writing(false);
        return false;
    }
    c.Link().Answered();
    return true;
}

// Ends the write's transaction: committed when `ok`, else rolled back. False, with error, when it
// was not committed.
bool EndWrite(const ValuesConnection& c, bool ok, QString& error) {
    c.Link().Writing(false);
    if (ok && !c.Db().commit()) {
        ok = false;
        error = c.Db().lastError().text();
        c.Link().Note(c.Db().lastError());
    }
    if (!ok) c.Db().rollback();
    return ok;
}

void ShowTxtRcRec(Station& st, const ValuesWindow& w) {
    boxes::SetRegisterEditorBox(st, "TxtRcRec", w.TxtRec);
}

}  // namespace

bool ShowValuesRecord(Station& st, const QSqlRecord& row, ValuesWindow& window) {
    if (row.isEmpty()) return false;
    window.TxtRec = CellText(row, "RECORDNO");
    ShowRow(st, row, window);
    Tell(st.events.ValuesRecordShown);
    return true;
}

std::optional<int64_t> NextValuesRecordNo(Station& st, QString* error) {
    ValuesConnection c(st);
    QString why = c.Error();
    std::optional<int64_t> n;
    if (c.IsOpen()) {
        n = NextRecordNo(c, why);
        if (!n) c.Link().Failed(why);
    }
    if (!n && error) *error = c.Config().Describe() + ": " + why;
    return n;
}

bool ReadValuesRange(Station& st, ValuesWindow& window) {
    ValuesConnection c(st);
    return Opened(st, c) && ReadRange(st, c, window);
}

namespace {

// The stone's row in one transaction: the row of its key overwritten, else a row added (`added`)
// under the next number. False with error when nothing was written.
bool WriteStoneRow(Station& st, const ValuesConnection& c, const ValuesWindow& window,
                   const QVariantList& key, bool& added, int64_t& number, QString& error) {
    added = false;
    number = 0;
    if (!BeginWrite(c, error)) return false;
    const bool shared = c.Config().Postgres;
    bool ok = false;
    if (QSqlQuery* q = Run(c, KeyStatement(shared), OfThisStation(c, key), error)) {
        const bool found = q->next();
        if (found) number = q->value(0).toLongLong();
        q->finish();
        if (found) {
            QVariantList values = RowValues(st, window, number);
            values.removeFirst();
            values << QVariant::fromValue<qlonglong>(number);
            ok = OverwriteRow(c, values, error);
        } else if (const auto next = NextRecordNo(c, error)) {
            number = *next;
            added = true;
            ok = RunOnly(c, InsertStatement(shared), OfThisStation(c, RowValues(st, window, number)), error);
        }
    }
    return EndWrite(c, ok, error);
}

}  // namespace

bool WriteValuesRecord(Station& st, ValuesWindow& window, bool keptForLater) {
    ValuesConnection c(st);
    c.Link().WroteRow(0);
    if (!Opened(st, c, true, keptForLater)) return false;
    c.Link().ForgetNote();
    QString error;
    // The connection is never held here: a failure reported below closes it.
    auto failed = [&] {
        if (c.Link().Refused())
            ReportRefusal(st, c, error, keptForLater);
        else
            Report(st, c, "The stone's row could not be written to", error, true, keptForLater);
        return false;
    };
    if (c.Link().StationColumn() == ValuesDatabaseLink::Column::Missing) {
        ReportMissingStationColumn(st, c, keptForLater);
        return false;
    }
    bool added = false;
    int64_t number = 0;
    const auto& e = window.TxtEntries;
    const QVariantList key{EntryText(e[3]), EntryText(e[4]), EntryText(e[5]), EntryText(e[6])};
    // A connection the server closed since its last use (a restart) is opened again once, and the
    // row written through the new one.
    for (bool again = false; !WriteStoneRow(st, c, window, key, added, number, error); again = true) {
        if (again || !c.Link().Lost()) return failed();
        if (!c.Link().Reopen()) {
            Opened(st, c, true, keptForLater);
            return false;
        }
        c.Link().ForgetNote();
    }
    c.Link().WroteRow(number);
    if (!added)
        qCInfo(RecordsLog).noquote() << "results database" << c.Config().Describe() + ": row" << number
                                     << "overwritten" << KeyForLog(key);
    if (added) {
        const QString text = QString::number(number);
        boxes::SetHeldText(st, boxes::LastRecord, text);
        window.TxtRec = text;
        boxes::SetSidePanelRecordNumber(st, text);
    }
    ReadRange(st, c, window);
    return true;
}

std::optional<int64_t> LastWrittenValuesRow(const Station& st) {
    const auto& link = st.records.ValuesLink;
    if (!link || link->WrittenRow() <= 0) return std::nullopt;
    return link->WrittenRow();
}

QString ValuesDatabaseName(const Station& st) {
    const ValuesDatabaseConfig config =
        st.records.ValuesLink ? st.records.ValuesLink->Config() : ValuesDatabaseConfig::Load(st);
    return (config.Postgres ? QString() : QString("SQLite ")) + config.Describe();
}

bool LoadLastValuesEntries(Station& st, ValuesWindow& window) {
    const std::optional<int64_t> last = RowNumber(boxes::HeldText(st, boxes::LastRecord));
    if (!last) return false;
    ValuesConnection c(st);
    if (!Opened(st, c)) return false;
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, *last, error);
    if (!row) {
        Report(st, c, "The last row could not be read from", error);
        return false;
    }
    if (row->isEmpty()) return false;
    for (const Column& col : Columns) {
        if (col.Source != From::Entry) continue;
        const QString text = CellText(*row, col.Name);
        if (!text.isEmpty()) window.TxtEntries[col.Entry] = text;
    }
    return true;
}

namespace {

// Shows row n in the window (through ShowValuesRecord) when the database has it.
void ShowNumbered(Station& st, const ValuesConnection& c, int64_t n, ValuesWindow& w) {
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, n, error);
    if (!row)
        Report(st, c, "The row could not be read from", error);
    else
        ShowValuesRecord(st, *row, w);
}

// First and last: the row numbered by a range label.
void ShowRangeEnd(Station& st, const QString& label, ValuesWindow& w) {
    const std::optional<int64_t> n = RowNumber(label);
    if (!n) return;
    ValuesConnection c(st);
    if (!Opened(st, c)) return;
    ShowNumbered(st, c, *n, w);
    ShowTxtRcRec(st, w);
}

}  // namespace

bool ShowEntryRecord(Station& st, int64_t n, ValuesWindow& window) {
    ValuesConnection c(st);
    if (!Opened(st, c)) return false;
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, n, error);
    if (!row) {
        Report(st, c, "The row could not be read from", error);
        return false;
    }
    if (row->isEmpty()) return false;
    window.TxtRec = CellText(*row, "RECORDNO");
    ShowRow(st, *row, window, true);
    return true;
}

std::optional<QList<std::pair<QString, QString>>> ReadValuesRowTexts(Station& st, int64_t n) {
    ValuesConnection c(st);
    if (!Opened(st, c)) return std::nullopt;
    QString error;
    const std::optional<QSqlRecord> row = ReadRow(c, n, error);
    if (!row) {
        Report(st, c, "The row could not be read from", error);
        return std::nullopt;
    }
    QList<std::pair<QString, QString>> texts;
    if (row->isEmpty()) return texts;
    for (const Column& col : Columns) texts.append({QString::fromLatin1(col.Name), CellText(*row, col.Name)});
    return texts;
}

void GotoValuesRecord(Station& st, int64_t n, ValuesWindow& window) {
    ValuesConnection c(st);
    if (!Opened(st, c)) return;
    ShowNumbered(st, c, n, window);
    ShowTxtRcRec(st, window);
}

void FirstValuesRecord(Station& st, ValuesWindow& window) { ShowRangeEnd(st, window.TotalRecMin, window); }

void LastValuesRecord(Station& st, ValuesWindow& window) { ShowRangeEnd(st, window.TotalRec, window); }

void PreviousValuesRecord(Station& st, ValuesWindow& window) {
    if (window.TxtRec == window.TotalRecMin) return;
    if (window.TxtRec.isEmpty()) window.TxtRec = QString::number(LeadingInteger(window.TotalRec) + 1);
    window.TxtRec = QString::number(LeadingInteger(window.TxtRec) - 1);
    ValuesConnection c(st);
    if (Opened(st, c)) ShowNumbered(st, c, LeadingInteger(window.TxtRec), window);
    ShowTxtRcRec(st, window);
}

void NextValuesRecord(Station& st, ValuesWindow& window) {
    if (window.TxtRec == window.TotalRec) return;
    if (window.TxtRec.isEmpty()) window.TxtRec = QString::number(LeadingInteger(window.TotalRecMin) - 1);
    window.TxtRec = QString::number(LeadingInteger(window.TxtRec) + 1);
    ValuesConnection c(st);
    if (Opened(st, c)) {
        QString error;
        const std::optional<QSqlRecord> row = ReadRow(c, LeadingInteger(window.TxtRec), error);
        if (!row) {
            Report(st, c, "The row could not be read from", error);
        } else if (!row->isEmpty()) {
            window.TxtRec = CellText(*row, "RECORDNO");
            ShowRow(st, *row, window);
        }
    }
    ShowTxtRcRec(st, window);
}

QStringList FindValuesRecords(Station& st, const QString& kapan, const QString& lot, const QString& serial) {
    // One query: a fixed condition for each text given, each with its value bound.
    QVariantList values;
    for (const QString* text : {&kapan, &lot, &serial})
        if (!text->isEmpty()) values << *text;
    if (values.isEmpty()) return {};
    ValuesConnection c(st);
    if (!Opened(st, c)) return {};
    QString error;
    QSqlQuery* q = Run(c, FindStatement(!kapan.isEmpty(), !lot.isEmpty(), !serial.isEmpty()), values, error);
    if (!q) {
        Report(st, c, "The rows could not be searched in", error);
        return {};
    }
    QStringList numbers;
    while (q->next()) numbers << q->value(0).toString();
    q->finish();
    return numbers;
}

// ---- Rows of saved stones that the database lacks ----

QVariantList ValuesRowValues(Station& st, const ValuesWindow& window) { return RowValues(st, window, 0); }

qsizetype ValuesColumnCount() { return static_cast<qsizetype>(Columns.size()); }

// The key columns FILE_NO, KAPAN_NO, lot_no and SERIAL_NO in a row.
constexpr int RowKeyColumn = 4;

QStringList ValuesRowKey(const QVariantList& row) {
    if (row.size() < RowKeyColumn + 4) return {};
    QStringList k{row[RowKeyColumn].toString().toLower()};
    for (int i = RowKeyColumn + 1; i < RowKeyColumn + 4; ++i) k << RecordKey(row[i].toString());
    return k;
}

bool CatchUpValuesRows(Station& st, QList<QVariantList>& rows, int& written, QString& error) {
    written = 0;
    // A row of another shape is no row of this table; of rows with one key the last counts.
    QSet<QStringList> later;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        QStringList key;
        if (rows[i].size() == static_cast<qsizetype>(Columns.size()) &&
            !later.contains(key = ValuesRowKey(rows[i])))
            later.insert(key);
        else
            rows.removeAt(i);
    }
    // The key's values as the statements bind them.
    auto keyValues = [](const QVariantList& row) {
        return QVariantList{KeyValue(row[RowKeyColumn]), KeyValue(row[RowKeyColumn + 1]),
                            KeyValue(row[RowKeyColumn + 2]), KeyValue(row[RowKeyColumn + 3])};
    };
    if (rows.isEmpty()) return true;
    ValuesConnection c(st);
    // A database that does not answer is said once (here or where the operator met it first),
    // until it answers again.
    auto notOpen = [&] {
        const bool told = c.Link().NotAnswering() && c.Link().Told();
        error = told ? QString() : c.Config().Describe() + ": " + c.Error();
        if (c.Link().NotAnswering()) c.Link().SetTold();
        return false;
    };
    if (!c.IsOpen()) return notOpen();
    c.Link().ForgetNote();
    // The connection is never held here: a failure closes it. A refusal is said in plain words
    // (the driver's own go to the log), and not again once the operator knows it.
    auto failed = [&](const QString& why) {
        const bool refused = c.Link().Refused();
        const QStringList lacked = refused && !c.Link().RefusalTold() ? LackedRights(c) : QStringList();
        c.Link().Failed(why);
        if (refused && c.Link().RefusalTold()) {
            error.clear();
        } else if (c.Link().NotAnswering()) {
            error = c.Link().Told()
                        ? QString()
                        : c.Config().Describe() +
                              QString(": it does not answer (waited %1 s).").arg(c.Config().TimeoutSeconds);
            c.Link().SetTold();
        } else {
            error = c.Config().Describe() + ": " + (refused ? RefusalText(c.Config(), false, lacked) : why);
        }
        return false;
    };
    if (c.Link().StationColumn() == ValuesDatabaseLink::Column::Missing) {
        c.Link().Drop();
        error = c.Config().Describe() + ": " + MissingStationColumnText();
        return false;
    }
    const bool shared = c.Config().Postgres;
    // What the batch's transaction did with each row, told once it is committed.
    struct Done {
        bool Added = false;
        int64_t Number = 0;
    };
    QList<Done> done;
    // Writes the first `count` rows in one transaction; false with why, and failedAt set to the row
    // it failed at (count when it failed to begin or to commit).
    auto writeBatch = [&](qsizetype count, qsizetype& failedAt, QString& why) {
        done.clear();
        failedAt = count;
        if (!BeginWrite(c, why)) return false;
        bool ok = true;
        for (qsizetype i = 0; ok && i < count; ++i) {
            QVariantList row = rows[i];
            const bool overwrite = row[0].toLongLong() == -1;
            Done d;
            ok = false;
            if (QSqlQuery* q = Run(c, KeyStatement(shared), OfThisStation(c, keyValues(row)), why)) {
                d.Added = !q->next();
                if (!d.Added) d.Number = q->value(0).toLongLong();
                q->finish();
                ok = true;
            }
            if (ok && d.Added) {
                const auto next = NextRecordNo(c, why);
                if (next) row[0] = QVariant::fromValue<qlonglong>(d.Number = *next);
                ok = next && RunOnly(c, InsertStatement(shared), OfThisStation(c, row), why);
            } else if (ok && overwrite) {
                QVariantList values = row.mid(1);
                values << QVariant::fromValue<qlonglong>(d.Number);
                ok = OverwriteRow(c, values, why);
            }
            if (!ok) failedAt = i;
            done << d;
        }
        return EndWrite(c, ok, why);
    };
    // A connection the server closed since its last use is opened again once, and the batch
    // written again whole. When a row fails otherwise, the rows before it are written in a
    // transaction of their own (unless the database did not answer in time), as they would have
    // been one by one, and the failure is told; that row and those after it stay.
    bool reopened = false;
    QString cut;  // why the row at upTo failed
    qsizetype upTo = rows.size();
    for (;;) {
        qsizetype failedAt = 0;
        QString why;
        if (!writeBatch(upTo, failedAt, why)) {
            if (!reopened && c.Link().Lost()) {
                reopened = true;
                if (!c.Link().Reopen()) return notOpen();
                c.Link().ForgetNote();
                continue;
            }
            if (!cut.isEmpty() || failedAt == 0 || failedAt >= upTo || c.Link().RanOutOfTime())
                return failed(why);
            upTo = failedAt;
            cut = why;
            continue;
        }
        for (qsizetype i = 0; i < upTo; ++i) {
            const QVariantList key = keyValues(rows[i]);
            if (done[i].Added) {
                ++written;
                qCInfo(RecordsLog).noquote()
                    << "results database" << c.Config().Describe() + ": row" << done[i].Number
                    << "written for a stone saved earlier" << KeyForLog(key);
            } else if (rows[i][0].toLongLong() == -1) {
                qCInfo(RecordsLog).noquote()
                    << "results database" << c.Config().Describe() + ": row" << done[i].Number
                    << "overwritten for a stone saved earlier" << KeyForLog(key);
            }
        }
        rows.remove(0, upTo);
        return cut.isEmpty() || failed(cut);
    }
}

QStringList ValuesStatements(const Station& st) {
    const bool shared = ValuesDatabaseConfig::Load(st).Postgres;
    QStringList all{RowStatement(),          HighestStatement(),      RangeStatement(), KeyStatement(shared),
                    InsertStatement(shared), UpdateStatement(shared), LockStatement()};
    for (int given = 1; given < 8; ++given) all << FindStatement(given & 1, given & 2, given & 4);
    return all;
}
