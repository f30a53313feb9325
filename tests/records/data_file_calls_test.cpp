// The data file's save and backup at the C library's file calls. The test program stands in for
// the sync, rename, lock and write calls (it defines them, so the station's library calls these):
// it notes them while a test listens, and meets them with a fault while a test sets one (another
// station taking a name the moment before a rename, a lock the file system refuses, a write cut
// short by a share's error); otherwise they only pass the call on.
// - The backup's copy is on the disk before the save goes on: the records appended to the copy are
//   synced (fdatasync), a whole copy is synced before it is renamed over the old one, and the
//   backup folder is synced after the rename.
// - A name another station takes the moment before the backup's rename stays that station's.
// - A lock error on an owner file is told with its own cause.
// - A replace whose write fails part way puts the record back as it was; where it cannot be, or a
//   machine stop cut the write short, the next backup keeps the copy that holds the record.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/app_services.h"
#include "records/backup_copy.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

struct FileCall {
    std::string What;  // "fsync", "fdatasync", "rename"
    std::string Path;  // the file synced, or renamed
    std::string To;    // where it was renamed to
};

// The calls noted while a test listens.
struct FileCalls {
    bool Listening = false;
    std::vector<FileCall> Calls;
};
FileCalls& Noted() {
    static FileCalls calls;
    return calls;
}

std::string PathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void Note(const char* what, std::string path, std::string to = {}) {
    if (Noted().Listening) Noted().Calls.push_back({what, std::move(path), std::move(to)});
}

// The faults the calls meet while a test sets them.
struct Faults {
    // Runs just before a rename to `to`: what another station does at that moment.
    std::function<void(const std::string& to)> BeforeRename;
    // The errno a write lock of the file at `path` fails with; 0 takes it.
    std::function<int(const std::string& path)> LockError;
    // How many bytes of a write of `count` at `offset` into the file at `path` are written: all
    // (-1), a part (a short write), or none (0: it fails with EIO).
    std::function<ssize_t(const std::string& path, off_t offset, size_t count)> WriteCut;
    // The process ends right after a write cut short, as at a machine stop.
    bool StopAtCut = false;
    // The errno a sync ("fsync", "fdatasync") of the file or folder at `path` fails with, as a
    // disk's error fails it; 0 makes it. Called at the sync, before it is made.
    std::function<int(const std::string& what, const std::string& path)> SyncError;
};
Faults& Set() {
    static Faults faults;
    return faults;
}
// Meets the faults set while it lives.
struct Faulting {
    ~Faulting() { Set() = {}; }
};

// Listens while it lives.
struct Listening {
    Listening() {
        Noted().Calls.clear();
        Noted().Listening = true;
    }
    ~Listening() { Noted().Listening = false; }
};

// A path with its folder's links resolved; the file itself need not be there (any more).
std::string Canonical(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    return (QFileInfo(file.absolutePath()).canonicalFilePath() + "/" + file.fileName()).toStdString();
}

// The index of the first call at or after `from` that matches; -1 when none does.
int Find(const std::vector<FileCall>& calls, size_t from, const std::function<bool(const FileCall&)>& match) {
    for (size_t i = from; i < calls.size(); ++i)
        if (match(calls[i])) return int(i);
    return -1;
}

std::string Listed(const std::vector<FileCall>& calls) {
    std::string s;
    for (const FileCall& c : calls) s += c.What + " " + c.Path + (c.To.empty() ? "" : " -> " + c.To) + "\n";
    return s;
}

struct BackupStation {
    TestStation ts;
    Station& st = *ts;
    BackupStation() {
        fixtures::PrepareSaving(st);
        st.definitions.FileDefinition.DataFileName = "stones  ";
        st.definitions.GeneralSettings[11] = 1;
    }
};

}  // namespace

namespace {
// A sync, met with the fault set for it.
int PassSync(const char* what, int fd) {
    const std::string path = PathOf(fd);
    Note(what, path);
    if (Set().SyncError) {
        if (const int e = Set().SyncError(what, path)) {
            errno = e;
            return -1;
        }
    }
    static const auto plain = Next<int (*)(int)>("fsync"), data = Next<int (*)(int)>("fdatasync");
    return (std::string(what) == "fsync" ? plain : data)(fd);
}
}  // namespace

