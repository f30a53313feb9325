// The README's steps for a shared PostgreSQL database, run as they stand against the throwaway
// server that ./test.sh starts: roles, owner, database, table, rights, the server's settings, a
// station's station.ini and pgpass line, a backup and its restore over the live database. Only
// what differs from a Debian server is stood in for: `sudo -u postgres` connects as the test
// server's superuser "postgres", `systemctl restart postgresql` reloads the server's settings,
// and the placeholders db.example, 5432, PASSWORD and FILE take the test's values.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "test_paths.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

const QString SourceRoot = QDir::cleanPath(QStringLiteral(STATION_TEST_DATA "/../.."));

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Block {
    QString Language;
    QStringList Lines;
};

// The fenced blocks of the README's bullet that starts with `heading`, in order.
std::vector<Block> BlocksOf(const QString& readme, const QString& heading) {
    std::vector<Block> blocks;
    const qsizetype at = readme.indexOf("- " + heading);
    if (at < 0) return blocks;
    const qsizetype end = readme.indexOf(QRegularExpression("\n(- |#)"), at + 1);
    const QStringList lines = readme.mid(at, end < 0 ? -1 : end - at).split('\n');
    Block* open = nullptr;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith("```")) {
            if (open) {
                open = nullptr;
            } else {
                blocks.push_back({t.mid(3), {}});
                open = &blocks.back();
            }
        } else if (open) {
            open->Lines << t;
        }
    }
    return blocks;
}

// The stand-ins of a Debian server's administration for the test server.
const char* const StandIns = R"(
sudo() {
  if [ "$1" = -u ]; then local user="$2"; shift 2; PGUSER="$user" "$@"; else "$@"; fi
}
systemctl() {
  [ "$*" = "restart postgresql" ] && PGUSER=postgres psql -X -q -d postgres -c 'SELECT pg_reload_conf()' >/dev/null
}
set -eo pipefail
)";

class DatabaseSetup : public ::testing::Test {
protected:
    QTemporaryDir work;  // the administrator's folder; share/ there is the source's
    QTemporaryDir home;  // the station user's home
    QString adminPass;   // passwords of the superuser and of the table's owner

    void SetUp() override {
        const PgServer& pg = PgServer::Get();
        if (!pg.Available) {
            if (qEnvironmentVariable("CI") == "true") FAIL() << "CI runs the PostgreSQL cases: " << pg.Why.toStdString();
            GTEST_SKIP() << "PostgreSQL case skipped: " << pg.Why.toStdString();
        }
        ASSERT_TRUE(QFile::link(SourceRoot + "/share", work.filePath("share")));
        adminPass = work.filePath("admin.pgpass");
        QFile f(adminPass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("*:*:*:%1:%2\n*:*:*:stations_owner:0wner-pw\n").arg(pg.User, pg.Password).toUtf8());
        f.close();
        QFile::setPermissions(adminPass, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DropAll();
    }
    void TearDown() override {
        qputenv("HOME", userHome);
        if (!passFile.isEmpty()) qputenv("PGPASSFILE", passFile);
        if (PgServer::Get().Available) DropAll();
    }
    const QByteArray userHome = qgetenv("HOME"), passFile = qgetenv("PGPASSFILE");
    // What the steps make lives on the shared test server: it goes before and after the case.
    static void DropAll() {
        TestConnection admin(Engine::Postgres, "postgres", {});
        admin.Exec("DROP DATABASE IF EXISTS stations WITH (FORCE)");
        admin.Exec("DROP DATABASE IF EXISTS stations_old WITH (FORCE)");
        admin.Exec("DROP ROLE IF EXISTS station");
        admin.Exec("DROP ROLE IF EXISTS stations_owner");
        admin.Exec("ALTER SYSTEM RESET listen_addresses");
    }

    // Runs one line of the README in bash, in the administrator's folder, with no terminal (so
    // that a password prompt reads the given input); its status and what it printed.
    std::pair<int, QString> RunLine(const QString& line, const QByteArray& input = {}, bool asAdmin = true) {
        const PgServer& pg = PgServer::Get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("PGHOST", pg.Host);
        env.insert("PGPORT", QString::number(pg.Port));
        env.remove("PGUSER");
        env.remove("PGDATABASE");
        if (asAdmin)
            env.insert("PGPASSFILE", adminPass);
        else
            env.remove("PGPASSFILE");
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("setsid", {"-w", "bash", "-c", QString(StandIns) + line});
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            return {-1, "timed out: " + QString::fromLocal8Bit(p.readAll())};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
    }

    // Runs every line of a block; a line that ends in a role name and asks for its password gets
    // the password twice.
    void RunBlock(const Block& block, const std::map<QString, QString>& passwords = {}) {
        for (const QString& line : block.Lines) {
            if (line.isEmpty()) continue;
            QByteArray input;
            for (const auto& [role, password] : passwords)
                if (line.contains("--pwprompt") && line.endsWith(" " + role))
                    input = (password + "\n" + password + "\n").toUtf8();
            const auto [status, output] = RunLine(line, input);
            EXPECT_EQ(status, 0) << line.toStdString() << "\n" << output.toStdString();
            EXPECT_FALSE(output.contains("ERROR") || output.contains("error:")) << line.toStdString() << "\n"
                                                                                << output.toStdString();
        }
    }
};

// The test server's own values for the README's placeholders.
QString Placed(QString text, const QString& password) {
    const PgServer& pg = PgServer::Get();
    return text.replace("db.example:5432", QString("%1:%2").arg(pg.Host).arg(pg.Port))
        .replace("db.example", pg.Host)
        .replace("PASSWORD", password);
}

}  // namespace

