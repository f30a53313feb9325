// The run's backup of the data file in a backup folder that several stations name: each data
// file's copies are its own and locked while they are written, nothing in the backup's path can
// hold the save, the twin's old copy is kept when the twin lost rows.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

#include "app/app_services.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

constexpr int RecordLength = 2008;

// A stored stone; `mark` in its field 92, so that two records of one key differ.
QByteArray StoredRecord(const QString& kapan, const QString& lot, const QString& serial, int mark = 0) {
    ResultRecord r;
    r.SetCut7(0, kapan);
    r.SetCut7(1, lot);
    r.SetCut7(2, serial);
    if (mark > 0) r.SetCut7(92, QString::number(mark));
    return r.Bytes();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

uint64_t InodeOf(const QString& path) {
    struct stat sb {};
    return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? uint64_t(sb.st_ino) : 0;
}

// A station saving stones of kapan "k7a" and lot " l12" without asking into its data file `name`
// (in the shared folder of its station.ini where `lan`).
void PrepareBackupStation(Station& s, const QString& name, bool lan) {
    fixtures::SetRecordStone(s);
    s.definitions.FileDefinition.DataFileName = name;
    auto& g = s.definitions.GeneralSettings;
    g[44] = 1;  // no "Save ?"
    g[45] = 0;
    g[26] = 0;
    g[34] = 0;
    g[42] = lan ? 1 : 0;
}

// A station saving into its data file "stones.dpf" (in its program folder, or in `lan` when one
// is named) with its backups in the folder `backups` ("zov" of its program folder when none is
// named).
struct BackupStation {
    TestStation ts;
    Station* st = ts.St.get();
    QString lan;
    QString name = "stones";
    // `backups` as station.ini gives it, when it is not empty; `name` the data file's.
    explicit BackupStation(const QString& backups = {}, const QString& sharedData = {},
                           const QString& dataName = {})
        : lan(sharedData) {
        if (!dataName.isEmpty()) name = dataName;
        QByteArray ini = "[records]\n";
        if (!backups.isEmpty()) ini += "backup_folder=" + backups.toUtf8() + "\n";
        if (!lan.isEmpty()) ini += "lan_folder=" + lan.toUtf8() + "\n";
        ts.WriteFile("station.ini", ini);
        Prepare(*st);
    }
    void Prepare(Station& s) const { PrepareBackupStation(s, name, !lan.isEmpty()); }
    QString DataPath() const {
        return lan.isEmpty() ? ts.Folder.filePath(name + ".dpf") : lan + "/" + name + ".dpf";
    }
    QByteArray Data() const { return ReadAll(DataPath()); }
    // The next run of the station: a station of the same program folder made afresh.
    void NextRun() {
        ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::CreateSimulated());
        WireStation(*ts.St);
        st = ts.St.get();
        Prepare(*st);
    }
    ScriptedPrompts& Prompts() { return ts.Prompts(); }
    // Saves the working stone as serial `serial`; gives the data file as the save found it.
    QByteArray Save(const QString& serial) {
        const QByteArray found = Data();
        st->records.Entry.TxtEntries[6] = serial;
        SaveResultRecord(*st);
        return found;
    }
    // The data file's place, as the copies of the backup folder name it.
    QString Place(const QString& machine = {}) const { return fixtures::BackupOwnerMark(DataPath(), machine); }
};

// The copies of a backup folder by the place their owner file names (not those a backup left as
// another's since).
QMap<QString, QString> CopiesByPlace(const QString& folder) {
    QMap<QString, QString> copies;
    const QDir dir(folder);
    for (const QString& owner : dir.entryList({"*.owner"}, QDir::Files)) {
        const QByteArray text = ReadAll(dir.filePath(owner));
        if (text.contains("\nleft=")) continue;
        copies[QString::fromUtf8(text.left(text.indexOf('\n')))] = dir.filePath(owner.chopped(6) + ".dpf");
    }
    return copies;
}

QStringList MessagesOf(ScriptedPrompts& p) {
    QStringList texts;
    for (const auto& a : p.History) texts << a.Text;
    return texts;
}

// Files of the backup folder that a finished backup leaves no room for: copies written aside.
QStringList AsideFiles(const QString& folder) {
    return QDir(folder).entryList({"*.part*"}, QDir::Files | QDir::System | QDir::Hidden);
}

QList<QByteArray> FiveStones(const QString& kapan) {
    QList<QByteArray> r;
    for (int i = 1; i <= 5; ++i) r << StoredRecord(kapan + QString::number(i), "L1", QString::number(i));
    return r;
}

QByteArray Joined(const QList<QByteArray>& records) {
    QByteArray all;
    for (const auto& r : records) all += r;
    return all;
}

}  // namespace

TEST(SharedBackupFolder, TwoStationsWithDataFilesOfOneNameEachKeepTheirOwnCopy) {
    // Two stations, a and b, name one backup folder; each saves a stone of the same key (k7a/l12)
    // in two runs, in turn. After each run the copy of each data file is that file as the run's
    // first save found it, no station is told of a loss, and nothing is kept aside. A copy that no
    // owner file names, even one holding a's records, may be another's: it stays as it is, and
    // each station says so once.
    enum class Start { OwnStones, CopiedFolder, LegacyCopyOfA, OneSharedDataFile };
    struct Case {
        const char* Name;
        Start How;
    };
    const std::vector<Case> cases = {
        {"data files of other stones", Start::OwnStones},
        {"b's program folder a copy of a's", Start::CopiedFolder},
        {"a's copy left by a station before copies named their data file", Start::LegacyCopyOfA},
        {"one data file of a shared folder", Start::OneSharedDataFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir backups, lan;
        const QString shared = c.How == Start::OneSharedDataFile ? lan.path() : QString();
        BackupStation a(backups.path(), shared), b(backups.path(), shared);
        ASSERT_TRUE(WriteAll(a.DataPath(), Joined(FiveStones("A"))));
        if (c.How == Start::CopiedFolder) ASSERT_TRUE(WriteAll(b.DataPath(), a.Data()));
        if (c.How == Start::OwnStones || c.How == Start::LegacyCopyOfA)
            ASSERT_TRUE(WriteAll(b.DataPath(), Joined(FiveStones("B"))));
        if (c.How == Start::LegacyCopyOfA) ASSERT_TRUE(WriteAll(backups.filePath("stones.dpf"), a.Data()));
        const uint64_t legacyInode = InodeOf(backups.filePath("stones.dpf"));
        // The stations' stones differ beyond their keys.
        b.st->stonemodel.Plans.Weight[0] = 0.244;

        // What each station's run found at its first save, by the data file's place.
        QMap<QString, QByteArray> expected;
        // The same keys, but in one shared data file, where the second would be a match.
        auto serialOf = [&](BackupStation* s, const QString& serial) {
            return s == &b && c.How == Start::OneSharedDataFile ? "2" + serial : serial;
        };
        auto run = [&](std::vector<BackupStation*> order, const QString& serial) {
            for (BackupStation* s : order) {
                const QByteArray found = s->Save(serialOf(s, serial));
                expected[s->Place()] = found;
                // A later save of the run backs up nothing more.
                s->Save(serialOf(s, serial + "1"));
            }
        };
        const QByteArray legacy = ReadAll(backups.filePath("stones.dpf"));
        run({&a, &b}, "11");
        for (BackupStation* s : {&a, &b}) {
            const QStringList told = MessagesOf(s->Prompts());
            if (c.How != Start::LegacyCopyOfA) {
                EXPECT_EQ(told, QStringList());
                continue;
            }
            EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
            if (told.size() != 1) continue;
            EXPECT_TRUE(told[0].contains("stones.dpf\" without an owner file")) << told[0].toStdString();
            EXPECT_NE(CopiesByPlace(backups.path()).value(s->Place()), backups.filePath("stones.dpf"));
        }
        a.NextRun();
        b.NextRun();
        run({&b, &a}, "12");

        const QMap<QString, QString> copies = CopiesByPlace(backups.path());
        EXPECT_EQ(copies.size(), c.How == Start::OneSharedDataFile ? 1 : 2);
        EXPECT_EQ(QStringList(copies.keys()), QStringList(expected.keys()));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QByteArray copy = ReadAll(copies.value(it.key()));
            EXPECT_EQ(copy.size(), it.value().size());
            EXPECT_TRUE(copy == it.value());
        }
        for (BackupStation* s : {&a, &b}) EXPECT_EQ(MessagesOf(s->Prompts()), QStringList());
        if (c.How == Start::LegacyCopyOfA) {
            EXPECT_EQ(InodeOf(backups.filePath("stones.dpf")), legacyInode);
            EXPECT_TRUE(ReadAll(backups.filePath("stones.dpf")) == legacy);
        }
        EXPECT_EQ(QDir(backups.path())
                      .entryList({"stones-*-*.dpf"}, QDir::Files)
                      .filter(QRegularExpression("-\\d{8}-\\d{6}")),
                  QStringList());
        EXPECT_EQ(AsideFiles(backups.path()), QStringList());
        // Each station's records are its own: two runs of two stones each.
        EXPECT_EQ(a.Data().size(), (c.How == Start::OneSharedDataFile ? 13 : 9) * RecordLength);
    }
}

TEST(SharedBackupFolder, ACopyAnotherStationIsWritingIsWaitedForAtMostTheLockWait) {
    QTemporaryDir backups;
    BackupStation a(backups.path());
    ASSERT_TRUE(WriteAll(a.DataPath(), Joined(FiveStones("A"))));
    a.Save("11");
    const QString owner = backups.filePath("stones.owner");
    ASSERT_TRUE(QFile::exists(owner));
    const QByteArray copy = ReadAll(backups.filePath("stones.dpf"));
    a.NextRun();
    a.st->records.LockWaitMs = 300;
    // Another station holds the copy's lock (as one writing this copy does).
    const int held = ::open(QFile::encodeName(owner).constData(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);
    std::promise<void> saved;
    std::thread releaser([&] {
        saved.get_future().wait_for(std::chrono::seconds(20));
        ::close(held);
    });
    QElapsedTimer clock;
    clock.start();
    const QByteArray found = a.Save("12");
    const qint64 waited = clock.elapsed();
    saved.set_value();
    releaser.join();
    EXPECT_LT(waited, 10000);
    // The stone is saved; the backup is left as it was and said so, once.
    EXPECT_EQ(a.Data().size(), found.size() + RecordLength);
    EXPECT_EQ(ReadAll(backups.filePath("stones.dpf")), copy);
    const QStringList told = MessagesOf(a.Prompts());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("The data file could not be copied to the backup folder"))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("another station is copying into its backup")) << told[0].toStdString();
    // The next run, with the copy free, backs the file up.
    a.NextRun();
    const QByteArray next = a.Save("13");
    EXPECT_EQ(ReadAll(backups.filePath("stones.dpf")), next);
}

