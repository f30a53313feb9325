// The data file's save and backup at the C library's file calls. The test program stands in for
// the sync, rename and write calls (it defines them, so the station's library calls these): it
// notes them while a test listens, and meets them with a fault while a test sets one (a write cut
// short by a share's error); otherwise they only pass the call on.
// - The backup's copy is on the disk before the save goes on: the records appended to the copy are
//   synced (fdatasync), a whole copy is synced before it is renamed over the old one, and the
//   backup folder is synced after the rename.
// - A replace whose write fails part way puts the record back as it was.
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_services.h"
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
    // How many bytes of a write of `count` at `offset` into the file at `path` are written: all
    // (-1), a part (a short write), or none (0: it fails with EIO).
    std::function<ssize_t(const std::string& path, off_t offset, size_t count)> WriteCut;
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
        fixtures::SetRecordStone(st);
        st.definitions.FileDefinition.DataFileName = "stones  ";
        auto& g = st.definitions.GeneralSettings;
        g[44] = 1;  // no "Save ?"
        g[45] = 0;
        g[26] = 0;
        g[34] = 0;
        g[11] = 1;
    }
};

}  // namespace

extern "C" {
int fsync(int fd) {
    Note("fsync", PathOf(fd));
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}
int fdatasync(int fd) {
    Note("fdatasync", PathOf(fd));
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}
int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const int done = next(from, to);
    if (done == 0) Note("rename", from, to);
    return done;
}
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    const int done = next(fromFolder, from, toFolder, to);
    if (done == 0) Note("rename", from, to);
    return done;
}

namespace {
ssize_t PassPwrite(const char* name, int fd, const void* bytes, size_t count, off_t offset) {
    if (Set().WriteCut) {
        const ssize_t cut = Set().WriteCut(PathOf(fd), offset, count);
        if (cut == 0) {
            errno = EIO;
            return -1;
        }
        if (cut > 0 && size_t(cut) < count) count = size_t(cut);
    }
    using Call = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto plain = Next<Call>("pwrite"), wide = Next<Call>("pwrite64");
    return (std::string(name) == "pwrite" ? plain : wide)(fd, bytes, count, offset);
}
}  // namespace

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
    auto next = std::make_unique<Station>(s.st.ProgramFolder(), Platform::CreateSimulated());
    WireStation(*next);
    fixtures::SetRecordStone(*next);
    next->definitions.FileDefinition = s.st.definitions.FileDefinition;
    next->definitions.GeneralSettings = s.st.definitions.GeneralSettings;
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

QStringList MessagesOf(TestStation& ts) {
    QStringList texts;
    for (const auto& a : ts.Prompts().History) texts << a.Text;
    return texts;
}

}  // namespace

TEST(FailedWrite, AReplaceCutShortPutsTheRecordBackAsItWas) {
    // Record 3 is replaced by the stone of its key; its write stops 1000 bytes in with a share's
    // error. The bytes written are put back under the same lock; where that fails too, the save
    // says the record may be damaged and where its last copy is.
    struct Case {
        const char* Name;
        bool PutBackFails;
    };
    for (const Case& c :
         {Case{"the record put back", false}, Case{"the record could not be put back", true}}) {
        SCOPED_TRACE(c.Name);
        BackupStation s;
        const QByteArray before = fixtures::StoredStones(5);
        s.ts.WriteFile("stones.dpf", before);
        s.st.records.CurrentRecordNumber = 5;
        s.ts.Prompts().Answers = {PromptAnswer::Yes};  // "Already Exists!!": replace
        s.st.records.Entry.TxtEntries[6] = "3";
        const off_t record3 = 2 * RecordLength;
        int writes = 0;
        const Faulting faulting;
        Set().WriteCut = [&](const std::string& path, off_t offset, size_t) -> ssize_t {
            if (!QString::fromStdString(path).endsWith("/stones.dpf") || offset < record3 ||
                offset >= record3 + RecordLength)
                return -1;
            ++writes;
            if (writes == 1) return 1000;
            return writes == 2 || c.PutBackFails ? 0 : -1;
        };
        SaveResultRecord(s.st);
        Set() = {};
        ASSERT_GE(writes, 2);
        const QByteArray after = s.ts.ReadFile("stones.dpf");
        ASSERT_EQ(after.size(), before.size());
        const QStringList told = MessagesOf(s.ts);
        ASSERT_GE(told.size(), 2) << told.join("\n").toStdString();
        EXPECT_TRUE(told[0].startsWith("Already Exists!!"));
        const QString saved = told.last();
        EXPECT_TRUE(saved.startsWith("The stone was not saved in the data file: Input/output error"))
            << saved.toStdString();
        EXPECT_EQ(s.st.records.CurrentRecordNumber, 5);
        if (!c.PutBackFails) {
            EXPECT_TRUE(after == before);
            EXPECT_EQ(saved, "The stone was not saved in the data file: Input/output error");
        } else {
            EXPECT_FALSE(after.mid(record3, 1000) == before.mid(record3, 1000));
            EXPECT_TRUE(after.mid(record3 + 1000) == before.mid(record3 + 1000));
            const QString copy = QDir::toNativeSeparators(s.st.FilePath("zov/stones.dpf"));
            EXPECT_TRUE(saved.contains("Record 3 of \"" +
                                       QDir::toNativeSeparators(s.st.FilePath("stones.dpf")) +
                                       "\" may be damaged"))
                << saved.toStdString();
            EXPECT_TRUE(saved.contains("its last copy is record 3 of the backup \"" + copy + "\""))
                << saved.toStdString();
            EXPECT_TRUE(ReadAll(s.st.FilePath("zov/stones.dpf")) == before);
        }
    }
}