TEST_F(DatabaseSetup, TheReadmesStepsRunAsTheyStandAndAStationSavesThrough) {
    const std::vector<Block> blocks = BlocksOf(ReadText(SourceRoot + "/README.md"), "**Shared PostgreSQL database**");
    ASSERT_EQ(blocks.size(), 7u);
    const Block &roles = blocks[0], &server = blocks[1], &ini = blocks[2], &pgpass = blocks[3], &dump = blocks[4],
                &restore = blocks[5];
    ASSERT_TRUE(roles.Lines.join('\n').contains("createdb") && roles.Lines.join('\n').contains("GRANT"));
    ASSERT_TRUE(server.Lines.join('\n').contains("listen_addresses"));
    ASSERT_EQ(ini.Language, "ini");
    ASSERT_TRUE(pgpass.Lines.join('\n').contains(".pgpass"));
    ASSERT_TRUE(dump.Lines.join('\n').contains("pg_dump"));
    ASSERT_TRUE(restore.Lines.join('\n').contains("pg_restore"));

    // The administrator's steps on the server.
    RunBlock(roles, {{"station", "st4tion-pw"}, {"stations_owner", "0wner-pw"}});
    RunBlock(server);
    {
        TestConnection admin(Engine::Postgres, "stations", {});
        QSqlQuery q = admin.Exec(
            "SELECT tableowner, has_table_privilege('station', '\"Values0\"', 'SELECT, INSERT, UPDATE') FROM "
            "pg_tables WHERE tablename = 'Values0'");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "stations_owner");
        EXPECT_TRUE(q.value(1).toBool());
    }

    // A station's settings and its user's pgpass line, then a saved row.
    for (const QString& line : pgpass.Lines) {
        if (line.isEmpty()) continue;
        const auto [status, output] = RunLine(Placed(line, "st4tion-pw"), {}, false);
        EXPECT_EQ(status, 0) << line.toStdString() << "\n" << output.toStdString();
        // Never, after any line, a password in a file that others may read.
        if (QFile::exists(home.filePath(".pgpass")))
            EXPECT_EQ(QFile::permissions(home.filePath(".pgpass")) & 0x0077, 0) << line.toStdString();
    }
    EXPECT_EQ(QFile::permissions(home.filePath(".pgpass")) & 0x0077, 0);
    qputenv("HOME", home.path().toUtf8());  // the station finds its password as its user would
    qunsetenv("PGPASSFILE");
    auto saveOn = [&](const QString& serial) -> qint64 {
        TestStation ts;
        ts.WriteFile("station.ini", (Placed(ini.Lines.join('\n'), {}) +
                                     QString("\nport=%1\n").arg(PgServer::Get().Port))
                                        .toUtf8());
        ValuesWindow w;
        w.TxtEntries[3] = "STONES";
        w.TxtEntries[4] = "K1";
        w.TxtEntries[6] = serial;
        const bool written = WriteValuesRecord(*ts, w);
        for (const auto& m : ts.Prompts().History) ADD_FAILURE() << m.Text.toStdString();
        return written ? LastWrittenValuesRow(*ts).value_or(0) : 0;
    };
    EXPECT_EQ(saveOn("1"), 1);

    // A backup, a row saved after it, and the backup put back over the live database.
    RunBlock(dump);
    const QStringList dumps = QDir(work.path()).entryList({"stations-*.dump"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    // It holds every stone's row: no one but its owner reads it.
    EXPECT_EQ(QFile::permissions(work.filePath(dumps[0])) & 0x0077, 0);
    EXPECT_EQ(saveOn("2"), 2);
    Block back = restore;
    for (QString& line : back.Lines) line.replace("FILE", dumps[0]);
    RunBlock(back);
    // The table is as it was backed up, and the stations still have their rights.
    TestConnection admin(Engine::Postgres, "stations", {});
    QSqlQuery rows = admin.Exec("SELECT string_agg(\"SERIAL_NO\", ',' ORDER BY \"RECORDNO\") FROM \"Values0\"");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString().toStdString(), "1");
    EXPECT_EQ(saveOn("3"), 2);
}