extern "C" {
int fsync(int fd) { return PassSync("fsync", fd); }
int fdatasync(int fd) { return PassSync("fdatasync", fd); }
int unlink(const char* path) {
    static const auto next = Next<int (*)(const char*)>("unlink");
    const int done = next(path);
    if (done == 0) Note("unlink", path);
    return done;
}
int rename(const char* from, const char* to) {
    if (Set().BeforeRename) Set().BeforeRename(to);
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const int done = next(from, to);
    if (done == 0) Note("rename", from, to);
    return done;
}
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (Set().BeforeRename) Set().BeforeRename(to);
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const int done = next(fromFolder, from, toFolder, to);
    if (done == 0) Note("rename", from, to);
    return done;
}
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    if (Set().BeforeRename) Set().BeforeRename(to);
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int done = next(fromFolder, from, toFolder, to, flags);
    if (done == 0) Note("rename", from, to);
    return done;
}
int link(const char* from, const char* to) {
    if (Set().BeforeRename) Set().BeforeRename(to);
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return next(from, to);
}

namespace {
int PassFcntl(const char* name, int fd, int cmd, void* arg) {
    if (cmd == F_OFD_SETLK && Set().LockError && static_cast<struct flock*>(arg)->l_type == F_WRLCK) {
        if (const int e = Set().LockError(PathOf(fd))) {
            errno = e;
            return -1;
        }
    }
    using Call = int (*)(int, int, ...);
    static const auto plain = Next<Call>("fcntl"), wide = Next<Call>("fcntl64");
    return (std::string(name) == "fcntl" ? plain : wide)(fd, cmd, arg);
}
ssize_t PassPwrite(const char* name, int fd, const void* bytes, size_t count, off_t offset) {
    if (Set().WriteCut) {
        const ssize_t cut = Set().WriteCut(PathOf(fd), offset, count);
        if (cut == 0) {
            errno = EIO;
            return -1;
        }
        if (cut > 0 && size_t(cut) < count) {
            count = size_t(cut);
            if (Set().StopAtCut) {
                using Call = ssize_t (*)(int, const void*, size_t, off_t);
                static const auto plain = Next<Call>("pwrite");
                plain(fd, bytes, count, offset);
                ::_exit(0);
            }
        }
    }
    using Call = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto plain = Next<Call>("pwrite"), wide = Next<Call>("pwrite64");
    return (std::string(name) == "pwrite" ? plain : wide)(fd, bytes, count, offset);
}
}  // namespace

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return PassFcntl("fcntl", fd, cmd, arg);
}
int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return PassFcntl("fcntl64", fd, cmd, arg);
}
ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    return PassPwrite("pwrite", fd, bytes, count, offset);
}
ssize_t pwrite64(int fd, const void* bytes, size_t count, off_t offset) {
    return PassPwrite("pwrite64", fd, bytes, count, offset);
}
}

