// "station.ini" read as written: a value is its text, commas, blanks and backslashes in it
// included; a line whose value could be taken another way (a ";" that may start a comment, a "\"
// at its end that may carry it on into the next line, and that next line) is refused and named
// with the way to quote it, and its key keeps its default; a comment may follow a section's name.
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
        QStringList Told;  // what each problem says, in order (empty: none)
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
         {"\"station.ini\": line 2 \"lan_folder=/srv/a;b\" is not used: its value holds \";\", which may be "
         "read "
         "as the start of a comment; its key keeps its default. Write the whole value in double quotes to "
         "keep "
         "it as it stands (lan_folder=\"/srv/a;b\"), or take the comment onto a line of its own"}},
        {"a comment after the value", "lan_folder=/srv/co ; the shared folder", "-",
         {"(lan_folder=\"/srv/co ; the shared folder\")"}},
        {"quotes not closed", "lan_folder=\"/srv/co", "-",
         {"line 2 \"lan_folder=\"/srv/co\" is not used: its quotes are not closed; its key keeps its default"}},
        {"text after the quotes", "lan_folder=\"/srv\"/co", "-", {"text follows its closing quote"}},
        // A backslash at the end may carry the value on into the next line: both halves are refused.
        {"a value carried on into the next line", "lan_folder=/srv/cutting/\\\nco", "-",
         {"line 2 \"lan_folder=/srv/cutting/\\\" is not used: its value ends in \"\\\", which may be read as "
          "carrying it on into the next line; its key keeps its default. Write the value on one line, or in "
          "double quotes to keep the \"\\\" (lan_folder=\"/srv/cutting/\\\\\")",
          "line 3 \"co\" is not used: line 2 ends in \"\\\", which may carry its value on into this line"}},
        {"two backslashes at the end", "lan_folder=/srv/a\\\\\n  co \\\nold", "-",
         {"line 2 \"lan_folder=/srv/a\\\\\" is not used: its value ends in", "line 3 \"co \\\" is not used: line 2",
          "line 4 \"old\" is not used: line 3 ends in"}},
        // The second half a key of its own: which key it sets cannot be told.
        {"a key after a backslash", "top=1\\\nlan_folder=/srv/co", "-",
         {"line 2 \"top=1\\\" is not used: its value ends in", "line 3 \"lan_folder=/srv/co\" is not used: line 2 ends in"}},
        // A blank line or a comment after it carries nothing on.
        {"a blank line after the backslash", "top=\\\n\nlan_folder=/srv/co", "/srv/co",
         {"line 2 \"top=\\\" is not used: its value ends in"}},
        {"a comment after the backslash", "top=a\\\n; note\nlan_folder=/srv/co", "/srv/co",
         {"line 2 \"top=a\\\" is not used: its value ends in"}},
        {"a backslash kept in quotes", "lan_folder=\"/srv/cutting/\\\\\"", "/srv/cutting/\\", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, "[records]\n" + c.Line + "\nbackup_folder=zov, old\n");
        EXPECT_EQ(ini.Contains("records/lan_folder"), c.Value != "-");
        EXPECT_EQ(ini.Value("records/lan_folder", "-"), c.Value);
        // The other line of the section is read either way.
        EXPECT_EQ(ini.Value("records/backup_folder"), "zov, old");
        ASSERT_EQ(ini.Problems.size(), c.Told.size()) << ini.Problems.join('\n').toStdString();
        for (qsizetype i = 0; i < c.Told.size(); ++i)
            EXPECT_TRUE(ini.Problems[i].contains(c.Told[i])) << ini.Problems[i].toStdString();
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

TEST(StationIniFile, ACommentMayFollowASectionsNameAndASectionLineThatMayBeAValuesSecondHalfIsRefused) {
    struct Case {
        const char* Label;
        QByteArray Lines;  // the section line (after what stands above it)
        bool Read;         // its key is read as database/host
        QStringList Told;  // what each problem says, in order (empty: none)
    };
    const Case cases[] = {
        {"a comment", "[database] ; the shared results database", true, {}},
        {"a hash comment after blanks", "[database]   # the server", true, {}},
        {"a comment with no blank", "[database];the server", true, {}},
        {"blanks inside the brackets", "[ database ]\t", true, {}},
        {"other text after the name", "[database] the server", false,
         {"line 1 \"[database] the server\" is not used, nor the keys below it: a section's name ends with "
          "\"]\", and only a comment (\";\" or \"#\") may follow it"}},
        {"no closing bracket", "[database ; the server", false, {"line 1 \"[database ; the server\" is not used"}},
        // The section line may be the second half of the value above it: its keys may be that
        // section's or the one above.
        {"after a line that ends in a backslash", "top=a\\\n[database] ; the server", false,
         {"line 1 \"top=a\\\" is not used: its value ends in",
          "line 2 \"[database] ; the server\" is not used, nor the keys below it: line 1 ends in \"\\\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, c.Lines + "\nhost=db.example\n[log]\nlevel=debug\n");
        EXPECT_EQ(ini.Value("database/host", "-"), c.Read ? "db.example" : "-");
        EXPECT_FALSE(ini.Contains("host"));
        // The next section is read either way.
        EXPECT_EQ(ini.Value("log/level"), "debug");
        ASSERT_EQ(ini.Problems.size(), c.Told.size()) << ini.Problems.join('\n').toStdString();
        for (qsizetype i = 0; i < c.Told.size(); ++i)
            EXPECT_TRUE(ini.Problems[i].contains(c.Told[i])) << ini.Problems[i].toStdString();
    }
}
