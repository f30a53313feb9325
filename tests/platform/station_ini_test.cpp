// "station.ini" read as written: a value is its text, commas, blanks and backslashes in it
// included; a line whose value could be taken another way is refused and named with the way to
// quote it, and its key keeps its default.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/platform_services.h"

namespace {

StationIni IniOf(const QTemporaryDir& dir, const QByteArray& text) {
    QFile f(dir.filePath("station.ini"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    return StationIni::Read(dir.path());
}

}  // namespace

TEST(StationIniFile, AValueIsReadAsWrittenOrItsLineIsRefusedAndNamedWithTheWayToQuoteIt) {
    struct Case {
        const char* Label;
        QByteArray Line;  // under [records]
        QString Value;    // lan_folder as read; "-" for none (the default stands)
        QString Told;     // what the one problem says (empty: none)
    };
    const Case cases[] = {
        {"a comma and a blank after it",
         "lan_folder=/srv/cut to 2, regrown/co",
         "/srv/cut to 2, regrown/co",
         {}},
        {"blanks around a comma", "lan_folder=/srv/a , b", "/srv/a , b", {}},
        {"blanks around the value", "lan_folder =  /srv/co  \r", "/srv/co", {}},
        {"a backslash", "lan_folder=/srv/a\\tb", "/srv/a\\tb", {}},
        {"an equals sign", "lan_folder=/srv/a=b", "/srv/a=b", {}},
        {"a hash inside", "lan_folder=/srv/a #2", "/srv/a #2", {}},
        {"double quotes keep blanks", "lan_folder=\" /srv/co \"", " /srv/co ", {}},
        {"double quotes with a semicolon", "lan_folder=\"/srv/a;b\" ; shared", "/srv/a;b", {}},
        {"escaped quote and backslash", "lan_folder=\"/srv/a\\\"b\\\\c\"", "/srv/a\"b\\c", {}},
        {"an empty value", "lan_folder=", "", {}},
        {"a semicolon in the value", "lan_folder=/srv/a;b", "-",
         "\"station.ini\": line 2 \"lan_folder=/srv/a;b\" is not used: its value holds \";\", which may be "
         "read "
         "as the start of a comment; its key keeps its default. Write the whole value in double quotes to "
         "keep "
         "it as it stands (lan_folder=\"/srv/a;b\"), or take the comment onto a line of its own"},
        {"a comment after the value", "lan_folder=/srv/co ; the shared folder", "-",
         "(lan_folder=\"/srv/co ; the shared folder\")"},
        {"quotes not closed", "lan_folder=\"/srv/co", "-",
         "line 2 \"lan_folder=\"/srv/co\" is not used: its quotes are not closed; its key keeps its default"},
        {"text after the quotes", "lan_folder=\"/srv\"/co", "-", "text follows its closing quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, "[records]\n" + c.Line + "\nbackup_folder=zov, old\n");
        EXPECT_EQ(ini.Contains("records/lan_folder"), c.Value != "-");
        EXPECT_EQ(ini.Value("records/lan_folder", "-"), c.Value);
        // The other line of the section is read either way.
        EXPECT_EQ(ini.Value("records/backup_folder"), "zov, old");
        if (c.Told.isEmpty()) {
            EXPECT_TRUE(ini.Problems.isEmpty()) << ini.Problems.join('\n').toStdString();
        } else {
            ASSERT_EQ(ini.Problems.size(), 1);
            EXPECT_TRUE(ini.Problems[0].contains(c.Told)) << ini.Problems[0].toStdString();
        }
    }
}

TEST(StationIniFile, SectionsCommentsAndTheShippedFileAreReadAsBefore) {
    QTemporaryDir dir;
    const StationIni ini = IniOf(dir,
                                 "\xEF\xBB\xBF; a comment\n"
                                 "# another\n"
                                 "top=1\n"
                                 "[General]\n"
                                 "also=2\n"
                                 "[database]\n"
                                 "  host = db.example \n"
                                 "timeout=5\n"
                                 "[broken\n"
                                 "lost=1\n"
                                 "[log]\n"
                                 "level=debug\n"
                                 "no equals sign\n");
    EXPECT_EQ(ini.Value("top"), "1");
    EXPECT_EQ(ini.Value("also"), "2");
    EXPECT_EQ(ini.Value("database/host"), "db.example");
    EXPECT_EQ(ini.Value("database/timeout"), "5");
    EXPECT_FALSE(ini.Contains("broken/lost"));
    EXPECT_FALSE(ini.Contains("lost"));
    EXPECT_EQ(ini.Value("log/level"), "debug");
    ASSERT_EQ(ini.Problems.size(), 2) << ini.Problems.join('\n').toStdString();
    EXPECT_TRUE(ini.Problems[0].contains("line 9 \"[broken\" is not used, nor the keys below it"));
    EXPECT_TRUE(
        ini.Problems[1].contains("line 13 \"no equals sign\" is not used: it is no \"key=value\" line"));
}
