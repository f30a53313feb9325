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
#include "records/backup_copy.h"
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

namespace {

// The owner files of `dir` that name the data file at `place` (or, where it is missing, its path
// on this computer) and that no backup left as another's, by their base, the one a backup wrote
// last first (an earlier version's, which does not say, after those that do, in name order).
QStringList OwnSets(const QDir& dir, const DataFilePlace& place) {
    QList<std::pair<QString, QString>> sets;  // written, base
    for (const QString& owner : dir.entryList({QStringLiteral("*.owner")}, QDir::Files | QDir::Hidden | QDir::System,
                                              QDir::Name)) {
        const int fd = textfile::OpenRegularFile(dir.filePath(owner), O_RDONLY);
        if (fd < 0) continue;
        const std::optional<DataFilePlace> named = DataFilePlace::FromOwnerText(OwnerFileText(fd));
        ::close(fd);
        if (!named || !named->Left.isEmpty()) continue;
        if (place.Mark.isEmpty() ? !place.WasAt(*named) : !place.Owns(*named)) continue;
        sets.append({named->Written, owner.chopped(6)});
    }
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList bases;
    for (const auto& s : sets) bases << s.second;
    return bases;
}

QString HostTag() {
    QString host = QSysInfo::machineHostName().left(32);
    for (QChar& c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return host.isEmpty() ? QStringLiteral("host") : host;
}

// How far the names of a data file's own copies go: far past any folder's need.
constexpr int MostNames = 100000;

}  // namespace

QString CurrentBackupBase(const QString& folder, const DataFilePlace& place) {
    const QDir dir(folder);
    for (const QString& base : OwnSets(dir, place))
        if (QFileInfo(dir.filePath(base + QStringLiteral(".dpf"))).isFile()) return dir.filePath(base);
    return {};
}

BackupPlace::BackupPlace(const QString& folder, const QString& name, const DataFilePlace& place, int waitMs)
    : dir_(folder), name_(name), place_(place), waitMs_(waitMs) {}

BackupPlace::~BackupPlace() {
    if (fd_ >= 0) ::close(fd_);
    for (const Left& l : left_) ::close(l.Fd);
}

QString BackupPlace::NameAt(int k) const {
    if (k == 0) return name_;
    const QString tag = name_ + QStringLiteral("-") + HostTag() + QStringLiteral("-") + place_.Tag();
    return k == 1 ? tag : tag + QStringLiteral("-") + QString::number(k);
}

bool BackupPlace::TakeNext(QString& why) {
    if (place_.Mark.isEmpty()) {
        why = QStringLiteral("the data file's device and inode cannot be looked at");
        return false;
    }
    if (!scanned_) {
        own_ = OwnSets(dir_, place_);
        scanned_ = true;
    }
    while (nextOwn_ < own_.size()) {
        const QString base = own_[nextOwn_++];
        tried_ << base;
        const Owner whose = Hold(base, why);
        if (whose == Owner::Failed) return false;
        if (whose == Owner::Mine) return true;
    }
    for (; nextName_ < MostNames; ++nextName_) {
        const QString base = NameAt(nextName_);
        if (tried_.contains(base)) continue;
        const QString owner = dir_.filePath(base + QStringLiteral(".owner"));
        for (int round = 0; round < 3; ++round) {
            const Owner whose = Look(owner, why);
            if (whose == Owner::Failed) return false;
            if (whose == Owner::Other) break;
            if (whose == Owner::Missing) {
                QString standing;
                if (StandsWithoutOwner(dir_, base, standing)) {
                    if (leftAlone_.isEmpty()) leftAlone_ = standing;
                    break;
                }
                if (Claim(owner, why))
                    claimed_ = true;
                else if (errno != EEXIST && errno != ENOENT)
                    return false;
                continue;
            }
            const Owner held = Hold(base, why);
            if (held == Owner::Failed) return false;
            if (held == Owner::Mine) {
                tried_ << base;
                ++nextName_;
                return true;
            }
            break;
        }
    }
    why = QStringLiteral("no name of its own is free there");
    return false;
}

BackupPlace::Owner BackupPlace::Hold(const QString& base, QString& why) {
    const QString owner = dir_.filePath(base + QStringLiteral(".owner"));
    const QString named = QStringLiteral("\"") + QDir::toNativeSeparators(owner) + QStringLiteral("\"");
    const int fd = textfile::OpenRegularFile(owner, O_RDWR, &why);
    if (fd < 0) {
        if (errno == ENOENT) return Owner::Missing;
        why = QStringLiteral("its owner file ") + named +
              QStringLiteral(" names this data file but cannot be opened for writing: ") + why;
        return Owner::Failed;
    }
    if (!LockWholeFile(fd, waitMs_)) {
        why = errno == EAGAIN || errno == EACCES
                  ? QStringLiteral("another station is copying into its backup \"") +
                        QDir::toNativeSeparators(dir_.filePath(base + QStringLiteral(".dpf"))) +
                        QStringLiteral("\"; the next run tries again")
                  : QStringLiteral("its owner file ") + named + QStringLiteral(" could not be locked: ") +
                        ErrnoText();
        ::close(fd);
        return Owner::Failed;
    }
    // What it names is read under the lock: another station may have written it, or another file
    // taken its name, since it was first read.
    const std::optional<DataFilePlace> heldNamed = DataFilePlace::FromOwnerText(OwnerFileText(fd));
    if (!heldNamed || !place_.Owns(*heldNamed) || !heldNamed->Left.isEmpty()) {
        ::close(fd);
        return Owner::Other;
    }
    fd_ = fd;
    base_ = dir_.filePath(base);
    named_ = *heldNamed;
    idUnsure_ = !place_.At.SameAs(heldNamed->At);
    RemoveLeftAsides(dir_, base);
    if (idUnsure_) NoteIdUnsure();
    why.clear();
    return Owner::Mine;
}

BackupPlace::Owner BackupPlace::Look(const QString& owner, QString& why) {
    const QString named = QStringLiteral("\"") + QDir::toNativeSeparators(owner) + QStringLiteral("\"");
    const int fd = textfile::OpenRegularFile(owner, O_RDONLY, &why);
    if (fd < 0) {
        if (errno == ENOENT) return Owner::Missing;
        // Something other than an owner file stands there (a folder, a pipe), or one this
        // station may not read: not this one's.
        if (errno == EISDIR || errno == ENXIO || errno == ELOOP) {
            NoteStandingWithoutOwner(owner);
            return Owner::Other;
        }
        if (errno == EACCES || errno == EPERM) return Owner::Other;
        why = named + QStringLiteral(": ") + why;
        return Owner::Failed;
    }
    const QByteArray text = OwnerFileText(fd);
    ::close(fd);
    const std::optional<DataFilePlace> whose = DataFilePlace::FromOwnerText(text);
    if (!whose) {
        // Not this version's form. An earlier version's owner file naming this host and path:
        // perhaps this data file's copies, perhaps those of another computer with that host name
        // and path. Left as it stands, and told.
        const QByteArray first = text.left(text.indexOf('\n'));
        const qsizetype colon = first.indexOf(':');
        if (first == place_.FormerText()) {
            if (formerOwner_.isEmpty()) formerOwner_ = owner.chopped(6) + QStringLiteral(".dpf");
        } else if (colon <= 0 || !first.mid(colon + 1).startsWith('/')) {
            // Neither form ("HOST:/PATH" is an earlier version's, of another computer or path):
            // emptied, cut short or written over, it names no data file, whatever it named.
            NoteStandingWithoutOwner(owner);
        }
        return Owner::Other;
    }
    return place_.Owns(*whose) && whose->Left.isEmpty() ? Owner::Mine : Owner::Other;
}

void BackupPlace::NoteStandingWithoutOwner(const QString& owner) {
    QString standing;
    if (leftAlone_.isEmpty() && StandsWithoutOwner(dir_, owner.chopped(6), standing)) leftAlone_ = standing;
}

void BackupPlace::LeaveAlone(const QString& cause) {
    if (fd_ < 0) return;
    if (leftAlone_.isEmpty() || !changedSince_) {
        leftAlone_ = base_ + QStringLiteral(".dpf");
        leftCause_ = cause;
    }
    changedSince_ = true;
    qCWarning(RecordsLog).noquote() << "the backup" << QDir::toNativeSeparators(base_ + QStringLiteral(".dpf"))
                                    << "is left as it stands:" << cause;
    left_ << Left{fd_, base_, named_};
    leftBases_ << base_;
    fd_ = -1;
    base_.clear();
}

void BackupPlace::NoteLeft() {
    const QString now = WrittenNow();
    for (Left& l : left_) {
        if (!l.Named.Left.isEmpty()) continue;
        l.Named.Left = now;
        Write(l.Fd, l.Base, l.Named);
    }
}

void BackupPlace::NoteWriting() {
    if (fd_ < 0 || named_.Copy == QLatin1String("writing")) return;
    named_.Copy = QStringLiteral("writing");
    Rewrite();
}

void BackupPlace::NoteCopyWritten(const CopyContent& content) {
    if (fd_ < 0) return;
    named_.Copy = CopyStatus(base_ + QStringLiteral(".dpf"));
    named_.Held = content;
    named_.Written = WrittenNow();
    Rewrite();
}

void BackupPlace::NoteCopyKept() {
    if (fd_ < 0 || named_.Copy != QLatin1String("writing")) return;
    named_.Copy = CopyStatus(base_ + QStringLiteral(".dpf"));
    Rewrite();
}

void BackupPlace::Rewrite() { Write(fd_, base_, named_); }

void BackupPlace::Write(int fd, const QString& base, const DataFilePlace& named) {
    const QByteArray text = named.OwnerText();
    if (::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size() ||
        ::ftruncate(fd, text.size()) != 0 || !SyncBackup(fd, BackupSync::OwnerInPlace))
        qCWarning(RecordsLog).noquote()
            << "the owner file" << QDir::toNativeSeparators(base + QStringLiteral(".owner"))
            << "could not be written:" << ErrnoText();
}

void BackupPlace::NoteIdUnsure() {
    const auto idText = [](const QString& id) {
        return id.isEmpty() ? QStringLiteral("none") : QStringLiteral("\"") + id + QStringLiteral("\"");
    };
    qCInfo(RecordsLog).noquote()
        << "the backup" << QDir::toNativeSeparators(base_ + QStringLiteral(".dpf"))
        << "was made with machine id" << idText(named_.At.Machine) << "and this computer's is"
        << idText(place_.At.Machine) + QStringLiteral(";")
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

bool BackupPlace::Claim(const QString& owner, QString& why) {
    QString aside;
    const int fd = CreateAside(owner, aside, why);
    if (fd < 0) return false;
    bool ok = textfile::WriteAll(fd, place_.OwnerText(), why);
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
                                base + QStringLiteral(".owner.part-"), base + QStringLiteral(".replacing.part-")};
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        for (const QString& start : starts)
            if (entry.startsWith(start) && entry.size() == start.size() + 8)
                QFile::remove(dir.filePath(entry));
    }
}

QString BackupCopyOf(const Station& st, const QString& dataPath) {
    const QString base =
        CurrentBackupBase(BackupFolder(st), DataFilePlace::Of(dataPath, st.seams.MachineIdFiles));
    return base.isEmpty() ? QString() : base + QStringLiteral(".dpf");
}

}  // namespace records
