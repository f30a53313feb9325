/*
 * Reads and writes fixed-length records at byte positions worked out from a 1-based number, so no
 * current file position is shared. Open sets the descriptor and record length the other operations
 * build on; on a closed file reads and writes fail. Read and WritePart lock just their own range
 * during the transfer, while a FileLock takes the whole file and sets wholeLocked_, which tells
 * them to leave out their locks. Transfers cut off by a signal are started again, and short ones
 * go on from where they stopped.
 */
#include "base/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {
// Waits without limit for the range, asking again after a signal. F_UNLCK goes through here too,
// to release a range. On false errno holds the reason.
bool LockRange(int fd, short type, off_t start, off_t len) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    fl.l_pid = 0;  // required for open-file-description locks
    int r;
    do {
        r = fcntl(fd, F_OFD_SETLKW, &fl);
    } while (r == -1 && errno == EINTR);
    return r == 0;
}

// A lock of `type` on a range (len 0: to the end of the file), tried until waitMs have passed.
bool TryLockRange(int fd, short type, off_t start, off_t len, int waitMs) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Tried before the deadline is looked at, so a waitMs of 0 still makes one attempt.
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= end) {
            // The last try may have ended with EACCES or EINTR; one fixed code lets Read tell a
            // wait that ran out from a real failure.
            errno = EAGAIN;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
}  // namespace

RecordFile::~RecordFile() { Close(); }

