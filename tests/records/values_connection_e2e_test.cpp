// The station's connection to the results database: one connection kept open and opened again
// after an error, query plans that use the key or an index, the indexes added to an older
// database, and a server that never answers.
#include <QDir>
#include <QtEndian>
#include <QThread>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include "records/values_schema.h"
#include "test_paths.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

using ValuesConnection = ValuesFixture;

INSTANTIATE_TEST_SUITE_P(Engines, ValuesConnection, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

// The open files of this process that are the file.
int OpenHandlesOf(const QString& file) {
    int n = 0;
    const QString target = QFileInfo(file).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget() == target) ++n;
    return n;
}

}  // namespace

TEST_P(ValuesConnection, EveryStatementReadsThroughTheKeyOrAnIndex) {
    PutRows({1, 2, 3});
    const TestConnection c = Connect();
    for (const QString& statement : ValuesStatements(st)) {
        if (statement.startsWith("LOCK")) continue;  // PostgreSQL's table lock, nothing to plan
        const QStringList plan = Plan(c, GetParam(), statement);
        const QString all = plan.join(" | ");
        EXPECT_FALSE(all.contains("Seq Scan") || all.contains(QRegularExpression("\\bSCAN \"?Values0")))
            << statement.toStdString() << "\n  " << all.toStdString();
    }
}

TEST_P(ValuesConnection, TheStationKeepsOneConnectionAndOpensItAgainAfterAnError) {
    PutRows({1, 2});
    auto stationConnections = [&] {
        if (GetParam() == Engine::Sqlite) return OpenHandlesOf(SqliteFile());
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
            "pg_backend_pid()");
        return q.next() ? q.value(0).toInt() : -1;
    };
    ValuesWindow w = Stone("F", "K9", "L", "S");
    ASSERT_TRUE(WriteValuesRecord(st, w));
    EXPECT_EQ(FindValuesRecords(st, "k9", "", ""), QStringList{"3"});
    ASSERT_TRUE(ReadValuesRange(st, w));
    EXPECT_EQ(stationConnections(), 1);

    // The server ends the connection (as a restart does): the use that meets it opens a new one
    // and goes on, saying nothing.
    ValuesWindow second = Stone("F", "K9", "L", "T");
    if (GetParam() == Engine::Postgres) {
        Connect().Exec(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
            "pid <> pg_backend_pid()");
        EXPECT_TRUE(WriteValuesRecord(st, second));
        EXPECT_TRUE(Messages().empty());
    } else {
        // The table cannot be written: the use that meets the error says so, the next one opens a
        // new connection.
        Connect().Exec("ALTER TABLE \"Values0\" RENAME COLUMN \"KNIFE\" TO \"BLADE\"");
        EXPECT_FALSE(WriteValuesRecord(st, second));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].Text.contains("could not be written")) << Messages()[0].Text.toStdString();
        Connect().Exec("ALTER TABLE \"Values0\" RENAME COLUMN \"BLADE\" TO \"KNIFE\"");
        EXPECT_TRUE(WriteValuesRecord(st, second));
        EXPECT_EQ(Messages().size(), 1u);
    }
    EXPECT_EQ(FindValuesRecords(st, "K9", "L", ""), (QStringList{"3", "4"}));
    EXPECT_EQ(stationConnections(), 1);
}

// The server ends the station's connection inside a row's write, after its transaction took the
// table: no statement of that write runs again alone on the new connection (outside the
// transaction and its lock); the whole write runs again there. The table here refuses any row
// written without the write's lock.
TEST_P(ValuesConnection, AConnectionLostInsideAWriteRunsTheWholeWriteAgain) {
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a SQLite file is never closed by a server";
    PutRows({1});
    Connect().Exec(
        "CREATE FUNCTION written_under_the_lock() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NOT EXISTS (SELECT 1 FROM pg_locks WHERE pid = pg_backend_pid() AND locktype = 'relation' AND "
        "relation = '\"Values0\"'::regclass AND mode = 'ShareRowExclusiveLock' AND granted) THEN "
        "RAISE EXCEPTION 'a row written outside the write''s lock'; END IF; RETURN NEW; END $$");
    Connect().Exec(
        "CREATE TRIGGER under_the_lock BEFORE INSERT OR UPDATE ON \"Values0\" FOR EACH ROW EXECUTE FUNCTION "
        "written_under_the_lock()");
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "an overwrite" : "a new row");
        int begun = 0;
        st.seams.SaveStepReached = [&](const QString& step) {
            if (step != "row write begun" || ++begun > 1) return;
            Connect().Exec(
                "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
                "AND pid <> pg_backend_pid()");
        };
        ValuesWindow w = Stone("F", "K9", "L", "S");
        w.TxtEntries[0] = overwrite ? "again" : "first";
        EXPECT_TRUE(WriteValuesRecord(st, w));
        EXPECT_EQ(begun, 2);
        EXPECT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
        EXPECT_EQ(RowCount(), 2);
        EXPECT_EQ(Row(2).value("COMPANY").toString().toStdString(), overwrite ? "again" : "first");
    }
}

