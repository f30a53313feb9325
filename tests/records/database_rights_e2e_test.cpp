// A results database that refuses the station's user the right to write: the save says so in plain
// words (never the driver's text), keeps the stone in the data file, logs it, and writes the row
// once the database takes it. On PostgreSQL a role without grants; on SQLite a file this user may
// not write.
#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "record_fixture.h"
#include "test_paths.h"
#include "records/records_services.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DatabaseRights : public ValuesFixture {
protected:
    void SetUp() override {
        ValuesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fixtures::PrepareSaving(st);
        if (GetParam() == Engine::Postgres) UseRoleWithoutGrants();
        ASSERT_TRUE(diagnostic_log::Start(st.ProgramFolder(), st.platform.Ini, nullptr));
    }
    void TearDown() override {
        diagnostic_log::Stop();
        st.records.ValuesLink.reset();  // the station's connection ends before its database goes
        ValuesFixture::TearDown();
        if (!role.isEmpty())
            TestConnection(Engine::Postgres, "postgres", {}).Exec("DROP ROLE IF EXISTS " + role);
    }

    // A login role that may connect but holds no right on the table; the station uses it.
    void UseRoleWithoutGrants() {
        const PgServer& pg = PgServer::Get();
        role = QString("clerk_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        const QString password = QUuid::createUuid().toString(QUuid::Id128);
        TestConnection(Engine::Postgres, "postgres", {})
            .Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
        ts.WriteFile(
            "station.ini",
            QString("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\npassword_file=clerk.pgpass\n")
                .arg(pg.Host)
                .arg(pg.Port)
                .arg(pgDatabase, role)
                .toUtf8());
        ts.WriteFile("clerk.pgpass",
                     QString("%1:*:%2:%3:%4\n").arg(pg.Host, pgDatabase, role, password).toUtf8());
        QFile::setPermissions(st.FilePath("clerk.pgpass"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The rights the README's administrator grants; on SQLite the file becomes writable.
    void Grant() {
        if (GetParam() == Engine::Postgres)
            Connect().Exec("GRANT SELECT, INSERT, UPDATE ON \"Values0\" TO " + role);
        else
            QFile::setPermissions(SqliteFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Takes the rights back; the station's connection is made afresh (a SQLite file opened for
    // writing would stay writable).
    void Revoke() {
        if (GetParam() == Engine::Postgres)
            Connect().Exec("REVOKE ALL ON \"Values0\" FROM " + role);
        else
            QFile::setPermissions(SqliteFile(), QFileDevice::ReadOwner);
        st.records.ValuesLink.reset();
    }
    void Save(const QString& serial, const QString& company = "C") {
        st.records.Entry.TxtEntries[0] = company;
        st.records.Entry.TxtEntries[6] = serial;
        SaveResultRecord(st);
    }
    // RECORDNO, serial and company of every row of the table this station writes.
    QStringList Rows() const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec("SELECT \"RECORDNO\", \"SERIAL_NO\", \"COMPANY\" FROM \"Values0\" ORDER BY 1");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
        return rows;
    }
    QString Log() const { return ReadText(st.FilePath("station.log")); }

    QString role;
};

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseRights, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

}  // namespace

TEST_P(DatabaseRights, ARefusedSaveIsSaidPlainlyKeptAndWrittenOnceTheRightsAreThere) {
    const bool postgres = GetParam() == Engine::Postgres;
    {
        // On SQLite the file is one this user may read but not write (also when the tests run as
        // root).
        FilePermissionsHold permissions;
        ASSERT_TRUE(permissions.Holds());
        if (!postgres) QFile::setPermissions(SqliteFile(), QFileDevice::ReadOwner);
        Save("1");
    }
    ASSERT_EQ(Messages().size(), 1u);
    const QString said = Messages()[0].Text;
    EXPECT_EQ(Messages()[0].Title, "Results database");
    EXPECT_TRUE(said.contains(postgres
                                  ? "its user \"" + role + "\" lacks the right to write the table \"Values0\""
                                  : QString("this user of the computer lacks the right to write the "
                                            "database file")))
        << said.toStdString();
    EXPECT_TRUE(
        said.contains("The stone is kept in the data file; its row is written when the database takes it."))
        << said.toStdString();
    // The driver's own words stay in the log.
    EXPECT_FALSE(said.contains("permission denied", Qt::CaseInsensitive) || said.contains("readonly"))
        << said.toStdString();
    EXPECT_EQ(ts.ReadFile("stones.dpf").size(), 2008);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_TRUE(Log().contains("refuses the write:")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("stone saved: record 1 of")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("no row yet (it is written when the database takes it)"))
        << Log().toStdString();

    // The administrator grants the rights: the next save writes its row and the one that waited.
    Grant();
    Messages().clear();
    Save("2");
    EXPECT_EQ(RowCount(), 2);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].Text.startsWith("1 stone saved in the data file had no row"))
        << Messages()[0].Text.toStdString();
    const QString log = Log();
    EXPECT_TRUE(log.contains("answers again")) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QString("stone saved: record 2 of %1; results database %2: row 1")
                         .arg(QDir::toNativeSeparators(st.FilePath("stones.dpf")), ValuesDatabaseName(st))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(": row 2 written for a stone saved earlier (file, kapan, lot, serial: "))
        << log.toStdString();
    EXPECT_TRUE(ValuesDatabaseName(st).startsWith(postgres ? "PostgreSQL database" : "SQLite \""))
        << ValuesDatabaseName(st).toStdString();
}