TEST(BackupSyncs, AWholeCopyIsSyncedBeforeItsRenameAndTheFolderAfterAndAnAppendIsSynced) {
    BackupStation s;
    QByteArray two;
    for (const char* serial : {"1", "2"}) {
        ResultRecord r;
        r.SetCut7(0, QStringLiteral("K1"));
        r.SetCut7(1, QStringLiteral("L1"));
        r.SetCut7(2, QString::fromLatin1(serial));
        two += r.Bytes();
    }
    s.ts.WriteFile("stones.dpf", two);
    const QString copy = s.st.FilePath("zov/stones.dpf");

    // The run's first save: no copy yet, so a whole one.
    std::vector<FileCall> calls;
    {
        const Listening listening;
        SaveResultRecord(s.st);
        calls = Noted().Calls;
    }
    ASSERT_EQ(s.ts.ReadFile("zov/stones.dpf"), two);
    const std::string copyPath = Canonical(copy.toStdString()),
                      folder = QFileInfo(s.st.FilePath("zov")).canonicalFilePath().toStdString();
    const int renamed = Find(calls, 0, [&](const FileCall& c) {
        return c.What == "rename" && Canonical(c.To) == copyPath;
    });
    ASSERT_GE(renamed, 0) << "the whole copy was not renamed into place:\n" << Listed(calls);
    const std::string written = Canonical(calls[size_t(renamed)].Path);
    const int synced = Find(calls, 0, [&](const FileCall& c) { return c.What == "fsync" && c.Path == written; });
    EXPECT_GE(synced, 0) << "the whole copy was not synced:\n" << Listed(calls);
    EXPECT_LT(synced, renamed) << "synced only after its rename:\n" << Listed(calls);
    EXPECT_GE(Find(calls, size_t(renamed) + 1, [&](const FileCall& c) { return c.What == "fsync" && c.Path == folder; }),
              0)
        << "the backup folder was not synced after the rename:\n" << Listed(calls);

    // The next run's first save: the copy holds the file's first records, so the records saved
    // since are appended to it and synced, in place.
    const QByteArray before = s.ts.ReadFile("stones.dpf");
    auto next = fixtures::NextRun(s.st);
    next->records.Entry.TxtEntries[6] = "9";
    {
        const Listening listening;
        SaveResultRecord(*next);
        calls = Noted().Calls;
    }
    ASSERT_EQ(s.ts.ReadFile("zov/stones.dpf"), before);
    EXPECT_GE(Find(calls, 0, [&](const FileCall& c) { return c.What == "fdatasync" && c.Path == copyPath; }), 0)
        << "the records appended to the copy were not synced:\n" << Listed(calls);
    EXPECT_EQ(Find(calls, 0, [&](const FileCall& c) {
                  return c.What == "rename" && Canonical(c.To) == copyPath;
              }),
              -1)
        << "the copy was written whole, not appended to:\n" << Listed(calls);
}

namespace {

constexpr int RecordLength = 2008;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Puts a file where none stands, as another station does.
void PutFile(const std::string& path, const QByteArray& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t w = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

QStringList MessagesOf(TestStation& ts) {
    QStringList texts;
    for (const auto& a : ts.Prompts().History) texts << a.Text;
    return texts;
}

// The place a station's data file "stones.dpf" is named by in an owner file.
QByteArray OwnerLineOf(const Station& st) {
    return fixtures::BackupOwnerMark(st.FilePath("stones.dpf")).toUtf8() + "\n";
}

}  // namespace

TEST(BackupCalls, ANameAnotherStationTakesTheMomentBeforeTheRenameStaysItsOwn) {
    enum class Taken { OwnerFile, DatedName };
    for (const Taken taken : {Taken::OwnerFile, Taken::DatedName}) {
        SCOPED_TRACE(taken == Taken::OwnerFile ? "another station's owner file at the plain name"
                                               : "another station's kept copy at the dated name");
        BackupStation s;
        s.ts.WriteFile("stones.dpf", fixtures::StoredStones(5));
        const QString zov = s.st.FilePath("zov");
        if (taken == Taken::DatedName) {
            // A first run backs the file up; the file is then cut short, so that the next run keeps
            // the old copy under a dated name.
            s.st.records.Entry.TxtEntries[6] = "8";
            SaveResultRecord(s.st);
            s.ts.WriteFile("stones.dpf", fixtures::StoredStones(2));
            s.ts.St = fixtures::NextRun(s.st);
        }
        Station& st = *s.ts.St;
        const QByteArray oldCopy = ReadAll(zov + "/stones.dpf");
        const QByteArray found = s.ts.ReadFile("stones.dpf");
        const QByteArray others = taken == Taken::OwnerFile
                                      ? QByteArray("another-host:/elsewhere/stones.dpf\n")
                                      : QByteArray("kept by another station");
        std::string tookIt;
        const Faulting faulting;
        Set().BeforeRename = [&](const std::string& to) {
            const QString name = QFileInfo(QString::fromStdString(to)).fileName();
            const bool aimed =
                taken == Taken::OwnerFile
                    ? name == "stones.owner"
                    : QRegularExpression("^stones-\\d{8}-\\d{6}\\.dpf$").match(name).hasMatch();
            if (!aimed || !tookIt.empty()) return;
            tookIt = to;
            PutFile(to, others);
        };
        st.records.Entry.TxtEntries[6] = "9";
        SaveResultRecord(st);
        Set() = {};
        ASSERT_FALSE(tookIt.empty());
        EXPECT_EQ(ReadAll(QString::fromStdString(tookIt)), others);
        // The stone is saved, and the data file's copy is its own, under another name.
        EXPECT_EQ(s.ts.ReadFile("stones.dpf").size(), found.size() + RecordLength);
        const QStringList owners = QDir(zov).entryList({"*.owner"}, QDir::Files);
        QString ownCopy;
        for (const QString& owner : owners)
            if (ReadAll(zov + "/" + owner).startsWith(OwnerLineOf(st)))
                ownCopy = zov + "/" + owner.chopped(6) + ".dpf";
        ASSERT_FALSE(ownCopy.isEmpty()) << owners.join(", ").toStdString();
        EXPECT_TRUE(ReadAll(ownCopy) == found);
        const QStringList told = MessagesOf(s.ts);
        if (taken == Taken::OwnerFile) {
            EXPECT_EQ(told, QStringList());
            EXPECT_NE(QFileInfo(ownCopy).fileName(), "stones.dpf");
        } else {
            // The old copy took a dated name of its own, and the operator is pointed to it.
            QStringList kept = QDir(zov).entryList({"stones-*.dpf"}, QDir::Files);
            kept.removeAll(QFileInfo(QString::fromStdString(tookIt)).fileName());
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(ReadAll(zov + "/" + kept[0]) == oldCopy);
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(kept[0])) << told[0].toStdString();
        }
    }
}

