// "station.ini" read as written: a value is its text, commas, blanks and backslashes in it
// included; a line whose value could be taken another way (a ";" that may start a comment, a "\"
// at its end that may carry it on into the next line, and that next line) is refused and named
// with the way to quote it, and its key keeps its default; a comment may follow a section's name.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/platform_services.h"
#include "platform/sim/sim_camera.h"

namespace {

StationIni IniOf(const QTemporaryDir& dir, const QByteArray& text) {
    QFile f(dir.filePath("station.ini"));
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    return StationIni::Read(dir.path());
}

// The text as an editor that saves "Unicode" writes it: UTF-16 after its byte order mark.
QByteArray Utf16WithItsMark(const QString& text) {
    return QByteArray("\xff\xfe") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

// UTF-16 without a byte order mark, little-endian (each letter, then its NUL) or big-endian.
QByteArray Utf16WithoutAMark(const QString& text, bool bigEndian) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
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
        {"a hash inside a word", "lan_folder=/srv/a#2", "/srv/a#2", {}},
        // A "#" after a blank or at the start may start a comment, as ";" may.
        {"a hash after a blank", "lan_folder=/srv/a #2", "-",
         {"line 2 \"lan_folder=/srv/a #2\" is not used: its value holds \" #\", which may be read as the start "
          "of a comment; its key keeps its default, co. Write the whole value in double quotes to keep it as it "
          "stands (lan_folder=\"/srv/a #2\"), or take the comment onto a line of its own"}},
        {"a hash at the start", "lan_folder=#2", "-", {"its value holds \"#\" at its start"}},
        {"double quotes keep blanks", "lan_folder=\" /srv/co \"", " /srv/co ", {}},
        {"double quotes with a semicolon", "lan_folder=\"/srv/a;b\" ; shared", "/srv/a;b", {}},
        // A backslash that ends a comment carries nothing on into the next line.
        {"a comment after the quotes that ends in a backslash", "lan_folder=\"/srv/co\" ; in C:\\", "/srv/co", {}},
        {"a hash comment after the quotes that ends in a backslash", "lan_folder=\"/srv/co\" # old \\", "/srv/co",
         {}},
        {"escaped quote and backslash", "lan_folder=\"/srv/a\\\"b\\\\c\"", "/srv/a\"b\\c", {}},
        {"an empty value", "lan_folder=", "", {}},
        {"a semicolon in the value", "lan_folder=/srv/a;b", "-",
         {"\"station.ini\": line 2 \"lan_folder=/srv/a;b\" is not used: its value holds \";\", which may be "
          "read as the start of a comment; its key keeps its default, co. Write the whole value in double quotes "
          "to keep it as it stands (lan_folder=\"/srv/a;b\"), or take the comment onto a line of its own"}},
        {"a comment after the value", "lan_folder=/srv/co ; the shared folder", "-",
         {"(lan_folder=\"/srv/co ; the shared folder\")"}},
        {"quotes not closed", "lan_folder=\"/srv/co", "-",
         {"line 2 \"lan_folder=\"/srv/co\" is not used: its quotes are not closed; its key keeps its default, co"}},
        {"text after the quotes", "lan_folder=\"/srv\"/co", "-", {"text follows its closing quote"}},
        // A backslash at the end may carry the value on into the next line: both halves are refused.
        {"a value carried on into the next line", "lan_folder=/srv/cutting/\\\nco", "-",
         {"line 2 \"lan_folder=/srv/cutting/\\\" is not used: its value ends in \"\\\", which may be read as "
          "carrying it on into the next line; its key keeps its default, co. Write the value on one line, or in "
          "double quotes to keep the \"\\\" (lan_folder=\"/srv/cutting/\\\\\")",
          "line 3 \"co\" is not used: line 2 ends in \"\\\", which may carry its value on into this line"}},
        {"two backslashes at the end", "lan_folder=/srv/a\\\\\n  co \\\nold", "-",
         {"line 2 \"lan_folder=/srv/a\\\\\" is not used: its value ends in", "line 3 \"co \\\" is not used: line 2",
          "line 4 \"old\" is not used: line 3 ends in"}},
        // The second half a key of its own: which key it sets cannot be told.
        {"a key after a backslash", "top=1\\\nlan_folder=/srv/co", "-",
         {"line 2 \"top=1\\\" is not used: its value ends in", "line 3 \"lan_folder=/srv/co\" is not used: line 2 ends in \"\\\", which may carry its value on into this "
          "line; its key keeps its default, co"}},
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
                                 "[database]\n"
                                 "  host = db.example \n"
                                 "timeout=5\n"
                                 "database=stations\n"
                                 "user=station\n"
                                 "[broken\n"
                                 "lost=1\n"
                                 "[log]\n"
                                 "level=debug\n"
                                 "no equals sign\n");
    EXPECT_EQ(ini.Value("database/host"), "db.example");
    EXPECT_EQ(ini.Value("database/timeout"), "5");
    EXPECT_EQ(ini.Whole("database/timeout"), 5);
    EXPECT_FALSE(ini.Contains("broken/lost"));
    EXPECT_FALSE(ini.Contains("lost"));
    EXPECT_EQ(ini.Value("log/level"), "debug");
    ASSERT_EQ(ini.Problems.size(), 2) << ini.Problems.join('\n').toStdString();
    EXPECT_TRUE(ini.Problems[0].contains("line 8 \"[broken\" is not used, nor the keys below it"));
    EXPECT_TRUE(
        ini.Problems[1].contains("line 12 \"no equals sign\" is not used: it is no \"key=value\" line"));
    // What the file does not set is the table's default.
    EXPECT_EQ(ini.Value("database/port"), "5432");
    EXPECT_EQ(ini.Value("records/backup_folder"), "zov");
    EXPECT_EQ(StationIni().Whole("database/timeout"), 3);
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
        // A backslash that ends the comment carries nothing on.
        {"a comment that ends in a backslash", "[database] ; on \\\\server\\", true, {}},
        {"a hash comment that ends in a backslash", "[database] # C:\\", true, {}},
        {"after a line that ends in a backslash", "top=a\\\n[database] ; the server", false,
         {"line 1 \"top=a\\\" is not used: its value ends in",
          "line 2 \"[database] ; the server\" is not used, nor the keys below it: line 1 ends in \"\\\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini =
            IniOf(dir, c.Lines + "\nhost=db.example\ndatabase=stations\nuser=station\n[log]\nlevel=debug\n");
        EXPECT_EQ(ini.Value("database/host", "-"), c.Read ? "db.example" : "-");
        EXPECT_FALSE(ini.Contains("host"));
        // The next section is read either way.
        EXPECT_EQ(ini.Value("log/level"), "debug");
        ASSERT_EQ(ini.Problems.size(), c.Told.size()) << ini.Problems.join('\n').toStdString();
        for (qsizetype i = 0; i < c.Told.size(); ++i)
            EXPECT_TRUE(ini.Problems[i].contains(c.Told[i])) << ini.Problems[i].toStdString();
    }
}

// A section or a key that station.ini does not have is not used, and named with its line, the
// name that was likely meant and the default that stands. So is a key before any section, and
// the keys under a section line that a comment holds.
TEST(StationIniFile, ASectionOrKeyTheTableDoesNotHaveIsNamedWithItsLineTheNameMeantAndTheDefault) {
    struct Case {
        const char* Label;
        QByteArray Text;
        QStringList Unread;  // keys not read
        QStringList Told;    // what each problem says, in order
    };
    const Case cases[] = {
        {"a misspelt section",
         "[records]\nlan_folder=/srv/co\n[databse]\nhost=db.example\n; the database\nport=6543\ndatabase=stations\n",
         {"database/host", "database/port", "database/database"},
         {"line 3 \"[databse]\" is not used, nor the keys below it (lines 4, 6 and 7): station.ini has no section "
          "[databse] (did you mean [database]?); [database] host keeps its default, empty (the SQLite file); "
          "[database] port keeps its default, 5432; [database] database keeps its default, empty"}},
        {"a known section in capitals", "[Records]\nbackup_folder=/srv/zov\n", {"records/backup_folder"},
         {"line 1 \"[Records]\" is not used, nor the keys below it (line 2): station.ini has no section [Records] "
          "(did you mean [records]?); [records] backup_folder keeps its default, zov"}},
        {"a section one letter short", "[record] ; the folders\nlan_folder=/srv/co\n", {"records/lan_folder"},
         {"line 1 \"[record] ; the folders\" is not used, nor the keys below it (line 2): station.ini has no "
          "section [record] (did you mean [records]?); [records] lan_folder keeps its default, co"}},
        {"a section like none", "[cameras]\nx=1\n", {},
         {"line 1 \"[cameras]\" is not used, nor the keys below it (line 2): station.ini has no section "
          "[cameras]; its sections are [platform], [sim_camera], [programs], [access], [database], [records], "
          "[bruting], [planning], [log]"}},
        {"a misspelt key", "[database]\nhots=db.example\ndatabase=stations\nuser=station\n", {"database/host"},
         {"line 2 \"hots=db.example\" is not used: [database] has no key hots (did you mean host?); [database] "
          "host keeps its default, empty (the SQLite file)",
          "[database] database, user (lines 3 and 4) are not used: [database] names no host"}},
        {"a key of another section", "[records]\ntimeout=10\n", {"database/timeout", "records/timeout"},
         {"line 2 \"timeout=10\" is not used: [records] has no key timeout; timeout is a key of [database]; "
          "[database] timeout keeps its default, 3"}},
        {"a misspelt key of another section", "[access]\ntimout=10\n", {},
         {"line 2 \"timout=10\" is not used: [access] has no key timout (did you mean timeout of [database]?); "
          "[database] timeout keeps its default, 3"}},
        {"a key like none", "[access]\ncolour=red\n", {},
         {"line 2 \"colour=red\" is not used: [access] has no key colour; its keys are default_password"}},
        {"a key before any section", "host=db.example\n[database]\nport=6543\n", {"database/host", "host"},
         {"line 1 \"host=db.example\" is not used: it stands before any section; host is a key of [database]; "
          "[database] host keeps its default, empty (the SQLite file)",
          "[database] port (line 3) is not used: [database] names no host"}},
        {"an unknown key before any section", "top=1\n", {"top"},
         {"line 1 \"top=1\" is not used: it stands before any section; a key stands under its section"}},
        // A section line made a comment: its keys fall under the section above, or under none.
        {"a commented section under another",
         "[access]\ndefault_password=12\n;[database]\nhost=db.example\n", {"database/host", "access/host"},
         {"line 4 \"host=db.example\" is not used: [access] has no key host; host is a key of [database], whose "
          "section line 3 \";[database]\" is a comment; [database] host keeps its default, empty (the SQLite file)"}},
        {"a misspelt key under a commented section", "[access]\n; [database]\nhots=db.example\n", {},
         {"line 3 \"hots=db.example\" is not used: [access] has no key hots (did you mean host of [database], whose "
          "section line 2 \"; [database]\" is a comment?); [database] host keeps its default, empty (the SQLite "
          "file)"}},
        {"a commented section at the top", "# [database]\ntimeout=10\n", {"database/timeout"},
         {"line 2 \"timeout=10\" is not used: it stands before any section; timeout is a key of [database], whose "
          "section line 1 \"# [database]\" is a comment; [database] timeout keeps its default, 3"}},
        // Where the key is not the section's, that is what is named, whatever its value holds.
        {"a key under a commented section, its value with a comment",
         "[database]\n;[records]\nbackup_folder=zov # old\n",
         {"records/backup_folder", "database/backup_folder"},
         {"line 3 \"backup_folder=zov # old\" is not used: its value holds \" #\", which may be read as the start "
          "of a comment; [database] has no key backup_folder; backup_folder is a key of [records], whose section "
          "line 2 \";[records]\" is a comment; [records] backup_folder keeps its default, zov."}},
        {"a misspelt key, its value ending in a backslash", "[records]\nbackup_foldr=C:\\zov\\\n", {},
         {"line 2 \"backup_foldr=C:\\zov\\\" is not used: its value ends in \"\\\", which may be read as carrying "
          "it on into the next line; [records] has no key backup_foldr (did you mean backup_folder?); [records] "
          "backup_folder keeps its default, zov."}},
        {"a key set twice", "[records]\nlan_folder=/srv/a\nlan_folder=/srv/b\n", {},
         {"line 2 \"lan_folder=/srv/a\" is not used: line 3 sets [records] lan_folder again, and the last line "
          "counts"}},
        {"a database without its host", "[database]\nport=6543\ndatabase=stations\nuser=station\ntimeout=5\n", {},
         {"\"station.ini\": [database] port, database, user (lines 2, 3 and 4) are not used: [database] names no "
          "host, and without one the station saves into the program folder's own \"DBases/Out.Mdb\"; write host= "
          "with the server's name under [database] to use the shared database"}},
        // Named in the file's order.
        {"a database without its host, its user first", "[database]\nuser=station\n\nport=6543\ntimeout=5\n", {},
         {"\"station.ini\": [database] user, port (lines 2 and 4) are not used: [database] names no host"}},
        {"a host without a database", "[database]\nhost=db.example\nuser=station\n", {},
         {"line 2 \"host=db.example\": [database] names a host but no database or no user; the shared database is "
          "not used until both are set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, c.Text);
        for (const QString& key : c.Unread) EXPECT_FALSE(ini.Contains(key)) << key.toStdString();
        ASSERT_EQ(ini.Problems.size(), c.Told.size()) << ini.Problems.join('\n').toStdString();
        for (qsizetype i = 0; i < c.Told.size(); ++i)
            EXPECT_TRUE(ini.Problems[i].contains(c.Told[i])) << ini.Problems[i].toStdString();
    }
}

// A value its key may not take is not used: the line is named with the values the key takes and
// the default that stands. Where a bad value must not turn into another (the database's port,
// its password file), it stays for the reader, which refuses the database as written.
TEST(StationIniFile, AValueEveryKeyMayNotTakeIsNamedWithItsLineTheValuesItTakesAndTheDefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("DBases"));
    const QString folder = QDir(dir.path()).absolutePath();
    const QByteArray database = "[database]\nhost=db.example\ndatabase=stations\nuser=station\n";
    struct Case {
        const char* Key;
        QByteArray Text;
        int Line;
        QString Told;
        bool Kept = false;  // the value stays for its reader
    };
    const QString hash = "its value holds \" #\", which may be read as the start of a comment";
    const QString semicolon = "its value holds \";\", which may be read as the start of a comment";
    const Case cases[] = {
        {"platform/controller", "[platform]\ncontroller=serail", 2,
         "[platform] controller takes sim or serial; it keeps its default, sim"},
        {"platform/serial_device_template", "[platform]\nserial_device_template=/dev/ttyS%1 # COM1 is ttyS0", 2,
         hash + "; its key keeps its default, /dev/ttyS%1"},
        {"platform/serial_device", "[platform]\nserial_device=/dev/ttyUSB0;1", 2,
         semicolon + "; its key keeps its default, empty"},
        {"platform/serial_hidden_buffer", "[platform]\nserial_hidden_buffer=16550", 2,
         "[platform] serial_hidden_buffer takes a whole number from 0 to 4096; it keeps its default, 64"},
        {"platform/camera", "[platform]\ncamera=webcam", 2,
         "[platform] camera takes sim, files or usb; it keeps its default, sim"},
        {"platform/camera_device", "[platform]\ncamera_device=/dev/video0 # the left one", 2,
         hash + "; its key keeps its default, empty (the first)"},
        // The pictures of camera=files are not there: the live view would stay black.
        {"platform/camera_folder", "[platform]\ncamera=files\ncamera_folder=pictures", 2,
         "line 2 \"camera=files\" is not used: camera_folder (line 3) names \"" + folder +
             "/pictures\", which is no folder or picture; [platform] camera keeps its default, sim"},
        {"platform/port_io", "[platform]\nport_io=parport", 2,
         "[platform] port_io takes sim or ppdev; it keeps its default, sim"},
        {"platform/port_device", "[platform]\nport_device=/dev/parport0 ; the first", 2,
         semicolon + "; its key keeps its default, /dev/parport0"},
        {"platform/prompts", "[platform]\nprompts=dialog", 2,
         "[platform] prompts takes dialogs or scripted; it keeps its default, dialogs"},
        {"sim_camera/diameter", "[sim_camera]\ndiameter=abc", 2,
         "[sim_camera] diameter takes a number from 0 to 768; it keeps its default, 0 (the camera's own)"},
        {"sim_camera/table_row", "[sim_camera]\n\ntable_row=-40", 3,
         "[sim_camera] table_row takes a number from 0 to 576; it keeps its default, 0 (the camera's own)"},
        {"programs/calculator", "[programs]\ncalculator=galculator # or kcalc", 2,
         hash + "; its key keeps its default, empty (the desktop's own)"},
        {"programs/editor", "[programs]\neditor=#mousepad", 2,
         "its value holds \"#\" at its start, which may be read as the start of a comment; its key keeps its "
         "default, empty ($EDITOR, else the desktop's own)"},
        {"access/default_password", "[access]\ndefault_password=40000", 2,
         "[access] default_password takes a whole number from -32768 to 32767; it keeps its default, 973"},
        {"database/host", "[database]\nhost=db.example ; the server", 2,
         semicolon + "; its key keeps its default, empty (the SQLite file)"},
        {"database/port", database + "port=5x", 5,
         "line 5 \"port=5x\": [database] port takes a whole number from 1 to 65535; the shared database is not "
         "used until it is mended",
         true},
        {"database/database", "[database]\ndatabase=stations # shared", 2, hash + "; its key keeps its default, empty"},
        {"database/user", "[database]\nuser=station;2", 2, semicolon + "; its key keeps its default, empty"},
        {"database/password_file", database + "password_file=DBases", 5,
         "line 5 \"password_file=DBases\": [database] password_file names \"" + folder +
             "/DBases\": it is a folder, not a file; the shared database is not used until it is mended",
         true},
        {"database/timeout", "[database]\ntimeout=0", 2,
         "[database] timeout takes a whole number from 1 to 60; it keeps its default, 3"},
        {"database/station", "[database]\nstation=bay 2 # the left one", 2,
         hash + "; its key keeps its default, empty (a name made once)"},
        {"records/lan_folder", "[records]\nlan_folder=/srv/co # shared", 2, hash + "; its key keeps its default, co"},
        {"records/backup_folder", "[records]\nbackup_folder=zov # the old copies", 2,
         "line 2 \"backup_folder=zov # the old copies\" is not used: " + hash +
             "; its key keeps its default, zov. Write the whole value in double quotes to keep it as it stands "
             "(backup_folder=\"zov # the old copies\"), or take the comment onto a line of its own"},
        {"bruting/sensor_address", "[bruting]\nsensor_address=192.168.1.300", 2,
         "[bruting] sensor_address takes an IP address (such as 192.168.1.10); it keeps its default, 192.168.1.10"},
        {"bruting/sensor_local_port", "[bruting]\nsensor_local_port=abc", 2,
         "[bruting] sensor_local_port takes a whole number from 0 to 65535; it keeps its default, 0 (any)"},
        {"bruting/web_address", "[bruting]\nweb_address=ftp://x", 2,
         "[bruting] web_address takes a web address that starts with http:// or https://; it keeps its default, "
         "empty (none)"},
        {"planning/product_prefix", "[planning]\nproduct_prefix=PLANNER", 2,
         "[planning] product_prefix takes nine characters; it keeps its default, PLANNER 1"},
        {"planning/program_name", "[planning]\nprogram_name=", 2,
         "[planning] program_name takes a name that is not empty; it keeps its default, the outside planning "
         "program"},
        {"planning/short_name", "[planning]\nshort_name=\"  \"", 2,
         "[planning] short_name takes a name that is not empty; it keeps its default, the planning program"},
        {"log/level", "[log]\nlevel=loud", 2,
         "[log] level takes debug, info, warning, critical or off; it keeps its default, info"},
        {"log/app", "[log]\napp=verbose", 2,
         "[log] app takes debug, info, warning, critical or off; it keeps its default, empty (level)"},
        {"log/platform", "[log]\nplatform=2", 2, "[log] platform takes debug, info"},
        {"log/core", "[log]\ncore=warn", 2, "[log] core takes debug, info"},
        {"log/records", "[log]\nrecords=all", 2, "[log] records takes debug, info"},
        {"log/bruting", "[log]\nbruting=none", 2, "[log] bruting takes debug, info"},
        {"log/viewer3d", "[log]\nviewer3d=errors", 2, "[log] viewer3d takes debug, info"},
    };
    // What each key's reader gets when its value is not used: the README's defaults.
    const QMap<QString, QString> defaults = {
        {"platform/controller", "sim"}, {"platform/serial_device_template", "/dev/ttyS%1"},
        {"platform/serial_device", ""}, {"platform/serial_hidden_buffer", "64"}, {"platform/camera", "sim"},
        {"platform/camera_device", ""},
        {"platform/port_io", "sim"}, {"platform/port_device", "/dev/parport0"}, {"platform/prompts", "dialogs"},
        {"sim_camera/diameter", "0"}, {"sim_camera/table_row", "0"}, {"programs/calculator", ""},
        {"programs/editor", ""}, {"access/default_password", "973"}, {"database/host", ""},
        {"database/database", ""}, {"database/user", ""}, {"database/timeout", "3"}, {"database/station", ""},
        {"records/lan_folder", "co"}, {"records/backup_folder", "zov"}, {"bruting/sensor_address", "192.168.1.10"},
        {"bruting/sensor_local_port", "0"}, {"bruting/web_address", ""}, {"planning/product_prefix", "PLANNER 1"},
        {"planning/program_name", "the outside planning program"}, {"planning/short_name", "the planning program"},
        {"log/level", "info"}, {"log/app", ""}, {"log/platform", ""}, {"log/core", ""}, {"log/records", ""},
        {"log/bruting", ""}, {"log/viewer3d", ""}};
    QSet<QString> keysTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        keysTried << c.Key;
        const StationIni ini = IniOf(dir, c.Text + "\n");
        ASSERT_EQ(ini.Problems.size(), 1) << ini.Problems.join('\n').toStdString();
        EXPECT_TRUE(ini.Problems[0].startsWith(QString("\"station.ini\": line %1 \"").arg(c.Line)))
            << ini.Problems[0].toStdString();
        EXPECT_TRUE(ini.Problems[0].contains(c.Told)) << ini.Problems[0].toStdString();
        // The key's reader gets its default, or the value as written to refuse.
        const QString written = c.Text.mid(c.Text.lastIndexOf('=') + 1);
        const QString key = QString(c.Key) == "platform/camera_folder" ? "platform/camera" : c.Key;
        EXPECT_EQ(ini.Value(key), c.Kept ? written : defaults.value(key, "?"));
    }
    // Every key of the table has its case.
    for (const stationini::Key& k : stationini::Keys())
        EXPECT_TRUE(keysTried.contains(QString(k.Section) + "/" + k.Name)) << k.Section << "/" << k.Name;
}

// The values a key takes are read as the table spells them; a file set to each key's default
// names nothing.
TEST(StationIniFile, GoodValuesAreReadAndAChoiceInAnyCaseAsTheTableSpellsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("pictures"));
    QFile pass(dir.filePath("values.pgpass"));
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.close();
    const StationIni ini = IniOf(dir,
                                 "[platform]\ncontroller=Serial\ncamera=FILES\ncamera_folder=pictures\n"
                                 "[sim_camera]\ndiameter=412.5\ntable_row=+300\n"
                                 "[access]\ndefault_password=-12\n"
                                 "[database]\nhost=db.example\nport=6543\ndatabase=stations\nuser=station\n"
                                 "password_file=values.pgpass\ntimeout=60\n"
                                 "[bruting]\nsensor_address=fe80::1\nsensor_local_port=65535\n"
                                 "web_address=https://example.com/stone?id=3\n"
                                 "[planning]\nproduct_prefix=\"CUTTER 2 \"\n"
                                 "[log]\nlevel=DEBUG\napp=\n");
    EXPECT_TRUE(ini.Problems.isEmpty()) << ini.Problems.join('\n').toStdString();
    EXPECT_EQ(ini.Value("platform/controller"), "serial");
    EXPECT_EQ(ini.Value("platform/camera"), "files");
    EXPECT_EQ(ini.Path("platform/camera_folder"), QDir(dir.path()).filePath("pictures"));
    EXPECT_EQ(ini.Number("sim_camera/diameter"), 412.5);
    EXPECT_EQ(ini.Whole("sim_camera/table_row"), 300);
    EXPECT_EQ(ini.Whole("access/default_password"), -12);
    EXPECT_EQ(ini.Whole("database/port"), 6543);
    EXPECT_EQ(ini.Whole("database/timeout"), 60);
    EXPECT_EQ(ini.Value("planning/product_prefix"), "CUTTER 2 ");
    EXPECT_EQ(ini.Value("log/level"), "debug");
    EXPECT_EQ(ini.Value("log/app"), "");
    // Set to every default, as the shipped file shows them, nothing is named.
    QString defaults;
    QString section;
    for (const stationini::Key& k : stationini::Keys()) {
        if (section != k.Section) defaults += QString("[%1]\n").arg(section = k.Section);
        if (QString(k.Section) == "database" && QString(k.Name) != "timeout" && QString(k.Name) != "station")
            continue;  // the shared database's keys name it only with a host
        defaults += QString("%1=%2\n").arg(k.Name, k.Default);
    }
    const StationIni byDefault = IniOf(dir, defaults.toUtf8());
    EXPECT_TRUE(byDefault.Problems.isEmpty()) << byDefault.Problems.join('\n').toStdString();
}

