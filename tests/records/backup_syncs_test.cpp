// The backup's copy is on the disk before the save goes on: the records appended to the copy are
// synced (fdatasync), a whole copy is synced before it is renamed over the old one, and the
// backup folder is synced after the rename. The test program stands in for the C library's
// sync and rename calls (it defines them, so the station's library calls these) and notes each
// while a test listens; otherwise they only pass the call on.
#include <QDir>
#include <QFile>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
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