bool RecordFile::Open(const QString& path, int recordLength, Mode mode, QString* error) {
    Close();
    if (recordLength <= 0) {
        if (error) *error = "Bad record length";
        return false;
    }
    const QByteArray p = path.toLocal8Bit();
    const int flags = (mode == Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    // Non-blocking, so that a named pipe in place of the file cannot hold the program; the type
    // is checked before anything is read. A missing file is made only where nothing stands at its
    // name (O_EXCL): never through a link whose target is missing, which may lead into a share
    // that is away. A new file takes the rights the user's umask leaves.
    for (int tries = 0; fd_ < 0 && tries < 3; ++tries) {
        fd_ = ::open(p.constData(), flags);
        if (fd_ >= 0 || errno != ENOENT || mode == Mode::ReadOnly) break;
        fd_ = ::open(p.constData(), flags | O_CREAT | O_EXCL, 0666);
        // EEXIST after ENOENT means the name is taken though the first open found no file: either
        // another program has just made it, or it is a link that leads nowhere.
        if (fd_ >= 0 || errno != EEXIST) break;
        char target[4096];
        const ssize_t n = ::readlink(p.constData(), target, sizeof target - 1);
        struct stat sb {};
        if (n > 0 && ::stat(p.constData(), &sb) != 0 && errno == ENOENT) {
            if (error)
                *error =
                    QStringLiteral("\"%1\" is a link to \"%2\", which is missing; no file is made through it")
                        .arg(path, QString::fromLocal8Bit(target, n));
            errno = ENOENT;
            return false;
        }
        // Another program made the file this moment: it is opened.
    }
    if (fd_ < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat sb {};
    if (fstat(fd_, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        if (error) *error = S_ISDIR(sb.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    const int fl = fcntl(fd_, F_GETFL);
    if (fl >= 0) fcntl(fd_, F_SETFL, fl & ~O_NONBLOCK);
    recordLength_ = recordLength;
    return true;
}

void RecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Closing the descriptor drops its locks; a flag left set would make reads and writes of the
    // next opened file go unlocked.
    wholeLocked_ = false;
}

int64_t RecordFile::Count() const {
    if (fd_ < 0) return 0;
    struct stat sb {};
    if (fstat(fd_, &sb) != 0) return 0;
    // Integer division leaves a partial tail out: 5000 bytes at a length of 2008 give 2. Open
    // refuses lengths below 1, so the divisor is not 0.
    return static_cast<int64_t>(sb.st_size) / recordLength_;
}

bool RecordFile::Read(int64_t number, QByteArray& record, QString* error) const {
    if (fd_ < 0 || number < 1) {
        if (error) *error = "Bad record number";
        return false;
    }
    record.resize(recordLength_);
    const off_t off = static_cast<off_t>(number - 1) * recordLength_;
    // A shared lock on the record, so a write of another handle is seen whole or not at all.
    const bool lock = !wholeLocked_;
    readWaitedOut_ = false;
    if (lock && !(readWaitMs_ < 0 ? LockRange(fd_, F_RDLCK, off, recordLength_)
                                  : TryLockRange(fd_, F_RDLCK, off, recordLength_, readWaitMs_))) {
        readWaitedOut_ = errno == EAGAIN || errno == EACCES;
        if (error)
            *error = readWaitedOut_ ? QStringLiteral("another program is writing the file")
                                    : QString::fromLocal8Bit(std::strerror(errno));
        record.clear();
        return false;
    }
    ssize_t got = 0;
    while (got < recordLength_) {
        // pread may deliver less than asked; 0 means the end of the file, which leaves got short
        // and makes the read fail below.
        const ssize_t r = ::pread(fd_, record.data() + got, recordLength_ - got, off + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    if (lock) LockRange(fd_, F_UNLCK, off, recordLength_);
    if (got != recordLength_) {
        if (error) *error = "Record past the end of the file";
        record.clear();
        return false;
    }
    return true;
}

bool RecordFile::Write(int64_t number, const QByteArray& record, QString* error) {
    QByteArray r = record.left(recordLength_);
    if (r.size() < recordLength_) r += QByteArray(recordLength_ - r.size(), ' ');
    return WritePart(number, 0, r, error);
}

bool RecordFile::WritePart(int64_t number, int offset, const QByteArray& bytes, QString* error) {
    if (fd_ < 0 || number < 1 || offset < 0 || offset >= recordLength_) {
        if (error) *error = "Bad record number";
        return false;
    }
    // At a record length of 100, 10 bytes from offset 96 are cut to 4, so the next record is not
    // touched.
    const int length = static_cast<int>(std::min<qsizetype>(bytes.size(), recordLength_ - offset));
    const off_t off = static_cast<off_t>(number - 1) * recordLength_ + offset;
    // Under a FileLock the range is already held through the same open file description; locking
    // it again and then unlocking it would cut a hole in the whole-file lock. Read leaves its lock
    // out for the same reason.
    const bool lock = !wholeLocked_;
    if (lock && !LockRange(fd_, F_WRLCK, off, length)) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ssize_t done = 0;
    bool ok = true;
    while (done < length) {
        const ssize_t w = ::pwrite(fd_, bytes.constData() + done, length - done, off + done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            // Taken before the unlock below, which may change errno.
            if (error) *error = QString::fromLocal8Bit(std::strerror(w < 0 ? errno : EIO));
            break;
        }
        done += w;
    }
    if (lock) LockRange(fd_, F_UNLCK, off, length);
    return ok;
}

bool RecordFile::SyncData() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    int r;
    do {
        r = ::fdatasync(fd_);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool RecordFile::Truncate(int64_t records, QString* error) {
    if (fd_ < 0 || records < 0) {
        if (error) *error = "Bad record number";
        return false;
    }
    int r;
    do {
        // ftruncate also lengthens: a count above the present one would fill the file up with zero
        // bytes.
        r = ::ftruncate(fd_, static_cast<off_t>(records) * recordLength_);
    } while (r != 0 && errno == EINTR);
    if (r != 0 && error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return r == 0;
}

bool RecordFile::ReadMany(int64_t first, int64_t count, QByteArray& records) const {
    if (fd_ < 0 || first < 1 || count < 1) {
        records.clear();
        return false;
    }
    // The buffer is kept from call to call, so that a caller reading a file chunk by chunk does
    // not take fresh memory for each.
    const qsizetype wanted = static_cast<qsizetype>(count) * recordLength_;
    records.resize(wanted);
    const off_t off = static_cast<off_t>(first - 1) * recordLength_;
    qsizetype got = 0;
    while (got < wanted) {
        const ssize_t r = ::pread(fd_, records.data() + got, static_cast<size_t>(wanted - got), off + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += r;
    }
    // With 5000 bytes read at a length of 2008, 984 are left over and 4016 stay: two records. A
    // read error partway also ends here, so the whole records read before it still count.
    records.truncate(got - got % recordLength_);
    return !records.isEmpty();
}

bool RecordFile::FileIdentity(Identity& identity) const {
    struct stat sb {};
    if (fd_ < 0 || fstat(fd_, &sb) != 0) return false;
    identity.Device = static_cast<uint64_t>(sb.st_dev);
    identity.Inode = static_cast<uint64_t>(sb.st_ino);
    return true;
}

RecordFile::FileLock::FileLock(RecordFile& f, int waitMs) : f_(f) {
    // A guard made while another one holds this file takes nothing: its Locked() is false and its
    // end leaves the outer lock in place.
    if (f_.fd_ < 0 || f_.wholeLocked_) return;
    // Start 0 with length 0 covers the file to its end however far it grows, so appended records
    // are held too. A write lock needs a descriptor open for writing: on a ReadOnly file locked_
    // stays false.
    if (waitMs < 0 ? LockRange(f_.fd_, F_WRLCK, 0, 0) : TryLockRange(f_.fd_, F_WRLCK, 0, 0, waitMs)) {
        locked_ = true;
        f_.wholeLocked_ = true;
    }
}

RecordFile::FileLock::~FileLock() {
    if (locked_) {
        LockRange(f_.fd_, F_UNLCK, 0, 0);
        f_.wholeLocked_ = false;
    }
}