TEST(SharedBackupFolder, NothingStandingInTheBackupsPathHoldsTheSave) {
    // A named pipe where the backup writes or reads would hold an open for good (the save holding
    // the data file's lock). A watchdog opens the pipe after 20 s, so that a save it holds ends
    // and the test fails on the time taken.
    enum class Told { Nothing, TwinNotCopied };
    struct Case {
        const char* Pipe;  // relative to the program folder; "zov/" is the backup folder
        Told Expect;
    };
    const std::vector<Case> cases = {
        {"zov/stones.dpf.part", Told::Nothing}, {"zov/stones.dpf", Told::Nothing},
        {"zov/stones.MDB", Told::Nothing},      {"zov/stones.owner", Told::Nothing},
        {"stones.mdb", Told::TwinNotCopied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pipe);
        BackupStation s;
        ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
        QDir(s.ts.Folder.path()).mkpath("zov");
        const QString pipe = s.ts.Folder.filePath(c.Pipe);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        std::promise<void> saved;
        std::thread watchdog([&] {
            if (saved.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (fd >= 0) ::close(fd);
        });
        QElapsedTimer clock;
        clock.start();
        const QByteArray found = s.Save("11");
        const qint64 took = clock.elapsed();
        saved.set_value();
        watchdog.join();
        EXPECT_LT(took, 10000);
        EXPECT_EQ(s.Data().size(), found.size() + RecordLength);
        const QStringList told = MessagesOf(s.Prompts());
        if (c.Expect == Told::Nothing) {
            EXPECT_EQ(told, QStringList());
            const QMap<QString, QString> copies = CopiesByPlace(s.ts.Folder.filePath("zov"));
            EXPECT_EQ(ReadAll(copies.value(s.Place())), found);
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains("it is not a regular file")) << told[0].toStdString();
        }
        EXPECT_EQ(AsideFiles(s.ts.Folder.filePath("zov")).filter(QRegularExpression("\\.part-")),
                  QStringList());
    }
}

namespace {

// A SQLite file with a table "T" of `rows` rows.
void WriteTwin(const QString& path, int rows) {
    QFile::remove(path);
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE T (n INTEGER)"));
        for (int i = 1; i <= rows; ++i) ASSERT_TRUE(q.exec(QString("INSERT INTO T VALUES (%1)").arg(i)));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

TEST(SharedBackupFolder, TheTwinsOldCopyIsKeptWhenTheTwinLostRowsItHeld) {
    struct Case {
        const char* Change;
        int RowsNow;  // -1: the twin left as it was
        bool Kept;
    };
    const std::vector<Case> cases = {
        {"the twin unchanged", -1, false},
        {"a row added to the twin", 4, false},
        {"a row gone from the twin", 2, true},
        {"the twin no database any more", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Change);
        BackupStation s;
        const QString twin = s.ts.Folder.filePath("stones.mdb");
        const QString copy = s.ts.Folder.filePath("zov/stones.MDB");
        ASSERT_NO_FATAL_FAILURE(WriteTwin(twin, 3));
        s.Save("11");
        const QByteArray oldCopy = ReadAll(copy);
        ASSERT_EQ(oldCopy, ReadAll(twin));
        const uint64_t inode = InodeOf(copy);
        if (c.RowsNow > 0) ASSERT_NO_FATAL_FAILURE(WriteTwin(twin, c.RowsNow));
        if (c.RowsNow == 0) ASSERT_TRUE(WriteAll(twin, "no database"));
        s.NextRun();
        s.Save("12");
        EXPECT_EQ(ReadAll(copy), ReadAll(twin));
        EXPECT_EQ(InodeOf(copy) == inode, c.RowsNow < 0);
        const QStringList kept = QDir(s.ts.Folder.filePath("zov")).entryList({"stones-*.MDB"}, QDir::Files);
        const QStringList told = MessagesOf(s.Prompts());
        if (c.Kept) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(ReadAll(s.ts.Folder.filePath("zov/" + kept[0])), oldCopy);
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains("holds fewer rows than its backup held")) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(kept[0])) << told[0].toStdString();
        } else {
            EXPECT_EQ(kept, QStringList());
            EXPECT_EQ(told, QStringList());
        }
        EXPECT_EQ(AsideFiles(s.ts.Folder.filePath("zov")), QStringList());
    }
}

TEST(SharedBackupFolder, AnOldCopyIsKeptUnderADatedNameNoFileStandsAt) {
    // Files already stand at the dated names of this second and the next few (kept by a station a
    // moment ago): the old copy takes a name of its own, and they stay as they were.
    BackupStation s;
    ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
    s.Save("11");
    const QByteArray oldCopy = ReadAll(s.ts.Folder.filePath("zov/stones.dpf"));
    // The file cut short: the next run keeps the old copy.
    ASSERT_TRUE(WriteAll(s.DataPath(), s.Data().left(2 * RecordLength)));
    QStringList standing;
    const QDateTime now = QDateTime::currentDateTime();
    for (int sec = 0; sec <= 4; ++sec) {
        const QString name = "stones-" + now.addSecs(sec).toString("yyyyMMdd-HHmmss") + ".dpf";
        ASSERT_TRUE(WriteAll(s.ts.Folder.filePath("zov/" + name), "kept before: " + name.toUtf8()));
        standing << name;
    }
    s.NextRun();
    s.Save("12");
    for (const QString& name : standing)
        EXPECT_EQ(ReadAll(s.ts.Folder.filePath("zov/" + name)), "kept before: " + name.toUtf8());
    QStringList kept = QDir(s.ts.Folder.filePath("zov")).entryList({"stones-*.dpf"}, QDir::Files);
    for (const QString& name : standing) kept.removeAll(name);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadAll(s.ts.Folder.filePath("zov/" + kept[0])), oldCopy);
    const QStringList told = MessagesOf(s.Prompts());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("no longer holds what its backup held")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(kept[0])) << told[0].toStdString();
}

namespace {

// Makes a file this process cannot open for writing, as another user's file is: immutable where
// the process may write any file (root), else without its write rights; `on` false undoes it.
bool SetUnwritable(const QString& path, bool on) {
    const QByteArray p = QFile::encodeName(path);
    if (::geteuid() != 0) return ::chmod(p.constData(), on ? 0444 : 0644) == 0;
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// The files of a folder with their bytes and inodes.
QMap<QString, std::pair<QByteArray, uint64_t>> FilesOf(const QString& folder) {
    QMap<QString, std::pair<QByteArray, uint64_t>> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name] = {ReadAll(dir.filePath(name)), InodeOf(dir.filePath(name))};
    return files;
}

}  // namespace

