// `cmake --install` into a temporary prefix: the programs, the default files, the desktop entry
// and the icon; the installed station seeds a new program folder from its own share/station,
// starts offscreen and ends on SIGTERM. A station moved away from its files says so and ends.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include "test_paths.h"
#include "test_support.h"

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QProcessEnvironment Offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

}  // namespace

TEST(InstallE2e, TheInstalledStationStartsOnANewFolderFromItsOwnFiles) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(STATION_CMAKE, {"--install", STATION_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    for (const char* file :
         {"bin/station", "bin/station-simcontroller", "share/station/station.ini", "share/station/set0",
          "share/station/DBases/Out.Mdb", "share/applications/station.desktop",
          "share/icons/hicolor/scalable/apps/station.svg"})
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file;
    EXPECT_TRUE(ReadText(prefix.filePath("share/applications/station.desktop")).contains("\nExec=station\n"));

    const QString folder = prefix.filePath("work/folder");
    // The stone's planning export lies in the new folder, so start-up imports it and asks nothing
    // (without one it would say so, once, in a message).
    QDir().mkpath(folder);
    QFile exported(folder + "/test.txt");
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    exported.write(
        "[NumericalParameters]\r\nSHAPE=Brilliant\r\nVERSION_NUMBER=PLANNER 1 v4\r\n"
        "STONE_FILENAME=R1.ox2z\r\nDIAMETER_MM=3.2\r\n");
    exported.close();
    QProcess station;
    station.setProcessEnvironment(Offscreen());
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(prefix.filePath("bin/station"), {"--folder", folder});
    ASSERT_TRUE(station.waitForStarted(10000));
    const QString log = folder + "/station.log";
    ASSERT_TRUE(WaitUntil([&] { return ReadText(log).contains("the station is ready"); }, 30000))
        << station.readAll().toStdString() << ReadText(log).toStdString();
    ASSERT_EQ(kill(pid_t(station.processId()), SIGTERM), 0);
    ASSERT_TRUE(station.waitForFinished(15000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
    // Seeded from the installed files, not from the source tree.
    EXPECT_TRUE(ReadText(log).contains("default files from " + QDir(prefix.filePath("share/station")).path()))
        << ReadText(log).toStdString();
    EXPECT_EQ(ReadText(folder + "/station.ini"), ReadText(prefix.filePath("share/station/station.ini")));
    EXPECT_TRUE(QFileInfo(folder + "/DBases/Out.Mdb").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/System/Regis.OVK").isFile());

    // The program alone, away from its share/station: a clear message, nothing seeded.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::copy(prefix.filePath("bin/station"), elsewhere.filePath("station")));
    QFile::setPermissions(elsewhere.filePath("station"), QFile::permissions(prefix.filePath("bin/station")));
    QProcess moved;
    moved.setProcessEnvironment(Offscreen());
    moved.start(elsewhere.filePath("station"), {"--folder", elsewhere.filePath("folder")});
    ASSERT_TRUE(moved.waitForFinished(20000));
    EXPECT_EQ(moved.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(moved.readAllStandardError()).contains("default files are not found"));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("folder")));
}
