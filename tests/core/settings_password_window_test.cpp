// The settings password window: entries, changes and the file "pas.pas", which never holds the
// digits of the password.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "core/core_services.h"
#include "core/window/passw.h"
#include "core/window/settings_password.h"
#include "platform/platform_services.h"
#include "test_support.h"

namespace {

// Each test gets its own station and shows the window through Open, which looks the pointer up
// again at every showing. A right entry takes the window out of the registry, so where it may be
// gone the tests ask Find again before they close it.
struct PasswordFixture : ::testing::Test {
    TestStation ts;
    passw* window = nullptr;

    void Open() {
        ShowPasswordWindow(*ts);
        window = ts->windows.Find<passw>();
        ASSERT_NE(window, nullptr);
    }
    // Types the texts into the boxes and presses a button as the operator does.
    void Enter(const QString& old, QPushButton*(passw::*button) = &passw::Command1, const QString& fresh = {},
               const QString& repeat = {}) {
        Open();
        // keyClicks adds to what a box already holds, and a window left open by an earlier entry
        // may still hold text, so the boxes are emptied first.
        for (QLineEdit* box : {window->Text1, window->Text2, window->Text3}) box->clear();
        QTest::keyClicks(window->Text1, old);
        QTest::keyClicks(window->Text2, fresh);
        QTest::keyClicks(window->Text3, repeat);
        QTest::mouseClick(window->*button, Qt::LeftButton);
    }
    QStringList Messages() {
        QStringList texts;
        for (const auto& a : ts.Prompts().History) texts << a.Text;
        return texts;
    }
};

}  // namespace

