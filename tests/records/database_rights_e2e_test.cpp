// A results database that refuses the station's user the right to write: the save says so in plain
// words (never the driver's text), keeps the stone in the data file, logs it, and writes the row
// once the database takes it. On PostgreSQL a role without grants; on SQLite a file this user may
// not write.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
    // What a refusal tells the administrator to run, as the table's owner.
    QString GrantText() const {
        return "Its administrator grants them, as the owner of the table, in the database \"" + pgDatabase +
               "\":\r\nGRANT SELECT, INSERT, UPDATE ON \"Values0\" TO " + role + ";";
    }
    // Only these rights on the table (PostgreSQL).
    void GrantOnly(const QStringList& rights) {
        Connect().Exec("REVOKE ALL ON \"Values0\" FROM " + role);
        if (!rights.isEmpty()) Connect().Exec("GRANT " + rights.join(", ") + " ON \"Values0\" TO " + role);
        st.records.ValuesLink.reset();
    }
    // The texts of the messages titled "Results database" that a station start shows.
    std::vector<QString> StartMessages() {
        Station again(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(again);
        std::vector<QString> database;
        if (!LoadMainWindow(again)) return database;
        for (const auto& m : static_cast<ScriptedPrompts&>(*again.platform.Ask).History)
            if (m.Title == "Results database") database.push_back(m.Text);
        UnloadMainWindow(again);
        return database;
    }

    static inline const QString AllThree =
        "SELECT (to read its rows), INSERT (to add rows) and UPDATE (to change rows) on the table \"Values0\"";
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
    EXPECT_TRUE(said.contains(postgres ? "its user \"" + role + "\" lacks the rights " + AllThree
                                       : QString("this user of the computer lacks the right to write the "
                                                 "database file")))
        << said.toStdString();
    if (postgres) EXPECT_TRUE(said.contains(GrantText())) << said.toStdString();
    EXPECT_FALSE(said.contains("README")) << said.toStdString();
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
    // The message gives the line itself, the same line as the README.
    const QString line = "ALTER TABLE \"Values0\" ADD COLUMN IF NOT EXISTS \"station\" text;";
    EXPECT_TRUE(said.contains("Its owner adds it in the database \"" + pgDatabase + "\":\r\n" + line))
        << said.toStdString();
    EXPECT_FALSE(said.contains("README")) << said.toStdString();
    EXPECT_TRUE(said.contains("The stone is kept in the data file")) << said.toStdString();
    // The log names why the column could not be added: the user is not the table's owner.
    EXPECT_TRUE(Log().contains("has no column \"station\", and adding it failed (it is tried again at the next "
                               "connection): ERROR:  must be owner of table Values0"))
        << Log().toStdString();

    // The owner runs the README's line; the next save writes its row and the one that waited.
    const QString readme = ReadText(STATION_TEST_DATA "/../../README.md");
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
        EXPECT_TRUE(said.contains("its user \"" + role + "\" lacks the rights " + AllThree)) << said.toStdString();
        EXPECT_TRUE(said.contains(GrantText())) << said.toStdString();
        EXPECT_FALSE(said.contains("README")) << said.toStdString();
        EXPECT_TRUE(said.contains("each stone saved is kept in the data file")) << said.toStdString();
        EXPECT_FALSE(said.contains("permission denied") || said.contains("42501") || said.contains("QPSQL"))
            << said.toStdString();
        EXPECT_TRUE(Log().contains("permission denied for table Values0")) << Log().toStdString();
        EXPECT_EQ(QFile::exists(st.FilePath("pending_rows.txt")), c.StoneWaiting);
    }
}

TEST_P(DatabaseRightsAtStart, EachRefusalNamesEveryRightTheUserLacksAndTheGrantThatGivesThem) {
    struct Case {
        QStringList Granted;
        bool AtStart;  // the start's read is refused; else a save's write
        const char* Lacks;
    };
    const Case cases[] = {
        {{}, true, "lacks the rights SELECT (to read its rows), INSERT (to add rows) and UPDATE (to change rows)"},
        {{"INSERT"}, true, "lacks the rights SELECT (to read its rows) and UPDATE (to change rows)"},
        {{"UPDATE"}, true, "lacks the rights SELECT (to read its rows) and INSERT (to add rows)"},
        {{"INSERT", "UPDATE"}, true, "lacks the right SELECT (to read its rows)"},
        {{"SELECT"}, false, "lacks the rights INSERT (to add rows) and UPDATE (to change rows)"},
        {{"SELECT", "UPDATE"}, false, "lacks the right INSERT (to add rows)"},
        // The write holds the table against other writers, which takes the right to change rows.
        {{"SELECT", "INSERT"}, false, "lacks the right UPDATE (to change rows)"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Granted.join(", ").toStdString());
        GrantOnly(c.Granted);
        std::vector<QString> said;
        if (c.AtStart) {
            said = StartMessages();
        } else {
            Messages().clear();
            Save(QString::number(++serial));
            for (const auto& m : Messages()) said.push_back(m.Text);
        }
        ASSERT_EQ(said.size(), 1u);
        const QString expected = "its user \"" + role + "\" " + c.Lacks + " on the table \"Values0\"";
        EXPECT_TRUE(said[0].contains(expected)) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(GrantText())) << said[0].toStdString();
        EXPECT_FALSE(said[0].contains("README") || said[0].contains("permission denied")) << said[0].toStdString();
    }
    // With every right granted the statement a refusal names gives, a save writes its row and the
    // ones that waited.
    Connect().Exec("REVOKE ALL ON \"Values0\" FROM " + role);
    const QString grant = GrantText().section("\r\n", 1);
    Connect().Exec(grant.left(grant.size() - 1));
    st.records.ValuesLink.reset();
    Messages().clear();
    Save("9");
    EXPECT_EQ(RowCount(), 4);
}