TEST(BackupCalls, ALockErrorOnTheOwnerFileIsToldWithItsOwnCause) {
    for (const int error : {ENOLCK, EINVAL}) {
        SCOPED_TRACE(std::strerror(error));
        BackupStation s;
        s.ts.WriteFile("stones.dpf", fixtures::StoredStones(5));
        const Faulting faulting;
        Set().LockError = [error](const std::string& path) {
            return QString::fromStdString(path).endsWith(".owner") ? error : 0;
        };
        s.st.records.Entry.TxtEntries[6] = "9";
        SaveResultRecord(s.st);
        Set() = {};
        EXPECT_EQ(s.ts.ReadFile("stones.dpf").size(), 6 * RecordLength);
        const QStringList told = MessagesOf(s.ts);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("The data file could not be copied to the backup folder"))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString("stones.owner\" could not be locked: ") + std::strerror(error)))
            << told[0].toStdString();
        EXPECT_FALSE(told[0].contains("another station")) << told[0].toStdString();
    }
}

TEST(BackupCalls, WhatTheOwnerFileSaysIsReadOnceItsLockIsHeld) {
    // The moment before the backup holds the owner file's lock, the holder before it (a backup of
    // the same data file) ends: it appended a stone to the copy and noted the copy in the owner
    // file. The backup judges the copy by what the owner file says under its lock: its own copy,
    // nothing told, no copy of a name of its own.
    BackupStation s;
    s.ts.WriteFile("stones.dpf", fixtures::StoredStones(5));
    s.st.records.Entry.TxtEntries[6] = "8";
    SaveResultRecord(s.st);
    const QString zov = s.st.FilePath("zov"), owner = zov + "/stones.owner", copy = zov + "/stones.dpf";
    ASSERT_EQ(ReadAll(copy).size(), 5 * RecordLength);
    s.ts.St = fixtures::NextRun(s.st);
    Station& st = *s.ts.St;
    bool ended = false;
    const Faulting faulting;
    Set().LockError = [&](const std::string& path) {
        if (ended || QString::fromStdString(path) != QFileInfo(owner).canonicalFilePath()) return 0;
        ended = true;
        const QByteArray data = s.ts.ReadFile("stones.dpf");
        WriteAll(copy, data);
        const std::optional<records::CopyContent> held = records::ContentOf(copy);
        QList<QByteArray> lines = ReadAll(owner).split('\n');
        for (QByteArray& line : lines)
            if (line.startsWith("held=") && held) line = "held=" + held->Text().toUtf8();
        WriteAll(owner, lines.join('\n'));
        return 0;
    };
    st.records.Entry.TxtEntries[6] = "9";
    SaveResultRecord(st);
    Set() = {};
    ASSERT_TRUE(ended);
    EXPECT_EQ(MessagesOf(s.ts), QStringList());
    EXPECT_EQ(QDir(zov).entryList({"*.owner"}, QDir::Files), QStringList{"stones.owner"});
    EXPECT_EQ(ReadAll(copy).size(), 6 * RecordLength);
}

