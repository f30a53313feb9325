// Two station processes, each with its own data file "stones.dpf", name one backup folder and save
// at once: each data file's copy is its own and whole, and neither station is told of a loss.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "app/program_folder.h"
#include "base/result_record.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

constexpr int RecordLength = 2008;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `count` stones of kapan `kapan`, serials 1 to count.
QByteArray Stones(const QString& kapan, int count) {
    QByteArray all;
    for (int i = 1; i <= count; ++i) {
        ResultRecord r;
        r.SetCut7(0, kapan);
        r.SetCut7(1, QStringLiteral("L1"));
        r.SetCut7(2, QString::number(i));
        all += r.Bytes();
    }
    return all;
}

// Starts this program again as a station of the program folder `folder` backing up into
// `backups`, saving `saves` stones from serial `from` on.
std::unique_ptr<QProcess> StartSaver(const QString& folder, const QString& backups, int from, int saves) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_BACKUP_FOLDER", folder);
    env.insert("STATION_BACKUPS", backups);
    env.insert("STATION_BACKUP_FROM", QString::number(from));
    env.insert("STATION_BACKUP_SAVES", QString::number(saves));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BackupSaverRole.Run"});
    return p;
}

// The copies of a backup folder by the place their owner file names.
QMap<QString, QString> CopiesByPlace(const QString& folder) {
    QMap<QString, QString> copies;
    const QDir dir(folder);
    for (const QString& owner : dir.entryList({"*.owner"}, QDir::Files)) {
        const QByteArray text = ReadAll(dir.filePath(owner));
        copies[QString::fromUtf8(text.left(text.indexOf('\n')))] = dir.filePath(owner.chopped(6) + ".dpf");
    }
    return copies;
}

}  // namespace

// The saver role; skipped unless this program was started in it.
TEST(BackupSaverRole, Run) {
    const QString folder = qEnvironmentVariable("STATION_BACKUP_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "started only by the test below";
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    st.seams.UserSettingsFile = folder + "/station.conf";
    fixtures::SetRecordStone(st);
    st.definitions.FileDefinition.DataFileName = "stones";
    auto& g = st.definitions.GeneralSettings;
    g[44] = 1;  // no "Save ?"
    g[45] = 0;
    g[26] = 0;
    g[34] = 0;
    st.records.LockWaitMs = 60000;
    const int from = qEnvironmentVariableIntValue("STATION_BACKUP_FROM");
    const int saves = qEnvironmentVariableIntValue("STATION_BACKUP_SAVES");
    for (int i = 0; i < saves; ++i) {
        st.records.Entry.TxtEntries[6] = QString::number(from + i);
        SaveResultRecord(st);
    }
    for (const auto& a : static_cast<ScriptedPrompts&>(*st.platform.Ask).History)
        ADD_FAILURE() << a.Text.toStdString();
}

TEST(SharedBackupFolderE2e, TwoStationsSavingAtOnceKeepEachTheirDataFilesWholeCopy) {
    QTemporaryDir backups, folderA, folderB;
    const QStringList folders = {folderA.path(), folderB.path()};
    const QByteArray startA = Stones("A", 3000), startB = Stones("B", 2000);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(SeedProgramFolder(folders[i], ShareFolder(), nullptr));
        QFile f(folders[i] + "/stones.dpf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(i == 0 ? startA : startB);
        f.close();
        QFile ini(folders[i] + "/station.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[records]\nbackup_folder=" + backups.path().toUtf8() + "\n");
    }
    // Two runs of both stations at once; each run's copy is the file as its first save found it.
    QMap<QString, QByteArray> expected;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first runs" : "second runs");
        std::vector<std::unique_ptr<QProcess>> savers;
        for (const QString& folder : folders) {
            const QByteArray found = ReadAll(folder + "/stones.dpf");
            expected[fixtures::BackupOwnerMark(folder + "/stones.dpf")] = found;
            savers.push_back(StartSaver(folder, backups.path(), 100 * run + 5001, 10));
        }
        for (auto& p : savers) {
            ASSERT_TRUE(p->waitForFinished(110000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        }
        const QMap<QString, QString> copies = CopiesByPlace(backups.path());
        EXPECT_EQ(copies.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QByteArray copy = ReadAll(copies.value(it.key()));
            EXPECT_TRUE(copy == it.value()) << it.key().toStdString() << ": " << copy.size() / RecordLength
                                            << " records, not " << it.value().size() / RecordLength;
        }
        EXPECT_EQ(QDir(backups.path()).entryList({"*.part*"}, QDir::Files | QDir::System), QStringList());
    }
    // Nothing was kept aside as lost; each data file holds its own stones.
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(ReadAll(folderA.path() + "/stones.dpf").size(), (3000 + 20) * RecordLength);
    EXPECT_EQ(ReadAll(folderB.path() + "/stones.dpf").size(), (2000 + 20) * RecordLength);
}
