// `cmake --install` into a temporary prefix: the programs (stripped; the simulated controller as a
// helper in libexec), the default files, the desktop entry and its icons; the installed station
// seeds a new program folder from its own share/station, starts offscreen and ends on SIGTERM; the
// README's uninstall line then removes the installation and its folders, and leaves the program
// folder and what is not ours. A station moved away from its files says so and ends.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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

TEST(InstallE2e, TheInstalledStationStartsOnANewFolderFromItsOwnFilesAndUninstallsCleanly) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(STATION_CMAKE, {"--install", STATION_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    for (const char* file :
         {"bin/station", "libexec/station/station-simcontroller", "share/station/station.ini",
          "share/station/set0", "share/station/DBases/Out.Mdb", "share/applications/station.desktop",
          "share/icons/hicolor/scalable/apps/station.svg"})
        EXPECT_TRUE(QFileInfo(prefix.filePath(file)).isFile()) << file;
    EXPECT_TRUE(ReadText(prefix.filePath("share/applications/station.desktop")).contains("\nExec=station\n"));
    // The simulated controller is a helper program, not on the user's PATH.
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath("bin/station-simcontroller")));
    // The icon in the sizes a desktop looks for, beside the drawing.
    for (const int size : {48, 256}) {
        const QImage icon(prefix.filePath(QString("share/icons/hicolor/%1x%1/apps/station.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    // The programs are installed without their symbols and debug information.
    for (const char* program : {"bin/station", "libexec/station/station-simcontroller"}) {
        QProcess readelf;
        readelf.start("readelf", {"-S", "-W", prefix.filePath(program)});
        ASSERT_TRUE(readelf.waitForFinished(20000)) << "readelf (binutils) is needed";
        const QString sections = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        ASSERT_TRUE(sections.contains(".text")) << program;
        EXPECT_FALSE(sections.contains(".symtab") || sections.contains(".debug_")) << program << "\n"
                                                                                   << sections.toStdString();
    }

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

    // The README's uninstall line, run in the source folder (on the manifest of this build, where
    // another preset builds elsewhere than build/).
    const QString source = QDir::cleanPath(STATION_TEST_DATA "/../..");
    const QString readme = ReadText(source + "/README.md");
    const qsizetype at = readme.indexOf("- **Uninstall**: `");
    ASSERT_GE(at, 0);
    const qsizetype from = readme.indexOf('`', at) + 1;
    QString line = readme.mid(from, readme.indexOf('`', from) - from);
    if (QDir(STATION_BUILD_DIR).canonicalPath() != QDir(source + "/build").canonicalPath())
        line += " " + QString(STATION_BUILD_DIR) + "/install_manifest.txt";
    // A desktop entry of another program shares a folder with ours.
    QFile other(prefix.filePath("share/applications/other.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    QProcess uninstall;
    uninstall.setWorkingDirectory(source);
    uninstall.setProcessChannelMode(QProcess::MergedChannels);
    uninstall.start("bash", {"-c", line});
    ASSERT_TRUE(uninstall.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(uninstall.readAll());
    EXPECT_EQ(uninstall.exitCode(), 0) << line.toStdString() << "\n" << said.toStdString();
    // Left: the program folder with the station's data, and the other program's entry.
    QStringList left;
    QDirIterator it(prefix.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    const QDir root(prefix.path());
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (!path.startsWith("work/folder/")) left << path;
    }
    left.sort();
    EXPECT_EQ(left, (QStringList{"share", "share/applications", "share/applications/other.desktop", "work",
                                 "work/folder"}))
        << said.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/DBases/Out.Mdb").isFile());
}
