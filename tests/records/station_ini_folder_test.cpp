// A folder that station.ini names is the folder used, and the results database the one it names,
// as written.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "record_fixture.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "test_support.h"

// The shared folder named with a comma in it is the folder the data file goes into, and no other
// folder is made.
TEST(StationIniFolder, TheDataFileGoesIntoTheSharedFolderAsNamed) {
    QTemporaryDir root;
    const QString lan = root.filePath("cut to 2, regrown/co");
    ASSERT_TRUE(QDir().mkpath(lan));
    TestStation ts;
    ts.WriteFile("station.ini", ("[records]\nlan_folder=" + lan + "\n").toUtf8());
    Station& st = *ts;
    fixtures::PrepareSaving(st);
    st.definitions.GeneralSettings[42] = 1;  // the data file in the shared folder
    SaveResultRecord(st);
    EXPECT_TRUE(QFileInfo(lan + "/stones.dpf").isFile());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"cut to 2, regrown"});
}

// A backup folder set twice, its second line not used: the copy goes into the folder of the line
// in force, and nothing is made where the line that is not used points.
TEST(StationIniFolder, TheBackupGoesIntoTheFolderOfTheLineInForce) {
    for (const QByteArray& lines : {QByteArray("backup_folder=mine\nbackup_folder=old\\\n"),
                                    QByteArray("backup_folder=old ; kept\nbackup_folder=mine\n")}) {
        SCOPED_TRACE(lines.constData());
        TestStation ts;
        ts.WriteFile("station.ini", "[records]\n" + lines);
        Station& st = *ts;
        ASSERT_EQ(st.platform.Ini.Problems.size(), 1) << st.platform.Ini.Problems.join('\n').toStdString();
        EXPECT_TRUE(st.platform.Ini.Problems[0].contains("its key stays mine (line 2)") ||
                    st.platform.Ini.Problems[0].contains("its key is mine (line 3)"))
            << st.platform.Ini.Problems[0].toStdString();
        fixtures::PrepareSaving(st);
        SaveResultRecord(st);
        // The next run's first save backs up the data file as it found it: one record.
        const std::unique_ptr<Station> next = fixtures::NextRun(st);
        next->records.Entry.TxtEntries[6] = "2";
        SaveResultRecord(*next);
        EXPECT_EQ(QFileInfo(ts.Folder.filePath("stones.dpf")).size(), 2 * 2008);
        EXPECT_EQ(QFileInfo(ts.Folder.filePath("mine/stones.dpf")).size(), 2008);
        EXPECT_FALSE(QFileInfo::exists(ts.Folder.filePath("old")));
        EXPECT_FALSE(QFileInfo::exists(ts.Folder.filePath("zov/stones.dpf")));
    }
}

// The results database as station.ini names it: a section line with a comment after it is the
// section, a quoted station name keeps its blanks, and a port that is no number is named as
// written in the box that refuses it, never as another port.
TEST(StationIniFolder, TheDatabaseIsTheOneStationIniNamesAndIsNamedAsWritten) {
    struct Case {
        const char* Label;
        QByteArray Ini;
        QString Name;       // the name this station's rows carry ("": made at the first connection)
        QString Described;  // how messages name the database
        QString Problem;    // why it cannot be used ("": it can)
    };
    const QString stations = "PostgreSQL database \"stations\" on ";
    const Case cases[] = {
        {"a comment after the section's name, a name with blanks in quotes",
         "[database] ; the shared results database\nhost=db.example\ndatabase=stations\nuser=station\n"
         "station=\"  Bay 2, line \\\"A\\\"  \"\n",
         "  Bay 2, line \"A\"  ", stations + "db.example:5432 (user \"station\")", {}},
        {"a hash comment after blanks, a port that is no number",
         "[database]   # the server\nhost=localhost\nport=5x\ndatabase=stations\nuser=station\nstation=bench-7\n",
         "bench-7", stations + "localhost:5x (user \"station\")",
         "station.ini: [database] port \"5x\" is not a port number."},
        {"blanks alone name no station",
         "[database]\nhost=db.example\nport= 6543 \ndatabase=stations\nuser=station\nstation=\"   \"\n", "",
         stations + "db.example:6543 (user \"station\")", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TestStation ts;
        ts.WriteFile("station.ini", c.Ini);
        Station& st = *ts;
        // A port that is no number is named at start-up by its line, and kept as written.
        const QStringList named = st.platform.Ini.Problems;
        ASSERT_EQ(named.size(), c.Problem.isEmpty() ? 0 : 1) << named.join('\n').toStdString();
        if (!named.isEmpty())
            EXPECT_TRUE(named[0].startsWith("\"station.ini\": line 3 \"port=5x\": [database] port takes a whole number "
                                            "from 1 to 65535; the shared database is not used until it is mended"))
                << named[0].toStdString();
        const ValuesDatabaseConfig config = ValuesDatabaseConfig::Load(st);
        EXPECT_TRUE(config.Postgres);
        EXPECT_EQ(config.StationName.toStdString(), c.Name.toStdString());
        EXPECT_EQ(config.StationNameFile.isEmpty(), !c.Name.isEmpty());
        EXPECT_EQ(config.Describe().toStdString(), c.Described.toStdString());
        EXPECT_EQ(config.Problem.toStdString(), c.Problem.toStdString());
        if (c.Problem.isEmpty()) continue;
        // The box of the first use names the database with the port as written, and why.
        EXPECT_TRUE(FindValuesRecords(st, "K9", "", "").isEmpty());
        const auto& told = ts.Prompts().History;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].Text.contains(c.Described + ":\r\n" + c.Problem)) << told[0].Text.toStdString();
        EXPECT_FALSE(told[0].Text.contains(":0 ")) << told[0].Text.toStdString();
    }
}