TEST(SharedBackupFolder, ABackupTakesNothingThatMayBeAnothers) {
    // The station saves two stones in a run and one in the next. Whatever may be another's (a data
    // file in use, a file that no owner file names whatever it holds, another place's owner file)
    // stays as it was,
    // byte for byte and under its inode, and the station's data file holds every stone it saved.
    // A backup folder that holds a data file in use takes no copy, which each run tells once; any
    // other gets this data file's copies under a name of their own, told once where a copy was
    // left standing.
    enum class Setup {
        DotFolder,
        EmptyKey,
        OtherStationsProgramFolder,
        OtherStationsLockedDataFile,
        OtherStationsDataFileInAnotherCaseWithItsTwin,
        TwinlessDataFileHoldingThisFilesFirstStones,
        CopyOfOtherStones,
        DataFileNamedLikeADatedCopy,
        OwnerFileOfAnotherPlaceNotWritable,
        OwnerFileOfAnotherComputerWithThisPathAndInode,
        EarlierOwnerFileNamingThisHostAndPath
    };
    enum class Told { RefusedEachRun, LeftStandingOnce, Nothing };
    struct Case {
        const char* Name;
        Setup How;
        Told Expect;
        const char* Says;  // in what is told
    };
    const std::vector<Case> cases = {
        {"backup_folder=. with a new, empty data file", Setup::DotFolder, Told::RefusedEachRun,
         "it holds the data file"},
        {"backup_folder= left empty", Setup::EmptyKey, Told::RefusedEachRun, "it holds the data file"},
        {"another station's program folder", Setup::OtherStationsProgramFolder, Told::RefusedEachRun,
         "with its twin \"stones.mdb\" beside it"},
        {"another station's shared folder, its new data file locked as it writes",
         Setup::OtherStationsLockedDataFile, Told::RefusedEachRun, "another station is writing into"},
        // As a share that ignores case lists a data file and the twin it found under another case.
        {"another station's data file named in another case, its twin beside it",
         Setup::OtherStationsDataFileInAnotherCaseWithItsTwin, Told::RefusedEachRun,
         "with its twin \"stones.mdb\" beside it"},
        // Another station set up as a copy of this one's folder, its twin missing, no lock held.
        {"another station's data file without its twin, holding this file's first stones",
         Setup::TwinlessDataFileHoldingThisFilesFirstStones, Told::LeftStandingOnce, "without an owner file"},
        {"a copy of other stones without an owner file", Setup::CopyOfOtherStones, Told::LeftStandingOnce,
         "without an owner file"},
        {"a data file named like another's dated copy", Setup::DataFileNamedLikeADatedCopy,
         Told::LeftStandingOnce, "without an owner file"},
        {"an owner file of another place this station cannot open for writing",
         Setup::OwnerFileOfAnotherPlaceNotWritable, Told::Nothing, ""},
        {"an owner file of another computer installed from one image: the same path, device and inode",
         Setup::OwnerFileOfAnotherComputerWithThisPathAndInode, Told::Nothing, ""},
        {"an earlier version's owner file naming this host and the data file's path",
         Setup::EarlierOwnerFileNamingThisHostAndPath, Told::LeftStandingOnce, "as earlier versions did"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir other;
        const QString otherPath = other.path();
        const bool inProgramFolder = c.How == Setup::DotFolder || c.How == Setup::EmptyKey;
        const QString dated = "stones-20261216-051203";
        BackupStation s(c.How == Setup::DotFolder ? QString(".")
                        : inProgramFolder         ? QString()
                                                  : otherPath,
                        {}, c.How == Setup::DataFileNamedLikeADatedCopy ? dated : QString());
        if (c.How == Setup::EmptyKey) s.ts.WriteFile("station.ini", "[records]\nbackup_folder=\n");
        const QString backups = inProgramFolder ? s.ts.Folder.path() : otherPath;
        ASSERT_TRUE(WriteAll(s.DataPath(), inProgramFolder ? QByteArray() : Joined(FiveStones("A"))));
        int held = -1;  // the descriptor that holds the other station's lock
        switch (c.How) {
        case Setup::DotFolder:
        case Setup::EmptyKey: break;
        case Setup::OtherStationsProgramFolder:
            ASSERT_TRUE(WriteAll(other.filePath("stones.dpf"), Joined(FiveStones("B"))));
            ASSERT_TRUE(WriteAll(other.filePath("stones.mdb"), "the other station's twin"));
            break;
        case Setup::OtherStationsLockedDataFile: {
            ASSERT_TRUE(WriteAll(other.filePath("stones.dpf"), QByteArray()));
            held = ::open(QFile::encodeName(other.filePath("stones.dpf")).constData(), O_RDWR | O_CLOEXEC);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &fl), 0);
            break;
        }
        case Setup::OtherStationsDataFileInAnotherCaseWithItsTwin:
            ASSERT_TRUE(WriteAll(other.filePath("Stones.dpf"), s.Data().left(3 * RecordLength)));
            ASSERT_TRUE(WriteAll(other.filePath("stones.mdb"), "the other station's twin"));
            break;
        case Setup::TwinlessDataFileHoldingThisFilesFirstStones:
            ASSERT_TRUE(WriteAll(other.filePath("stones.dpf"), s.Data().left(3 * RecordLength)));
            break;
        case Setup::CopyOfOtherStones:
            ASSERT_TRUE(WriteAll(other.filePath("stones.dpf"), Joined(FiveStones("B"))));
            break;
        case Setup::DataFileNamedLikeADatedCopy:
            ASSERT_TRUE(WriteAll(other.filePath(dated + ".dpf"), Joined(FiveStones("B"))));
            break;
        case Setup::OwnerFileOfAnotherPlaceNotWritable:
            ASSERT_TRUE(WriteAll(other.filePath("stones.dpf"), Joined(FiveStones("B"))));
            ASSERT_TRUE(WriteAll(other.filePath("stones.owner"), "another-host:/elsewhere/stones.dpf\n"));
            if (!SetUnwritable(other.filePath("stones.owner"), true) ||
                ::open(QFile::encodeName(other.filePath("stones.owner")).constData(), O_RDWR | O_CLOEXEC) >=
                    0) {
                SetUnwritable(other.filePath("stones.owner"), false);
                ADD_FAILURE() << "no file this process cannot open for writing can be made here";
                continue;
            }
            break;
        case Setup::OwnerFileOfAnotherComputerWithThisPathAndInode:
        case Setup::EarlierOwnerFileNamingThisHostAndPath: {
            // Copies of this data file's first records, which a copy of the file on the other
            // computer would hold as well.
            ASSERT_TRUE(WriteAll(other.filePath("stones.dpf"), s.Data()));
            const QString path = QFileInfo(s.DataPath()).canonicalFilePath();
            ASSERT_TRUE(WriteAll(other.filePath("stones.owner"),
                                 (c.How == Setup::EarlierOwnerFileNamingThisHostAndPath
                                      ? QSysInfo::machineHostName() + ":" + path + "\n"
                                      : s.Place("0f1e2d3c4b5a69788796a5b4c3d2e1f0") + "\npath=" + path + "\n")
                                     .toUtf8()));
            break;
        }
        }
        const auto othersBefore = FilesOf(otherPath);
        const qint64 startSize = s.Data().size();

        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run == 1 ? "first run" : "second run");
            if (run == 2) s.NextRun();
            const QByteArray found = s.Save(run == 1 ? "11" : "13");
            if (run == 1) s.Save("12");
            const QMap<QString, QString> copies = CopiesByPlace(backups);
            if (c.Expect == Told::RefusedEachRun) {
                EXPECT_FALSE(copies.contains(s.Place()));
            } else {
                EXPECT_NE(QFileInfo(copies.value(s.Place())).fileName(), s.name + ".dpf");
                EXPECT_TRUE(ReadAll(copies.value(s.Place())) == found);
            }
            const QStringList told = MessagesOf(s.Prompts());
            const bool tellsNow =
                c.Expect == Told::RefusedEachRun || (c.Expect == Told::LeftStandingOnce && run == 1);
            EXPECT_EQ(told.size(), tellsNow ? 1 : 0) << told.join("\n").toStdString();
            if (told.size() != 1) continue;
            if (tellsNow) EXPECT_TRUE(told[0].contains(c.Says)) << told[0].toStdString();
            if (c.Expect == Told::RefusedEachRun) {
                EXPECT_TRUE(told[0].startsWith("The data file could not be copied to the backup folder"))
                    << told[0].toStdString();
                const QString named =
                    c.How == Setup::OtherStationsLockedDataFile || c.How == Setup::OtherStationsProgramFolder
                        ? other.filePath("stones.dpf")
                    : c.How == Setup::OtherStationsDataFileInAnotherCaseWithItsTwin
                        ? other.filePath("Stones.dpf")
                        : s.DataPath();
                EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(named))) << told[0].toStdString();
            }
        }
        if (held >= 0) ::close(held);
        if (c.How == Setup::OwnerFileOfAnotherPlaceNotWritable)
            SetUnwritable(other.filePath("stones.owner"), false);

        // Every stone saved is in the data file; nothing another's was touched.
        EXPECT_EQ(s.Data().size(), startSize + 3 * RecordLength);
        const auto othersAfter = FilesOf(otherPath);
        for (auto it = othersBefore.cbegin(); it != othersBefore.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_TRUE(othersAfter.contains(it.key()));
            EXPECT_TRUE(othersAfter.value(it.key()).first == it.value().first);
            EXPECT_EQ(othersAfter.value(it.key()).second, it.value().second);
        }
        if (c.Expect == Told::RefusedEachRun) {
            EXPECT_EQ(QDir(backups).entryList({"*.owner", "*.part-*"}, QDir::Files | QDir::Hidden),
                      QStringList());
            EXPECT_FALSE(QFileInfo::exists(backups + "/" + s.name + ".MDB"));
            EXPECT_EQ(othersAfter.keys(), othersBefore.keys());
        }
        EXPECT_EQ(AsideFiles(backups), QStringList());
    }
}