// A station holds its made name on the server while its connection lasts. A connection that a
// failure closed (the server ended it, or a statement failed) takes it again when it opens anew,
// also where the closed connection's server process still held it a moment longer: the name is
// taken at the next use, so another place finds it held.
TEST_P(ValuesConnection, TheNamesLockIsTakenAgainWhenTheConnectionOpensAnew) {
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a name is held on a shared server only";
    const QString name = OwnStationName();
    // The station's connections and the names they hold: application_name and pid.
    auto heldBy = [&] {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec(
            "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE "
            "l.locktype = 'advisory' AND l.granted AND a.datname = current_database()");
        QStringList holders;
        while (q.next()) holders << q.value(0).toString();
        return holders;
    };
    auto endStationsConnection = [&] {
        Connect().Exec(
            "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid()");
    };
    const QStringList before = heldBy();
    ASSERT_EQ(before.size(), 1);
    const QString place = before[0];
    ValuesWindow w;
    // The server ends the connection; the next use opens a new one.
    endStationsConnection();
    EXPECT_TRUE(ReadValuesRange(st, w));
    EXPECT_EQ(heldBy().join(", ").toStdString(), before.join(", ").toStdString());
    // A statement fails, and the failure closes the connection; the next use opens a new one.
    Connect().Exec("ALTER TABLE \"Values0\" RENAME COLUMN \"KNIFE\" TO \"BLADE\"");
    ValuesWindow stone = Stone("F", "K9", "L", "T");
    EXPECT_FALSE(WriteValuesRecord(st, stone));
    Connect().Exec("ALTER TABLE \"Values0\" RENAME COLUMN \"BLADE\" TO \"KNIFE\"");
    EXPECT_TRUE(ReadValuesRange(st, w));
    EXPECT_EQ(heldBy().join(", ").toStdString(), before.join(", ").toStdString());
    // The connection a failure closed still holds the name when the new one opens (its server
    // process had not ended): the name is this station's, and the next use takes it.
    endStationsConnection();
    {
        const TestConnection lingering(Engine::Postgres, pgDatabase, {}, "application_name=" + place);
        const QByteArray digest =
            QCryptographicHash::hash(("station name\n" + name).toUtf8(), QCryptographicHash::Sha256);
        lingering.Exec("SELECT pg_advisory_lock(?)",
                       {QVariant::fromValue<qlonglong>(qFromBigEndian<qint64>(digest.constData()))});
        EXPECT_TRUE(ReadValuesRange(st, w));
    }
    EXPECT_TRUE(WaitUntil([&] { return heldBy().isEmpty(); }));
    EXPECT_TRUE(ReadValuesRange(st, w));
    EXPECT_EQ(heldBy().join(", ").toStdString(), before.join(", ").toStdString());
    EXPECT_EQ(ValuesDatabaseConfig::Load(st).StationName, name);
    EXPECT_TRUE(Messages().size() == 1 && Messages()[0].Text.contains("could not be written"));
}

namespace {

// The main window's view as the connection sees it: what it showed while busy.
struct BusyShown : MainView {
    std::vector<QString>* shown;
    explicit BusyShown(std::vector<QString>* s) : shown(s) {}
    void ShowBusy(const QString& status) override { shown->push_back(status); }
};

}  // namespace

