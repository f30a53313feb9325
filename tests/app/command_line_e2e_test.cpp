// What the two programs say of themselves: `station --help` from a terminal without a display
// names the default program folder and station.ini; `station-simcontroller --help` says what it is
// and how a station is pointed at it, and starts nothing.
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <signal.h>

#include "app/program_folder.h"
#include "shell_bytes.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

// A terminal with no display at all, and a home of its own.
QProcessEnvironment NoDisplay(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    return env;
}

struct Said {
    int Status = -1;
    QString Out, Err;
};

// A local X server's socket (/tmp/.X11-unix/X<number>) that closes each connection as it takes it.
class RefusingXServer {
public:
    explicit RefusingXServer(int number) : path_("/tmp/.X11-unix/X" + std::to_string(number)) {
        ::mkdir("/tmp/.X11-unix", 01777);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            return;
        }
        taker_ = std::thread([fd = fd_] {
            for (int taken; (taken = ::accept(fd, nullptr, nullptr)) >= 0;) ::close(taken);
        });
    }
    ~RefusingXServer() {
        if (fd_ < 0) return;
        ::shutdown(fd_, SHUT_RDWR);
        taker_.join();
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool Listening() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
    std::thread taker_;
};

Said RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    Said said;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return said;
    }
    said.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    said.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
    said.Err = QString::fromLocal8Bit(p.readAllStandardError());
    return said;
}

// The station run with arguments and environment variables given as bytes (a name that is not
// UTF-8 cannot pass through a QString): bash makes them with printf.
Said RunWithBytes(const QList<QByteArray>& args, const QMap<QByteArray, QByteArray>& set,
                  const QProcessEnvironment& env, const QByteArray& in = {}) {
    QString script = "args=(); ";
    if (!in.isEmpty()) script += ShellBytes("d", in) + "cd \"$d\" || exit 99; ";
    for (auto it = set.begin(); it != set.end(); ++it)
        script += ShellBytes(QString::fromLatin1(it.key()), it.value()) + "export " + QString::fromLatin1(it.key()) + "; ";
    for (const QByteArray& a : args) script += ShellBytes("a", a) + "args+=(\"$a\"); ";
    script += "exec \"$0\" \"${args[@]}\"";
    return RunProgram("bash", {"-c", script, STATION_BINARY}, env);
}

}  // namespace