TEST(SharedBackupFolder, ACopyWrittenByAnotherSinceTheLastBackupIsLeftAsItStands) {
    // After the station's backup, another station's data file is copied over its copy in the
    // shared folder (an administrator setting up a station there from this one's program folder),
    // its twin missing; it holds this file's stones and more. The station's next runs leave it
    // byte for byte under its inode, back up into copies of their own beside it, and say so once.
    QTemporaryDir backups;
    BackupStation s(backups.path());
    ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
    s.Save("11");
    ASSERT_EQ(ReadAll(backups.filePath("stones.dpf")).size(), 5 * RecordLength);
    const QString theirs = backups.filePath("stones.dpf");
    const uint64_t inode = InodeOf(theirs);
    ASSERT_TRUE(WriteAll(theirs, s.Data() + StoredRecord("B1", "L1", "1")));
    ASSERT_EQ(InodeOf(theirs), inode);
    const QByteArray held = ReadAll(theirs);
    {
        // A run whose backup folder takes no new file names no backup of the data file: it has
        // none there now. The runs after tell what they leave once more.
        SCOPED_TRACE("backup folder not writable");
        s.NextRun();
        ASSERT_TRUE(SetUnwritable(backups.path(), true));
        s.Save("12");
        ASSERT_TRUE(SetUnwritable(backups.path(), false));
        const QStringList told = MessagesOf(s.Prompts());
        ASSERT_EQ(told.size(), 2) << told.join("\n").toStdString();
        EXPECT_TRUE(told[0].endsWith("It is left as it stands.")) << told[0].toStdString();
        EXPECT_TRUE(told[1].startsWith("The data file could not be copied to the backup folder"))
            << told[1].toStdString();
        EXPECT_TRUE(ReadAll(theirs) == held);
    }
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        s.NextRun();
        const QByteArray found = s.Save(QString::number(11 + run));
        EXPECT_TRUE(ReadAll(theirs) == held);
        EXPECT_EQ(InodeOf(theirs), inode);
        const QStringList copies = QDir(backups.path()).entryList({"stones-*.dpf"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << copies.join(" ").toStdString();
        EXPECT_TRUE(ReadAll(backups.filePath(copies[0])) == found);
        const QStringList told = MessagesOf(s.Prompts());
        EXPECT_EQ(told.size(), run == 2 ? 1 : 0) << told.join("\n").toStdString();
        if (told.size() == 1)
            EXPECT_TRUE(told[0].contains("written by another program or station since"))
                << told[0].toStdString();
    }
    EXPECT_EQ(s.Data().size(), 9 * RecordLength);
}

TEST(SharedBackupFolder, AComputerWhoseMachineIdIsMissingOrNewAtEachStartKeepsItsCopies) {
    // A file standing for /etc/machine-id, as each start finds it (empty, "uninitialized": none);
    // the host name and the data file's path, device and inode stay. Each start saves a stone: the
    // data file keeps one set of copies, each the file as that start's first save found it, and
    // what the station cannot tell is said once.
    const QByteArray a = "0123456789abcdef0123456789abcdef\n", b = "1123456789abcdef0123456789abcdef\n",
                     c3 = "2123456789abcdef0123456789abcdef\n";
    const struct Case {
        const char* Name;
        std::vector<QByteArray> Starts;
        int Told;
    } cases[] = {
        {"made anew at each boot", {a, b, c3, a}, 1},
        {"emptied at each boot", {a, "", "uninitialized\n", ""}, 1},
        {"none when the copies were made", {"", b, c3, b}, 1},
        {"the same at each boot", {a, a, a, a}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir backups, ids;
        const QString etc = ids.filePath("machine-id");
        BackupStation s(backups.path());
        ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
        int told = 0;
        for (size_t start = 0; start < c.Starts.size(); ++start) {
            SCOPED_TRACE(start);
            ASSERT_TRUE(WriteAll(etc, c.Starts[start]));
            if (start > 0) s.NextRun();
            s.st->seams.MachineIdFiles = {etc};
            const QByteArray found = s.Save(QString::number(11 + start));
            EXPECT_EQ(
                QDir(backups.path()).entryList({"*.dpf", "*.owner"}, QDir::Files).join(" ").toStdString(),
                "stones.dpf stones.owner");
            EXPECT_TRUE(ReadAll(backups.filePath("stones.dpf")) == found);
            for (const QString& text : MessagesOf(s.Prompts())) {
                EXPECT_TRUE(
                    text.startsWith("This computer's machine id (/etc/machine-id) is not the one the backup"))
                    << text.toStdString();
                told += text.contains("cannot tell this computer from another one whose disk is a copy");
            }
        }
        EXPECT_EQ(told, c.Told);
        EXPECT_EQ(s.Data().size(), (5 + int(c.Starts.size())) * RecordLength);
    }
}

TEST(SharedBackupFolder, FilesARunLeftHalfMadeAreCleanedOwnerFilesToo) {
    // A run that ended before it renamed what it wrote aside leaves "<base>.dpf.part-<8 hex>",
    // ".MDB.part-" and ".owner.part-" files; the next backup under that base removes them, and
    // leaves another base's.
    BackupStation s;
    ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
    s.Save("11");
    const QString zov = s.ts.Folder.filePath("zov");
    const QStringList left = {"stones.dpf.part-0a1b2c3d", "stones.MDB.part-0a1b2c3e",
                              "stones.owner.part-0a1b2c3f"};
    const QStringList others = {"other.owner.part-0a1b2c3f", "stones-x.owner.part-0a1b2c3f"};
    for (const QString& name : left + others) ASSERT_TRUE(WriteAll(zov + "/" + name, "half made"));
    s.NextRun();
    s.Save("12");
    EXPECT_EQ(AsideFiles(zov), others);
}

namespace {

// Whether this process may mount, in a mount namespace of its own (the threads it starts later
// share it), so that no mount is seen outside it: root only.
bool InOwnMountNamespace() {
    if (::geteuid() != 0) return false;
    static const bool own =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

// A folder that stands for a share: its files lie in `store`, and in `Mounted` form the share is
// `store` bind-mounted on the folder (root only, in this process's own mount namespace). Away, it
// is emptied (its files gone), renamed away (an empty folder in its place) or unmounted (the
// empty mount point); back, its files are as they were.
class Share {
public:
    enum class Away { Emptied, RenamedAway, Unmounted };
    explicit Share(Away away) : away_(away) {
        if (away_ == Away::Unmounted && !Mount()) path_.clear();
    }
    ~Share() {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    // Empty when the share cannot be made here (a mount without the rights).
    QString Path() const { return path_; }
    QString FilePath(const QString& name) const { return path_ + "/" + name; }
    void GoAway() {
        const QString p = path_;
        switch (away_) {
        case Away::Emptied:
            QDir(p).removeRecursively();
            QDir().mkpath(p);
            break;
        case Away::RenamedAway:
            ASSERT_TRUE(QDir().rename(p, p + "-away"));
            ASSERT_TRUE(QDir().mkpath(p));
            break;
        case Away::Unmounted:
            ASSERT_EQ(::umount2(QFile::encodeName(p).constData(), MNT_DETACH), 0) << std::strerror(errno);
            mounted_ = false;
            break;
        }
    }
    // Back with `files` (the names and bytes the share held, for the emptied form).
    void ComeBack(const QMap<QString, QByteArray>& files) {
        switch (away_) {
        case Away::Emptied:
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                ASSERT_TRUE(WriteAll(FilePath(it.key()), it.value()));
            break;
        case Away::RenamedAway:
            ASSERT_TRUE(QDir(path_).removeRecursively());
            ASSERT_TRUE(QDir().rename(path_ + "-away", path_));
            break;
        case Away::Unmounted: ASSERT_TRUE(Mount()); break;
        }
    }

private:
    bool Mount() {
        mounted_ = InOwnMountNamespace() && QDir().mkpath(path_) &&
                   ::mount(QFile::encodeName(store_.path()).constData(), QFile::encodeName(path_).constData(),
                           nullptr, MS_BIND, nullptr) == 0;
        return mounted_;
    }
    Away away_;
    QTemporaryDir folder_, store_;
    QString path_ = folder_.path() + "/share";
    bool mounted_ = false;
};

}  // namespace

TEST(SharedDataFolder, ADataFileUsedBeforeThatIsMissingNowIsNotMadeAnewUnasked) {
    // The data file lies in a shared folder ("lan_folder"), or is reached through a link into it,
    // and the share goes away: its mount point stays, empty. A data file this station used in this
    // run, whose backup copy names it, or that it wrote in an earlier run (whichever folder holds
    // the backup: one on the share is away with it), is not made anew in silence: the save asks,
    // naming it, with No the answer Enter gives. No writes nothing there, and once the share is
    // back the stone is saved into it; Yes (a new installation) makes a new one, and the backup
    // keeps the copy of the old one as it was. Through a link whose target is gone no file is made,
    // so nothing is asked (whatever the answer would be): the save says so.
    enum class Seen { ThisRun, ByItsBackup, EarlierRun, Never };
    using Away = Share::Away;
    struct Case {
        const char* Name;
        Seen How;
        bool NewFile;  // the answer
        bool BackupOnShare = false;
        bool ThroughLink = false;
        Away Gone = Away::Emptied;
    };
    const std::vector<Case> cases = {
        {"used in this run (its backup on the share too)", Seen::ThisRun, false, true},
        {"named by its backup's owner file, in the next run", Seen::ByItsBackup, false},
        {"named by its backup, a new installation", Seen::ByItsBackup, true},
        {"never used: a new data file", Seen::Never, false},
        {"written in an earlier run, its backup on the share too, renamed away", Seen::EarlierRun, false,
         true, false, Away::RenamedAway},
        {"written in an earlier run, its backup on the share too, unmounted", Seen::EarlierRun, false, true,
         false, Away::Unmounted},
        {"used in this run through a link, the share unmounted", Seen::ThisRun, false, false, true,
         Away::Unmounted},
        {"written in an earlier run through a link", Seen::EarlierRun, false, false, true},
        {"written in an earlier run through a link, a new installation", Seen::EarlierRun, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Share share(c.Gone);
        if (share.Path().isEmpty()) {
            std::printf("\"%s\" left out: a mount needs root\n", c.Name);
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(share.Path()));
        // The link's folder, in the program folder's file system.
        QTemporaryDir linkFolder;
        BackupStation s(c.BackupOnShare ? share.FilePath("zov") : QString(),
                        c.ThroughLink ? linkFolder.path() : share.Path());
        const QString target = share.FilePath("stones.dpf");
        if (c.ThroughLink)
            ASSERT_EQ(
                ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(s.DataPath()).constData()),
                0);
        QByteArray held, backedUp;
        if (c.How != Seen::Never) {
            ASSERT_TRUE(WriteAll(target, Joined(FiveStones("A"))));
            backedUp = s.Save("11");
            held = s.Data();
            ASSERT_EQ(held.size(), 6 * RecordLength);
        }
        if (c.How != Seen::ThisRun) s.NextRun();
        // Held open, so that a new file made in its place cannot take its inode (and be the same
        // file to the backup).
        QFile old(target);
        if (c.How != Seen::Never) ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        ASSERT_NO_FATAL_FAILURE(share.GoAway());
        const size_t asked = s.Prompts().History.size();
        s.Prompts().Answers = {c.NewFile ? PromptAnswer::Yes : PromptAnswer::No};
        const int64_t current = s.st->records.CurrentRecordNumber;
        s.Save("12");
        QStringList told;
        for (size_t i = asked; i < s.Prompts().History.size(); ++i) told << s.Prompts().History[i].Text;
        if (c.How == Seen::Never) {
            EXPECT_EQ(told, QStringList());
            EXPECT_EQ(s.Data().size(), RecordLength);
            continue;
        }
        if (c.ThroughLink) {
            // No answer would make a file through the link: nothing is asked, and the save says why.
            const QString why = "The stone was not saved in the data file: the data file \"" +
                                QDir::toNativeSeparators(s.DataPath()) + "\" is a link to \"" + target +
                                "\", which is missing: is the shared folder that holds it there? No file is made "
                                "through a link whose target is missing";
            EXPECT_EQ(told, QStringList{why});
        } else {
            EXPECT_GE(told.size(), 1);
            if (told.isEmpty()) continue;
            EXPECT_TRUE(told[0].startsWith("The data file \"" + QDir::toNativeSeparators(s.DataPath()) + "\""))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("is missing, though")) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("Is the shared folder that holds it there?")) << told[0].toStdString();
            EXPECT_EQ(s.Prompts().History[asked].DefaultButton, PromptAnswer::No);
        }
        if (c.NewFile && !c.ThroughLink) {
            // A new data file: another file than the one the old copy names, so its copies take a
            // name of their own, and the old copy stays as it was.
            EXPECT_EQ(s.Data().size(), RecordLength);
            EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(ReadAll(s.ts.Folder.filePath("zov/stones.dpf")) == backedUp);
            const QStringList own = QDir(s.ts.Folder.filePath("zov")).entryList({"stones-*.dpf"}, QDir::Files);
            EXPECT_EQ(own.size(), 1);
            continue;
        }
        // Nothing was made on the mount point, and the save says why.
        EXPECT_EQ(QDir(share.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        if (!c.ThroughLink) {
            EXPECT_EQ(told.size(), 2) << told.join("\n").toStdString();
            EXPECT_TRUE(told.last().startsWith("The stone was not saved in the data file: the data file \"" +
                                               QDir::toNativeSeparators(s.DataPath()) + "\" is missing"))
                << told.last().toStdString();
        }
        EXPECT_EQ(s.st->records.CurrentRecordNumber, current);
        // The share is back: the stone goes into the data file it holds, with nothing asked.
        ASSERT_NO_FATAL_FAILURE(share.ComeBack({{"stones.dpf", held}}));
        s.Save("12");
        EXPECT_EQ(s.Data().size(), 7 * RecordLength);
        EXPECT_EQ(int(s.Prompts().History.size()), int(asked) + int(told.size()));
    }
}

namespace {

// A run of a station of the program folder STATION_STOP_FOLDER that saves the stones of the serials
// STATION_STOP_SERIALS (answering Yes to "Already Exists!!") and stops for good at the step
// STATION_STOP_AT of a save, where the test that started it kills it, as a machine stop or a power
// cut stops it.
void RunToBeKilled() {
    const QString folder = qEnvironmentVariable("STATION_STOP_FOLDER");
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    st.seams.UserSettingsFile = folder + "/station.conf";
    PrepareBackupStation(st, "stones", qEnvironmentVariableIntValue("STATION_STOP_LAN") == 1);
    // Another measure of the stone than the saves before: a record of its own.
    st.stonemodel.Plans.Weight[0] = 0.311;
    static_cast<ScriptedPrompts&>(*st.platform.Ask).Default = PromptAnswer::Yes;
    const QString stopAt = qEnvironmentVariable("STATION_STOP_AT");
    st.seams.SaveStepReached = [&](const QString& step) {
        if (step != stopAt) return;
        std::printf("stopped at %s\n", qPrintable(step));
        std::fflush(stdout);
        QThread::sleep(120);
    };
    for (const QString& serial : qEnvironmentVariable("STATION_STOP_SERIALS").split(',')) {
        st.records.Entry.TxtEntries[6] = serial;
        SaveResultRecord(st);
    }
    std::printf("never stopped\n");
}

// Runs the station `s` in a process of its own that saves the stones `serials` and is killed
// (SIGKILL) once a save reaches `step`.
void RunKilledAt(const BackupStation& s, const QString& serials, const QString& step) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("STATION_STOP_FOLDER", s.ts.Folder.path());
    env.insert("STATION_STOP_LAN", s.lan.isEmpty() ? "0" : "1");
    env.insert("STATION_STOP_SERIALS", serials);
    env.insert("STATION_STOP_AT", step);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(s.ts.Folder.path());
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BackupStopRole.Run"});
    QByteArray out;
    while (!out.contains("stopped at " + step.toUtf8()) && p.waitForReadyRead(60000)) out += p.readAll();
    p.kill();
    p.waitForFinished();
    ASSERT_TRUE(out.contains("stopped at " + step.toUtf8())) << out.toStdString();
}

// Record `number` of the data file as a machine stop in the middle of its write leaves it: 8 bytes
// from its byte 600 on changed, its key as it was.
void TearRecord(const QString& dataPath, int number) {
    QFile f(dataPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = qint64(number - 1) * RecordLength + 600;
    ASSERT_TRUE(f.seek(at));
    QByteArray bytes = f.read(8);
    ASSERT_EQ(bytes.size(), 8);
    for (char& c : bytes) c = char(c ^ 0x5a);
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), 8);
}

// The copies kept under a dated name in a backup folder.
QStringList DatedCopies(const QString& folder) {
    return QDir(folder).entryList({"*.dpf"}, QDir::Files).filter(QRegularExpression("-\\d{8}-\\d{6}(-\\d+)?\\.dpf$"));
}

// A copy's status as an earlier version's owner file notes it: inode, size, change time.
QString StatusOf(const QString& path) {
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0) return {};
    return QString("%1:%2:%3.%4")
        .arg(qulonglong(sb.st_ino))
        .arg(qlonglong(sb.st_size))
        .arg(qlonglong(sb.st_ctim.tv_sec))
        .arg(qlonglong(sb.st_ctim.tv_nsec), 9, 10, QChar('0'));
}

// The owner file as an earlier version's backup leaves it once it wrote the copy: its status in
// "copy=", and none of the lines it does not know.
void AsAnEarlierVersionLeftIt(const QString& owner, const QString& copy) {
    QList<QByteArray> lines;
    for (const QByteArray& line : ReadAll(owner).split('\n')) {
        if (line.startsWith("held=") || line.startsWith("written=") || line.isEmpty()) continue;
        lines << (line.startsWith("copy=") ? "copy=" + StatusOf(copy).toUtf8() : line);
    }
    if (!std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& l) { return l.startsWith("copy="); }))
        lines << "copy=" + StatusOf(copy).toUtf8();
    ASSERT_TRUE(WriteAll(owner, lines.join('\n') + '\n'));
}

}  // namespace