namespace {

// The stone of serial 3 of the five stored stones saved again, replacing record 3, whose write
// stops 1000 bytes in (`cut` the writes into record 3, from the first on: -1 whole, 0 failed, a
// part).
void ReplaceRecordThree(Station& st, const std::function<ssize_t(int write)>& cut) {
    static_cast<ScriptedPrompts&>(*st.platform.Ask).Answers = {PromptAnswer::Yes};  // "Already Exists!!"
    st.records.Entry.TxtEntries[6] = "3";
    const off_t record3 = 2 * RecordLength;
    int writes = 0;
    Set().WriteCut = [&](const std::string& path, off_t offset, size_t) -> ssize_t {
        if (!QString::fromStdString(path).endsWith("/stones.dpf") || offset < record3 ||
            offset >= record3 + RecordLength)
            return -1;
        return cut(++writes);
    };
    SaveResultRecord(st);
    Set() = {};
}

QStringList MessagesOf(Station& st) {
    QStringList texts;
    for (const auto& a : static_cast<ScriptedPrompts&>(*st.platform.Ask).History) texts << a.Text;
    return texts;
}

}  // namespace

// A run of the station that replaces record 3 and stops in the middle of its write, as at a machine
// stop; skipped unless the test below started this program in it.
TEST(StoppedReplaceRole, Run) {
    const QString folder = qEnvironmentVariable("STATION_STOPPED_REPLACE_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "started only by the test below";
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    st.seams.UserSettingsFile = folder + "/station.conf";
    fixtures::PrepareSaving(st);
    st.definitions.FileDefinition.DataFileName = "stones  ";
    st.definitions.GeneralSettings[11] = 1;
    Set().StopAtCut = true;
    ReplaceRecordThree(st, [](int) -> ssize_t { return 1000; });
    ADD_FAILURE() << "the write did not stop";
}

TEST(FailedWrite, AReplaceCutShortPutsTheRecordBackOrItsCopyIsKept) {
    // Record 3 is replaced by the stone of its key; its write stops 1000 bytes in with a share's
    // error. The bytes written are put back under the same lock; where that fails too, the save
    // says the record may be damaged and where its last copy is. That copy, and the one a machine
    // stop in the middle of the write leaves, is kept under a dated name by the next run's
    // backup, which says so once: a backup never takes a record the station did not write whole
    // for its copy's.
    // A computer whose id (a file standing for /etc/machine-id) is new at its restart keeps that
    // copy too, and says once what it cannot tell.
    enum class Cut { PutBack, NotPutBack, MachineStop };
    struct Case {
        const char* Name;
        Cut How;
        bool NewIdAtRestart = false;
    };
    QTemporaryDir ids;
    const QString idFile = ids.filePath("machine-id");
    for (const Case& c :
         {Case{"the record put back", Cut::PutBack},
          Case{"the record could not be put back", Cut::NotPutBack},
          Case{"the record could not be put back, the machine id new at the restart", Cut::NotPutBack, true},
          Case{"the station stopped in the middle of the write", Cut::MachineStop}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteAll(idFile, "0123456789abcdef0123456789abcdef\n"));
        BackupStation s;
        s.st.seams.MachineIdFiles = {idFile};
        const QByteArray before = fixtures::StoredStones(5);
        s.ts.WriteFile("stones.dpf", before);
        s.st.records.CurrentRecordNumber = 5;
        const off_t record3 = 2 * RecordLength;
        const QString copy = QDir::toNativeSeparators(s.st.FilePath("zov/stones.dpf"));
        if (c.How == Cut::MachineStop) {
            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("STATION_STOPPED_REPLACE_FOLDER", s.st.ProgramFolder());
            run.setProcessEnvironment(env);
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StoppedReplaceRole.Run"});
            ASSERT_TRUE(run.waitForFinished(60000));
            ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
        } else {
            const Faulting faulting;
            int writes = 0;
            ReplaceRecordThree(s.st, [&](int write) -> ssize_t {
                writes = write;
                if (write == 1) return 1000;
                return write == 2 || c.How == Cut::NotPutBack ? 0 : -1;
            });
            ASSERT_GE(writes, 2);
            const QStringList told = MessagesOf(s.ts);
            ASSERT_GE(told.size(), 2) << told.join("\n").toStdString();
            EXPECT_TRUE(told[0].startsWith("Already Exists!!"));
            const QString saved = told.last();
            EXPECT_TRUE(saved.startsWith("The stone was not saved in the data file: Input/output error"))
                << saved.toStdString();
            EXPECT_EQ(s.st.records.CurrentRecordNumber, 5);
            if (c.How == Cut::PutBack) {
                EXPECT_EQ(saved, "The stone was not saved in the data file: Input/output error");
            } else {
                EXPECT_TRUE(saved.contains("Record 3 of \"" +
                                           QDir::toNativeSeparators(s.st.FilePath("stones.dpf")) +
                                           "\" may be damaged"))
                    << saved.toStdString();
                EXPECT_TRUE(saved.contains("its last copy is record 3 of the backup \"" + copy + "\""))
                    << saved.toStdString();
            }
        }
        const QByteArray after = s.ts.ReadFile("stones.dpf");
        ASSERT_EQ(after.size(), before.size());
        if (c.How == Cut::PutBack) {
            EXPECT_TRUE(after == before);
        } else {
            EXPECT_FALSE(after.mid(record3, 1000) == before.mid(record3, 1000));
            EXPECT_TRUE(after.mid(record3 + 1000) == before.mid(record3 + 1000));
        }
        EXPECT_TRUE(ReadAll(copy) == before);

        // The next two runs save a stone each.
        for (int run = 2; run <= 3; ++run) {
            SCOPED_TRACE(run == 2 ? "the next run" : "the run after");
            if (c.NewIdAtRestart)
                ASSERT_TRUE(WriteAll(idFile, QByteArray::number(run) + "123456789abcdef0123456789abcdef\n"));
            auto next = fixtures::NextRun(s.st);
            // The stopped run was a station of this computer's own id.
            if (c.How != Cut::MachineStop) next->seams.MachineIdFiles = {idFile};
            next->records.Entry.TxtEntries[6] = "9" + QString::number(run);
            SaveResultRecord(*next);
            const QByteArray now = s.ts.ReadFile("stones.dpf");
            EXPECT_EQ(now.size(), after.size() + (run - 1) * RecordLength);
            const QStringList kept = QDir(s.st.FilePath("zov")).entryList({"stones-*.dpf"}, QDir::Files);
            QStringList told = MessagesOf(*next);
            const QStringList idTold =
                told.filter("This computer's machine id (/etc/machine-id) is not the one");
            EXPECT_EQ(idTold.size(), c.NewIdAtRestart && run == 2 ? 1 : 0) << told.join("\n").toStdString();
            for (const QString& text : idTold) told.removeOne(text);
            if (c.How == Cut::PutBack) {
                EXPECT_EQ(kept, QStringList());
                EXPECT_EQ(told, QStringList());
                continue;
            }
            // The copy that held record 3 as it was stays, under a dated name.
            EXPECT_EQ(kept.size(), 1);
            if (kept.size() != 1) continue;
            EXPECT_TRUE(ReadAll(s.st.FilePath("zov/" + kept[0])) == before);
            if (run == 3) {
                EXPECT_EQ(told, QStringList());
                continue;
            }
            EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
            if (told.size() != 1) continue;
            EXPECT_TRUE(told[0].startsWith("Record 3 of the data file \"stones.dpf\" was not written whole"))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(kept[0])) << told[0].toStdString();
            // The copy made now is the file as this run's save found it.
            EXPECT_TRUE(ReadAll(copy) == now.left(after.size()));
        }
    }
}