// ---- PostgreSQL only: the pgpass file that gives the station's password ----

using DatabasePassword = DatabaseRights;
INSTANTIATE_TEST_SUITE_P(Engines, DatabasePassword, ::testing::Values(Engine::Postgres), EngineName);

// An unusable pgpass file is named with the line looked for and why it was not used, never with
// the driver's words or a password; a usable one opens the database.
TEST_P(DatabasePassword, AnUnusablePgpassFileIsNamedWithTheLineLookedForAndWhyItWasNotUsed) {
    const PgServer& pg = PgServer::Get();
    Grant();  // only the password stands in the way
    // The role's password, as UseRoleWithoutGrants wrote it.
    const QString password = ReadText(st.FilePath("clerk.pgpass")).trimmed().section(':', 4);
    ASSERT_FALSE(password.isEmpty());
    const QString right = QString("%1:%2:%3:%4:%5\n").arg(pg.Host).arg(pg.Port).arg(pgDatabase, role, password);
    const QString otherHost = QString("db.example:%1:%2:%3:%4\n").arg(pg.Port).arg(pgDatabase, role, password);
    const QString lookedFor = QString("it has no line for host \"%1\", port %2, database \"%3\" and user \"%4\" "
                                      "(a line \"%1:%2:%3:%4:PASSWORD\"; * stands for any value)")
                                  .arg(pg.Host)
                                  .arg(pg.Port)
                                  .arg(pgDatabase, role);
    QTemporaryDir home;
    const QByteArray keptHome = qgetenv("HOME"), keptPassFile = qgetenv("PGPASSFILE");
    const bool hadPassFile = qEnvironmentVariableIsSet("PGPASSFILE");
    qputenv("HOME", home.path().toUtf8());
    const QString named = st.FilePath("named.pgpass"), own = home.filePath(".pgpass");
    const auto allRead = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::ReadOther;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    struct Case {
        const char* Label;
        QString Ini;       // password_file, or none
        QString PassFile;  // PGPASSFILE, or none
        QString File;      // the pgpass file written (none: no file)
        QString Text;
        QFileDevice::Permissions Permissions;
        QString Said;  // empty: the database opens
    };
    const QString ownNamed = QDir::toNativeSeparators(own), fileNamed = QDir::toNativeSeparators(named);
    const Case cases[] = {
        {"the user's own, readable by others", {}, {}, own, right, allRead,
         "the pgpass file " + ownNamed + " (the user's own; station.ini names no password_file) gave none: other "
         "users can read it, and a password file is used only when its owner alone can read it (chmod 600 " +
             ownNamed + ")."},
        {"the user's own, without a line for the server", {}, {}, own, otherHost, ownerOnly,
         "the pgpass file " + ownNamed + " (the user's own; station.ini names no password_file) gave none: " +
             lookedFor + "."},
        {"the user's own, missing", {}, {}, {}, {}, ownerOnly,
         "the pgpass file " + ownNamed + " (the user's own; station.ini names no password_file) gave none: it is "
         "missing."},
        {"PGPASSFILE's, with another host only", {}, named, named, otherHost, ownerOnly,
         "the pgpass file " + fileNamed + " (named by PGPASSFILE; station.ini names no password_file) gave none: " +
             lookedFor + "."},
        {"station.ini's, with another host only", "named.pgpass", {}, named, otherHost, ownerOnly,
         "The password file " + fileNamed + " is not used: " + lookedFor + "."},
        {"the user's own, usable", {}, {}, own, otherHost + right, ownerOnly, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QFile::remove(own);
        QFile::remove(named);
        if (!c.File.isEmpty()) {
            QFile f(c.File);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Text.toUtf8());
            f.close();
            QFile::setPermissions(c.File, c.Permissions);
        }
        if (c.PassFile.isEmpty())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", c.PassFile.toUtf8());
        ts.WriteFile("station.ini",
                     QString("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\n%5")
                         .arg(pg.Host)
                         .arg(pg.Port)
                         .arg(pgDatabase, role,
                              c.Ini.isEmpty() ? QString() : "password_file=" + c.Ini + "\n")
                         .toUtf8());
        st.platform.Ini = StationIni::Read(st.ProgramFolder());
        st.records.ValuesLink.reset();
        Messages().clear();
        ValuesWindow w;
        const bool read = ReadValuesRange(st, w);
        if (c.Said.isEmpty()) {
            EXPECT_TRUE(read);
            EXPECT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
            continue;
        }
        EXPECT_FALSE(read);
        ASSERT_EQ(Messages().size(), 1u);
        const QString said = Messages()[0].Text;
        EXPECT_TRUE(said.contains(c.Said)) << said.toStdString();
        EXPECT_FALSE(said.contains(password) || said.contains("fe_sendauth") || said.contains("QPSQL"))
            << said.toStdString();
    }
    st.records.ValuesLink.reset();
    qputenv("HOME", keptHome);
    if (hadPassFile)
        qputenv("PGPASSFILE", keptPassFile);
    else
        qunsetenv("PGPASSFILE");
}
