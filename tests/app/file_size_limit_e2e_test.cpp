// The station program under a limit on the size of the files it writes (`ulimit -f`): a save that
// meets the limit fails with the messages of a failed write, and the station goes on. The program
// runs as a child process with the limit set and SIGXFSZ at its default, as a station started
// from a login shell has it (this test program's own disposition is not passed on). The save is
// typed over Qt's VNC platform: "V" for the Entry Window, Alt+S for its SAVE.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "../records/record_fixture.h"
#include "app/program_folder.h"
#include "base/result_record.h"
#include "test_paths.h"
#include "test_support.h"
#include "vnc_keyboard.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString Log(const QString& folder) { return QString::fromUtf8(ReadAll(folder + "/station.log")); }

}  // namespace

TEST(FileSizeLimitE2e, ASaveThatMeetsTheLimitFailsWithItsMessagesAndTheStationGoesOn) {
    constexpr int RecordLength = 2008;
    constexpr int Records = 60;
    enum class Meets { RecordWrite, WholeBackup, BackupAppend };
    struct Case {
        const char* Name;
        Meets Where;
        qint64 LimitFromSize;  // the limit, from the data file's size
    };
    const std::vector<Case> cases = {
        {"the record's write (the limit 1000 bytes past the file)", Meets::RecordWrite, 1000},
        {"the backup's whole copy (the limit inside the file)", Meets::WholeBackup, -3000},
        {"the backup's append to a copy of the file's first half", Meets::BackupAppend, -3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(SeedProgramFolder(dir.path(), ShareFolder(), nullptr));
        // Saves without "Save ?" (settings slot 44, "D' Ask"); the messages are answered unseen.
        QByteArray settings = ReadAll(dir.filePath("CLRS"));
        ASSERT_GE(settings.size(), 92);
        settings[88] = 1;
        settings[89] = 0;
        // "ORACLE.BAT" after each save (settings slot 34, "Oracle"): it notes the signals the
        // programs the station starts ignore.
        settings[68] = 1;
        settings[69] = 0;
        ASSERT_TRUE(WriteAll(dir.filePath("CLRS"), settings));
        ASSERT_TRUE(
            WriteAll(dir.filePath("ORACLE.BAT"), "grep '^SigIgn:' /proc/$$/status > started_ignores.txt\n"));
        ASSERT_TRUE(WriteAll(dir.filePath("station.ini"), "[platform]\nprompts=scripted\n"));
        QByteArray data;
        for (int i = 1; i <= Records; ++i) {
            ResultRecord r;
            r.SetCut7(0, "K" + QString::number(i));
            r.SetCut7(1, QStringLiteral("L1"));
            r.SetCut7(2, QString::number(i));
            data += r.Bytes();
        }
        ASSERT_TRUE(WriteAll(dir.filePath("STONES.dpf"), data));
        const QByteArray half = data.left(Records / 2 * RecordLength);
        if (c.Where == Meets::BackupAppend) {
            ASSERT_TRUE(QDir(dir.path()).mkpath("zov"));
            ASSERT_TRUE(WriteAll(dir.filePath("zov/STONES.dpf"), half));
            // Named by its owner file as this data file's copy (one that none names could be anyone's).
            const QString path = QFileInfo(dir.filePath("STONES.dpf")).canonicalFilePath();
            ASSERT_TRUE(WriteAll(dir.filePath("zov/STONES.owner"),
                                 (fixtures::BackupOwnerMark(path) + "\npath=" + path + "\n").toUtf8()));
        }

        const rlim_t limit = rlim_t(data.size() + c.LimitFromSize);
        const int port = FreePort();
        QProcess station;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", QString("vnc:port=%1:size=1280x1024").arg(port));
        station.setProcessEnvironment(env);
        station.setProcessChannelMode(QProcess::MergedChannels);
        station.setChildProcessModifier([limit] {
            const rlimit size{limit, limit}, noCore{0, 0};
            setrlimit(RLIMIT_FSIZE, &size);
            setrlimit(RLIMIT_CORE, &noCore);
            // As a login shell starts it: an ignored SIGXFSZ of this test program is not passed on.
            ::signal(SIGXFSZ, SIG_DFL);
        });
        station.start(STATION_BINARY, {"--folder", dir.path()});
        ASSERT_TRUE(station.waitForStarted(10000));
        ASSERT_TRUE(WaitUntil([&] { return Log(dir.path()).contains("the station is ready"); }))
            << station.readAll().toStdString();
        VncKeyboard keyboard;
        ASSERT_TRUE(keyboard.Connect(port, 10000));
        // "V" shows the Entry Window (and gives it the keyboard), Alt+S is its SAVE.
        keyboard.Type('V');
        ProcessEventsFor(500);
        keyboard.TypeWith(VncKeyboard::AltKey, 's');
        const QString said = c.Where == Meets::RecordWrite
                                 ? "the stone was not saved in the data file: File too large"
                                 : "could not be copied to the backup folder";
        EXPECT_TRUE(WaitUntil(
            [&] { return Log(dir.path()).contains(said) || station.state() != QProcess::Running; }));
        EXPECT_TRUE(Log(dir.path()).contains(said))
            << Log(dir.path()).toStdString() << station.readAll().toStdString();
        // A program the station starts gets the file-size signal at its default: the station
        // catches it, and a caught signal does not pass on as an ignored one would.
        ASSERT_TRUE(
            WaitUntil([&] { return ReadAll(dir.filePath("started_ignores.txt")).endsWith('\n'); }));
        const QByteArray ignores = ReadAll(dir.filePath("started_ignores.txt")).mid(7).trimmed();
        bool read = false;
        const qulonglong mask = ignores.toULongLong(&read, 16);
        ASSERT_TRUE(read) << ignores.toStdString();
        EXPECT_EQ(mask & (1ULL << (SIGXFSZ - 1)), 0u)
            << "SIGXFSZ is ignored by the programs the station starts";
        // The station lives on, and ends as its Exit does.
        ProcessEventsFor(300);
        ASSERT_EQ(station.state(), QProcess::Running)
            << "the station ended: status " << int(station.exitStatus()) << ", code " << station.exitCode()
            << " (SIGXFSZ is " << SIGXFSZ << ")";
        ASSERT_EQ(::kill(pid_t(station.processId()), SIGTERM), 0);
        ASSERT_TRUE(station.waitForFinished(30000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit) << station.readAll().toStdString();
        EXPECT_EQ(station.exitCode(), 0);
        const QString log = Log(dir.path());
        EXPECT_TRUE(log.contains("signal 15")) << log.toStdString();
        if (c.Where != Meets::RecordWrite) {
            EXPECT_TRUE(log.contains("the stone was not saved in the data file: File too large"))
                << log.toStdString();
            EXPECT_TRUE(log.contains("could not be copied to the backup folder")) << log.toStdString();
        }
        // The data file as it was: no part of the record the limit cut.
        const QByteArray after = ReadAll(dir.filePath("STONES.dpf"));
        EXPECT_TRUE(after == data) << after.size() << " bytes, not " << data.size();
        // The backup is the file, or as it was; nothing half written is left beside it.
        const QByteArray copy = ReadAll(dir.filePath("zov/STONES.dpf"));
        if (c.Where == Meets::RecordWrite) EXPECT_TRUE(copy == data);
        if (c.Where == Meets::WholeBackup) EXPECT_FALSE(QFile::exists(dir.filePath("zov/STONES.dpf")));
        if (c.Where == Meets::BackupAppend) EXPECT_TRUE(copy == half) << copy.size();
        EXPECT_EQ(QDir(dir.filePath("zov")).entryList({"*.part*"}, QDir::Files | QDir::System),
                  QStringList());
    }
}