// A program folder named with a byte that is not UTF-8 (a Latin-1 "G\xE4" as an older tool names
// it) is refused with the byte named and status 1: Qt would read another name for it, and the
// station would make, seed and run in a third folder. Nothing is made, the folder named keeps what
// it holds. So is a default folder under such an XDG_DATA_HOME or HOME, a relative folder (named
// or the default one) in a current folder whose path holds such a byte, and an empty --folder (which
// would seed the current folder).
TEST(CommandLine, AFolderNamedWithAByteThatIsNotUtf8IsRefusedWithItsByteAndNothingMade) {
    QTemporaryDir top;
    const QByteArray base = QFile::encodeName(top.path());
    const QByteArray named = base + "/G\xe4";
    ASSERT_EQ(::mkdir(named.constData(), 0777), 0);
    const RemovedAtEnd gone{named};
    {
        QFile stone(QFile::decodeName(base) + "/stone");
        ASSERT_TRUE(stone.open(QIODevice::WriteOnly));
        stone.write("a saved stone");
    }
    ASSERT_EQ(::rename((base + "/stone").constData(), (named + "/Out.Mdb").constData()), 0);
    struct Case {
        const char* Label;
        QList<QByteArray> Args;
        QMap<QByteArray, QByteArray> Set;
        QString Said;
        QByteArray In;  // the current folder; empty: the test's
    };
    const QString shown = QFile::decodeName(base) + "/G\\xE4";
    const Case cases[] = {
        {"--folder DIR", {"--folder", named}, {},
         "the program folder \"" + shown + "\" holds the byte E4 (hex) after \"", {}},
        {"--folder=DIR", {"--folder=" + named}, {},
         "the program folder \"" + shown + "\" holds the byte E4 (hex)", {}},
        {"the default folder under XDG_DATA_HOME", {}, {{"XDG_DATA_HOME", named}},
         "the default program folder lies under XDG_DATA_HOME, \"" + shown + "\": it holds the byte E4 (hex)",
         {}},
        {"the default folder under HOME", {}, {{"HOME", named}, {"XDG_DATA_HOME", ""}},
         "the default program folder lies under HOME, \"" + shown + "\": it holds the byte E4 (hex)", {}},
        // The station takes a relative XDG_DATA_HOME as it stands, in the current folder.
        {"the default folder under a relative XDG_DATA_HOME", {}, {{"XDG_DATA_HOME", "rel\xe4"}},
         "the default program folder lies under XDG_DATA_HOME, \"rel\\xE4\": it holds the byte E4 (hex)",
         base},
        {"a relative --folder in such a current folder", {"--folder", "NEW"}, {},
         "the program folder \"NEW\" lies in the current folder \"" + shown +
             "\", whose path holds the byte E4 (hex)",
         named},
        {"the default folder under a relative XDG_DATA_HOME in such a current folder", {},
         {{"XDG_DATA_HOME", "rel"}},
         "the default program folder lies under XDG_DATA_HOME, \"rel\", which lies in the current folder \"" +
             shown + "\", whose path holds the byte E4 (hex)",
         named},
        {"an empty --folder", {"--folder", ""}, {}, "--folder names no folder (its value is empty)", named},
        {"an empty --folder=", {"--folder="}, {}, "--folder names no folder (its value is empty)", named},
    };
    const QList<QByteArray> before = NamesIn(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        QProcessEnvironment env = NoDisplay(top.filePath("home"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const Said said = RunWithBytes(c.Args, c.Set, env, c.In);
        EXPECT_EQ(said.Status, 1) << said.Err.toStdString();
        EXPECT_TRUE(said.Err.startsWith("station: The station cannot start: ")) << said.Err.toStdString();
        EXPECT_TRUE(said.Err.contains(c.Said)) << said.Err.toStdString();
        EXPECT_TRUE(said.Err.contains("nothing was made")) << said.Err.toStdString();
        EXPECT_EQ(NamesIn(base), before);
        EXPECT_EQ(NamesIn(named), QList<QByteArray>{"Out.Mdb"});
    }
}

// A program folder named beyond Latin-1 ("\u03a9", as a home folder in Greek makes the default one) is
// the folder used, and keeps its cycle file: no start says the default cycle file is missing.
TEST(CommandLine, AFolderNamedBeyondLatin1IsUsedAndFindsItsCycleFileAtEveryStart) {
    QTemporaryDir top;
    const QString folder = top.filePath("\u03a9");
    ASSERT_TRUE(SeedProgramFolder(folder, ShareFolder(), nullptr));
    {
        QFile ini(folder + "/station.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[platform]\nprompts=scripted\n");
    }
    auto logged = [&] {
        QFile log(folder + "/station.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(STATION_BINARY, {"--folder", folder});
        ASSERT_TRUE(p.waitForStarted(20000));
        ASSERT_TRUE(WaitUntil([&] { return logged().count("the station is ready") == start || p.state() != QProcess::Running; }));
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().toStdString();
        ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    EXPECT_TRUE(logged().contains("starts on the program folder " + folder)) << logged().toStdString();
    EXPECT_FALSE(logged().contains("OrvDefault.CYS")) << logged().toStdString();
    QFile reg(folder + "/System/Regis.OVK");
    ASSERT_TRUE(reg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(reg.readAll().contains("\r\n[ 149 ] BRUTING_CYCLE_FILE~System/OrvDefault.CYS\r\n"));
    // Only the folder named was made.
    EXPECT_EQ(QDir(top.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"\u03a9"});
}

TEST(CommandLine, StationHelpNamesTheDefaultFolderAndStationIniWithoutADisplay) {
    QTemporaryDir home;
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Said said = RunProgram(STATION_BINARY, {option}, NoDisplay(home.path()));
        EXPECT_EQ(said.Status, 0) << said.Err.toStdString();
        EXPECT_TRUE(said.Out.contains("without --folder that is\n  " + home.path() + "/data/station\n"))
            << said.Out.toStdString();
        EXPECT_TRUE(said.Out.contains("station.ini")) << said.Out.toStdString();
        EXPECT_TRUE(said.Out.contains("--folder <DIR>")) << said.Out.toStdString();
        EXPECT_TRUE(said.Out.simplified().contains("3 when a station is already running")) << said.Out.toStdString();
        EXPECT_TRUE(said.Out.simplified().contains("1 when the default files are not found, the folder cannot be "
                                                   "made or its name is not UTF-8"))
            << said.Out.toStdString();
        // No argument that start-up would drop: a mesh file named on the command line is not offered.
        EXPECT_FALSE(said.Out.contains("mesh", Qt::CaseInsensitive)) << said.Out.toStdString();
        EXPECT_TRUE(said.Out.startsWith("Usage: " STATION_BINARY " [options]\n")) << said.Out.toStdString();
    }
    // Nothing was made: the help starts no station.
    EXPECT_FALSE(QDir(home.path() + "/data/station").exists());
    const Said version = RunProgram(STATION_BINARY, {"--version"}, NoDisplay(home.path()));
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.startsWith("station ")) << version.Out.toStdString();
}

TEST(CommandLine, AStartWithoutADisplaySaysSoAndEndsWithAStatusHelpLists) {
    QTemporaryDir home;
    const Said help = RunProgram(STATION_BINARY, {"--help"}, NoDisplay(home.path()));
    ASSERT_EQ(help.Status, 0) << help.Err.toStdString();
    EXPECT_TRUE(help.Out.simplified().contains(
        "4 when there is no display (none of DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set, or the one "
        "named cannot be used)"))
        << help.Out.toStdString();
    QTemporaryDir folder;
    // With no folder named, with one named, and with a mesh file named after it.
    for (const QStringList& args : {QStringList{}, QStringList{"--folder", folder.path()},
                                    QStringList{"--folder", folder.path(), "stone.dex"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Said said = RunProgram(STATION_BINARY, args, NoDisplay(home.path()));
        EXPECT_EQ(said.Status, 4) << said.Err.toStdString();
        EXPECT_TRUE(said.Err.startsWith("station: there is no display")) << said.Err.toStdString();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            EXPECT_TRUE(said.Err.contains(name)) << name;
        EXPECT_TRUE(said.Out.isEmpty()) << said.Out.toStdString();
    }
    // Nothing was made or seeded, and no log was begun.
    EXPECT_FALSE(QDir(home.path() + "/data/station").exists());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A display that is named but not there: the station's own message naming it and why, status 4,
// never Qt's abort with its advice to reinstall; nothing is made in the program folder.
TEST(CommandLine, ANamedDisplayThatIsNotThereIsSaidAndEndsWithStatusFour) {
    QTemporaryDir home, runtime, folder;
    ASSERT_FALSE(QFileInfo::exists("/tmp/.X11-unix/X199")) << "an X server runs as display :199";
    const QString waylandSocket = runtime.path() + "/wayland-none";
    // What ssh forwarding leaves in DISPLAY when its X server is gone: a TCP display (port
    // 6000 + N) nobody listens on.
    QString gone;
    for (int n = 10; n < 400 && gone.isEmpty(); ++n) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(6000 + n))) gone = QString("localhost:%1.0").arg(n);
    }
    ASSERT_FALSE(gone.isEmpty());
    // An X server that answers and lets nobody in (and so has no screen 5 for anybody): a socket
    // that takes each connection and closes it.
    const RefusingXServer refuses(198);
    const bool refusing = refuses.Listening();
    struct Case {
        const char* Label;
        QMap<QString, QString> Set;
        QStringList Said;  // parts of the message
    };
    const Case cases[] = {
        {"an X display without its server",
         {{"DISPLAY", ":199"}},
         {"DISPLAY=\":199\" (no X server answers there)"}},
        {"a Wayland display without its compositor",
         {{"WAYLAND_DISPLAY", "wayland-none"}},
         {"WAYLAND_DISPLAY=\"wayland-none\" (no Wayland compositor answers there: " + waylandSocket +
          " is missing)"}},
        {"a platform Qt does not have",
         {{"QT_QPA_PLATFORM", "nosuchplatform"}},
         {"QT_QPA_PLATFORM=\"nosuchplatform\" (a platform this Qt does not have; it has ", "offscreen"}},
        {"the X platform named, its display not there",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":199.0"}},
         {"QT_QPA_PLATFORM=\"xcb\" (Qt could not start it), DISPLAY=\":199.0\" (no X server answers there)"}},
        {"an ssh display whose X server is gone", {{"DISPLAY", gone}},
         {"DISPLAY=\"" + gone + "\" (no X server answers there)"}},
        {"a display on another host that nobody serves", {{"DISPLAY", "localhost:199"}},
         {"DISPLAY=\"localhost:199\" (no X server answers there)"}},
        {"the X platform named, no DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}},
         {"QT_QPA_PLATFORM=\"xcb\" (Qt could not start it), DISPLAY is not set"}},
        {"an X server that lets nobody in", {{"DISPLAY", ":198"}},
         {"DISPLAY=\":198\" (the X server there did not let the station in)"}},
        {"a screen the X server may not have", {{"DISPLAY", ":198.5"}},
         {"DISPLAY=\":198.5\" (the X server there has no screen 5, or did not let the station in)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        if (c.Set.value("DISPLAY").startsWith(":198") && !refusing) continue;
        QProcessEnvironment env = NoDisplay(home.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        for (auto it = c.Set.begin(); it != c.Set.end(); ++it) env.insert(it.key(), it.value());
        const Said said = RunProgram(STATION_BINARY, {"--folder", folder.path()}, env);
        EXPECT_EQ(said.Status, 4) << said.Err.toStdString();
        EXPECT_TRUE(said.Err.contains("station: the display named cannot be used: ")) << said.Err.toStdString();
        for (const QString& part : c.Said) EXPECT_TRUE(said.Err.contains(part)) << part.toStdString();
        EXPECT_TRUE(said.Err.contains("Start it in a desktop session, or name a display that is there"))
            << said.Err.toStdString();
        EXPECT_FALSE(said.Err.contains("Reinstalling")) << said.Err.toStdString();
        // The station's message is the last word: Qt's own lines of that moment are not shown.
        EXPECT_EQ(said.Err.trimmed().count('\n'), 0) << said.Err.toStdString();
    }
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_FALSE(QDir(home.path() + "/data/station").exists());
}

// A fatal message of Qt's start that is not the platform plugin's is no display fault: it is said
// as it is (here a warning that QT_FATAL_WARNINGS makes fatal), never as a display that cannot be
// used, and nothing is made in the program folder.
TEST(CommandLine, AFatalMessageOfQtThatIsNoDisplayFaultIsSaidAsItIs) {
    QTemporaryDir home, folder;
    QProcessEnvironment env = NoDisplay(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_FATAL_WARNINGS", "1");
    env.insert("QT_SCALE_FACTOR_ROUNDING_POLICY", "Bogus");
    const Said said = RunProgram(STATION_BINARY, {"--folder", folder.path()}, env);
    EXPECT_NE(said.Status, 0) << said.Err.toStdString();
    EXPECT_NE(said.Status, 4) << said.Err.toStdString();
    EXPECT_TRUE(said.Err.contains("Unknown scale factor rounding policy: Bogus")) << said.Err.toStdString();
    EXPECT_FALSE(said.Err.contains("the display named cannot be used")) << said.Err.toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST(CommandLine, SimulatedControllerHelpSaysHowAStationUsesIt) {
    QTemporaryDir home;
    const Said said = RunProgram(STATION_SIMCONTROLLER, {"--help"}, NoDisplay(home.path()));
    EXPECT_EQ(said.Status, 0) << said.Err.toStdString();
    EXPECT_TRUE(said.Out.contains("simulated controller of the bruting machine")) << said.Out.toStdString();
    EXPECT_TRUE(said.Out.contains("  [platform]\n  controller=serial\n  serial_device="))
        << said.Out.toStdString();
    EXPECT_TRUE(said.Out.contains("  rotate on|off")) << said.Out.toStdString();
    // It opened no pseudo-terminal: its first line would name one.
    EXPECT_FALSE(said.Out.startsWith("/dev/")) << said.Out.toStdString();
}
