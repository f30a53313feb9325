// A signal ends the station as its Exit does. The station program runs on the simulated
// controller behind a pseudo-terminal and on Qt's VNC platform, whose keyboard the test uses to
// start a CUT job ("c"); SIGTERM mid-run must send the stop characters of Exit and save the
// settings register before the program ends.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

#include "app/program_folder.h"
#include "sim_controller_program.h"
#include "test_paths.h"
#include "test_support.h"
#include "vnc_keyboard.h"

namespace {

bool LogSays(const QString& folder, const QString& text) {
    QFile log(folder + "/station.log");
    return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
}

}  // namespace

TEST(ExitSignalE2e, SigtermMidRunSendsTheStopCharactersOfExitAndSavesTheRegister) {
    SimControllerProgram sim;
    ASSERT_TRUE(sim.Started()) << sim.Output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(SeedProgramFolder(dir.path(), ShareFolder(), nullptr));
    {
        QFile ini(dir.filePath("station.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[platform]\ncontroller=serial\nserial_device=%1\nprompts=scripted\n")
                      .arg(sim.Device())
                      .toUtf8());
    }
    const int port = FreePort();
    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", QString("vnc:port=%1:size=1280x1024").arg(port));
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(STATION_BINARY, {"--folder", dir.path()});
    ASSERT_TRUE(station.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return LogSays(dir.path(), "the station is ready"); }))
        << station.readAll().toStdString();
    VncKeyboard keyboard;
    ASSERT_TRUE(keyboard.Connect(port, 10000));
    // "c" starts a CUT job: the controller gets START's characters, then the run's feed pulses.
    keyboard.Type('c');
    ASSERT_TRUE(WaitUntil([&] { return sim.Received().contains("011111K"); }))
        << sim.Output().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return sim.Received().section("011111K", 1).size() >= 8; }));
    const QString registerFile = dir.filePath("System/Regis.OVK");
    const QDateTime savedBefore = QFileInfo(registerFile).lastModified();
    QThread::msleep(1100);  // a later save shows in the file's time

    ASSERT_EQ(kill(pid_t(station.processId()), SIGTERM), 0);
    ASSERT_TRUE(station.waitForFinished(15000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
    // Exit: RESET ("7", "J", the stroke motor "222", "J", the encoder's "C") and "9", then the
    // main window's unload with the same once more; "9" is the last character on the line.
    ASSERT_TRUE(WaitUntil([&] { return sim.Received().endsWith("9"); }));
    const QString afterRun = sim.Received().section("011111K", 1);
    EXPECT_TRUE(afterRun.endsWith("7J222JC97J222JC9")) << afterRun.right(60).toStdString();
    EXPECT_GT(QFileInfo(registerFile).lastModified(), savedBefore);
    EXPECT_TRUE(LogSays(dir.path(), "signal 15"));
}

// A new folder has no planning export: start-up's load stops at its message about the settings
// files. SIGTERM answers that message as nobody there would, lets the load finish and runs Exit
// at once: the stop characters, then the register saved, well before the load's own wait for
// the end of start-up would give up.
TEST(ExitSignalE2e, SigtermWithTheStartupMessageOpenClosesItAndRunsExit) {
    SimControllerProgram sim;
    ASSERT_TRUE(sim.Started()) << sim.Output().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(SeedProgramFolder(dir.path(), ShareFolder(), nullptr));
    {
        QFile ini(dir.filePath("station.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[platform]\ncontroller=serial\nserial_device=%1\n").arg(sim.Device()).toUtf8());
    }
    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(STATION_BINARY, {"--folder", dir.path()});
    ASSERT_TRUE(station.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return LogSays(dir.path(), "message \"Settings\" is shown"); }))
        << station.readAll().toStdString();
    EXPECT_FALSE(LogSays(dir.path(), "the station is ready"));
    const int sentBefore = int(sim.Received().size());
    const QString registerFile = dir.filePath("System/Regis.OVK");
    const QDateTime savedBefore = QFileInfo(registerFile).lastModified();
    QThread::msleep(1100);  // a later save shows in the file's time

    ASSERT_EQ(kill(pid_t(station.processId()), SIGTERM), 0);
    ASSERT_TRUE(station.waitForFinished(15000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
    EXPECT_TRUE(LogSays(dir.path(), "the open message \"Settings\" is closed unattended"));
    EXPECT_TRUE(LogSays(dir.path(), "the station is ready"));
    // Exit's RESET and "9", then the unload's, after what was sent while the message was open.
    ASSERT_TRUE(WaitUntil([&] { return sim.Received().endsWith("9"); })) << sim.Output().toStdString();
    EXPECT_TRUE(sim.Received().mid(sentBefore).endsWith("7J222JC97J222JC9"))
        << sim.Received().mid(sentBefore).toStdString();
    EXPECT_GT(QFileInfo(registerFile).lastModified(), savedBefore);
}
