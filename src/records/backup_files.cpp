#include "records/backup_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text_files.h"
#include "records/records_internal.h"

namespace records {

namespace {

QString RandomTag() {
    return QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
}

}  // namespace

bool SyncBackup(int fd, BackupSync what) {
    return (what == BackupSync::AppendedRecords ? ::fdatasync(fd) : ::fsync(fd)) == 0;
}

void SyncFolderOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    SyncBackup(fd, BackupSync::Folder);
    ::close(fd);
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

int CreateAside(const QString& target, QString& aside, QString& why) {
    for (int tries = 0; tries < 16; ++tries) {
        aside = target + QStringLiteral(".part-") + RandomTag();
        const int fd = textfile::OpenRegularFile(aside, O_WRONLY | O_CREAT | O_EXCL, &why);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without that rename: a second name, then the first one dropped.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat sb {};
    if (::lstat(t.constData(), &sb) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

QString KeepUnderDatedName(const QString& copy) {
    const QFileInfo fi(copy);
    for (int tries = 0; tries < 4; ++tries) {
        const QString path =
            records::FreeDatedPath(fi.dir().filePath(fi.completeBaseName() + QStringLiteral("-")),
                                   QStringLiteral(".") + fi.suffix());
        if (path.isEmpty()) return {};
        if (RenameNoReplace(copy, path)) return path;
        if (errno != EEXIST) return {};
    }
    return {};
}

bool LockWholeFile(int fd, int waitMs) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        if (waited.elapsed() >= waitMs) {
            errno = EAGAIN;
            return false;
        }
        QThread::msleep(5);
    }
}

}  // namespace records
