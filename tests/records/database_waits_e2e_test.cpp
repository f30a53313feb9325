// A results database that does not answer is said once and waited for once (with what the server
// said where it ended a statement at its time-out), and a connection the server closed is opened
// again before a row fails; the stone saved meanwhile is told to wait for its row, which is written
// later.
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "platform/diagnostic_log.h"
#include "record_fixture.h"
#include "records/records_services.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

class DatabaseWaits : public ValuesFixture {
protected:
    void SetUp() override {
        ValuesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fixtures::PrepareSaving(st);
        st.records.Entry.TxtEntries[3] = "STONES";
    }
    void TearDown() override {
        st.records.ValuesLink.reset();
        ValuesFixture::TearDown();
    }
    bool Postgres() const { return GetParam() == Engine::Postgres; }
    // The station's database waits `seconds` (station.ini's [database] timeout).
    void Timeout(int seconds) {
        ts.WriteFile("station.ini", ts.ReadFile("station.ini") +
                                        "\n[database]\ntimeout=" + QByteArray::number(seconds) + "\n");
    }
    void Save(const QString& serial) {
        st.records.Entry.TxtEntries[6] = serial;
        SaveResultRecord(st);
    }
    // The messages about the results database.
    QStringList DatabaseMessages() {
        QStringList texts;
        for (const auto& a : Messages())
            if (a.Title == "Results database") texts << a.Text;
        return texts;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseWaits, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

// Another program's transaction holding the table (SQLite: the whole file) against every reader
// and writer, until it ends.
class TableHeldByAnother {
public:
    TableHeldByAnother(Engine engine, const QString& database, const QString& sqliteFile)
        : c_(engine, database, sqliteFile) {
        if (engine == Engine::Sqlite) {
            c_.Exec("BEGIN EXCLUSIVE");
        } else {
            c_.Exec("BEGIN");
            c_.Exec("LOCK TABLE \"Values0\" IN ACCESS EXCLUSIVE MODE");
        }
    }
    ~TableHeldByAnother() { Release(); }
    void Release() {
        if (held_) c_.Exec("ROLLBACK");
        held_ = false;
    }

private:
    TestConnection c_;
    bool held_ = true;
};

}  // namespace

// The station starts (its Entry Window reads the last row and the range, the rows of stones saved
// earlier are caught up) while another program holds the database: one wait of the timeout, one
// message, then start-up goes on without waiting again; a stone saved then is told that its row
// is written later, and it is, once the database answers.
TEST_P(DatabaseWaits, ADatabaseHeldAtStartUpIsWaitedForOnceAndSaidOnce) {
    Save("1");  // a row to show, and LAST_RECORD
    ASSERT_EQ(RowCount(), 1);
    constexpr int Seconds = 3;
    Timeout(Seconds);
    Messages().clear();
    {
        TableHeldByAnother held(GetParam(), pgDatabase, SqliteFile());
        QElapsedTimer started;
        started.start();
        ASSERT_TRUE(LoadMainWindow(st));
        const qint64 startUp = started.elapsed();
        std::printf("start-up with the database held: %lld ms\n", static_cast<long long>(startUp));
        // Every wait for the database ended at its bound, and there was one: the whole start-up
        // took less than two of them beside a generous allowance for the rest of it.
        EXPECT_LT(startUp, 2 * Seconds * 1000 + 30000) << startUp << " ms";
        QStringList told = DatabaseMessages();
        ASSERT_EQ(told.size(), 1) << told.join("\n---\n").toStdString();
        // The server (SQLite) answered each statement at its time-out: the message says what it said
        // (the server's wait for the lock and for the statement end at the same time: either).
        EXPECT_TRUE(told[0].contains(QRegularExpression(
            QString("did not finish within %1 s \\(%2\\)")
                .arg(Seconds)
                .arg(Postgres() ? "the server said \"canceling statement due to (lock|statement) timeout\""
                                : "SQLite said \"database is locked\""))))
            << told[0].toStdString();
        EXPECT_TRUE(
            told[0].contains("The stones saved meanwhile are kept in the data file; their rows are written "
                             "once it answers."))
            << told[0].toStdString();

        // A save meanwhile waits no more and says no more: its record is in the data file, its
        // row waits.
        fixtures::PrepareSaving(st);  // start-up read the settings of the folder's own files
        st.records.Entry.TxtEntries[3] = "STONES";
        QElapsedTimer saving;
        saving.start();
        Save("2");
        EXPECT_LT(saving.elapsed(), Seconds * 1000 + 30000);
        EXPECT_EQ(DatabaseMessages().size(), 1);
        EXPECT_TRUE(ts.ReadFile("pending_rows.txt").endsWith('\n'));
    }
    UnloadMainWindow(st);
    // The database answers again (the station starts anew): the row is written.
    st.records.ValuesLink.reset();
    CatchUpSavedStoneRows(st);
    EXPECT_EQ(RowCount(), 2);
}

// A save whose row meets a database that does not answer says, in its one message, that the row
// is written later.
TEST_P(DatabaseWaits, TheFirstMessageOfASaveWhoseRowWaitsSaysItIsWrittenLater) {
    Save("1");
    constexpr int Seconds = 2;
    Timeout(Seconds);
    Messages().clear();
    {
        TableHeldByAnother held(GetParam(), pgDatabase, SqliteFile());
        QElapsedTimer saving;
        saving.start();
        Save("2");
        Save("3");
        EXPECT_LT(saving.elapsed(), 2 * Seconds * 1000 + 30000);
    }
    const QStringList told = DatabaseMessages();
    ASSERT_EQ(told.size(), 1) << told.join("\n---\n").toStdString();
    EXPECT_TRUE(told[0].contains(QString("did not finish within %1 s").arg(Seconds)))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("their rows are written once it answers")) << told[0].toStdString();
    EXPECT_EQ(RowCount(), 1);
    st.records.ValuesLink.reset();
    CatchUpSavedStoneRows(st);
    EXPECT_EQ(RowCount(), 3);
}