TEST(BackupStopRole, Run) {
    if (qEnvironmentVariableIsEmpty("STATION_STOP_FOLDER")) GTEST_SKIP() << "started only by the tests below";
    RunToBeKilled();
}

namespace {

// Prompts that run `Showing` while a message that starts with `At` stands, as another station
// saves while this station's operator reads it.
struct PromptsWhileShown : ScriptedPrompts {
    QString At;
    std::function<void()> Showing;
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton) override {
        if (Showing && text.startsWith(At)) std::exchange(Showing, {})();
        return ScriptedPrompts::Ask(text, title, icon, buttons, defaultButton);
    }
};

// The notes of the replaces of the data file at `dataPath` not known written whole, beside it.
QString NotesOf(const QString& dataPath) { return dataPath + ".replacing"; }

}  // namespace

TEST(SharedBackupFolder, AReplaceCutShortIsToldByTheFirstStationThatBacksItsDataFileUp) {
    // Two program folders, a and b, save into one data file of a shared folder and back it up into
    // one backup folder: a, b and a again save five stones. Then a run of a replaces a record and
    // is killed after the replace was noted, before its record was written whole; a tear changes
    // 8 bytes of the record and keeps its key. The next station to back the data file up,
    // whichever it is, tells that the record was not written whole, keeps the copy that holds
    // another form of it under a dated name (the torn record never goes over it), and marks the
    // note told once it told it: no station tells it again, not even one that backs up while the
    // first one's message stands. Earlier versions' notes (in a's "data_files.txt", beside the
    // copy, beside a copy whose owner file an administrator deleted) are read as well.
    enum class Stop {
        ReplaceTorn,
        AppendedAndReplaceTorn,
        ReplaceNotBegun,
        EarlierVersionsNote,
        CopyTookTheTear,
        NoteBesideTheCopy,
        NoteBesideACopyWithoutOwner
    };
    struct Case {
        const char* Name;
        Stop How;
        bool BFirst;  // b backs the data file up first after the stop, else a
        int Record;
        const char* Told;  // how the first backup's message ends; empty: nothing told
        bool SecondWhileTold = false;  // the other one backs up while that message stands
    };
    const char* kept = ". The backup that holds it as it was is kept as \"";
    const char* none = ", and no backup holds it as it was.";
    const std::vector<Case> cases = {
        {"a's replace torn, b backing up first", Stop::ReplaceTorn, true, 2, kept},
        {"a's replace torn, a backing up next", Stop::ReplaceTorn, false, 2, kept},
        {"a's replace torn, b backing up while a tells it", Stop::ReplaceTorn, false, 2, kept, true},
        {"a's replace torn, a backing up while b tells it", Stop::ReplaceTorn, true, 2, kept, true},
        {"a stone appended and replaced in one run, the replace torn", Stop::AppendedAndReplaceTorn, true, 6, none},
        {"a replace killed before its record was written", Stop::ReplaceNotBegun, true, 2, ""},
        // An earlier version noted the replace in a's program folder, which only a reads.
        {"an earlier version's note of a torn replace", Stop::EarlierVersionsNote, false, 2, kept},
        {"an earlier version's backup took the torn record into the copy", Stop::CopyTookTheTear, true, 2, none},
        {"an earlier version's note beside the copy", Stop::NoteBesideTheCopy, true, 2, kept},
        // The copy it stands beside, without its owner file, is left as it stands: a copy of its
        // own is made, which cannot hold the record as it was.
        {"an earlier version's note beside a copy whose owner file was deleted", Stop::NoteBesideACopyWithoutOwner,
         true, 2, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir lan, backups;
        BackupStation a(backups.path(), lan.path()), b(backups.path(), lan.path());
        a.Save("1");
        a.Save("2");
        b.Save("3");
        a.NextRun();
        a.Save("4");
        a.Save("5");
        ASSERT_EQ(a.Data().size(), 5 * RecordLength);
        const QByteArray before = a.Data();
        const QString copy = backups.filePath("stones.dpf"), notes = NotesOf(a.DataPath());
        switch (c.How) {
        case Stop::ReplaceTorn:
        case Stop::CopyTookTheTear:
        case Stop::NoteBesideTheCopy:
        case Stop::NoteBesideACopyWithoutOwner:
            ASSERT_NO_FATAL_FAILURE(RunKilledAt(a, "2", "replace noted"));
            ASSERT_TRUE(ReadAll(notes).startsWith("replacing "));
            ASSERT_NO_FATAL_FAILURE(TearRecord(a.DataPath(), c.Record));
            if (c.How == Stop::CopyTookTheTear) {
                ASSERT_TRUE(WriteAll(copy, a.Data()));
                ASSERT_NO_FATAL_FAILURE(AsAnEarlierVersionLeftIt(backups.filePath("stones.owner"), copy));
            }
            // An earlier version kept the note beside the copy, in the form this one writes.
            if (c.How == Stop::NoteBesideTheCopy || c.How == Stop::NoteBesideACopyWithoutOwner)
                ASSERT_TRUE(QFile::rename(notes, backups.filePath("stones.replacing")));
            if (c.How == Stop::NoteBesideACopyWithoutOwner)
                ASSERT_TRUE(QFile::remove(backups.filePath("stones.owner")));
            break;
        case Stop::AppendedAndReplaceTorn:
            ASSERT_NO_FATAL_FAILURE(RunKilledAt(a, "6,6", "replace noted"));
            ASSERT_EQ(a.Data().size(), 6 * RecordLength);
            ASSERT_NO_FATAL_FAILURE(TearRecord(a.DataPath(), c.Record));
            break;
        case Stop::ReplaceNotBegun: ASSERT_NO_FATAL_FAILURE(RunKilledAt(a, "2", "replace noted")); break;
        case Stop::EarlierVersionsNote: {
            const QString path = QFileInfo(a.DataPath()).canonicalFilePath();
            const QByteArray written = StoredRecord("k7a", " l12", "2", 77);
            QByteArray memory = ReadAll(a.ts.Folder.filePath("data_files.txt"));
            memory += "replacing " + a.Place().toUtf8().toPercentEncoding() + " 2 " +
                      QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex() + " " +
                      path.toUtf8().toPercentEncoding() + " " +
                      QSysInfo::machineHostName().toUtf8().toPercentEncoding() + "\n";
            ASSERT_TRUE(WriteAll(a.ts.Folder.filePath("data_files.txt"), memory));
            ASSERT_NO_FATAL_FAILURE(TearRecord(a.DataPath(), c.Record));
            break;
        }
        }
        const QByteArray copyBefore = ReadAll(copy);
        BackupStation& first = c.BFirst ? b : a;
        BackupStation& second = c.BFirst ? a : b;
        first.NextRun();
        QByteArray secondFound;
        QStringList secondTold;
        if (c.SecondWhileTold) {
            auto prompts = std::make_unique<PromptsWhileShown>();
            prompts->At = "Record ";
            prompts->Showing = [&] {
                second.NextRun();
                secondFound = second.Save("9");
                secondTold = MessagesOf(second.Prompts());
            };
            first.st->platform.Ask = std::move(prompts);
        }
        const QByteArray found = first.Save("7");
        QStringList told = MessagesOf(first.Prompts());
        const QStringList dated = DatedCopies(backups.path());
        const QString torn = "Record " + QString::number(c.Record) +
                             " of the data file \"stones.dpf\" was not written whole: a replace of it was cut short";
        if (c.How == Stop::NoteBesideACopyWithoutOwner) {
            // The copy without its owner file is told as left as it stands.
            const QStringList left = told.filter("without an owner file naming its data file");
            EXPECT_EQ(left.size(), 1) << told.join("\n").toStdString();
            for (const QString& text : left) told.removeOne(text);
        }
        if (QString(c.Told).isEmpty()) {
            EXPECT_EQ(told, QStringList());
        } else {
            ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(told[0].startsWith(torn + c.Told)) << told[0].toStdString();
        }
        if (QString(c.Told) == kept) {
            ASSERT_EQ(dated.size(), 1);
            EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(backups.filePath(dated[0])))) << told[0].toStdString();
            EXPECT_TRUE(ReadAll(backups.filePath(dated[0])) == copyBefore);
            EXPECT_TRUE(ReadAll(backups.filePath(dated[0])).mid((c.Record - 1) * RecordLength, RecordLength) ==
                        before.mid((c.Record - 1) * RecordLength, RecordLength));
        } else {
            EXPECT_EQ(dated, QStringList());
        }
        // The copy is the data file as the save found it (and then as the other station's save
        // found it); the earlier forms of the note are gone.
        const QString current = c.How == Stop::NoteBesideACopyWithoutOwner ? CopiesByPlace(backups.path()).value(a.Place())
                                                                              : copy;
        EXPECT_TRUE(ReadAll(current) == (c.SecondWhileTold ? secondFound : found));
        EXPECT_FALSE(QFile::exists(backups.filePath("stones.replacing")));
        EXPECT_FALSE(ReadAll(a.ts.Folder.filePath("data_files.txt")).contains("replacing"));
        // A note told stays, marked so, while the record is as it was found: it is told once.
        if (QString(c.Told).isEmpty())
            EXPECT_FALSE(QFile::exists(notes));
        else
            EXPECT_TRUE(ReadAll(notes).contains(" told=1\n")) << ReadAll(notes).toStdString();
        if (c.SecondWhileTold) {
            EXPECT_EQ(secondTold, QStringList());
        } else {
            second.NextRun();
            second.Save("8");
            EXPECT_EQ(MessagesOf(second.Prompts()), QStringList());
        }
        first.NextRun();
        first.Save("10");
        EXPECT_EQ(MessagesOf(first.Prompts()), QStringList());
        EXPECT_EQ(DatedCopies(backups.path()), dated);
    }
}