TEST_F(PasswordFixture, AnEntryOpensTheSettingsOnlyWhenItIsTheStoredNumber) {
    struct Case {
        QByteArray File;  // "pas.pas"; empty: no file (the configured default 973)
        QString Entry;
        bool Opens;
    };
    // The entry is judged by its leading number: "973abc" opens and "973.4" does not, so nothing
    // is rounded here, unlike for a new password. An empty entry is not taken as 0, even when 0 is
    // stored. The file's number ends at the first character that cannot belong to it, so "-12,x"
    // holds -12.
    const Case cases[] = {
        {"", "973", true},           {" 973\r\n", "973", true},    {" 973\r\n", "973abc", true},
        {" 973\r\n", "  973", true}, {" 973\r\n", "973.4", false}, {" 973\r\n", "974", false},
        {" 973\r\n", "", false},     {" 0\r\n", "", false},        {" 0\r\n", "0", true},
        {"-12,x\r\n", "-12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.File + " / " + c.Entry.toUtf8()).toStdString());
        // A case without a file needs the one of the case before gone, or the default 973 would
        // not be what is tested.
        QFile::remove(ts.Folder.filePath("pas.pas"));
        if (!c.File.isEmpty()) ts.WriteFile("pas.pas", c.File);
        // Starting from the opposite of the expected value makes an entry that leaves the flag
        // untouched fail.
        ts->core.SettingsAccess = !c.Opens;  // every entry decides afresh
        ts.Prompts().History.clear();
        Enter(c.Entry);
        EXPECT_EQ(ts->core.SettingsAccess, c.Opens);
        EXPECT_EQ(ts->windows.Find<passw>() == nullptr, c.Opens) << "a right entry closes the window";
        EXPECT_EQ(Messages(), c.Opens ? QStringList() : QStringList{"Password Incorrect !!!"});
        if (ts->windows.Find<passw>()) window->close();
    }
}

TEST_F(PasswordFixture, ALegacyNumberIsRewrittenHashedAtTheFirstRightEntry) {
    ts.WriteFile("pas.pas", " 973\r\n");
    Enter("974");
    EXPECT_EQ(ts.ReadFile("pas.pas"), " 973\r\n") << "a wrong entry changes no file";
    window->close();
    Enter("973");
    const QByteArray stored = ts.ReadFile("pas.pas");
    EXPECT_TRUE(stored.startsWith("$pbkdf2-sha256$")) << stored.toStdString();
    EXPECT_EQ(stored.count('\n'), 1);
    // The hashed file opens with the same number next time, and with nothing else.
    ReadSettingsPassword(*ts);
    EXPECT_TRUE(SettingsPasswordMatches(*ts, 973));
    EXPECT_FALSE(SettingsPasswordMatches(*ts, 972));
}

TEST_F(PasswordFixture, ChangePasswordStoresTheRoundedNewNumberOrRefusesAndKeepsTheFile) {
    struct Case {
        QString Old, New, Repeat;
        QString Message;  // empty: stored
        int Stored;
    };
    // The two new texts are compared after rounding: 1234.4 and 1234.2 both become 1234, and 12.5
    // becomes 12 and so matches "12". Texts without a number are refused even when they are alike,
    // so "abc" twice does not store 0. 40000 lies outside the 16-bit range and is refused instead
    // of being cut to fit.
    const Case cases[] = {
        {"973", "1234.4", "1234.2", "", 1234},
        {"973", "12.5", "12", "", 12},  // halves to the even number
        {"973", "1234", "1235", "Password Not Matching !!!", 0},
        {"973", "abc", "abc", "Password Not correct !!!", 0},
        {"973", "", "", "Password Not correct !!!", 0},
        {"972", "5", "5", "Password Not correct !!!", 0},
        {"973", "40000", "40000", "The new password must be a whole number from -32768 to 32767.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Old + " " + c.New + " " + c.Repeat).toStdString());
        // A stored change leaves a hash of another number, so each case puts the old 973 back
        // first.
        ts.WriteFile("pas.pas", " 973\r\n");
        ts.Prompts().History.clear();
        Enter(c.Old, &passw::Command2, c.New, c.Repeat);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
            const QByteArray stored = ts.ReadFile("pas.pas");
            // Only the hash line: the digits are never stored (base64 may hold digits by chance).
            EXPECT_TRUE(stored.startsWith("$pbkdf2-sha256$")) << stored.toStdString();
            EXPECT_EQ(stored.count('\n'), 1);
            // Locked until the new password is entered.
            EXPECT_FALSE(ts->core.SettingsAccess);
            Enter(QString::number(c.Stored));
            EXPECT_TRUE(ts->core.SettingsAccess);
            // Access is on from the entry before, so this also shows that a wrong entry takes it
            // away again.
            Enter("973");
            EXPECT_FALSE(ts->core.SettingsAccess);
        } else {
            EXPECT_EQ(Messages(), QStringList{c.Message});
            EXPECT_EQ(ts.ReadFile("pas.pas"), " 973\r\n");
        }
        if (ts->windows.Find<passw>()) window->close();
    }
}

TEST_F(PasswordFixture, AFileThatIsNeitherHashNorNumberIsNamedLocksAndIsKept) {
    // A named pipe in the file's place is never opened for reading: it would hold the station.
    const QByteArray pipe = "(a named pipe)";
    for (const QByteArray& bad : {QByteArray("abc\r\n"), QByteArray("$pbkdf2-sha256$x$y$z\r\n"), pipe}) {
        SCOPED_TRACE(bad.toStdString());
        // mkfifo fails when the name is taken, so the file of the round before has to go.
        QFile::remove(ts->FilePath("pas.pas"));
        if (bad == pipe)
            ASSERT_EQ(mkfifo(QFile::encodeName(ts->FilePath("pas.pas")).constData(), 0600), 0);
        else
            ts.WriteFile("pas.pas", bad);
        ts.Prompts().History.clear();
        // 973 opens when there is no file at all, so the refusal here shows that a bad file does
        // not fall back to the default.
        Enter("973");
        EXPECT_FALSE(ts->core.SettingsAccess);
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages()[0].contains("\"pas.pas\"")) << Messages()[0].toStdString();
        // Reading the pipe back would wait for a writer, so only its kind is checked: a regular
        // file put in its place would make isFile true.
        if (bad == pipe)
            EXPECT_FALSE(QFileInfo(ts->FilePath("pas.pas")).isFile());
        else
            EXPECT_EQ(ts.ReadFile("pas.pas"), bad);
        window->close();
    }
}

