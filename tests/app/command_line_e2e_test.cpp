// What the two programs say of themselves: `station --help` from a terminal without a display
// names the default program folder and station.ini; `station-simcontroller --help` says what it is
// and how a station is pointed at it, and starts nothing.
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "test_paths.h"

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

}  // namespace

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
        EXPECT_TRUE(said.Out.contains("3 when a station is\nalready running")) << said.Out.toStdString();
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
    EXPECT_TRUE(help.Out.contains(
        "4 when there is no display (none of DISPLAY,\nWAYLAND_DISPLAY or QT_QPA_PLATFORM is set, or the one "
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