// ---- PostgreSQL: the server closes the station's connection ----

using ServerRestart = DatabaseWaits;
INSTANTIATE_TEST_SUITE_P(Engines, ServerRestart, ::testing::Values(Engine::Postgres), EngineName);

namespace {

// Ends every connection to the case's database but the test's own, as a restart of the server
// does ("terminating connection due to administrator command").
void EndConnections(const TestConnection& c) {
    c.Exec(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
        "pid <> pg_backend_pid()");
}

// The server takes no new connection to the database (and ends those it has), or takes them
// again.
void TakeConnections(const QString& database, bool take) {
    const TestConnection admin(Engine::Postgres, "postgres", {});
    admin.Exec("ALTER DATABASE " + database + " WITH ALLOW_CONNECTIONS " + (take ? "true" : "false"));
    if (!take)
        admin.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?", {database});
}

}  // namespace

TEST_P(ServerRestart, TheNextSaveAndTheNextReadOpenTheConnectionAgainAndSayNothing) {
    Save("1");
    ASSERT_EQ(RowCount(), 1);
    ASSERT_TRUE(diagnostic_log::Start(st.ProgramFolder(), st.platform.Ini, nullptr));
    EndConnections(Connect());
    Save("2");
    EXPECT_EQ(RowCount(), 2);
    EXPECT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
    EXPECT_FALSE(ts.ReadFile("pending_rows.txt").contains('\n'));
    // A read after the server closed the connection.
    EndConnections(Connect());
    EXPECT_EQ(FindValuesRecords(st, "K7A", "", ""), (QStringList{"1", "2"}));
    ValuesWindow w;
    EndConnections(Connect());
    GotoValuesRecord(st, 2, w);
    EXPECT_EQ(w.TxtEntries[6], "2");
    EXPECT_TRUE(Messages().empty());
    diagnostic_log::Stop();
    QFile log(st.FilePath("station.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("the server closed the connection; it is opened again"),
              3);
}

// The server closed the connection and takes no new one yet: the row fails once, with a message
// that says it is written later, and the next save writes both rows.
TEST_P(ServerRestart, ARowThatFindsTheServerStillAwayIsWrittenAtTheNextSave) {
    Save("1");
    TakeConnections(pgDatabase, false);
    Save("2");
    TakeConnections(pgDatabase, true);
    EXPECT_EQ(RowCount(), 1);
    ASSERT_EQ(DatabaseMessages().size(), 1);
    EXPECT_TRUE(DatabaseMessages()[0].contains("could not be opened")) << DatabaseMessages()[0].toStdString();
    EXPECT_TRUE(
        DatabaseMessages()[0].contains("The stone is kept in the data file; its row is written when the "
                                       "database takes it."))
        << DatabaseMessages()[0].toStdString();
    Save("3");
    EXPECT_EQ(RowCount(), 3);
    ASSERT_EQ(DatabaseMessages().size(), 2);
    EXPECT_TRUE(DatabaseMessages()[1].contains("1 stone saved in the data file had no row"))
        << DatabaseMessages()[1].toStdString();
}
