#include "records/backup_places.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/record_file.h"
#include "base/text_files.h"
#include "core/station.h"
#include "platform/platform_services.h"
#include "records/backup_files.h"
#include "records/records_internal.h"

namespace records {

QString LiveDataFileIn(const QString& folder, const RecordFile& data, const QString& dataPath) {
    RecordFile::Identity mine;
    if (!data.FileIdentity(mine)) return {};
    auto identity = [](const QString& path, RecordFile::Identity& id) {
        struct stat sb {};
        if (::stat(QFile::encodeName(path).constData(), &sb) != 0) return false;
        id = {uint64_t(sb.st_dev), uint64_t(sb.st_ino)};
        return S_ISREG(sb.st_mode);
    };
    const QString dataFile = QStringLiteral("\"") + QDir::toNativeSeparators(dataPath) + QStringLiteral("\"");
    if (RecordFile::Identity id; identity(folder, id) && id == mine)
        return QStringLiteral("it is the data file ") + dataFile;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!entry.endsWith(QStringLiteral(".dpf"), Qt::CaseInsensitive)) continue;
        const QString path = dir.filePath(entry);
        const QString named = QStringLiteral("\"") + QDir::toNativeSeparators(path) + QStringLiteral("\"");
        if (RecordFile::Identity id; identity(path, id) && id == mine)
            return QStringLiteral("it holds the data file ") + dataFile +
                   (QDir::cleanPath(path) == QDir::cleanPath(dataPath)
                        ? QString()
                        : QStringLiteral(" (as ") + named + QStringLiteral(")")) +
                   QStringLiteral(", and a backup there would be written over it");
        // A share that ignores case lists a data file and its twin each as it was first named.
        const auto twin = std::find_if(entries.cbegin(), entries.cend(), [&](const QString& e) {
            return e.size() == entry.size() && e.endsWith(QStringLiteral(".mdb")) &&
                   e.startsWith(entry.chopped(4), Qt::CaseInsensitive);
        });
        if (twin != entries.cend())
            return QStringLiteral("it holds ") + named + QStringLiteral(" with its twin \"") + *twin +
                   QStringLiteral(
                       "\" beside it, another station's data file, which a backup there could be "
                       "written over");
        const int fd = textfile::OpenRegularFile(path, O_RDONLY);
        if (fd < 0) continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        if (locked)
            return QStringLiteral("it holds ") + named +
                   QStringLiteral(
                       ", a data file another station is writing into, which a backup there could "
                       "be written over");
    }
    return {};
}

BackupPlace::~BackupPlace() {
    if (fd_ >= 0) ::close(fd_);
}

bool BackupPlace::Take(const QString& folder, const QString& name, const DataFilePlace& place, int waitMs,
          QString& why) {
    if (place.Mark.isEmpty()) {
        why = QStringLiteral("the data file's device and inode cannot be looked at");
        return false;
    }
    const QDir dir(folder);
    QStringList bases = {name};
    const QString tag = name + QStringLiteral("-") + HostTag() + QStringLiteral("-") + place.Tag();
    bases << tag;
    for (int k = 2; k <= 9; ++k) bases << tag + QStringLiteral("-") + QString::number(k);
    for (const QString& base : bases) {
        const QString owner = dir.filePath(base + QStringLiteral(".owner"));
        for (int round = 0; round < 3; ++round) {
            const Owner whose = Look(owner, place, why);
            if (whose == Owner::Failed) return false;
            if (whose == Owner::Other) break;
            if (whose == Owner::Missing) {
                QString standing;
                if (StandsWithoutOwner(dir, base, standing)) {
                    if (leftAlone_.isEmpty()) leftAlone_ = standing;
                    break;
                }
                if (Claim(owner, place, why))
                    claimed_ = true;
                else if (errno != EEXIST && errno != ENOENT)
                    return false;
                continue;
            }
            if (!LockWholeFile(fd_, waitMs)) {
                why = errno == EAGAIN || errno == EACCES
                          ? QStringLiteral("another station is copying into its backup \"") +
                                QDir::toNativeSeparators(dir.filePath(base + QStringLiteral(".dpf"))) +
                                QStringLiteral("\"; the next run tries again")
                          : QStringLiteral("its owner file \"") + QDir::toNativeSeparators(owner) +
                                QStringLiteral("\" could not be locked: ") + ErrnoText();
                return false;
            }
            const QString copy = dir.filePath(base + QStringLiteral(".dpf"));
            if (const QString now = CopyState(copy); !named_.Copy.isEmpty() && named_.Copy != Writing &&
                                                     !now.isEmpty() && now != named_.Copy) {
                // Written since this station's last backup, by another program or station (a
                // data file copied over it, in use now): not this data file's copy any more.
                // (A backup of this station's that stopped part way left "writing": its copy
                // is taken up again.)
                ::close(fd_);
                fd_ = -1;
                if (leftAlone_.isEmpty()) leftAlone_ = copy;
                changedSince_ = true;
                break;
            }
            base_ = dir.filePath(base);
            RemoveLeftAsides(dir, base);
            if (idUnsure_) NoteIdUnsure(place);
            if (named_.Copy != Writing) {
                named_.Copy = Writing;
                Rewrite();
            }
            why.clear();
            return true;
        }
    }
    why = QStringLiteral("no name of its own is free there");
    return false;
}

