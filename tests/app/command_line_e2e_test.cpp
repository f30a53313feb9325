// What the two programs say of themselves: `station --help` from a terminal without a display
// names the default program folder and station.ini; `station-simcontroller --help` says what it is
// and how a station is pointed at it, and starts nothing.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        "4 when there is no display (none of DISPLAY,\nWAYLAND_DISPLAY or QT_QPA_PLATFORM is set)"))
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