// A database made before in LATIN1, whose table holds an older station's rows: a station refuses
// it once, naming the encoding and the cure, and writes no row; the README's step that moves the
// table into a UTF8 database keeps the rows and the rights, and the stone saved again there
// overwrites its row (one row a stone).
TEST_F(DatabaseSetup, ADatabaseInAnEncodingTheStationRefusesIsMovedAsTheReadmeSays) {
    const std::vector<Block> blocks =
        BlocksOf(ReadText(SourceRoot + "/README.md"), "**Shared PostgreSQL database**");
    ASSERT_EQ(blocks.size(), 7u);
    const Block &roles = blocks[0], &ini = blocks[2], &move = blocks[6];
    ASSERT_TRUE(move.Lines.join('\n').contains("RENAME TO stations_old"));
    // The roles and the table as the README makes them, but in a database made in LATIN1.
    Block latin1 = roles;
    for (QString& line : latin1.Lines)
        if (line.contains("createdb"))
            line = "sudo -u postgres createdb -O stations_owner -E LATIN1 -T template0 --locale=C stations";
    RunBlock(latin1, {{"station", "st4tion-pw"}, {"stations_owner", "0wner-pw"}});
    {
        TestConnection owner(Engine::Postgres, "stations", {});
        owner.Exec(
            "INSERT INTO \"Values0\" (\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"SERIAL_NO\", \"COMPANY\") "
            "VALUES (1, 'STONES', 'gérôme1', '1', 'older')");
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile pass(folder.filePath("values.pgpass"));
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.write(Placed("db.example:5432:stations:station:PASSWORD\n", "st4tion-pw").toUtf8());
    pass.close();
    QFile::setPermissions(pass.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TestStation ts;
    ts.WriteFile("station.ini",
                 (Placed(ini.Lines.join('\n'), {}) +
                  QString("\nport=%1\npassword_file=%2\n").arg(PgServer::Get().Port).arg(pass.fileName()))
                     .toUtf8());
    auto save = [&](const QString& company, const QString& kapan) {
        ValuesWindow w;
        w.TxtEntries[0] = company;
        w.TxtEntries[3] = "STONES";
        w.TxtEntries[4] = kapan;
        w.TxtEntries[6] = "1";
        return WriteValuesRecord(*ts, w);
    };
    EXPECT_FALSE(save("new", "GÉRÔME1"));
    EXPECT_FALSE(save("new", "Gérôme1"));
    // Told once, never as a failed save.
    std::vector<QString> told;
    for (const auto& m : ts.Prompts().History) told.push_back(m.Text);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(
        told[0].contains("its server encoding LATIN1 cannot hold every character a stone's record holds"))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("createdb -O OWNER -E UTF8 -T template0 --locale=C stations"))
        << told[0].toStdString();
    RunBlock(move);
    // The stone's row, then the same stone saved again: one row. The older station's row (it names
    // no station) is kept as it is.
    EXPECT_TRUE(save("new", "GÉRÔME1"));
    EXPECT_TRUE(save("again", "Gérôme1"));
    EXPECT_EQ(ts.Prompts().History.size(), 1u);
    TestConnection admin(Engine::Postgres, "stations", {});
    QSqlQuery rows = admin.Exec(
        "SELECT string_agg(\"RECORDNO\" || ' ' || \"COMPANY\" || ' ' || \"KAPAN_NO\", ', ' "
        "ORDER BY \"RECORDNO\"), current_setting('server_encoding') FROM \"Values0\"");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString().toStdString(), "1 older gérôme1, 2 again Gérôme1");
    EXPECT_EQ(rows.value(1).toString(), "UTF8");
}