TEST_P(DatabaseRights, RowsHeldWithoutRightsOverwriteOnlyTheStationsOwnRowOnceWritten) {
    const bool postgres = GetParam() == Engine::Postgres;
    // Another station (a program folder of its own, a user with every right) saved the stone of
    // serial 1 first; on SQLite into its own file.
    TestStation other;
    ShareDatabaseWith(other);
    fixtures::PrepareSaving(*other);
    (*other).records.Entry.TxtEntries[0] = "other station";
    (*other).records.Entry.TxtEntries[6] = "1";
    SaveResultRecord(*other);
    (*other).records.ValuesLink.reset();
    Grant();
    Save("3", "mine");
    {
        FilePermissionsHold permissions;
        ASSERT_TRUE(permissions.Holds());
        Revoke();
        // Serial 1 of this station's own, and serial 3 saved again over its record: both wait.
        Save("1", "held new");
        ts.Prompts().Answers = {PromptAnswer::Yes};  // "Already Exists!! Do you want to replace ?"
        Save("3", "held again");
    }
    ASSERT_EQ(Messages().size(), 3u);  // each refused save, and the question
    Grant();
    Messages().clear();
    Save("4", "after the grant");
    if (postgres)
        EXPECT_EQ(Rows(), (QStringList{"1 1 other station", "2 3 held again", "3 4 after the grant",
                                       "4 1 held new"}));
    else
        EXPECT_EQ(Rows(), (QStringList{"1 3 held again", "2 4 after the grant", "3 1 held new"}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].Text.startsWith("1 stone saved in the data file had no row"))
        << Messages()[0].Text.toStdString();
    const QString described = ValuesDatabaseConfig::Load(st).Describe();
    const QString log = Log();
    EXPECT_TRUE(log.contains(QString("results database %1: row %2 overwritten for a stone saved earlier "
                                     "(file, kapan, lot, serial: , k7a,  l12, 3)")
                                 .arg(described)
                                 .arg(postgres ? 2 : 1)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QString("results database %1: row %2 written for a stone saved earlier "
                                     "(file, kapan, lot, serial: , k7a,  l12, 1)")
                                 .arg(described)
                                 .arg(postgres ? 4 : 3)))
        << log.toStdString();
}