void BackupPlace::NoteCopyWritten() {
    const QString now = CopyState(base_ + QStringLiteral(".dpf"));
    if (fd_ < 0 || now == named_.Copy) return;
    named_.Copy = now;
    Rewrite();
}

QString BackupPlace::HostTag() {
    QString host = QSysInfo::machineHostName().left(32);
    for (QChar& c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}

BackupPlace::Owner BackupPlace::Look(const QString& owner, const DataFilePlace& place, QString& why) {
    const QString named = QStringLiteral("\"") + QDir::toNativeSeparators(owner) + QStringLiteral("\"");
    const int fd = textfile::OpenRegularFile(owner, O_RDONLY, &why);
    if (fd < 0) {
        if (errno == ENOENT) return Owner::Missing;
        // Something other than an owner file stands there (a folder, a pipe), or one this
        // station may not read: not this one's.
        if (errno == EISDIR || errno == ENXIO || errno == ELOOP || errno == EACCES || errno == EPERM)
            return Owner::Other;
        why = named + QStringLiteral(": ") + why;
        return Owner::Failed;
    }
    const QByteArray text = OwnerFileText(fd);
    ::close(fd);
    const std::optional<DataFilePlace> whose = DataFilePlace::FromOwnerText(text);
    if (!whose) {
        // An earlier version's owner file naming this host and path: perhaps this data file's
        // copies, perhaps those of another computer with that host name and path. Left as it
        // stands, and told.
        if (text.left(text.indexOf('\n')) == place.FormerText() && formerOwner_.isEmpty())
            formerOwner_ = owner.chopped(6) + QStringLiteral(".dpf");
        return Owner::Other;
    }
    if (!place.Owns(*whose)) return Owner::Other;
    const int held = textfile::OpenRegularFile(owner, O_RDWR, &why);
    if (held < 0) {
        if (errno == ENOENT) return Owner::Missing;
        why = QStringLiteral("its owner file ") + named +
              QStringLiteral(" names this data file but cannot be opened for writing: ") + why;
        return Owner::Failed;
    }
    // Read again from what is held: another file may have taken the name meanwhile.
    const std::optional<DataFilePlace> heldNamed = DataFilePlace::FromOwnerText(OwnerFileText(held));
    if (!heldNamed || !place.Owns(*heldNamed)) {
        ::close(held);
        return Owner::Other;
    }
    fd_ = held;
    idUnsure_ = !place.At.SameAs(heldNamed->At);
    named_ = *heldNamed;
    return Owner::Mine;
}

QString BackupPlace::CopyState(const QString& copy) {
    struct stat sb {};
    if (::lstat(QFile::encodeName(copy).constData(), &sb) != 0) return {};
    return QStringLiteral("%1:%2:%3.%4")
        .arg(qulonglong(sb.st_ino))
        .arg(qlonglong(sb.st_size))
        .arg(qlonglong(sb.st_ctim.tv_sec))
        .arg(qlonglong(sb.st_ctim.tv_nsec), 9, 10, QLatin1Char('0'));
}

void BackupPlace::Rewrite() {
    const QByteArray text = named_.OwnerText();
    if (::pwrite(fd_, text.constData(), size_t(text.size()), 0) != text.size() ||
        ::ftruncate(fd_, text.size()) != 0 || !SyncBackup(fd_, BackupSync::OwnerInPlace))
        qCWarning(RecordsLog).noquote()
            << "the owner file" << QDir::toNativeSeparators(base_ + QStringLiteral(".owner"))
            << "could not be written:" << ErrnoText();
}

void BackupPlace::NoteIdUnsure(const DataFilePlace& place) {
    const auto idText = [](const QString& id) {
        return id.isEmpty() ? QStringLiteral("none") : QStringLiteral("\"") + id + QStringLiteral("\"");
    };
    qCInfo(RecordsLog).noquote()
        << "the backup" << QDir::toNativeSeparators(base_ + QStringLiteral(".dpf"))
        << "was made with machine id" << idText(named_.At.Machine) << "and this computer's is"
        << idText(place.At.Machine) + QStringLiteral(";")
        << "the host name, the data file's path and inode are as its owner "
           "file names them, and the backup goes on in it";
    if (named_.At.MachineUnsure) return;
    idUnsureToTell_ = true;
    named_.At.MachineUnsure = true;
    Rewrite();
}

bool BackupPlace::StandsWithoutOwner(const QDir& dir, const QString& base, QString& standing) {
    const QString dpf = dir.filePath(base + QStringLiteral(".dpf")),
                  mdb = dir.filePath(base + QStringLiteral(".MDB"));
    struct stat copy {};
    struct stat twin {};
    const bool copyStands = ::lstat(QFile::encodeName(dpf).constData(), &copy) == 0;
    const bool twinStands = ::lstat(QFile::encodeName(mdb).constData(), &twin) == 0;
    if (!copyStands && !twinStands) return false;
    if (copyStands && S_ISREG(copy.st_mode))
        standing = dpf;
    else if (twinStands && S_ISREG(twin.st_mode))
        standing = mdb;
    return true;
}

bool BackupPlace::Claim(const QString& owner, const DataFilePlace& place, QString& why) {
    QString aside;
    const int fd = CreateAside(owner, aside, why);
    if (fd < 0) return false;
    bool ok = textfile::WriteAll(fd, place.OwnerText(), why);
    if (ok && !SyncBackup(fd, BackupSync::AsideBeforeRename)) {
        why = ErrnoText();
        ok = false;
    }
    ok = ::close(fd) == 0 && ok;
    if (ok && !RenameNoReplace(aside, owner)) {
        const int e = errno;
        why = ErrnoText();
        QFile::remove(aside);
        errno = e;
        return false;
    }
    if (!ok) {
        QFile::remove(aside);
        errno = EIO;
        return false;
    }
    SyncFolderOf(owner);
    return true;
}

void BackupPlace::RemoveLeftAsides(const QDir& dir, const QString& base) {
    const QStringList starts = {base + QStringLiteral(".dpf.part-"), base + QStringLiteral(".MDB.part-"),
                                base + QStringLiteral(".owner.part-")};
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        for (const QString& start : starts)
            if (entry.startsWith(start) && entry.size() == start.size() + 8)
                QFile::remove(dir.filePath(entry));
    }
}

QString BackupCopyOf(const Station& st, const QString& dataPath) {
    const QDir dir(BackupFolder(st));
    const DataFilePlace place = DataFilePlace::Of(dataPath, st.seams.MachineIdFiles);
    for (const QString& owner :
         dir.entryList({QStringLiteral("*.owner")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const int fd = textfile::OpenRegularFile(dir.filePath(owner), O_RDONLY);
        if (fd < 0) continue;
        const std::optional<DataFilePlace> named = DataFilePlace::FromOwnerText(OwnerFileText(fd));
        ::close(fd);
        const bool names = named && (place.Mark.isEmpty() ? place.WasAt(*named) : place.Owns(*named));
        const QString copy = dir.filePath(owner.chopped(6) + QStringLiteral(".dpf"));
        if (names && QFileInfo(copy).isFile()) return copy;
    }
    return {};
}

}  // namespace records