TEST(ReplaceSyncs, TheNoteIsOnTheDiskBeforeItsNameAndStandsUntilTheRecordIs) {
    // Record 3 of five is replaced by the stone of its key. Its note is synced before it takes its
    // name beside the data file and its folder after; the record is written and the data file
    // synced; the replace goes among those written whole (synced); only then is the note dropped.
    // A sync that fails (as a disk's error fails it) keeps the note where what it guards may not
    // be on the disk, and refuses the replace where the note itself may not be.
    enum class Then { Replaced, Refused, PutBack, Damaged, Saved };
    struct Case {
        const char* Name;
        // The syncs that fail: "note" (the note before its name), "folder" (its folder after),
        // "record" (the data file after the write; "record" twice: after the put-back too),
        // "replaced" (the replaces written whole).
        std::vector<std::string> Fail;
        Then Outcome;
    };
    const std::vector<Case> cases = {
        {"every sync made", {}, Then::Replaced},
        {"the note's sync fails", {"note"}, Then::Refused},
        {"the sync of the note's folder fails", {"folder"}, Then::Refused},
        {"the data file's sync fails: the record is put back", {"record"}, Then::PutBack},
        {"the data file's sync fails, and again after the put-back", {"record", "record"}, Then::Damaged},
        {"the sync of the replaces written whole fails", {"replaced"}, Then::Saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BackupStation s;
        const QByteArray stored = fixtures::StoredStones(5);
        s.ts.WriteFile("stones.dpf", stored);
        s.st.records.Entry.TxtEntries[6] = "9";
        SaveResultRecord(s.st);  // the run's backup, and a sixth stone
        const QByteArray before = s.ts.ReadFile("stones.dpf");
        ASSERT_EQ(before.size(), 6 * RecordLength);
        const std::string data = Canonical(s.st.FilePath("stones.dpf").toStdString()),
                          note = data + ".replacing", replaced = data + ".replaced",
                          folder = QFileInfo(s.st.ProgramFolder()).canonicalFilePath().toStdString();
        std::vector<std::string> fail = c.Fail;
        // At the data file's sync the note stands at its name, naming record 3.
        std::vector<QByteArray> noteAtRecordSync;
        std::vector<FileCall> calls;
        {
            const Faulting faulting;
            const Listening listening;
            bool noted = false;
            Set().SyncError = [&](const std::string& what, const std::string& path) {
                std::string step;
                if (what == "fsync" && path.rfind(note + ".part-", 0) == 0) step = "note";
                if (what == "fsync" && path == folder && std::exchange(noted, false)) step = "folder";
                if (what == "fdatasync" && path == data) {
                    step = "record";
                    noteAtRecordSync.push_back(ReadAll(QString::fromStdString(note)));
                }
                if (what == "fdatasync" && path == replaced) step = "replaced";
                const auto at = std::find(fail.begin(), fail.end(), step);
                if (step.empty() || at == fail.end()) {
                    noted = noted || step == "note";
                    return 0;
                }
                fail.erase(at);
                return EIO;
            };
            ReplaceRecordThree(s.st, [](int) -> ssize_t { return -1; });
            calls = Noted().Calls;
        }
        EXPECT_TRUE(fail.empty()) << "a sync to fail was never made:\n" << Listed(calls);
        const auto named = [&](const FileCall& f) {
            return (f.What == "rename" && Canonical(f.To) == note) || (f.What == "unlink" && f.Path == note);
        };
        const int noteNamed = Find(calls, 0, named);
        const int noteSynced = Find(calls, 0, [&](const FileCall& f) {
            return f.What == "fsync" && f.Path.rfind(note + ".part-", 0) == 0;
        });
        const int dataSynced = Find(calls, 0, [&](const FileCall& f) { return f.What == "fdatasync" && f.Path == data; });
        const QByteArray now = s.ts.ReadFile("stones.dpf");
        const QByteArray noteNow = ReadAll(QString::fromStdString(note));
        const QStringList told = MessagesOf(s.ts);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told[0].startsWith("Already Exists!!"));
        const QString saved = told.size() > 1 ? told.last() : QString();
        const QString notNoted = "The stone was not saved in the data file: record 3 was not replaced, since the "
                                 "replace could not be noted first in \"" +
                                 QString::fromStdString(note) + "\" (Input/output error)";
        // The note is synced before it takes its name.
        ASSERT_GE(noteSynced, 0) << Listed(calls);
        if (c.Outcome != Then::Refused || c.Fail[0] != "note") {
            ASSERT_GE(noteNamed, 0) << Listed(calls);
            EXPECT_LT(noteSynced, noteNamed) << Listed(calls);
            EXPECT_GE(Find(calls, size_t(noteNamed), [&](const FileCall& f) {
                          return f.What == "fsync" && f.Path == folder;
                      }),
                      0)
                << "its folder was not synced once it took its name:\n" << Listed(calls);
        }
        switch (c.Outcome) {
        case Then::Refused:
            EXPECT_EQ(saved, notNoted);
            EXPECT_EQ(dataSynced, -1) << Listed(calls);
            EXPECT_TRUE(now == before);
            EXPECT_EQ(QDir(s.st.ProgramFolder()).entryList({"*.part-*"}, QDir::Files), QStringList());
            break;
        case Then::Replaced:
        case Then::Saved: {
            EXPECT_EQ(told.size(), 1) << told.join("\n").toStdString();
            EXPECT_TRUE(now.mid(2 * RecordLength, RecordLength) == s.st.records.ResultWriteBuffer.Bytes());
            ASSERT_EQ(noteAtRecordSync.size(), 1u);
            EXPECT_TRUE(noteAtRecordSync[0].startsWith("replacing ")) << noteAtRecordSync[0].toStdString();
            EXPECT_TRUE(noteAtRecordSync[0].contains(" 3 ")) << noteAtRecordSync[0].toStdString();
            const int replacedSynced = Find(calls, size_t(dataSynced), [&](const FileCall& f) {
                return f.What == "fdatasync" && f.Path == replaced;
            });
            EXPECT_GT(replacedSynced, dataSynced) << Listed(calls);
            const int dropped = Find(calls, size_t(noteNamed) + 1, named);
            if (c.Outcome == Then::Saved) {
                // The note stands: the next run's backup finds the record written whole.
                EXPECT_EQ(dropped, -1) << Listed(calls);
                EXPECT_TRUE(noteNow.startsWith("replacing ")) << noteNow.toStdString();
                auto next = fixtures::NextRun(s.st);
                next->records.Entry.TxtEntries[6] = "10";
                SaveResultRecord(*next);
                EXPECT_EQ(MessagesOf(*next), QStringList());
            } else {
                EXPECT_GT(dropped, replacedSynced) << Listed(calls);
            }
            EXPECT_FALSE(QFile::exists(QString::fromStdString(note)));
            const QByteArray whole = ReadAll(QString::fromStdString(replaced));
            EXPECT_EQ(whole.count("\n"), 1) << whole.toStdString();
            EXPECT_TRUE(whole.startsWith("replaced ")) << whole.toStdString();
            break;
        }
        case Then::PutBack:
        case Then::Damaged:
            EXPECT_TRUE(now == before);
            EXPECT_EQ(noteAtRecordSync.size(), 2u);
            EXPECT_TRUE(saved.startsWith("The stone was not saved in the data file: the record could not be put on "
                                         "the disk (Input/output error)"))
                << saved.toStdString();
            EXPECT_FALSE(QFile::exists(QString::fromStdString(replaced)));
            if (c.Outcome == Then::PutBack) {
                EXPECT_FALSE(saved.contains("may be damaged")) << saved.toStdString();
                EXPECT_GT(Find(calls, size_t(noteNamed) + 1, named), dataSynced) << Listed(calls);
                EXPECT_FALSE(QFile::exists(QString::fromStdString(note)));
            } else {
                EXPECT_TRUE(saved.contains("Record 3 of \"" + s.st.FilePath("stones.dpf") + "\" may be damaged"))
                    << saved.toStdString();
                EXPECT_TRUE(noteNow.startsWith("replacing ")) << noteNow.toStdString();
            }
            break;
        }
    }
}
