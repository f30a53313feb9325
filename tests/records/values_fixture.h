#pragma once
// A results database for the tests on either engine: the seeded SQLite file of a fresh program
// folder, or a database of its own on the throwaway PostgreSQL server that ./test.sh starts
// (STATION_TEST_PG* in the environment), made from the template that holds the shipped schema.
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "records/database_services.h"
#include "test_paths.h"
#include "test_support.h"
#include "core/register/register_services.h"

namespace values_test {

enum class Engine { Sqlite, Postgres };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

// The test server as ./test.sh describes it.
struct PgServer {
    bool Available = false;
    QString Why;
    QString Host, User, PassFile, Template;
    // A second address the server answers on, else its socket folder (whose connections the server
    // shows with no address): a computer that starts again with a new address reaches the server
    // from it. Empty where the server was started without either.
    QString Host2;
    int Port = 0;
    QString Password;

    static const PgServer& Get() {
        static const PgServer s = [] {
            PgServer p;
            p.Host = qEnvironmentVariable("STATION_TEST_PGHOST");
            p.Host2 = qEnvironmentVariable("STATION_TEST_PGHOST2");
            p.Port = qEnvironmentVariableIntValue("STATION_TEST_PGPORT");
            p.User = qEnvironmentVariable("STATION_TEST_PGUSER");
            p.PassFile = qEnvironmentVariable("STATION_TEST_PGPASSFILE");
            p.Template = qEnvironmentVariable("STATION_TEST_PGTEMPLATE");
            if (p.Host.isEmpty() || p.Port == 0) {
                const QString problem = qEnvironmentVariable("STATION_TEST_PG_PROBLEM");
                p.Why = problem.isEmpty() ? "no PostgreSQL test server: ./test.sh starts one" : problem;
                return p;
            }
            if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
                p.Why = "Qt's PostgreSQL driver is not installed (libqt6sql6-psql)";
                return p;
            }
            QFile f(p.PassFile);
            if (f.open(QIODevice::ReadOnly))
                p.Password = QString::fromUtf8(f.readAll()).trimmed().section(':', 4);
            p.Available = true;
            return p;
        }();
        return s;
    }
};

// One connection of the test's own, closed with the object; on PostgreSQL with the connect
// options given (such as the application_name another place's connection has).
class TestConnection {
public:
    TestConnection(Engine engine, const QString& database, const QString& sqliteFile,
                   const QString& connectOptions = {})
        : name_("test_" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        if (engine == Engine::Sqlite) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
            db.setDatabaseName(sqliteFile);
            db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
            db.open();
        } else {
            const PgServer& pg = PgServer::Get();
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
            db.setHostName(pg.Host);
            db.setPort(pg.Port);
            db.setUserName(pg.User);
            db.setPassword(pg.Password);
            db.setDatabaseName(database);
            if (!connectOptions.isEmpty()) db.setConnectOptions(connectOptions);
            db.open();
        }
    }
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;
    ~TestConnection() {
        { QSqlDatabase::database(name_, false).close(); }
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    // Runs a statement with bound values; fails the test when it fails.
    QSqlQuery Exec(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(Db());
        if (values.isEmpty()) {
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return q;
        }
        EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        for (const QVariant& v : values) q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }

private:
    QString name_;
};

