// One station per program folder: a second start says that one is already running there and ends
// with a failure, as does a lock that cannot be made. The station program itself is started.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/program_folder.h"
#include "test_paths.h"

namespace {

// A seeded program folder whose prompts are scripted, so no message box waits for a key.
void SeedScripted(const QString& folder, const QByteArray& platformKeys = {}) {
    ASSERT_TRUE(SeedProgramFolder(folder, ShareFolder(), nullptr));
    QFile ini(folder + "/station.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[platform]\nprompts=scripted\n" + platformKeys);
}

QProcessEnvironment Offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Starts the station on the folder and waits until its own lock names it.
void StartStation(QProcess& p, const QString& folder) {
    p.setProcessEnvironment(Offscreen());
    p.start(STATION_BINARY, {"--folder", folder});
    ASSERT_TRUE(p.waitForStarted(20000));
    qint64 holder = 0;
    QString host, application;
    for (int i = 0; i < 400 && holder != p.processId(); ++i) {
        if (p.waitForFinished(50)) break;
        QLockFile(folder + "/.station.lock").getLockInfo(&holder, &host, &application);
    }
    ASSERT_EQ(holder, p.processId()) << p.readAllStandardError().toStdString();
}

// The folder's station.log once it holds `said` (the lock is taken before the log starts), or
// as it is when the station ended first.
QString LogOnceItSays(QProcess& p, const QString& folder, const QString& said) {
    QString logged;
    for (int i = 0; i < 400 && !logged.contains(said); ++i) {
        QFile log(folder + "/station.log");
        if (log.open(QIODevice::ReadOnly)) logged = QString::fromUtf8(log.readAll());
        if (!logged.contains(said) && p.waitForFinished(50)) break;
    }
    return logged;
}

}  // namespace