TEST(SharedBackupFolder, AStoppedBackupIsTakenUpOnlyWhereItsCopyIsWhatItCanHaveLeft) {
    // A station backs its five stones up into a shared backup folder; its next run is stopped in
    // the middle of its backup (killed, or the folder left as such a stop leaves it: the owner file
    // saying "writing"). Before the run after, what stands at the copy's path is as the case says.
    // That run takes the copy up only where it is what the stopped backup can have left (the copy
    // as it was, or the data file's first records); anything else (another station set up over the
    // folder with `cp -a`, its data file at the copy's path, its twin missing) stays byte for byte
    // under its inode, and the data file takes copies of its own beside it, told once.
    enum class Left { KilledBeforeTheCopy, KilledAfterTheCopy, AppendCutShort, CopyRemoved, OtherStones,
                      ThisFilesStonesAndMore, EarlierVersionWritingOtherStones, FinishedOtherAtTheSameLength,
                      EmptyOtherFile, OtherFileShorterThanARecord, KilledAfterAWholeCopyOfTheSameLength };
    struct Case {
        const char* Name;
        Left How;
        bool TakenUp;
    };
    const std::vector<Case> cases = {
        {"killed once the owner file said it was writing", Left::KilledBeforeTheCopy, true},
        {"killed once the copy was written, before the owner file noted it", Left::KilledAfterTheCopy, true},
        // A run that only measured a stone again: the copy written whole at the length it had.
        {"killed once a whole copy of the old copy's length was written", Left::KilledAfterAWholeCopyOfTheSameLength,
         true},
        {"an append cut short: part of a record after the copy's", Left::AppendCutShort, true},
        {"the copy removed since", Left::CopyRemoved, true},
        {"another station's data file of other stones at the copy's path", Left::OtherStones, false},
        {"another station's data file of this file's stones and more", Left::ThisFilesStonesAndMore, false},
        {"an earlier version's stopped backup, another station's data file there",
         Left::EarlierVersionWritingOtherStones, false},
        // No backup was stopped: another station's data file copied over the copy at its length,
        // differing only in a record in its middle (its inode and length as they were).
        {"a finished backup, another station's data file of the copy's length there",
         Left::FinishedOtherAtTheSameLength, false},
        // Another station's data file that holds no whole record yet (made, its first stone not
        // written) holds none of this file's records either.
        {"another station's empty data file at the copy's path", Left::EmptyOtherFile, false},
        {"another station's data file of part of a record at the copy's path", Left::OtherFileShorterThanARecord,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir backups;
        BackupStation s(backups.path());
        ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
        s.Save("11");
        const QString copy = backups.filePath("stones.dpf"), owner = backups.filePath("stones.owner");
        ASSERT_TRUE(ReadAll(copy) == Joined(FiveStones("A")));
        // What another station's data file at the copy's path holds, when one stands there.
        QByteArray theirs;
        auto stopped = [&] {
            QList<QByteArray> lines = ReadAll(owner).split('\n');
            for (QByteArray& line : lines)
                if (line.startsWith("copy=")) line = "copy=writing";
            ASSERT_TRUE(WriteAll(owner, lines.join('\n')));
        };
        // The data file grows by a stone, so that the stopped backup had records to append.
        s.NextRun();
        switch (c.How) {
        case Left::KilledBeforeTheCopy:
            ASSERT_NO_FATAL_FAILURE(RunKilledAt(s, "12", "copy writing"));
            break;
        case Left::KilledAfterTheCopy:
            // The data file changed in place first, so that the backup writes a whole copy.
            ASSERT_TRUE(WriteAll(s.DataPath(), s.Data().replace(2 * RecordLength, RecordLength,
                                                                StoredRecord("A3", "L1", "3", 77))));
            ASSERT_NO_FATAL_FAILURE(RunKilledAt(s, "12", "copy written"));
            ASSERT_TRUE(ReadAll(copy) == s.Data());

            break;
        case Left::KilledAfterAWholeCopyOfTheSameLength:
            // Stone 11 measured again: its record replaced in place, the copy as long as the file.
            s.st->stonemodel.Plans.Weight[0] = 0.297;
            s.Prompts().Default = PromptAnswer::Yes;
            s.Save("11");
            ASSERT_EQ(ReadAll(copy).size(), s.Data().size());
            ASSERT_FALSE(ReadAll(copy) == s.Data());
            ASSERT_NO_FATAL_FAILURE(RunKilledAt(s, "12", "copy written"));
            ASSERT_TRUE(ReadAll(copy) == s.Data());
            break;
        case Left::AppendCutShort:
            s.Save("12");
            ASSERT_TRUE(WriteAll(copy, ReadAll(copy) + s.Data().mid(6 * RecordLength, 700)));
            ASSERT_NO_FATAL_FAILURE(stopped());
            break;
        case Left::CopyRemoved:
            ASSERT_NO_FATAL_FAILURE(stopped());
            ASSERT_TRUE(QFile::remove(copy));
            break;
        case Left::OtherStones:
        case Left::ThisFilesStonesAndMore:
        case Left::EarlierVersionWritingOtherStones:
            ASSERT_NO_FATAL_FAILURE(stopped());
            theirs = c.How == Left::ThisFilesStonesAndMore ? s.Data() + Joined(FiveStones("O")) : Joined(FiveStones("O"));
            // As `cp -a O/. SHARE/` puts it there: written over in place.
            ASSERT_TRUE(WriteAll(copy, theirs));
            if (c.How == Left::EarlierVersionWritingOtherStones) {
                QList<QByteArray> lines = ReadAll(owner).split('\n');
                lines.removeIf([](const QByteArray& l) { return l.startsWith("held=") || l.startsWith("written="); });
                ASSERT_TRUE(WriteAll(owner, lines.join('\n')));
            }
            break;
        case Left::FinishedOtherAtTheSameLength:
            theirs = ReadAll(copy).replace(2 * RecordLength, RecordLength, StoredRecord("O3", "L1", "3"));
            ASSERT_TRUE(WriteAll(copy, theirs));
            break;
        case Left::EmptyOtherFile:
        case Left::OtherFileShorterThanARecord:
            ASSERT_NO_FATAL_FAILURE(stopped());
            theirs = c.How == Left::EmptyOtherFile ? QByteArray() : StoredRecord("O1", "L1", "1").left(700);
            ASSERT_TRUE(WriteAll(copy, theirs));
            break;
        }
        const uint64_t inode = InodeOf(copy);
        s.NextRun();
        const QByteArray found = s.Save("13");
        const QMap<QString, QString> copies = CopiesByPlace(backups.path());
        const QStringList told = MessagesOf(s.Prompts());
        const QStringList dated = DatedCopies(backups.path());
        if (c.TakenUp) {
            EXPECT_EQ(copies.value(s.Place()).toStdString(), copy.toStdString());
            EXPECT_TRUE(ReadAll(copy) == found);
            EXPECT_EQ(told, QStringList());
            if (c.How == Left::AppendCutShort) EXPECT_EQ(InodeOf(copy), inode);
        } else {
            EXPECT_NE(copies.value(s.Place()).toStdString(), copy.toStdString());
            EXPECT_TRUE(ReadAll(copies.value(s.Place())) == found);
            EXPECT_TRUE(ReadAll(copy) == theirs);
            EXPECT_EQ(InodeOf(copy), inode);
            ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(told[0].startsWith("The backup folder holds \"" + QDir::toNativeSeparators(copy) + "\""))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(c.How == Left::FinishedOtherAtTheSameLength
                                             ? "written by another program or station since"
                                             : "stopped part way"))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(copies.value(s.Place()))) << told[0].toStdString();
        }
        EXPECT_EQ(dated, QStringList());
        // The run after tells nothing and backs up into the same copy, also once a stone of the
        // data file was measured again in place (the copy then written whole).
        const QString now = copies.value(s.Place());
        ASSERT_TRUE(WriteAll(s.DataPath(), s.Data().replace(0, RecordLength, StoredRecord("A1", "L1", "1", 88))));
        s.NextRun();
        const QByteArray next = s.Save("14");
        EXPECT_EQ(MessagesOf(s.Prompts()), QStringList());
        EXPECT_EQ(CopiesByPlace(backups.path()).value(s.Place()).toStdString(), now.toStdString());
        EXPECT_TRUE(ReadAll(now) == next);
        if (!c.TakenUp) EXPECT_TRUE(ReadAll(copy) == theirs);
    }
}