// ---- PostgreSQL only: a shared table made before the station column ----

using DatabaseRightsShared = DatabaseRights;
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseRightsShared, ::testing::Values(Engine::Postgres), EngineName);

TEST_P(DatabaseRightsShared, ATableWithoutTheStationColumnKeepsTheRowsWaitingUntilItsOwnerAddsIt) {
    // The station's user may write the table but not change it: only its owner adds the column.
    Connect().Exec("ALTER TABLE \"Values0\" DROP COLUMN \"station\"");
    Grant();
    Save("1");
    EXPECT_EQ(RowCount(), 0);
    ASSERT_EQ(Messages().size(), 1u);
    const QString said = Messages()[0].Text;
    EXPECT_TRUE(said.contains("its table \"Values0\" has no column \"station\" yet")) << said.toStdString();
    EXPECT_TRUE(said.contains("Its owner adds it (the README says how)."));
    EXPECT_TRUE(said.contains("The stone is kept in the data file")) << said.toStdString();
    // The log names why the column could not be added: the user is not the table's owner.
    EXPECT_TRUE(Log().contains("has no column \"station\", and adding it failed (it is tried again at the next "
                               "connection): ERROR:  must be owner of table Values0"))
        << Log().toStdString();

    // The owner runs the README's line; the next save writes its row and the one that waited.
    const QString readme = ReadText(STATION_TEST_DATA "/../../README.md");
    const QString line = "ALTER TABLE \"Values0\" ADD COLUMN IF NOT EXISTS \"station\" text;";
    ASSERT_TRUE(readme.contains("`" + line + "`"));
    Connect().Exec(line);
    Messages().clear();
    Save("2");
    EXPECT_EQ(Rows(), (QStringList{"1 2 C", "2 1 C"}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].Text.startsWith("1 stone saved in the data file had no row"));
    const TestConnection c = Connect();
    QSqlQuery q = c.Exec("SELECT count(*) FROM \"Values0\" WHERE \"station\" = ?",
                         {ValuesDatabaseConfig::Load(st).StationName});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// ---- PostgreSQL only: a role without rights at start-up ----

using DatabaseRightsAtStart = DatabaseRights;
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseRightsAtStart, ::testing::Values(Engine::Postgres), EngineName);

TEST_P(DatabaseRightsAtStart, AStartWithoutRightsSaysItOncePlainlyAndLogsTheDriversWords) {
    struct Case {
        const char* Label;
        bool StoneWaiting;  // a stone saved earlier waits for its row
    };
    for (const Case& c : {Case{"nothing waits", false}, Case{"a stone waits", true}}) {
        SCOPED_TRACE(c.Label);
        if (c.StoneWaiting) {
            Save("1");
            ASSERT_TRUE(QFile::exists(st.FilePath("pending_rows.txt")));
        }
        // The station starts on the program folder.
        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        ASSERT_TRUE(LoadMainWindow(again));
        std::vector<QString> database;
        for (const auto& m : static_cast<ScriptedPrompts&>(*again.platform.Ask).History)
            if (m.Title == "Results database") database.push_back(m.Text);
        UnloadMainWindow(again);
        ASSERT_EQ(database.size(), 1u);
        const QString said = database[0];
        EXPECT_TRUE(said.contains("its user \"" + role + "\" lacks the right to read the table \"Values0\""))
            << said.toStdString();
        EXPECT_TRUE(said.contains("Its administrator grants it (the README says how)."));
        EXPECT_TRUE(said.contains("each stone saved is kept in the data file")) << said.toStdString();
        EXPECT_FALSE(said.contains("permission denied") || said.contains("42501") || said.contains("QPSQL"))
            << said.toStdString();
        EXPECT_TRUE(Log().contains("permission denied for table Values0")) << Log().toStdString();
        EXPECT_EQ(QFile::exists(st.FilePath("pending_rows.txt")), c.StoneWaiting);
    }
}
