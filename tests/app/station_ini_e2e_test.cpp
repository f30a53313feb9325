// "station.ini" is read once, as the station starts, with its type checked: a named pipe in its
// place is named at start-up and no later reader (the data file's folders, the results database,
// the panels) opens it, so nothing waits on it.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "records/database_services.h"
#include "app/program_folder.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

// Watches a named pipe from another thread: whenever a reader has it open, the watcher opens
// it for writing and closes it at once, which lets the reader go on (with nothing read), and
// notes that a reader came.
class PipeWatch {
public:
    explicit PipeWatch(QByteArray path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    ~PipeWatch() {
        done_ = true;
        thread_.join();
    }
    bool ReaderCame() const { return readerCame_; }

private:
    void Watch() {
        while (!done_) {
            const int fd = open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerCame_ = true;
                close(fd);
            }
            usleep(20000);
        }
    }
    QByteArray path_;
    std::atomic<bool> done_{false}, readerCame_{false};
    std::thread thread_;
};

// The station started on a new program folder with this station.ini, its log written into the
// folder, up to its main window.
struct StartedOn {
    QTemporaryDir dir;
    std::unique_ptr<Station> st;
    bool Start(const QByteArray& ini) {
        if (!SeedProgramFolder(dir.path(), ShareFolder(), nullptr)) return false;
        QFile file(dir.filePath("station.ini"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini) != ini.size())
            return false;
        file.close();
        PlatformConfig config = PlatformConfig::Load(dir.path());
        config.Printing = "none";
        if (!diagnostic_log::Start(dir.path(), config.Ini, &config.Problems)) return false;
        st = std::make_unique<Station>(dir.path(), Platform::Create(config));
        WireStation(*st);
        return LoadMainWindow(*st);
    }
    // The texts of the boxes shown under this title.
    QStringList Shown(const QString& title) const {
        QStringList texts;
        for (const auto& p : static_cast<ScriptedPrompts&>(*st->platform.Ask).History)
            if (p.Title == title) texts << p.Text;
        return texts;
    }
    // Ends the station and its log; what the log holds.
    QString Logged() {
        UnloadMainWindow(*st);
        diagnostic_log::Stop();
        QFile log(dir.filePath("station.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
};

// Each line said is in the text, in the order given.
void ExpectSaidInOrder(const QString& text, const QStringList& said) {
    for (const QString& line : said)
        EXPECT_TRUE(text.contains(line)) << text.toStdString() << "\n" << line.toStdString();
    for (qsizetype i = 1; i < said.size(); ++i)
        EXPECT_LT(text.indexOf(said[i - 1]), text.indexOf(said[i])) << i;
}

}  // namespace

TEST(StationIniE2e, ANamedPipeInItsPlaceIsNamedAtStartUpAndNeverRead) {
    TestStation ts;
    const QByteArray pipe = QFile::encodeName(ts.Folder.filePath("station.ini"));
    QFile::remove(ts.Folder.filePath("station.ini"));
    ASSERT_EQ(mkfifo(pipe.constData(), 0644), 0);
    PipeWatch watch(pipe);
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::CreateSimulated());
    WireStation(*ts.St);
    Station& st = *ts;
    ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
    ASSERT_TRUE(LoadMainWindow(st));
    auto& prompts = ts.Prompts();
    ASSERT_EQ(prompts.History.size(), 1u);
    EXPECT_TRUE(prompts.History[0].Text.contains("\"station.ini\": it is not a regular file"))
        << prompts.History[0].Text.toStdString();

    // A save: the data file with its backup folder, the results database's row.
    st.core.DelayNanosPerCount = 0;
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[4] = "k9", boxes[5] = "l3", boxes[6] = "12";
    prompts.History.clear();
    prompts.Answers = {PromptAnswer::Yes};
    QTest::keyClick(&GetMain1(st), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(ts.ReadFile("STONES.dpf").size(), 2008);
    EXPECT_EQ(FindValuesRecords(st, "K9", "", ""), QStringList{"1"});
    UnloadMainWindow(st);
    EXPECT_FALSE(watch.ReaderCame()) << "something opened station.ini after start-up";
}

TEST(StationIniE2e, ALinkInItsPlaceThatLeadsNowhereIsNamedAndTheStartGoesOn) {
    // The station program itself, on a folder whose station.ini is a link round in a loop or to a
    // file that is not there. The start-up message names the file; the link stays.
    for (const char* target : {"station.ini", "gone/station.ini"}) {
        SCOPED_TRACE(target);
        QTemporaryDir dir;
        ASSERT_TRUE(SeedProgramFolder(dir.path(), ShareFolder(), nullptr));
        const QString ini = dir.filePath("station.ini");
        ASSERT_TRUE(QFile::remove(ini));
        ASSERT_EQ(symlink(target, QFile::encodeName(ini).constData()), 0);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(STATION_BINARY, {"--folder", dir.path()});
        ASSERT_TRUE(p.waitForStarted(20000));
        // The start-up message waits for the operator: the log says what it names.
        QString logged;
        for (int i = 0; i < 400 && !logged.contains("\"station.ini\": "); ++i) {
            if (p.waitForFinished(50)) break;
            QFile log(dir.filePath("station.log"));
            if (log.open(QIODevice::ReadOnly)) logged = QString::fromUtf8(log.readAll());
        }
        EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(logged.contains("\"station.ini\": ")) << logged.toStdString();
        EXPECT_TRUE(logged.contains("its defaults are in use")) << logged.toStdString();
        p.kill();
        p.waitForFinished(20000);
        EXPECT_TRUE(QFileInfo(ini).isSymLink());
        EXPECT_EQ(QFileInfo(ini).symLinkTarget(), QDir(dir.path()).absoluteFilePath(target));
    }
}

// An administrator's station.ini with a misspelt section, a section in capitals, a commented
// section line and bad values: the start-up "Settings" box and station.log name each line with
// the name meant or the values its key takes and the default that stands, and the station goes
// on with those defaults (the simulated camera, the backup folder "zov").
TEST(StationIniE2e, AMisspeltSectionAndBadValuesAreNamedInTheSettingsBoxAndTheLogByTheirLines) {
    StartedOn started;
    ASSERT_TRUE(
        started.Start("[platform]\n"                          // 1
                      "prompts=scripted\n"                    // 2
                      "camera=files\n"                        // 3
                      "camera_folder=pictures\n"              // 4
                      "[databse]\n"                           // 5
                      "host=db.example\n"                     // 6
                      "database=stations\n"                   // 7
                      "[Records]\n"                           // 8
                      "backup_folder=/srv/zov\n"              // 9
                      "[records]\n"                           // 10
                      "backup_folder=zov # the old copies\n"  // 11
                      ";[database]\n"                         // 12
                      "timeout=5 # seconds\n"                 // 13
                      "user=station\n"                        // 14
                      "[bruting]\n"                           // 15
                      "web_address=ftp://x\n"));              // 16
    Station& st = *started.st;
    auto& prompts = static_cast<ScriptedPrompts&>(*st.platform.Ask);
    ASSERT_EQ(prompts.History.size(), 1u);
    const QString box = prompts.History[0].Text;
    EXPECT_EQ(prompts.History[0].Title, "Settings");
    const QStringList said = {
        "line 3 \"camera=files\" is not used: camera_folder (line 4) names \"" +
            QDir(started.dir.path()).absoluteFilePath("pictures") +
            "\", which is no folder or picture; [platform] camera keeps its default, sim",
        "line 5 \"[databse]\" is not used, nor the keys below it (lines 6 and 7): station.ini has no section "
        "[databse] (did you mean [database]?); [database] host keeps its default, empty (the SQLite file)",
        "line 8 \"[Records]\" is not used, nor the keys below it (line 9): station.ini has no section "
        "[Records] "
        "(did you mean [records]?); [records] backup_folder keeps its default, zov",
        "line 11 \"backup_folder=zov # the old copies\" is not used: its value holds \" #\"",
        "line 13 \"timeout=5 # seconds\" is not used: its value holds \" #\"",
        "line 14 \"user=station\" is not used: [records] has no key user; user is a key of [database], whose "
        "section line 12 \";[database]\" is a comment; [database] user keeps its default, empty",
        "line 16 \"web_address=ftp://x\" is not used: [bruting] web_address takes a web address that starts "
        "with "
        "http:// or https://; it keeps its default, empty (none)",
    };
    // In the order of the lines.
    ExpectSaidInOrder(box, said);
    // The station goes on with the defaults.
    EXPECT_NE(st.platform.SimCamera, nullptr);
    EXPECT_EQ(st.platform.Ini.Value("records/backup_folder"), "zov");
    EXPECT_EQ(ValuesDatabaseConfig::Load(st).TimeoutSeconds, 3);
    ExpectSaidInOrder(started.Logged(), said);
}

// Lines that are not used under good lines of the same keys: the "Settings" box and station.log
// name, for each, the value in force and the line that sets it, and the station uses that value.
TEST(StationIniE2e, ALineThatIsNotUsedNamesInTheSettingsBoxAndTheLogTheValueInForceThatTheStationUses) {
    StartedOn started;
    ASSERT_TRUE(
        started.Start("[platform]\n"               // 1
                      "prompts=scripted\n"         // 2
                      "[database]\n"               // 3
                      "host=localhost\n"           // 4
                      "hots=db2.example\n"         // 5
                      "timeout=7\n"                // 6
                      "timeout=0\n"                // 7
                      "[Database]\n"               // 8
                      "host=db3.example\n"         // 9
                      "[records]\n"                // 10
                      "backup_folder=mine\n"       // 11
                      "backup_folder=c:\\old\\\n"  // 12
                      "\n"                         // 13 (a "\" carries nothing on over it)
                      "[log]\n"                    // 14
                      "level=loud\n"               // 15
                      "level=warning\n"));         // 16
    Station& st = *started.st;
    // The one "Settings" box (the results database's own box names its host without a database).
    const QStringList boxes = started.Shown("Settings");
    ASSERT_EQ(boxes.size(), 1);
    const QString box = boxes[0];
    const QStringList said = {
        "line 4 \"host=localhost\": [database] names a host but no database or no user",
        "line 5 \"hots=db2.example\" is not used: [database] has no key hots (did you mean host?); "
        "[database] host "
        "stays localhost (line 4)",
        "line 7 \"timeout=0\" is not used: [database] timeout takes a whole number from 1 to 60; it stays 7 "
        "(line 6)",
        "line 8 \"[Database]\" is not used, nor the keys below it (line 9): station.ini has no section "
        "[Database] "
        "(did you mean [database]?); [database] host stays localhost (line 4)",
        "line 12 \"backup_folder=c:\\old\\\" is not used: its value ends in \"\\\", which may be read as "
        "carrying "
        "it on into the next line; its key stays mine (line 11).",
        "line 15 \"level=loud\" is not used: [log] level takes debug, info, warning, critical or off; it is "
        "warning "
        "(line 16)",
    };
    ExpectSaidInOrder(box, said);
    EXPECT_FALSE(box.contains("default")) << box.toStdString();
    // What the station uses is what the box names.
    EXPECT_EQ(st.platform.Ini.Value("database/host"), "localhost");
    EXPECT_EQ(ValuesDatabaseConfig::Load(st).TimeoutSeconds, 7);
    EXPECT_EQ(st.platform.Ini.Value("records/backup_folder"), "mine");
    EXPECT_EQ(st.platform.Ini.Value("log/level"), "warning");
    ExpectSaidInOrder(started.Logged(), said);
}