TEST_F(PasswordFixture, TheNewFileIsOnlyEverReadableByItsOwner) {
    // Every state of the folder's files while passwords are changed, seen as it happens: no file
    // of the password's name (its temporary included) may be readable by others at any moment.
    const QString folder = ts->ProgramFolder();
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                                IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB),
              0);
    std::atomic<bool> done = false;
    std::atomic<int> seen = 0, exposed = 0;
    std::thread watcher([&] {
        alignas(inotify_event) char buffer[4096];
        pollfd p{watch, POLLIN, 0};
        // After done is set the loop still runs while events wait, so the last writes are looked
        // at too; the 20 ms limit below lets it notice done when nothing happens.
        while (!done || poll(&p, 1, 0) > 0) {
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // One read can bring several records, each followed by a name of len bytes. The
                // step is taken before the checks, because a continue that skipped it would look
                // at the same record for ever.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->len == 0 || !QByteArray(e->name).startsWith("pas.pas")) continue;
                struct stat sb {};
                if (stat((QFile::encodeName(folder) + "/" + e->name).constData(), &sb) != 0) continue;
                ++seen;
                if (sb.st_mode & (S_IRWXG | S_IRWXO)) ++exposed;
            }
        }
    });
    const PasswordHash hash = HashSettingsPassword(123);
    // A usual mask could hide a mode that is too wide: with 077, a file created as 0666 ends as
    // 0600. With the mask at 0 the file gets just the mode the writer asks for. The mask belongs
    // to the whole process, so it is put back after the loop.
    const mode_t before = umask(0);
    for (int i = 0; i < 50; ++i) {
        QString error;
        QFile::remove(ts->FilePath("pas.pas"));  // each write makes a new file
        EXPECT_TRUE(WritePasswordFile(ts->FilePath("pas.pas"), hash, &error)) << error.toStdString();
    }
    umask(before);
    // The order matters: the thread ends only once done is set, and it reads from watch until it
    // is joined, so the descriptor is closed last.
    done = true;
    watcher.join();
    close(watch);
    // Without a single event looked at, a count of 0 exposed files would prove nothing.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(exposed, 0);
    // Qt reports the current user's rights beside the owner's, so both sets are masked out; a bit
    // left over is a right to execute or one of the group or of others.
    EXPECT_EQ(QFileInfo(ts->FilePath("pas.pas")).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0);
    // A folder that cannot take the file: the failure is said, not hidden.
    QString error;
    EXPECT_FALSE(WritePasswordFile(ts->FilePath("no folder/pas.pas"), hash, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PasswordFixture, StartUpMakesAFileOthersCanReadTheOwnersAlone) {
    struct Case {
        QByteArray File;
        mode_t Mode, After;
    };
    const QByteArray hashed = PasswordFileLine(HashSettingsPassword(973)) + "\r\n";
    // Modes that already shut out the group and others stay as they are, so 0400 does not become
    // 0600. A plain number and a hash are treated alike.
    const Case cases[] = {
        {" 973\r\n", 0644, 0600}, {" 973\r\n", 0660, 0600}, {hashed, 0666, 0600},
        {" 973\r\n", 0600, 0600}, {" 973\r\n", 0400, 0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.Mode, 8).toStdString());
        const QByteArray path = QFile::encodeName(ts->FilePath("pas.pas"));
        ts.WriteFile("pas.pas", c.File);
        ASSERT_EQ(chmod(path.constData(), c.Mode), 0);
        QFile::remove(ts->FilePath("station.log"));
        ASSERT_TRUE(diagnostic_log::Start(ts->ProgramFolder(), ts->platform.Ini, nullptr));
        LoadUnloadPasswordWindow(*ts);  // as start-up reads the file
        diagnostic_log::Stop();
        struct stat sb {};
        ASSERT_EQ(stat(path.constData(), &sb), 0);
        EXPECT_EQ(sb.st_mode & 07777, c.After);
        EXPECT_EQ(ts.ReadFile("pas.pas"), c.File);
        EXPECT_TRUE(SettingsPasswordMatches(*ts, 973));
        const QString log = QString::fromUtf8(ts.ReadFile("station.log"));
        // The line is expected just when the mode changed: 0644 is logged as "had mode 0644",
        // while 0600 and 0400 leave no such line.
        EXPECT_EQ(log.contains("pas.pas had mode 0" + QString::number(c.Mode, 8) + " (others could read it); it is now 0600"),
                  c.After != c.Mode)
            << log.toStdString();
        EXPECT_FALSE(log.contains("973"));
    }
}