// A line that is not used names what stands in its place: the value of another line of its key,
// with that line, whether that line stands above it or below; "keeps its default" only where no
// line sets the key. That value is the one in force.
TEST(StationIniFile, ALineThatIsNotUsedNamesTheValueInForceAndTheLineThatSetsIt) {
    struct Case {
        const char* Label;
        QByteArray Good;     // a block that sets the key, its section line first; the value on its last line
        QByteArray Refused;  // a block with the line that is not used, its section line first
        int RefusedAt;       // the line of Refused that is named
        const char* Key;
        QString Value;    // the good block's value
        QString Subject;  // how the problem names the key
    };
    const Case cases[] = {
        {"a misspelt key", "[database]\ndatabase=stations\nuser=station\nhost=localhost",
         "[database]\nhots=db2.example", 2, "database/host", "localhost", "[database] host"},
        {"a misspelt section", "[database]\ndatabase=stations\nuser=station\nhost=localhost",
         "[Database]\nhost=db2.example", 1, "database/host", "localhost", "[database] host"},
        {"a key of another section", "[database]\ntimeout=7", "[records]\ntimeout=9", 2, "database/timeout",
         "7", "[database] timeout"},
        {"a value ending in a backslash", "[records]\nbackup_folder=mine",
         "[records]\nbackup_folder=c:\\old\\\n", 2, "records/backup_folder", "mine", "its key"},
        {"a value with a comment", "[records]\nlan_folder=/srv/co, 2", "[records]\nlan_folder=/srv/co ; old",
         2, "records/lan_folder", "/srv/co, 2", "its key"},
        {"quotes not closed", "[planning]\nprogram_name=\"Planner\"", "[planning]\nprogram_name=\"Cutter", 2,
         "planning/program_name", "Planner", "its key"},
        {"a byte that is not UTF-8", "[database]\nstation=Bay 2", "[database]\nstation=B\xe4y 3", 2,
         "database/station", "Bay 2", "its key"},
        {"a number out of its range", "[database]\ntimeout=7", "[database]\ntimeout=0", 2, "database/timeout",
         "7", "it"},
        {"a choice it does not have", "[log]\nlevel=debug", "[log]\nlevel=loud", 2, "log/level", "debug",
         "it"},
        {"an empty value in force", "[database]\nstation=", "[database]\nstation=\"Bay", 2,
         "database/station", "", "its key"},
    };
    for (const Case& c : cases) {
        for (const bool goodFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.Label) +
                         (goodFirst ? ", the good line above" : ", the good line below"));
            QTemporaryDir dir;
            const int goodLines = c.Good.count('\n') + 1, refusedLines = c.Refused.count('\n') + 1;
            const StationIni ini =
                IniOf(dir, goodFirst ? c.Good + "\n" + c.Refused + "\n" : c.Refused + "\n" + c.Good + "\n");
            const int refusedLine = (goodFirst ? goodLines : 0) + c.RefusedAt;
            const int goodLine = goodFirst ? goodLines : refusedLines + goodLines;
            const QString inForce =
                goodFirst ? QString("%1 stays %2 (line %3)") : QString("%1 is %2 (line %3)");
            const QString said = inForce.arg(c.Subject, c.Value.isEmpty() ? "empty" : c.Value).arg(goodLine);
            ASSERT_EQ(ini.Problems.size(), 1) << ini.Problems.join('\n').toStdString();
            EXPECT_TRUE(ini.Problems[0].startsWith(QString("\"station.ini\": line %1 \"").arg(refusedLine)))
                << ini.Problems[0].toStdString();
            EXPECT_TRUE(ini.Problems[0].contains(said)) << ini.Problems[0].toStdString() << "\n"
                                                        << said.toStdString();
            EXPECT_FALSE(ini.Problems[0].contains("default")) << ini.Problems[0].toStdString();
            EXPECT_EQ(ini.Value(c.Key, "-"), c.Value);
        }
    }
}