namespace {

// What an administrator's tool does to the copies in the backup folder `folder` (each file of it,
// or the copy `copy` where the tool takes one file); none writes what a copy holds.
enum class Act { ChmodGroupWrite, Touch, HardLink, RestoreWithCpA, MoveToAnotherDiskAndBack };
const char* ActName(Act act) {
    switch (act) {
    case Act::ChmodGroupWrite: return "chmod -R g+w";
    case Act::Touch: return "touch";
    case Act::HardLink: return "a hard link";
    case Act::RestoreWithCpA: return "a cp -a restore";
    case Act::MoveToAnotherDiskAndBack: return "a move to another disk and back";
    }
    return "";
}

void Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAll().toStdString();
}

void DoTo(const QString& folder, const QString& copy, Act act, const QString& elsewhere) {
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files);
    switch (act) {
    case Act::ChmodGroupWrite: Run("chmod", {"-R", "g+w", folder}); break;
    case Act::Touch: Run("touch", {copy}); break;
    case Act::HardLink:
        ASSERT_EQ(::link(QFile::encodeName(copy).constData(),
                         QFile::encodeName(elsewhere + "/link-" + QUuid::createUuid().toString(QUuid::Id128)).constData()),
                  0);
        break;
    case Act::RestoreWithCpA: {
        const QString saved = elsewhere + "/saved-" + QUuid::createUuid().toString(QUuid::Id128);
        Run("cp", {"-a", folder, saved});
        for (const QString& f : files) ASSERT_TRUE(QFile::remove(dir.filePath(f)));
        Run("cp", {"-a", saved + "/.", folder});
        break;
    }
    case Act::MoveToAnotherDiskAndBack: {
        QTemporaryDir disk("/dev/shm/station-test-XXXXXX");
        ASSERT_TRUE(disk.isValid());
        const QString base = QFileInfo(copy).completeBaseName();
        for (const QString& f : files)
            if (f.startsWith(base + ".")) Run("mv", {dir.filePath(f), disk.path()});
        for (const QString& f : QDir(disk.path()).entryList(QDir::Files)) Run("mv", {disk.filePath(f), folder});
        break;
    }
    }
}

}  // namespace

TEST(SharedBackupFolder, ACopyIsJudgedByWhatItHoldsNotByItsInodeOrTimes) {
    // A station's copy was once left as another's (another station's data file copied over it at
    // its length): its copies are a second set since. Then, before each of twelve runs, an
    // administrator's tool is run over the backup folder that leaves every byte of the copies as
    // it was. Each run backs up into the same copy (the data file as its save found it), tells
    // nothing and makes no new name; the message that names the data file's backup names that
    // copy, with its records.
    QTemporaryDir backups, elsewhere;
    BackupStation s(backups.path());
    ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
    s.Save("11");
    const QString first = backups.filePath("stones.dpf");
    const QByteArray theirs = ReadAll(first).replace(RecordLength, RecordLength, StoredRecord("O2", "L1", "2"));
    ASSERT_TRUE(WriteAll(first, theirs));
    s.NextRun();
    s.Save("12");
    const QString copy = CopiesByPlace(backups.path()).value(s.Place());
    ASSERT_NE(copy.toStdString(), first.toStdString());
    QStringList told = MessagesOf(s.Prompts());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("The backup folder holds \"" + QDir::toNativeSeparators(first) +
                                   "\", which its owner file names as the backup of the data file \"stones.dpf\", "
                                   "but it was written by another program or station since this station's last "
                                   "backup: it may now be another station's data file. It is left as it stands; "
                                   "the backup of the data file is \"" +
                                   QDir::toNativeSeparators(copy) + "\"."))
        << told[0].toStdString();
    const QStringList names = QDir(backups.path()).entryList({"stones*"}, QDir::Files);
    const Act acts[] = {Act::ChmodGroupWrite, Act::Touch, Act::HardLink, Act::RestoreWithCpA,
                        Act::MoveToAnotherDiskAndBack};
    for (int run = 0; run < 12; ++run) {
        const Act act = acts[run % 5];
        SCOPED_TRACE(std::to_string(run + 1) + ": " + ActName(act));
        ASSERT_NO_FATAL_FAILURE(DoTo(backups.path(), copy, act, elsewhere.path()));
        s.NextRun();
        const QByteArray found = s.Save(QString::number(13 + run));
        EXPECT_EQ(MessagesOf(s.Prompts()), QStringList());
        EXPECT_EQ(CopiesByPlace(backups.path()).value(s.Place()).toStdString(), copy.toStdString());
        EXPECT_TRUE(ReadAll(copy) == found);
        EXPECT_EQ(QDir(backups.path()).entryList({"stones*"}, QDir::Files), names);
        EXPECT_TRUE(ReadAll(first) == theirs);
    }
    // The data file goes missing: the question names the copy the last backup wrote.
    const qint64 held = QFileInfo(copy).size() / RecordLength;
    ASSERT_EQ(held, 5 + 2 + 11);
    ASSERT_TRUE(QFile::remove(s.DataPath()));
    s.NextRun();
    s.Prompts().Answers = {PromptAnswer::No};
    s.Save("30");
    told = MessagesOf(s.Prompts());
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told[0].contains("is missing, though its backup \"" + QDir::toNativeSeparators(copy) + "\" holds " +
                                 QString::number(held) + " records of it"))
        << told[0].toStdString();
}

TEST(SharedBackupFolder, ADataFileNeverRunsOutOfNamesForCopiesOfItsOwn) {
    // Twelve times another station's data file is copied over the data file's current copy. Each
    // run leaves it as it stands, tells so once naming that copy, and backs up into copies of a name
    // of its own: every run has its backup.
    QTemporaryDir backups;
    BackupStation s(backups.path());
    ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
    s.Save("11");
    QMap<QString, std::pair<QByteArray, uint64_t>> theirs;
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run + 1);
        const QString current = CopiesByPlace(backups.path()).value(s.Place());
        ASSERT_FALSE(current.isEmpty());
        const QByteArray other = Joined(FiveStones("O" + QString::number(run)));
        ASSERT_TRUE(WriteAll(current, other));
        theirs[current] = {other, InodeOf(current)};
        s.NextRun();
        const QByteArray found = s.Save(QString::number(12 + run));
        const QString now = CopiesByPlace(backups.path()).value(s.Place());
        EXPECT_FALSE(theirs.contains(now)) << now.toStdString();
        EXPECT_TRUE(ReadAll(now) == found);
        const QStringList told = MessagesOf(s.Prompts());
        ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
        EXPECT_TRUE(told[0].startsWith("The backup folder holds \"" + QDir::toNativeSeparators(current) + "\""))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith("the backup of the data file is \"" + QDir::toNativeSeparators(now) + "\"."))
            << told[0].toStdString();
    }
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(ReadAll(it.key()) == it.value().first);
        EXPECT_EQ(InodeOf(it.key()), it.value().second);
    }
}

TEST(SharedBackupFolder, AReplaceIsNotedBesideTheDataFileWhateverElseStands) {
    // "data_files.txt" of the program folder is a folder, or a file of over 1 MB (the data files of
    // years), or no copy can be made (the backup folder holds the data file): a replace is noted
    // beside the data file all the same, so it goes on. Where no note can stand there (a folder in
    // its place), the replace is refused, naming it and why, with the record as it was; a new
    // stone is still saved.
    enum class Stands { MemoryFolder, MemoryOverOneMegabyte, NoCopy, NotesFolder };
    struct Case {
        const char* Name;
        Stands What;
    };
    const std::vector<Case> cases = {
        {"data_files.txt a folder", Stands::MemoryFolder},
        {"data_files.txt a file of over 1 MB", Stands::MemoryOverOneMegabyte},
        {"data_files.txt a folder, and no copy can be made", Stands::NoCopy},
        {"a folder where the notes stand", Stands::NotesFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BackupStation s(c.What == Stands::NoCopy ? QString(".") : QString());
        ASSERT_TRUE(WriteAll(s.DataPath(), StoredRecord("k7a", " l12", "1") + StoredRecord("k7a", " l12", "2")));
        const QString memory = s.ts.Folder.filePath("data_files.txt"), notes = NotesOf(s.DataPath());
        QByteArray lines;
        if (c.What == Stands::MemoryFolder || c.What == Stands::NoCopy) {
            ASSERT_TRUE(QDir().mkpath(memory));
        } else if (c.What == Stands::NotesFolder) {
            ASSERT_TRUE(QDir().mkpath(notes));
        } else {
            for (int i = 0; lines.size() <= 1024 * 1024; ++i)
                lines += "file host%3Dpc%3A2049%3A" + QByteArray::number(100000 + i) + " %2Fold%2Fdata-" +
                         QByteArray::number(i) + ".dpf\n";
            ASSERT_TRUE(WriteAll(memory, lines));
        }
        s.Prompts().Answers = {PromptAnswer::Yes};
        const QByteArray before = s.Data();
        s.Save("2");
        const QStringList told = MessagesOf(s.Prompts());
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told[0].startsWith("Already Exists!!"));
        const QStringList after = told.mid(1).filter(QRegularExpression("^(?!The data file could not be copied)"));
        if (c.What == Stands::NotesFolder) {
            EXPECT_EQ(after, QStringList{"The stone was not saved in the data file: record 2 was not replaced, since "
                                         "the replace could not be noted first in \"" +
                                         QDir::toNativeSeparators(notes) + "\" (it is a folder, not a file)"});
            EXPECT_TRUE(s.Data() == before);
            s.Save("3");
            EXPECT_EQ(MessagesOf(s.Prompts()).size(), told.size());
            EXPECT_TRUE(s.Data() == before + s.st->records.ResultWriteBuffer.Bytes());
            continue;
        }
        EXPECT_EQ(after, QStringList());
        EXPECT_EQ(s.Data().size(), 2 * RecordLength);
        EXPECT_FALSE(s.Data() == before);
        EXPECT_FALSE(QFile::exists(notes));
        EXPECT_TRUE(ReadAll(s.DataPath() + ".replaced").startsWith("replaced "));
        EXPECT_EQ(QDir(s.ts.Folder.filePath("zov")).entryList({"*.replacing"}, QDir::Files), QStringList());
        // The lines of the file over 1 MB are all read and kept, with the data file's own and the
        // backup folder's.
        if (c.What == Stands::MemoryOverOneMegabyte) {
            const QByteArray now = ReadAll(memory);
            EXPECT_TRUE(now.startsWith(lines));
            const QByteArray added = now.mid(lines.size());
            EXPECT_EQ(added.count('\n'), 2) << added.toStdString();
            EXPECT_TRUE(added.startsWith("backup ") || added.contains("\nbackup ")) << added.toStdString();
            EXPECT_TRUE(added.startsWith("file ") || added.contains("\nfile ")) << added.toStdString();
        }
    }
}