// A port or password file of [database] whose last line is not used for its form (a comment after
// it, a "\" at its end, a byte that is not UTF-8) keeps the shared database off, named in the box
// of its first use: the station reaches no server on the line above (another cluster's, perhaps)
// or on the default. Above a line that is read, that line counts.
TEST(StationIniFolder, APortOrPasswordFileNotUsedForItsFormOnItsLastLineKeepsTheDatabaseOff) {
    const QByteArray database = "[database]\nhost=db.example\ndatabase=stations\nuser=station\n";
    struct Case {
        const char* Label;
        QByteArray Lines;  // from line 5
        QString Problem;   // the start of why the database is not used ("": it is)
        int Port;
    };
    const QString off = "the shared database is not used until it is mended";
    const Case cases[] = {
        {"a comment after the port", "port=6543\nport=5433 ; the new cluster\n",
         "\"station.ini\": line 6 \"port=5433 ; the new cluster\" is not used: its value holds \";\"", 0},
        {"a port that ends in a backslash", "port=5433\\\n",
         "\"station.ini\": line 5 \"port=5433\\\" is not used: its value ends in \"\\\"", 0},
        {"a byte that is not UTF-8 after the port", "port=5433\xa0\n",
         "\"station.ini\": line 5 \"port=5433\xef\xbf\xbd\" is not used: it holds the byte A0 (hex)", 0},
        {"a comment after the password file", "password_file=values.pgpass\npassword_file=pw #old\nport=6543\n",
         "\"station.ini\": line 6 \"password_file=pw #old\" is not used: its value holds \" #\"", 6543},
        {"a port under a second [database] whose section line is not used",
         "port=6543\n[database] the new cluster\nport=5433\n",
         "\"station.ini\": line 7 \"port=5433\" is not used: its section line 6 is not used", 0},
        {"a comment after a port above a good one", "port=5433 ; old\nport=6543\n", "", 6543},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TestStation ts;
        ts.WriteFile("values.pgpass", "*:*:*:*:pw\n");
        ts.WriteFile("station.ini", database + c.Lines);
        Station& st = *ts;
        const ValuesDatabaseConfig config = ValuesDatabaseConfig::Load(st);
        EXPECT_TRUE(config.Postgres);
        if (c.Problem.isEmpty()) {
            EXPECT_EQ(config.Problem.toStdString(), "");
            EXPECT_EQ(config.Port, c.Port);
            continue;
        }
        EXPECT_TRUE(config.Problem.startsWith(c.Problem)) << config.Problem.toStdString();
        EXPECT_TRUE(config.Problem.contains(off)) << config.Problem.toStdString();
        // The first use names it, and reaches no server.
        EXPECT_TRUE(FindValuesRecords(st, "K9", "", "").isEmpty());
        const auto& told = ts.Prompts().History;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].Text.contains(config.Problem)) << told[0].Text.toStdString();
    }
}