TEST(Pbkdf2, MatchesTheStandardTestVectors) {
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 (the first 32 bytes of each key).
    EXPECT_EQ(Pbkdf2Sha256("passwd", "salt", 1).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    // This vector runs 80000 rounds, so an error that shows only when rounds are chained cannot
    // hide behind the single round of the first.
    EXPECT_EQ(Pbkdf2Sha256("Password", "NaCl", 80000).toHex(),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
}

TEST(Pbkdf2, EveryStoredHashStillOpensWithItsNumberOnly) {
    // "pas.pas" lines as stations wrote them, with their random salts and the iteration counts a
    // file may hold; each opens with its own number and with no number next to it.
    const struct {
        int Number;
        const char* Line;
    } stored[] = {
        {973, "$pbkdf2-sha256$20000$7Az/x5baRdUpRrZosW+g2w==$No3+Rd6XN89HCzYP+XT2OeeK6F576rvt2sUOxIE0/98="},
        {0, "$pbkdf2-sha256$20000$NEygzmkUP1sWl4gX51DHtA==$hUoYSk6e4kSylKIw/kCDzYQlfdcuz5ylmghezvfIEEs="},
        {1, "$pbkdf2-sha256$1$CM135+DXkWEU8p1xQed12A==$GZmH+4AM8pk6GOT15a+TTEpvH/KUAObIIxp8aiw/qjE="},
        {-1, "$pbkdf2-sha256$20000$SzHXI2rfJ29pTwPV+LuUDg==$wbk5wt/oVJT1C0HmSZlE+yYmQ/0R0ITBQDJBI0sHpEo="},
        {32767, "$pbkdf2-sha256$2$dz/CNL3tmg80WIAaCOJzDw==$GSnHhV7SndmmCowKMs8gPBbZ75td73ga3Zc3gXA51pk="},
        {-32768,
         "$pbkdf2-sha256$20000$TSFTzuB/UFzLEacbWrvvqA==$FuqBnDeyCvGYlMchnzmPt/C6Dpc2zMW589mL9W1838g="},
        {4711, "$pbkdf2-sha256$100000$xOoK03qXDHjoQ9R56wjcpg==$2dsjdbJzhohXU83WlB47twM24AYOJUk9drKzEec62WQ="},
    };
    QTemporaryDir dir;
    for (const auto& s : stored) {
        SCOPED_TRACE(s.Line);
        const QString path = dir.filePath("pas.pas");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(s.Line) + "\r\n");
        f.close();
        const PasswordFileContent read = ReadPasswordFile(path);
        ASSERT_EQ(read.What, PasswordFileContent::Kind::Hashed);
        EXPECT_TRUE(PasswordHashMatches(read.Hash, s.Number));
        EXPECT_FALSE(PasswordHashMatches(read.Hash, s.Number + 1));
        EXPECT_FALSE(PasswordHashMatches(read.Hash, s.Number - 1));
        // Parsing and writing must be exact opposites: count, salt and key come back as the same
        // text, only without the line end.
        EXPECT_EQ(PasswordFileLine(read.Hash), QByteArray(s.Line));
    }
}
