// A results database that refuses the station's user the right to write: the save says so in plain
// words (never the driver's text), keeps the stone in the data file, logs it, and writes the row
// once the database takes it. On PostgreSQL a role without grants; on SQLite a file this user may
// not write.
#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include "record_fixture.h"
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
    void Save(const QString& serial) {
        st.records.Entry.TxtEntries[6] = serial;
        SaveResultRecord(st);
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