// A database made before the finds' indexes and before the row key followed every letter (it
// has the former key's index): a table the station may build them for gets them when it
// connects, said while they are built; a larger one's are left to the administrator, said once,
// and its rows are found by the former rule (nothing waits on a build) until the administrator
// runs the script the message names.
TEST_P(ValuesConnection, AnOlderDatabaseGetsItsIndexesWhereTheBuildIsShortAndItsAdministratorElsewhere) {
    const bool pg = GetParam() == Engine::Postgres;
    // The station's name, made at its first connection: the rows are this station's.
    const QString name = pg ? OwnStationName() : QString();
    // A shared table's index of the stations' rows, which stands throughout.
    const std::string station = pg ? " Values0_Station" : "";
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "a larger table" : "a small table");
        st.records.ValuesLink.reset();
        Messages().clear();
        {
            const TestConnection c = Connect();
            c.Exec("DELETE FROM \"Values0\"");
            c.Exec("DROP INDEX IF EXISTS \"Values0_LotMarks\"");
            c.Exec("DROP INDEX IF EXISTS \"Values0_SerialMarks\"");
            c.Exec("DROP INDEX IF EXISTS \"Values0_KeyMarks\"");
            c.Exec("DROP INDEX IF EXISTS \"Values0_StoneKey\"");
            c.Exec("CREATE INDEX \"Values0_StoneKey\" ON \"Values0\" (lower(\"FILE_NO\"), rtrim(upper(substr("
                   "ltrim(\"KAPAN_NO\", ' '), 1, 7)), ' '), rtrim(upper(substr(ltrim(\"lot_no\", ' '), 1, 7)), ' '), "
                   "rtrim(upper(substr(ltrim(\"SERIAL_NO\", ' '), 1, 7)), ' '))");
        }
        PutNumberedRows(large ? records::IndexBuiltUpToRows + 1 : 2, name);
        const auto own = [&] {
            return pg ? std::vector<std::pair<QString, QString>>{{"station", name}}
                      : std::vector<std::pair<QString, QString>>{};
        };
        PutRow(0, "F", "é1", "L", "S", own());
        std::vector<QString> shown;
        st.SetView(std::make_unique<BusyShown>(&shown));
        auto indexes = [&] {
            const TestConnection c = Connect();
            QSqlQuery q = c.Exec(pg ? "SELECT indexname FROM pg_indexes WHERE tablename = 'Values0' ORDER BY 1"
                                    : "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY 1");
            QStringList names;
            while (q.next())
                if (q.value(0).toString().startsWith("Values0_")) names << q.value(0).toString();
            names.removeAll("Values0_pkey");
            return names.join(" ").toStdString();
        };
        // A stone whose row holds "é1": the station finds it by every letter's case where the
        // index of that rule stands.
        ValuesWindow stone = Stone("F", "É1", "L", "S");
        ASSERT_TRUE(WriteValuesRecord(st, stone));
        const qint64 rows = large ? records::IndexBuiltUpToRows + 2 : 3;
        if (!large) {
            EXPECT_EQ(indexes(), "Values0_KapanMarks Values0_KeyMarks Values0_LotMarks Values0_SerialMarks" +
                                     station + " Values0_StoneKey");
            EXPECT_EQ(shown, (std::vector<QString>{
                                 "Adding the index \"Values0_KeyMarks\" to the results database...", "",
                                 "Adding the index \"Values0_LotMarks\" to the results database...", "",
                                 "Adding the index \"Values0_SerialMarks\" to the results database...", ""}));
            EXPECT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
            EXPECT_EQ(RowCount(), rows);
            continue;
        }
        // Nothing is built; the one message names the indexes and the script that adds them.
        EXPECT_EQ(indexes(), "Values0_KapanMarks" + station + " Values0_StoneKey");
        EXPECT_TRUE(shown.empty());
        ASSERT_EQ(Messages().size(), 1u);
        const QString told = Messages()[0].Text;
        EXPECT_TRUE(
            told.contains("holds more than 20000 rows and lacks the indexes \"Values0_KeyMarks\", "
                          "\"Values0_LotMarks\", \"Values0_SerialMarks\""))
            << told.toStdString();
        EXPECT_TRUE(told.contains(pg ? "\"share/station/DBases/Values0_indexes.postgresql.sql\""
                                     : "\"DBases/Values0_indexes.sqlite.sql\""))
            << told.toStdString();
        // Until then a stone's row is found as before: "É1" is not the row of "é1".
        EXPECT_EQ(RowCount(), rows + 1);
        ValuesWindow ascii = Stone("F", "k7", "l", "s ");
        ASSERT_TRUE(WriteValuesRecord(st, ascii));
        EXPECT_EQ(RowCount(), rows + 1);
        EXPECT_EQ(Messages().size(), 1u);
        // The administrator runs the script; the next start finds the rows by every letter.
        ASSERT_NO_FATAL_FAILURE(RunIndexScript(Connect(), GetParam()));
        EXPECT_EQ(indexes(), "Values0_KapanMarks Values0_KeyMarks Values0_LotMarks Values0_SerialMarks" + station);
        st.records.ValuesLink.reset();
        ValuesWindow sharp = Stone("F", "STRASSE", "L", "S");
        PutRow(rows + 10, "F", "straße", "L", "S", own());
        ASSERT_TRUE(WriteValuesRecord(st, sharp));
        EXPECT_EQ(RowCount(), rows + 2);
        EXPECT_EQ(Messages().size(), 1u);
    }
    st.SetView(std::make_unique<MainView>());
}