// The shipped index script of the engine run as its administrator runs it (each statement on a line
// of its own; comment lines skipped).
inline void RunIndexScript(const TestConnection& c, Engine engine) {
    QFile script(QString(STATION_TEST_DATA "/../../share/station/DBases/Values0_indexes.%1.sql")
                     .arg(engine == Engine::Postgres ? "postgresql" : "sqlite"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    for (const QByteArray& line : script.readAll().split('\n'))
        if (!line.startsWith("--") && !line.trimmed().isEmpty()) c.Exec(QString::fromUtf8(line));
}

// The query plan of a statement, one line a step. PostgreSQL plans it as the station's prepared
// statement runs, for any values (its generic plan), with a full scan priced out of reach unless
// nothing else can be done; SQLite plans it with the values given as '1'.
inline QStringList Plan(const TestConnection& c, Engine engine, QString statement) {
    QStringList lines;
    if (engine == Engine::Postgres) {
        QStringList nulls;
        for (int n = 1; statement.contains('?'); ++n) {
            statement.replace(statement.indexOf('?'), 1, QString("$%1").arg(n));
            nulls << "NULL";
        }
        c.Exec("SET enable_seqscan = off");
        c.Exec("SET plan_cache_mode = force_generic_plan");
        c.Exec("PREPARE plan_check AS " + statement);
        QSqlQuery q = c.Exec("EXPLAIN EXECUTE plan_check" +
                             (nulls.isEmpty() ? QString() : "(" + nulls.join(", ") + ")"));
        while (q.next()) lines << q.value(0).toString();
        c.Exec("DEALLOCATE plan_check");
    } else {
        // Each mark outside a quoted text.
        for (qsizetype at = 0, quoted = 0; at < statement.size(); ++at) {
            if (statement[at] == '\'') quoted ^= 1;
            if (statement[at] == '?' && !quoted) statement.replace(at, 1, "'1'"), at += 2;
        }
        QSqlQuery q = c.Exec("EXPLAIN QUERY PLAN " + statement);
        while (q.next()) lines << q.value(3).toString();
    }
    return lines;
}

class ValuesFixture : public ::testing::TestWithParam<Engine> {
protected:
    TestStation ts;
    Station& st = *ts;
    QString pgDatabase;
    QStringList pgRoles;  // made by the case, dropped after its database

    void SetUp() override {
        // The register editor exists in the running program (it holds LAST_RECORD).
        RegisterHolderWindow(st, 'E');
        if (GetParam() != Engine::Postgres) return;
        const PgServer& pg = PgServer::Get();
        if (!pg.Available) {
            if (qEnvironmentVariable("CI") == "true")
                FAIL() << "CI runs the PostgreSQL cases: " << pg.Why.toStdString();
            GTEST_SKIP() << "PostgreSQL case skipped: " << pg.Why.toStdString();
        }
        pgDatabase = QString("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        {
            TestConnection admin(Engine::Postgres, "postgres", {});
            ASSERT_TRUE(admin.Db().isOpen()) << admin.Db().lastError().text().toStdString();
            admin.Exec("CREATE DATABASE " + pgDatabase + " TEMPLATE " + pg.Template);
        }
        UsePostgres(pg.Port);
    }
    void TearDown() override {
        if (pgDatabase.isEmpty()) return;
        TestConnection admin(Engine::Postgres, "postgres", {});
        admin.Exec("DROP DATABASE IF EXISTS " + pgDatabase + " WITH (FORCE)");
        for (const QString& role : pgRoles) admin.Exec("DROP ROLE IF EXISTS " + role);
    }

    // PostgreSQL: the case's database made anew in the server encoding given (from template0, with
    // the C locale) and the shipped table loaded into it; station.ini names it.
    void UseEncoding(const QString& encoding) {
        const QString before = pgDatabase;
        pgDatabase = QString("t_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        {
            TestConnection admin(Engine::Postgres, "postgres", {});
            admin.Exec("DROP DATABASE IF EXISTS " + before + " WITH (FORCE)");
            admin.Exec("CREATE DATABASE " + pgDatabase + " ENCODING '" + encoding +
                       "' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
        }
        QFile schema(QString(STATION_TEST_DATA "/../../share/station/DBases/Values0.postgresql.sql"));
        EXPECT_TRUE(schema.open(QIODevice::ReadOnly));
        Connect().Exec(QString::fromUtf8(schema.readAll()));
        UsePostgres(PgServer::Get().Port);
    }
    // PostgreSQL: the station logs in as a role of its own with the rights the README grants the
    // stations (to read, add and change rows), not as the table's owner; its name.
    QString UseStationRole(const QString& extraIni = {}) {
        const QString role = QString("st_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        pgRoles << role;
        {
            TestConnection admin(Engine::Postgres, "postgres", {});
            admin.Exec("CREATE ROLE " + role + " LOGIN PASSWORD 'st4tion-pw'");
        }
        Connect().Exec("GRANT SELECT, INSERT, UPDATE ON \"Values0\" TO " + role);
        const PgServer& pg = PgServer::Get();
        ts.WriteFile(
            "station.ini",
            QString("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\npassword_file=values.pgpass\n%5")
                .arg(pg.Host)
                .arg(pg.Port)
                .arg(pgDatabase, role, extraIni)
                .toUtf8());
        ts.WriteFile("values.pgpass",
                     QString("%1:*:%2:%3:st4tion-pw\n").arg(pg.Host, pgDatabase, role).toUtf8());
        QFile::setPermissions(st.FilePath("values.pgpass"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return role;
    }

    // station.ini names the test database on the given port; its password sits in a 0600 file
    // of the program folder.
    void UsePostgres(int port, QFileDevice::Permissions passwordFile = QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner) {
        UsePostgresOn(ts, port, passwordFile);
    }
    // Another station (a program folder of its own) on the database of the case: on PostgreSQL the
    // same table; on SQLite each program folder keeps its own file.
    void ShareDatabaseWith(TestStation& other) const {
        if (GetParam() == Engine::Postgres) UsePostgresOn(other, PgServer::Get().Port);
    }
    void UsePostgresOn(TestStation& on, int port,
                       QFileDevice::Permissions passwordFile = QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner) const {
        const PgServer& pg = PgServer::Get();
        on.WriteFile(
            "station.ini",
            QString("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\npassword_file=values.pgpass\n")
                .arg(pg.Host)
                .arg(port)
                .arg(pgDatabase, pg.User)
                .toUtf8());
        on.WriteFile("values.pgpass",
                     QString("%1:*:%2:%3:%4\n").arg(pg.Host, pgDatabase, pg.User, pg.Password).toUtf8());
        QFile::setPermissions((*on).FilePath("values.pgpass"), passwordFile);
    }

    // The name this station's rows carry on the shared table (made at its first connection).
    QString OwnStationName() {
        ValuesWindow w;
        ReadValuesRange(st, w);
        return ValuesDatabaseConfig::Load(st).StationName;
    }

    QString SqliteFile() const { return st.FilePath("DBases/Out.Mdb"); }
    TestConnection Connect() const { return TestConnection(GetParam(), pgDatabase, SqliteFile()); }
    // The database the given station writes: the case's own on PostgreSQL, the station's file on
    // SQLite.
    TestConnection ConnectAs(TestStation& station) const {
        return TestConnection(GetParam(), pgDatabase, (*station).FilePath("DBases/Out.Mdb"));
    }

    // Puts rows straight into the table: RECORDNO and the four keys, then other columns.
    void PutRow(qint64 n, const QString& file, const QString& kapan, const QString& lot,
                const QString& serial, const std::vector<std::pair<QString, QString>>& more = {}) const {
        QStringList names{"\"RECORDNO\"", "\"FILE_NO\"", "\"KAPAN_NO\"", "\"lot_no\"", "\"SERIAL_NO\""};
        QVariantList values{QVariant::fromValue(n), file, kapan, lot, serial};
        for (const auto& [name, value] : more) {
            names << "\"" + name + "\"";
            values << value;
        }
        QStringList marks;
        for (int i = 0; i < names.size(); ++i) marks << "?";
        Connect().Exec("INSERT INTO \"Values0\" (" + names.join(",") + ") VALUES (" + marks.join(",") + ")",
                       values);
    }
    // Rows 1 to `count` (file "F", kapan "K" and the number, lot "L", serial "S"; on a shared table
    // of the station given), made by the database in one statement.
    void PutNumberedRows(qint64 count, const QString& station = {}) const {
        const bool pg = GetParam() == Engine::Postgres;
        Connect().Exec(
            QString(pg ? "INSERT INTO \"Values0\" (\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"lot_no\", "
                         "\"SERIAL_NO\", \"station\") SELECT n, 'F', 'K' || n, 'L', 'S', ? FROM "
                         "generate_series(1, %1) AS n"
                       : "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) "
                         "INSERT INTO \"Values0\" (\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"lot_no\", "
                         "\"SERIAL_NO\") SELECT n, 'F', 'K' || n, 'L', 'S' FROM g")
                .arg(count),
            pg ? QVariantList{station} : QVariantList{});
    }
    void PutRows(std::initializer_list<qint64> numbers) const {
        for (qint64 n : numbers)
            PutRow(n, "F", "K" + QString::number(n), "L", "S",
                   {{"COMPANY", "C" + QString::number(n)}, {"CROWN_ANGLE", "3" + QString::number(n)}});
    }
    QSqlRecord Row(qint64 n) const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec("SELECT * FROM \"Values0\" WHERE \"RECORDNO\" = ?", {QVariant::fromValue(n)});
        return q.next() ? q.record() : QSqlRecord();
    }
    qint64 RowCount() const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec("SELECT count(*) FROM \"Values0\"");
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    static ValuesWindow Stone(const QString& file, const QString& kapan, const QString& lot,
                              const QString& serial) {
        ValuesWindow w;
        w.TxtEntries[3] = file;
        w.TxtEntries[4] = kapan;
        w.TxtEntries[5] = lot;
        w.TxtEntries[6] = serial;
        return w;
    }
    QLineEdit* EditorBox(const char* name) {
        return RegisterHolderWindow(st, 'E')->findChild<QLineEdit*>(name);
    }
    QString LastRecord() { return EditorBox("TxtLastRecord")->text(); }
    std::vector<ScriptedPrompts::Asked>& Messages() { return ts.Prompts().History; }
};

}  // namespace values_test