TEST(SingleInstance, ASecondStationOnTheFolderSaysSoAndFails) {
    QTemporaryDir dir;
    // The parallel port is the first station's: the second one never tries it.
    SeedScripted(dir.path(), "port_io=ppdev\nport_device=" + dir.filePath("parport0").toUtf8() + "\n");
    QLockFile first(dir.path() + "/.station.lock");
    ASSERT_TRUE(first.tryLock(0));
    QProcess p;
    p.setProcessEnvironment(Offscreen());
    p.start(STATION_BINARY, {"--folder", dir.path()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 3);
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(said.contains("already running in this program folder: " + QDir(dir.path()).absolutePath() +
                              " (process " + QString::number(QCoreApplication::applicationPid()) + ")"))
        << said.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/System/Regis.OVK"));  // it never loaded
    // The running station's log gets the second start's one line, none of its start-up or devices.
    QFile log(dir.filePath("station.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    const QStringList lines = logged.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << logged.toStdString();
    EXPECT_TRUE(lines[0].contains("already running in this program folder: another station (process " +
                                  QString::number(QCoreApplication::applicationPid()) +
                                  ") holds the program folder"))
        << logged.toStdString();
    // The first station keeps its lock.
    EXPECT_TRUE(first.isLocked());
    EXPECT_TRUE(QFile::exists(dir.path() + "/.station.lock"));
}

TEST(SingleInstance, ALockThatCannotBeMadeIsSaidAndFails) {
    QTemporaryDir dir;
    SeedScripted(dir.path());
    QProcess p;
    p.setProcessEnvironment(Offscreen());
    QString program = STATION_BINARY;
    QStringList args{"--folder", dir.path()};
    if (geteuid() == 0) {
        // Root writes anywhere: run the station as nobody on a folder only root may write.
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (setpriv.isEmpty()) GTEST_SKIP() << "running as root without setpriv";
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = setpriv;
        QProcessEnvironment env = Offscreen();
        env.insert("HOME", dir.path());
        env.insert("XDG_RUNTIME_DIR", dir.path());
        p.setProcessEnvironment(env);
        // nobody must reach the binary and read the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
        for (QString d = QFileInfo(STATION_BINARY).absolutePath(); d != "/"; d = QFileInfo(d).absolutePath())
            if (!(QFile::permissions(d) & QFile::ExeOther))
                GTEST_SKIP() << "nobody cannot reach " << d.toStdString();
    } else {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    }
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2) << p.readAllStandardError().toStdString();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(SingleInstance, SomethingElseInTheLockFilesPlaceIsSaidAndFails) {
    // Only a lock that a live station holds is a second station; a folder or a named pipe of the
    // lock file's name ends the start with a failure, and stays as it was.
    struct Case {
        const char* Name;
        std::function<bool(const QString&)> Make;
        std::function<bool(const QFileInfo&)> Kept;
    } cases[] = {
        {"a folder", [](const QString& path) { return QDir().mkpath(path); },
         [](const QFileInfo& fi) { return fi.isDir(); }},
        {"a named pipe",
         [](const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0644) == 0; },
         [](const QFileInfo& fi) { return fi.exists() && !fi.isFile() && !fi.isDir(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        SeedScripted(dir.path());
        const QString lock = dir.path() + "/.station.lock";
        ASSERT_TRUE(c.Make(lock));
        QProcess p;
        p.setProcessEnvironment(Offscreen());
        p.start(STATION_BINARY, {"--folder", dir.path()});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(c.Kept(QFileInfo(lock)));
        EXPECT_FALSE(QFile::exists(dir.path() + "/System/Regis.OVK"));  // it never loaded
    }
}

TEST(SingleInstance, ALockFileNoLiveStationHoldsIsTakenOver) {
    // A power cut leaves the lock file empty or half written: no station holds it, so the start
    // takes it over, says so in its log and runs.
    for (const QByteArray& left : {QByteArray(), QByteArray("\x01\xff garbage\n\n", 12)}) {
        SCOPED_TRACE(left.toHex().toStdString());
        QTemporaryDir dir;
        SeedScripted(dir.path());
        const QString lock = dir.path() + "/.station.lock";
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(left);
        f.close();
        QProcess p;
        // The running station's own lock names it.
        ASSERT_NO_FATAL_FAILURE(StartStation(p, dir.path()));
        const QString logged = LogOnceItSays(p, dir.path(), "a stale lock, taken over");
        EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(
            logged.contains("held no station's name and no station held it: a stale lock, taken over"))
            << logged.toStdString();
        // Ended at once: a signal in the middle of start-up is not what this case is about.
        p.kill();
        p.waitForFinished(20000);
    }
}

TEST(SingleInstance, ALockCopiedWithTheFolderWhileItsStationRanIsTakenOver) {
    // A program folder copied while its station runs carries the lock file, which names a live
    // process of this computer (here this test's, holding the lock of the first folder): the copy
    // is no second station of the folder, so it takes the lock over, says so in its log and runs.
    QTemporaryDir original, copy;
    QLockFile first(original.path() + "/.station.lock");
    ASSERT_TRUE(first.tryLock(0));
    SeedScripted(copy.path());
    const QString lock = copy.path() + "/.station.lock";
    ASSERT_TRUE(QFile::copy(original.path() + "/.station.lock", lock));
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(StartStation(p, copy.path()));
    const QString logged = LogOnceItSays(p, copy.path(), "a stale lock, taken over");
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(logged.contains(QString("the lock file %1 names process %2 (")
                                    .arg(lock)
                                    .arg(QCoreApplication::applicationPid())))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("which runs but does not hold it (a lock copied with the program folder)"))
        << logged.toStdString();
    // The first folder's lock stays its holder's.
    EXPECT_TRUE(first.isLocked());
    p.kill();
    p.waitForFinished(20000);
}

TEST(SingleInstance, TheLockOfAStationThatWasKilledIsTakenOverAndLogged) {
    QTemporaryDir dir;
    SeedScripted(dir.path());
    const QString lock = dir.path() + "/.station.lock";
    QProcess killed;
    ASSERT_NO_FATAL_FAILURE(StartStation(killed, dir.path()));
    const qint64 killedPid = killed.processId();
    killed.kill();  // as a crash or a power cut leaves it: the lock file stays, naming the process
    ASSERT_TRUE(killed.waitForFinished(20000));
    ASSERT_TRUE(QFileInfo(lock).isFile());
    QProcess next;
    ASSERT_NO_FATAL_FAILURE(StartStation(next, dir.path()));
    const QString logged = LogOnceItSays(next, dir.path(), "which no longer runs");
    EXPECT_EQ(next.state(), QProcess::Running) << next.readAllStandardError().toStdString();
    EXPECT_TRUE(logged.contains(
        QString("the lock file %1 was left by process %2 (station on ").arg(lock).arg(killedPid)))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("which no longer runs: a stale lock, taken over")) << logged.toStdString();
    next.kill();
    next.waitForFinished(20000);
}

TEST(SingleInstance, AnUnreadableLockFileALiveProcessHoldsIsKept) {
    QTemporaryDir dir;
    SeedScripted(dir.path());
    const QByteArray lock = QFile::encodeName(dir.path() + "/.station.lock");
    const int fd = open(lock.constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "garbage", 7), 7);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as a station holds its lock file
    QProcess p;
    p.setProcessEnvironment(Offscreen());
    p.start(STATION_BINARY, {"--folder", dir.path()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2) << p.readAllStandardError().toStdString();
    QFile kept(dir.path() + "/.station.lock");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "garbage");
    EXPECT_FALSE(QFile::exists(dir.path() + "/System/Regis.OVK"));  // it never loaded
    close(fd);
}