// Under the README's roles the stations' user may not add an index (only the table's owner may):
// a small table that lacks one is told to its administrator once, with the script, as a large
// one is, and a stone's row is still found by its whole key.
TEST_P(ValuesConnection, AnIndexTheStationsUserMayNotAddIsLeftToItsAdministrator) {
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a SQLite file has no roles";
    Connect().Exec("DROP INDEX \"Values0_KeyMarks\"");
    UseStationRole();
    ValuesWindow first = Stone("F", "é1", "L", "S");
    ASSERT_TRUE(WriteValuesRecord(st, first));
    ValuesWindow again = Stone("F", "É1", "l", "s");
    ASSERT_TRUE(WriteValuesRecord(st, again));
    EXPECT_EQ(RowCount(), 1);
    ASSERT_EQ(Messages().size(), 1u);
    const QString told = Messages()[0].Text;
    for (const QString& said : {QString("lacks the index \"Values0_KeyMarks\""),
                                "The station's user \"" + pgRoles.value(0) + "\" may not add it",
                                QString("\"share/station/DBases/Values0_indexes.postgresql.sql\"")})
        EXPECT_TRUE(told.contains(said)) << told.toStdString();
}

// A server that takes the connection and never answers: the station waits the timeout once,
// says once that the database does not answer, and changes no number; its further accesses do
// not wait again.
TEST(ValuesDatabaseNotAnswering, OneWaitOneMessageAndNoNumberChanges) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) GTEST_SKIP() << "Qt's PostgreSQL driver is not installed";
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TestStation ts;
    Station& st = *ts;
    RegisterHolderWindow(st, 'E');
    ts.WriteFile("station.ini",
                 QString("[database]\nhost=127.0.0.1\nport=%1\ndatabase=stations\nuser=station\n"
                         "timeout=2\n")
                     .arg(silent.serverPort())
                     .toUtf8());
    QLineEdit* last = RegisterHolderWindow(st, 'E')->findChild<QLineEdit*>("TxtLastRecord");
    last->setText("7");
    ValuesWindow w;
    w.TxtEntries[3] = "F";
    w.TotalRec = "7";
    w.TxtRec = "7";
    EXPECT_FALSE(ReadValuesRange(st, w));
    EXPECT_TRUE(FindValuesRecords(st, "K", "", "").isEmpty());
    EXPECT_FALSE(WriteValuesRecord(st, w));
    EXPECT_FALSE(NextValuesRecordNo(st).has_value());
    EXPECT_EQ(w.TotalRec, "7");
    EXPECT_EQ(w.TxtRec, "7");
    EXPECT_EQ(last->text(), "7");
    // One connection reached the server.
    int connections = 0;
    while (silent.waitForNewConnection(100)) {
        delete silent.nextPendingConnection();
        ++connections;
    }
    EXPECT_EQ(connections, 1);
    const auto& asked = ts.Prompts().History;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Text.contains("does not answer (waited 2 s)")) << asked[0].Text.toStdString();
    EXPECT_TRUE(asked[0].Text.contains("127.0.0.1:" + QString::number(silent.serverPort())));
}

// What the log says of a database that cannot be reached names it, never with its password.
TEST(ValuesDatabaseLog, AFailureIsLoggedWithoutThePassword) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) GTEST_SKIP() << "Qt's PostgreSQL driver is not installed";
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();  // nobody listens there now
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile("values.pgpass", "127.0.0.1:*:stations:station:Sekr3t-Pw\n");
    QFile::setPermissions(st.FilePath("values.pgpass"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ts.WriteFile("station.ini",
                 QString("[database]\nhost=127.0.0.1\nport=%1\ndatabase=stations\nuser=station\n"
                         "password_file=values.pgpass\n")
                     .arg(port)
                     .toUtf8());
    ASSERT_TRUE(diagnostic_log::Start(st.ProgramFolder(), st.platform.Ini, nullptr));
    ValuesWindow w;
    EXPECT_FALSE(WriteValuesRecord(st, w));
    diagnostic_log::Stop();
    QFile f(st.FilePath("station.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(
        log.contains("station.records: results database PostgreSQL database \"stations\" on 127.0.0.1:" +
                     QString::number(port)))
        << log.toStdString();
    EXPECT_TRUE(log.contains("could not be opened"));
    EXPECT_FALSE(log.contains("Sekr3t"));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_FALSE(ts.Prompts().History[0].Text.contains("Sekr3t"));
}
