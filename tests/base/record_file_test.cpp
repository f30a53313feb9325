#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "base/record_file.h"
#include "test_support.h"

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Tries an open-file-description write lock on the whole file through a handle of its own.
int TryOfdLock(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const int r = fcntl(fd, F_OFD_SETLK, &fl);
    const int err = r == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

}  // namespace

TEST(RecordFile, CountReadWriteAndPadding) {
    QTemporaryDir dir;
    const QString path = dir.filePath("data.dat");
    RecordFile f;
    ASSERT_TRUE(f.Open(path, 10, RecordFile::Mode::ReadWrite));
    EXPECT_EQ(f.Count(), 0);
    ASSERT_TRUE(f.Write(1, "abc"));
    ASSERT_TRUE(f.Write(3, "0123456789XYZ"));
    EXPECT_EQ(f.Count(), 3);
    EXPECT_EQ(ReadBytes(path), QByteArray("abc       ") + QByteArray(10, '\0') + "0123456789");

    struct Case {
        int64_t number;
        bool ok;
        QByteArray record;
    } cases[] = {
        {1, true, "abc       "}, {2, true, QByteArray(10, '\0')},
        {3, true, "0123456789"}, {4, false, ""},
        {0, false, ""},          {-1, false, ""},
    };
    for (const auto& c : cases) {
        QByteArray r = "stale";
        QString error;
        EXPECT_EQ(f.Read(c.number, r, &error), c.ok) << c.number;
        if (c.ok)
            EXPECT_EQ(r, c.record) << c.number;
        else
            EXPECT_FALSE(error.isEmpty()) << c.number;
    }
    // Rewriting a record in place leaves its neighbours.
    ASSERT_TRUE(f.Write(1, "x"));
    QByteArray r;
    ASSERT_TRUE(f.Read(1, r));
    EXPECT_EQ(r, "x         ");
    ASSERT_TRUE(f.Read(3, r));
    EXPECT_EQ(r, "0123456789");
    EXPECT_FALSE(f.Write(0, "x"));
}

TEST(RecordFile, OnlyWholeRecordsCount) {
    TestStation ts(false);
    ts.WriteFile("part.dat", QByteArray(25, 'a'));
    RecordFile f;
    ASSERT_TRUE(f.Open(ts->FilePath("part.dat"), 10, RecordFile::Mode::ReadOnly));
    EXPECT_EQ(f.Count(), 2);
    QByteArray r;
    EXPECT_TRUE(f.Read(2, r));
    EXPECT_FALSE(f.Read(3, r));
}

TEST(RecordFile, RefusesWhatIsNotAWritableRecordFile) {
    QTemporaryDir dir;
    RecordFile f;
    QString error;
    EXPECT_FALSE(f.Open(dir.filePath("missing.dat"), 10, RecordFile::Mode::ReadOnly, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(f.Open(dir.filePath("x.dat"), 0, RecordFile::Mode::ReadWrite));
    // A folder is no record file, though the system lets it be opened for reading.
    EXPECT_FALSE(f.Open(dir.path(), 10, RecordFile::Mode::ReadOnly, &error));
    EXPECT_FALSE(f.IsOpen());

    const QString path = dir.filePath("ro.dat");
    {
        QFile q(path);
        ASSERT_TRUE(q.open(QIODevice::WriteOnly));
        q.write("0123456789");
    }
    ASSERT_TRUE(f.Open(path, 10, RecordFile::Mode::ReadOnly));
    EXPECT_FALSE(f.Write(1, "changed", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(path), "0123456789");
}

TEST(RecordFile, FileLockHoldsAgainstOtherHandlesOfTheSameProcess) {
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.dat");
    RecordFile a;
    ASSERT_TRUE(a.Open(path, 4, RecordFile::Mode::ReadWrite));
    EXPECT_EQ(TryOfdLock(path), 0);
    {
        RecordFile::FileLock guard(a);
        ASSERT_TRUE(guard.Locked());
        const int err = TryOfdLock(path);
        EXPECT_TRUE(err == EAGAIN || err == EACCES) << err;
        // Opening and closing another handle of the file keeps the lock (unlike a process lock).
        {
            RecordFile b;
            ASSERT_TRUE(b.Open(path, 4, RecordFile::Mode::ReadWrite));
        }
        EXPECT_NE(TryOfdLock(path), 0);
        // Count, check and append under the one lock.
        ASSERT_TRUE(a.Write(a.Count() + 1, "r1"));
        ASSERT_TRUE(a.Write(a.Count() + 1, "r2"));
        EXPECT_EQ(a.Count(), 2);
    }
    EXPECT_EQ(TryOfdLock(path), 0);
}

TEST(RecordFile, ReadOfAnotherHandleWaitsForTheWholeFileLock) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.dat");
    RecordFile writer, reader;
    ASSERT_TRUE(writer.Open(path, 4, RecordFile::Mode::ReadWrite));
    ASSERT_TRUE(writer.Write(1, "old!"));
    ASSERT_TRUE(reader.Open(path, 4, RecordFile::Mode::ReadOnly));

    std::atomic<bool> done{false};
    QByteArray seen;
    std::thread t;
    {
        RecordFile::FileLock guard(writer);
        ASSERT_TRUE(guard.Locked());
        t = std::thread([&] {
            reader.Read(1, seen);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done.load());  // the reader waits while the writer holds the file
        ASSERT_TRUE(writer.Write(1, "new!"));
    }
    t.join();
    EXPECT_EQ(seen, "new!");
}