// Of three lines of one key the last one taken counts, whatever the lines around it; a line that
// is not used between two good ones names the one below.
TEST(StationIniFile, OfALinesKeySetSeveralTimesTheLastOneTakenCountsAndEachOtherIsNamed) {
    struct Case {
        const char* Label;
        QByteArray Text;
        QString Timeout;  // the value in force
        QStringList Told;
    };
    const Case cases[] = {
        {"two good lines and a bad one below",
         "[database]\ntimeout=7\ntimeout=8\ntimeout=0\n",
         "8",
         {"line 2 \"timeout=7\" is not used: line 3 sets [database] timeout again, and the last line counts",
          "line 4 \"timeout=0\" is not used: [database] timeout takes a whole number from 1 to 60; it stays "
          "8 "
          "(line 3)"}},
        {"a bad line between two good ones",
         "[database]\ntimeout=7\ntimeout=0 ; none\ntimeout=9\n",
         "9",
         {"line 2 \"timeout=7\" is not used: line 4 sets [database] timeout again",
          "line 3 \"timeout=0 ; none\" is not used: its value holds \";\", which may be read as the start of "
          "a "
          "comment; its key is 9 (line 4)."}},
        {"only bad lines",
         "[database]\ntimeout=0\ntimeout=61\n",
         "3",
         {"line 2 \"timeout=0\" is not used: [database] timeout takes a whole number from 1 to 60; it keeps "
          "its "
          "default, 3",
          "line 3 \"timeout=61\" is not used: [database] timeout takes a whole number from 1 to 60; it keeps "
          "its "
          "default, 3"}},
        // A port the reader refuses as written counts as the last line: the station uses no other port.
        {"a port that is no number below a good one",
         "[database]\nhost=db.example\ndatabase=stations\nuser=station\nport=6543\nport=5x\n",
         "3",
         {"line 5 \"port=6543\" is not used: line 6 sets [database] port again",
          "line 6 \"port=5x\": [database] port takes a whole number from 1 to 65535; the shared database is "
          "not "
          "used until it is mended"}},
        // Above a good one it is not used, and the shared database is used on the good line's port.
        {"a port that is no number above a good one",
         "[database]\nhost=db.example\ndatabase=stations\nuser=station\nport=5x\nport=6543\ntimeout=7\n",
         "7",
         {"line 5 \"port=5x\" is not used: [database] port takes a whole number from 1 to 65535; it is 6543 "
          "(line 6)"}},
        {"a password file that is not there above a good one",
         "[database]\nhost=db.example\ndatabase=stations\nuser=station\npassword_file=/no/such/pgpass\n"
         "password_file=\n",
         "3",
         {"line 5 \"password_file=/no/such/pgpass\" is not used: [database] password_file names "
          "\"/no/such/pgpass\": there is no such file; it is empty (line 6)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, c.Text);
        EXPECT_EQ(ini.Value("database/timeout"), c.Timeout);
        ASSERT_EQ(ini.Problems.size(), c.Told.size()) << ini.Problems.join('\n').toStdString();
        for (qsizetype i = 0; i < c.Told.size(); ++i)
            EXPECT_TRUE(ini.Problems[i].contains(c.Told[i])) << ini.Problems[i].toStdString();
    }
    QTemporaryDir dir;
    EXPECT_EQ(IniOf(dir, "[database]\nport=6543\nport=5x\n").Value("database/port"), "5x");
    EXPECT_EQ(IniOf(dir, "[database]\nport=5x\nport=6543\n").Value("database/port"), "6543");
}

// The shared database's port or password file on a line not used for its form: on the key's last
// line the database is not used until it is mended, never reached on the line above (which may be
// another cluster's) or on the default; above a line that is read it leaves that line in force.
TEST(StationIniFile, APortOrPasswordFileRefusedForItsFormOnItsLastLineKeepsTheSharedDatabaseOff) {
    const QByteArray database = "[database]\nhost=db.example\ndatabase=stations\nuser=station\n";
    const QString off = "the shared database is not used until it is mended";
    struct Case {
        const char* Label;
        QByteArray Lines;  // after `database`, from line 5
        const char* Key;
        int Line;          // the line refused
        QString Told;      // what is said of it
        QString Value;     // the key's value as read
        bool Off;          // the key's last line is not used: the database stays off
    };
    const Case cases[] = {
        {"a comment after the port, a port above",
         "port=6543\nport=5433 ; the new cluster\n", "database/port", 6,
         "line 6 \"port=5433 ; the new cluster\" is not used: its value holds \";\", which may be read as the "
         "start of a comment; " + off + ". Write the whole value in double quotes",
         "5433 ; the new cluster", true},
        {"a port that ends in a backslash, no port above", "timeout=7\nport=5433\\\n", "database/port", 6,
         "line 6 \"port=5433\\\" is not used: its value ends in \"\\\", which may be read as carrying it on "
         "into the next line; " + off + ". Write the value on one line",
         "5433\\", true},
        {"a byte that is not UTF-8 after the port", "port=6543\nport=5433\xa0\n", "database/port", 6,
         "line 6 \"port=5433\xef\xbf\xbd\" is not used: it holds the byte A0 (hex) after \"port=5433\", which is "
         "no UTF-8 text; " + off + ". Save station.ini as UTF-8",
         "5433\xef\xbf\xbd", true},
        {"a port on the line after a backslash", "timeout=7 \\\nport=5433\n", "database/port", 6,
         "line 6 \"port=5433\" is not used: line 5 ends in \"\\\", which may carry its value on into this "
         "line; " + off,
         "5433", true},
        {"a comment after the password file", "password_file=values.pgpass\npassword_file=pw #old\n",
         "database/password_file", 6,
         "line 6 \"password_file=pw #old\" is not used: its value holds \" #\", which may be read as the start "
         "of a comment; " + off,
         "pw #old", true},
        {"a password file in quotes not closed", "password_file=\"pw\n", "database/password_file", 5,
         "line 5 \"password_file=\"pw\" is not used: its quotes are not closed; " + off, "\"pw", true},
        // Below a section line that is not read, the key's line is not used for that line's form.
        {"a port under a second [database] whose section line is not used",
         "port=6543\n[database] the new cluster\nport=5433\n", "database/port", 7,
         "line 7 \"port=5433\" is not used: its section line 6 is not used; " + off, "5433", true},
        {"a password file under a [database] on the line after a backslash",
         "password_file=values.pgpass\ntimeout=7 \\\n[database]\npassword_file=pw\n", "database/password_file", 8,
         "line 8 \"password_file=pw\" is not used: its section line 7 is not used; " + off, "pw", true},
        {"a port on the line after a backslash under a [database] not closed",
         "port=6543\n[database\ntimeout=7 \\\nport=5433\n", "database/port", 8,
         "line 8 \"port=5433\" is not used: line 7 ends in \"\\\", which may carry its value on into this line; " +
             off,
         "5433", true},
        // Above a line that is read, the refused line leaves that line in force.
        {"a comment after the port, a port below", "port=5433 ; the new cluster\nport=6543\n", "database/port", 5,
         "line 5 \"port=5433 ; the new cluster\" is not used: its value holds \";\", which may be read as the "
         "start of a comment; its key is 6543 (line 6)",
         "6543", false},
        {"a bad port below a refused one", "port=5433 ; the new cluster\nport=5x\n", "database/port", 5,
         "line 5 \"port=5433 ; the new cluster\" is not used: its value holds \";\", which may be read as the "
         "start of a comment; its key is not taken from line 6, which sets it last: " + off,
         "5x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        QFile pass(dir.filePath("values.pgpass"));
        ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.close();
        const StationIni ini = IniOf(dir, database + c.Lines);
        const QString start = QString("\"station.ini\": line %1 ").arg(c.Line);
        const auto said = std::find_if(ini.Problems.begin(), ini.Problems.end(),
                                       [&](const QString& p) { return p.startsWith(start); });
        ASSERT_NE(said, ini.Problems.end()) << ini.Problems.join('\n').toStdString();
        EXPECT_TRUE(said->contains(c.Told)) << said->toStdString() << "\n" << c.Told.toStdString();
        EXPECT_EQ(ini.Value(c.Key), c.Value);
        // The reader is told the line, never a value of another line or the default.
        EXPECT_EQ(ini.Unread(c.Key), c.Off ? *said : QString());
        // A good line above a refused last line is named as one that another line sets again.
        if (c.Off && c.Lines.count('\n') == 2 && !c.Lines.contains("timeout"))
            EXPECT_TRUE(ini.Problems.contains(
                QString("\"station.ini\": line 5 \"%1\" is not used: line 6 sets [%2] %3 again, and the last line "
                        "counts")
                    .arg(QString::fromUtf8(c.Lines.left(c.Lines.indexOf('\n'))), "database",
                         QString(c.Key).section('/', 1))))
                << ini.Problems.join('\n').toStdString();
    }
}

// A value in force longer than a line of the box is named by its start, and a long value that is
// not used is not written out again: the line stays readable among the others.
TEST(StationIniFile, AVeryLongValueIsNamedByItsStartAndNotWrittenOutAgain) {
    QTemporaryDir dir;
    const QByteArray folder = "/srv/" + QByteArray(100000, 'b');
    const StationIni ini = IniOf(dir, "[records]\nbackup_folder=" + folder + "\nbackup_folder=/srv/a;b\n");
    EXPECT_EQ(ini.Value("records/backup_folder"), QString::fromLatin1(folder));
    ASSERT_EQ(ini.Problems.size(), 1) << ini.Problems.join('\n').left(2000).toStdString();
    EXPECT_TRUE(ini.Problems[0].contains("its key stays /srv/" + QString(115, 'b') + "... (100005 characters) (line 2)"))
        << ini.Problems[0].left(2000).toStdString();
    EXPECT_LT(ini.Problems[0].size(), 600);
    // Nor is a long value that is not used written out again in the way to quote it.
    const StationIni refused = IniOf(dir, "[records]\nlan_folder=" + folder + ";old\n");
    ASSERT_EQ(refused.Problems.size(), 1) << refused.Problems.join('\n').left(2000).toStdString();
    EXPECT_TRUE(refused.Problems[0].contains("Write the whole value in double quotes to keep it as it stands, or "
                                             "take the comment onto a line of its own"))
        << refused.Problems[0].left(2000).toStdString();
    EXPECT_LT(refused.Problems[0].size(), 600);
}

// A byte that is not UTF-8 in a key's line is named with the line and what stands for the key;
// the value is never read with a stand-in character. In a comment it changes nothing.
TEST(StationIniFile, AByteThatIsNotUtf8IsNamedWithItsLineAndTheValueIsNotUsed) {
    struct Case {
        const char* Label;
        QByteArray Text;
        QString Station;  // database/station as read; "-" for none
        QString Told;     // "" for nothing named
    };
    const Case cases[] = {
        {"a Latin-1 letter", "[database]\nstation=B\xe4y 2\n", "-",
         "\"station.ini\": line 2 \"station=B\xef\xbf\xbdy 2\" is not used: it holds the byte E4 (hex) after "
         "\"station=B\", which is no UTF-8 text; its key keeps its default, empty (a name made once). Save "
         "station.ini as UTF-8"},
        {"a sequence cut short at the end", "[database]\nstation=Bay \xc3\n", "-",
         "holds the byte C3 (hex) after \"station=Bay\""},
        {"an overlong slash",
         "[database]\nstation=a\xc0\xaf"
         "b\n",
         "-", "holds the byte C0 (hex) after \"station=a\""},
        {"a surrogate", "[database]\nstation=a\xed\xa0\x80\n", "-", "holds the byte ED (hex)"},
        {"in the quotes", "[database]\nstation=\"B\x80y\"\n", "-",
         "holds the byte 80 (hex) after \"station=\"B\""},
        {"the same name in UTF-8", "[database]\nstation=B\xc3\xa4y 2\n", "B\xc3\xa4y 2", ""},
        {"a four-byte letter", "[database]\nstation=Bay \xf0\x9f\x92\x8e\n", "Bay \xf0\x9f\x92\x8e", ""},
        {"in a comment line", "; B\xe4y\n[database]\nstation=Bay 2\n", "Bay 2", ""},
        {"in a section line's comment", "[database] ; B\xe4y\nstation=Bay 2\n", "Bay 2", ""},
        {"in a comment after the closing quote", "[database]\nstation=\"Bay 2\" ; B\xe4y\n", "Bay 2", ""},
        {"in the quotes, a comment after them", "[database]\nstation=\"B\xe4y 2\" ; old\n", "-",
         "holds the byte E4 (hex) after \"station=\"B\""},
        // The byte is named before what a value holds: the way to quote it would carry the byte.
        {"beside a semicolon", "[database]\nstation=B\xe4y;2\n", "-",
         "it holds the byte E4 (hex) after \"station=B\", which is no UTF-8 text; its key keeps its default"},
        {"a file saved as UTF-16",
         Utf16WithItsMark("[database]\r\nstation=Bay 2\r\n"),
         "-",
         "\"station.ini\": it is written in UTF-16, not UTF-8, and none of its lines can be read; its defaults "
         "are in use (the simulated machine and camera). Save station.ini as UTF-8"},
        // Told as UTF-16 as one with its mark is, never as lines full of NUL characters.
        {"UTF-16 without its mark", Utf16WithoutAMark("[database]\r\nstation=B\u00e4y 2\r\n", false), "-",
         "\"station.ini\": it is written in UTF-16, not UTF-8, and none of its lines can be read"},
        {"big-endian UTF-16 without its mark", Utf16WithoutAMark("[database]\nstation=Bay 2\n", true), "-",
         "\"station.ini\": it is written in UTF-16, not UTF-8, and none of its lines can be read"},
        // In a key's name the byte is named, not a misspelt key.
        {"a Latin-1 letter in the key's name", "[database]\nst\xe4tion=Bay 2\n", "-",
         "\"station.ini\": line 2 \"st\xef\xbf\xbdtion=Bay 2\" is not used: its key's name holds the byte E4 (hex) "
         "after \"st\", which is no UTF-8 text (did you mean station?); [database] station keeps its default, "
         "empty (a name made once). Save station.ini as UTF-8"},
        {"a Latin-1 letter in the name of a key set above", "[database]\nstation=Bay 1\nst\xe4tion=Bay 2\n", "Bay 1",
         "its key's name holds the byte E4 (hex) after \"st\", which is no UTF-8 text (did you mean station?); "
         "[database] station stays Bay 1 (line 2). Save station.ini as UTF-8"},
        {"a Latin-1 letter in a key's name before any section", "st\xe4tion=Bay 2\n[database]\n", "-",
         "line 1 \"st\xef\xbf\xbdtion=Bay 2\" is not used: its key's name holds the byte E4 (hex) after \"st\", which "
         "is no UTF-8 text. Save station.ini as UTF-8"},
        // So in a section's name, where a comment after its "]" may hold any.
        {"a Latin-1 letter in a section's name", "[d\xe4tabase]\nstation=Bay 2\n", "-",
         "\"station.ini\": line 1 \"[d\xef\xbf\xbdtabase]\" is not used, nor the keys below it (line 2): its "
         "section's name holds the byte E4 (hex) after \"[d\", which is no UTF-8 text (did you mean "
         "[database]?); [database] station keeps its default, empty (a name made once). Save station.ini as "
         "UTF-8"},
        {"a Latin-1 letter in a comment after a section's name", "[database] ; B\xe4y\nstation=Bay 2\n",
         "Bay 2", ""},
        // A NUL (a damaged file) goes into the box and the log as its code.
        {"a NUL in a line", QByteArray("[database]\nstation=Bay 2\nB") + '\0' + "y\n", "Bay 2",
         "\"station.ini\": line 3 \"B\\x00y\" is not used: it is no \"key=value\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, c.Text);
        EXPECT_EQ(ini.Value("database/station", "-"), c.Station);
        ASSERT_EQ(ini.Problems.size(), c.Told.isEmpty() ? 0 : 1) << ini.Problems.join('\n').toStdString();
        if (!c.Told.isEmpty()) EXPECT_TRUE(ini.Problems[0].contains(c.Told)) << ini.Problems[0].toStdString();
        for (const QString& p : ini.Problems) {
            EXPECT_FALSE(p.contains(QChar(0))) << p.toStdString();
            EXPECT_FALSE(p.contains("has no key")) << p.toStdString();
            EXPECT_FALSE(p.contains("has no section")) << p.toStdString();
        }
    }
}

// A whole number is its digits, leading zeros or not; the range holds as for any other.
TEST(StationIniFile, AWholeNumberWithLeadingZerosIsTheNumberItsDigitsSay) {
    struct Case {
        QByteArray Text;
        int Hidden, Password;  // serial_hidden_buffer and default_password as read
        int Problems;
    };
    const Case cases[] = {
        {"[platform]\nserial_hidden_buffer=00000000016\n", 16, 973, 0},
        {"[platform]\nserial_hidden_buffer=000000000000000000000000004096\n", 4096, 973, 0},
        {"[platform]\nserial_hidden_buffer=+0016\n[access]\ndefault_password=-00042\n", 16, -42, 0},
        {"[platform]\nserial_hidden_buffer=0\n[access]\ndefault_password=00\n", 0, 0, 0},
        {"[platform]\nserial_hidden_buffer=0004097\n", 64, 973, 1},
        {"[platform]\nserial_hidden_buffer=0x10\n[access]\ndefault_password=012345678901\n", 64, 973, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.constData());
        QTemporaryDir dir;
        const StationIni ini = IniOf(dir, c.Text);
        EXPECT_EQ(ini.Whole("platform/serial_hidden_buffer"), c.Hidden);
        EXPECT_EQ(ini.Whole("access/default_password"), c.Password);
        EXPECT_EQ(ini.Problems.size(), c.Problems) << ini.Problems.join('\n').toStdString();
    }
}

// The top of each range is taken, and the simulated camera shows it: a stone 768 pixels across
// fills the 768-pixel picture from edge to edge at its girdle; a table plane on row 576 lies on
// the picture's lower edge. One past the top is refused.
TEST(StationIniFile, TheTopOfARangeIsTakenAndTheSimulatedCameraShowsIt) {
    struct Case {
        QByteArray Text;
        double Diameter, TableRow;  // the simulated camera's (400 and 400 its own)
        int Problems;
    };
    const Case cases[] = {
        {"[sim_camera]\ndiameter=768\ntable_row=576\n", 768, 576, 0},
        {"[sim_camera]\ndiameter=768.0\ntable_row=+576\n", 768, 576, 0},
        {"[sim_camera]\ndiameter=768.01\ntable_row=577\n", 400, 400, 2},
        {"[sim_camera]\ndiameter=1\ntable_row=1\n", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.constData());
        QTemporaryDir dir;
        PlatformConfig config = PlatformConfig::From(IniOf(dir, c.Text));
        EXPECT_EQ(config.Problems.size(), c.Problems) << config.Problems.join('\n').toStdString();
        config.Printing = "none";
        Platform platform = Platform::Create(config);
        ASSERT_NE(platform.SimCamera, nullptr);
        const SimStone stone = platform.SimCamera->Stone();
        const SimPlacement place = platform.SimCamera->Placement();
        EXPECT_EQ(stone.Diameter, c.Diameter);
        EXPECT_EQ(place.XLineRow, c.TableRow);
        // The girdle's middle row, above the crown (the stone stands on its table): the stone's
        // full width about column 384.
        const SimStoneHeights heights = StoneHeights(stone);
        const double girdleRow = place.XLineRow - heights.Crown - heights.Girdle / 2;
        const auto span = SilhouetteAt(stone, place, 0, girdleRow);
        ASSERT_TRUE(span.has_value());
        EXPECT_DOUBLE_EQ(span->Left, 384 - c.Diameter / 2);
        EXPECT_DOUBLE_EQ(span->Right, 384 + c.Diameter / 2);
        const QImage frame = platform.SimCamera->LiveFrame();
        EXPECT_EQ(frame.size(), QSize(768, 576));
    }
}