TEST(SharedBackupFolder, AReplaceCutShortWhereNoCopyStoodIsToldByTheBackupMadeAfter) {
    // The backup folder takes no file (a read-only mount) while a run saves stones 1 and 2 and
    // measures stone 2 again: that replace is noted beside the data file, and the run is killed
    // before its record was written whole. Once the folder takes files, the next run's backup,
    // the first copy of the data file, tells a record the replace left torn (no backup holds it as
    // it was) and tells nothing of one the replace never reached; told once.
    struct Case {
        const char* Name;
        bool Torn;
    };
    const Case cases[] = {{"the replace torn", true}, {"the replace not begun", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir backups;
        BackupStation s(backups.path());
        ASSERT_TRUE(SetUnwritable(backups.path(), true));
        RunKilledAt(s, "1,2,2", "replace noted");
        ASSERT_TRUE(SetUnwritable(backups.path(), false));
        ASSERT_TRUE(ReadAll(NotesOf(s.DataPath())).startsWith("replacing "));
        ASSERT_EQ(s.Data().size(), 2 * RecordLength);
        if (c.Torn) ASSERT_NO_FATAL_FAILURE(TearRecord(s.DataPath(), 2));
        s.NextRun();
        const QByteArray found = s.Save("3");
        const QStringList told = MessagesOf(s.Prompts());
        if (c.Torn)
            EXPECT_EQ(told, QStringList{"Record 2 of the data file \"stones.dpf\" was not written whole: a replace of "
                                        "it was cut short, and no backup holds it as it was."});
        else
            EXPECT_EQ(told, QStringList());
        EXPECT_TRUE(ReadAll(backups.filePath("stones.dpf")) == found);
        EXPECT_FALSE(ReadAll(s.ts.Folder.filePath("data_files.txt")).contains("replacing"));
        EXPECT_FALSE(QFile::exists(backups.filePath("stones.replacing")));
        s.NextRun();
        s.Save("4");
        EXPECT_EQ(MessagesOf(s.Prompts()), QStringList());
    }
}

TEST(SharedBackupFolder, AnOwnerFileThatNamesNoDataFileIsToldOnceAndItsCopyKept) {
    // The owner file of the station's copies is damaged by hand or by a tool: emptied, cut short
    // (its path line gone), written over with other text, or a folder put in its place. It names
    // no data file now, so the copy beside it may be anyone's: it stays byte for byte, the data
    // file takes copies of its own, and the operator is told once, naming both.
    struct Case {
        const char* Name;
        std::function<bool(const QString&)> Damage;
    };
    const std::vector<Case> cases = {
        {"emptied", [](const QString& owner) { return WriteAll(owner, {}); }},
        {"its path line gone",
         [](const QString& owner) {
             QList<QByteArray> lines = ReadAll(owner).split('\n');
             lines.removeIf([](const QByteArray& l) { return l.startsWith("path="); });
             return WriteAll(owner, lines.join('\n'));
         }},
        {"written over", [](const QString& owner) { return WriteAll(owner, QByteArray(300, '\xa7')); }},
        {"a folder in its place", [](const QString& owner) { return QFile::remove(owner) && QDir().mkdir(owner); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir backups;
        BackupStation s(backups.path());
        ASSERT_TRUE(WriteAll(s.DataPath(), Joined(FiveStones("A"))));
        s.Save("11");
        const QString copy = backups.filePath("stones.dpf");
        const QByteArray held = ReadAll(copy);
        ASSERT_EQ(held.size(), 5 * RecordLength);
        ASSERT_TRUE(c.Damage(backups.filePath("stones.owner")));
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            s.NextRun();
            const QByteArray found = s.Save(QString::number(11 + run));
            const QStringList copies = QDir(backups.path()).entryList({"stones-*.dpf"}, QDir::Files);
            ASSERT_EQ(copies.size(), 1) << copies.join(" ").toStdString();
            const QString now = backups.filePath(copies[0]);
            EXPECT_TRUE(ReadAll(now) == found);
            EXPECT_TRUE(ReadAll(copy) == held);
            const QStringList told = MessagesOf(s.Prompts());
            if (run == 2) {
                EXPECT_EQ(told, QStringList());
                continue;
            }
            EXPECT_EQ(told, QStringList{"The backup folder holds \"" + QDir::toNativeSeparators(copy) +
                                        "\" without an owner file naming its data file: it may be another "
                                        "station's data file or copy, whatever it holds. It is left as it stands; "
                                        "the backup of the data file \"stones.dpf\" is \"" +
                                        QDir::toNativeSeparators(now) + "\"."});
        }
    }
}

namespace {

// A small file system (a tmpfs of 256 KB) mounted at `path` in this process's own mount
// namespace, which a file can fill: root only.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& path) : path_(path) {
        mounted_ = InOwnMountNamespace() &&
                   ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Fills it with a file of its own; Free removes that file.
    bool Fill() {
        QFile filler(path_ + "/filler");
        if (!filler.open(QIODevice::WriteOnly)) return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    }
    bool Free() { return QFile::remove(path_ + "/filler"); }

private:
    QString path_;
    bool mounted_ = false;
};

}  // namespace

TEST(SharedBackupFolder, AReplaceTornWhileTheBackupFolderIsAwayIsToldOnceByTheStationThatBacksUpFirst) {
    // Two program folders, a and b, save into one data file of a shared folder. Their backups go
    // into a folder of each program folder, or into one backup folder on a share that is missing
    // (unmounted: its mount point empty; or renamed away), full or read-only while a run of a
    // replaces record 2, is killed after the replace was noted and the record is torn. Then the
    // backup folder is back, and b backs the data file up first: the note stands beside the data
    // file, so b finds the record torn, keeps the copy that holds it as it was under a dated name
    // and names it; a, backing up after it, tells it again only where its own copy was kept. A
    // backup folder a has used that is missing is not made anew (nothing goes under the empty
    // mount point), and a save says so.
    enum class Backups { OwnFolders, Unmounted, RenamedAway, Full, ReadOnly };
    struct Case {
        const char* Name;
        Backups Where;
    };
    const std::vector<Case> cases = {
        {"each program folder with its own backup folder", Backups::OwnFolders},
        {"one backup folder on a share, unmounted", Backups::Unmounted},
        {"one backup folder on a share, renamed away", Backups::RenamedAway},
        {"one backup folder, full", Backups::Full},
        {"one backup folder, read-only", Backups::ReadOnly},
    };
    const QString torn = "Record 2 of the data file \"stones.dpf\" was not written whole: a replace of it was cut "
                         "short. The backup that holds it as it was is kept as \"";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir lan, backupsDir;
        std::optional<Share> share;
        std::optional<SmallFileSystem> small;
        QString backups;
        switch (c.Where) {
        case Backups::OwnFolders: break;
        case Backups::Unmounted:
        case Backups::RenamedAway:
            share.emplace(c.Where == Backups::Unmounted ? Share::Away::Unmounted : Share::Away::RenamedAway);
            if (share->Path().isEmpty()) break;
            ASSERT_TRUE(QDir().mkpath(share->Path()));
            backups = share->FilePath("bk");
            break;
        case Backups::Full:
            small.emplace(backupsDir.path());
            if (small->Mounted()) backups = backupsDir.path();
            break;
        case Backups::ReadOnly: backups = backupsDir.path(); break;
        }
        if (c.Where != Backups::OwnFolders && backups.isEmpty()) {
            std::printf("\"%s\" left out: a mount needs root\n", c.Name);
            continue;
        }
        BackupStation a(backups, lan.path()), b(backups, lan.path());
        auto backupsOf = [&](BackupStation& s) { return backups.isEmpty() ? s.ts.Folder.filePath("zov") : backups; };
        a.Save("1");
        a.Save("2");
        b.Save("3");
        a.NextRun();
        a.Save("4");
        b.Save("5");  // the next backup has a record to add
        const QByteArray asItWas = a.Data().mid(RecordLength, RecordLength);
        switch (c.Where) {
        case Backups::OwnFolders: break;
        case Backups::Unmounted:
        case Backups::RenamedAway: {
            ASSERT_NO_FATAL_FAILURE(share->GoAway());
            a.NextRun();
            a.Save("6");
            const QStringList told = MessagesOf(a.Prompts());
            ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(told[0].startsWith("The data file could not be copied to the backup folder \"" +
                                           QDir::toNativeSeparators(backups) +
                                           "\": it is missing, though this station has backed up into it before. "
                                           "Is the shared folder that holds it there?"))
                << told[0].toStdString();
            break;
        }
        case Backups::Full: ASSERT_TRUE(small->Fill()); break;
        case Backups::ReadOnly: ASSERT_TRUE(SetUnwritable(backups, true)); break;
        }
        ASSERT_NO_FATAL_FAILURE(RunKilledAt(a, "2", "replace noted"));
        ASSERT_NO_FATAL_FAILURE(TearRecord(a.DataPath(), 2));
        ASSERT_TRUE(ReadAll(NotesOf(a.DataPath())).startsWith("replacing "));
        switch (c.Where) {
        case Backups::OwnFolders: break;
        case Backups::Unmounted:
        case Backups::RenamedAway:
            EXPECT_EQ(QDir(share->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList());
            ASSERT_NO_FATAL_FAILURE(share->ComeBack({}));
            break;
        case Backups::Full: ASSERT_TRUE(small->Free()); break;
        case Backups::ReadOnly: ASSERT_TRUE(SetUnwritable(backups, false)); break;
        }
        // b backs up first, then a, then each again. a tells only of a copy of its own that it
        // kept: one in a backup folder of its own.
        struct Turn {
            BackupStation* S;
            const char* Serial;
            bool Tells;
        };
        const bool own = c.Where == Backups::OwnFolders;
        for (const Turn& turn : {Turn{&b, "7", true}, Turn{&a, "8", own}, Turn{&b, "9", false}, Turn{&a, "10", false}}) {
            BackupStation& s = *turn.S;
            SCOPED_TRACE(std::string(&s == &a ? "a" : "b") + " saving " + turn.Serial);
            s.NextRun();
            s.Save(turn.Serial);
            const QStringList told = MessagesOf(s.Prompts());
            const QStringList dated = DatedCopies(backupsOf(s));
            // Each backup folder keeps the one copy that held the record as it was.
            EXPECT_EQ(dated.size(), 1) << dated.join(" ").toStdString();
            if (!turn.Tells) {
                EXPECT_EQ(told, QStringList());
                continue;
            }
            ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
            if (dated.size() != 1) continue;
            const QString kept = QDir(backupsOf(s)).filePath(dated[0]);
            EXPECT_EQ(told[0], torn + QDir::toNativeSeparators(kept) +
                                   "\", and a new backup of the data file as it stands was made.");
            EXPECT_TRUE(ReadAll(kept).mid(RecordLength, RecordLength) == asItWas);
        }
    }
}
