#include "records/station_name.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/text_files.h"

namespace records {

namespace {

// A file of the name and its place: a few lines, a path or two.
constexpr qint64 MaxFileBytes = 64 * 1024;

// A value on a line of its own: backslashes and line ends escaped.
QString Escaped(QString text) {
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\n"), QLatin1String("\\n"));
    text.replace(QLatin1String("\r"), QLatin1String("\\r"));
    return text;
}

QString Unescaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
    }
    return out;
}

QString Shown(const QString& path) { return "\"" + QDir::toNativeSeparators(path) + "\""; }

// The "key=value" lines of a kept place, each value unescaped.
QList<std::pair<QString, QString>> KeyValues(const QStringList& lines) {
    QList<std::pair<QString, QString>> values;
    for (QString line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.contains('=')) values.append({line.section('=', 0, 0), Unescaped(line.section('=', 1))});
    }
    return values;
}

// The kept name that a folder holds: its first line only (a file of any version).
QString NameIn(const QString& folder, bool& readable) {
    const QString path = QDir(folder).filePath(QStringLiteral("station_name.txt"));
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0) {
        readable = errno == ENOENT || errno == ENOTDIR;
        return {};
    }
    QByteArray bytes;
    readable = textfile::ReadRegularFile(path, bytes, MaxFileBytes);
    return QString::fromUtf8(bytes).section('\n', 0, 0).trimmed();
}

// The device and inode number of the file or folder at `path` ("dev:ino"); empty when it cannot be
// looked at.
QString DeviceAndInode(const QString& path) {
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0) return {};
    return QString("%1:%2").arg(static_cast<qulonglong>(sb.st_dev)).arg(static_cast<qulonglong>(sb.st_ino));
}

// A "dev:ino" as its two numbers; none when it is not one.
std::optional<std::pair<qulonglong, qulonglong>> DeviceAndInodeOf(const QString& id) {
    bool devOk = false, inoOk = false;
    const qulonglong dev = id.section(':', 0, 0).toULongLong(&devOk);
    const qulonglong ino = id.section(':', 1).toULongLong(&inoOk);
    if (!devOk || !inoOk || id.count(':') != 1) return std::nullopt;
    return std::pair{dev, ino};
}

// The computer a place is on, in a digest or a mark: its machine id, else its host name.
QString MachineOrHost(const QString& machine, const QString& host) {
    return machine.isEmpty() ? "host=" + host : machine;
}

}  // namespace

QStringList SystemMachineIdFiles() {
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

QString MachineId(const QStringList& files) {
    for (const QString& path : files.isEmpty() ? SystemMachineIdFiles() : files) {
        QByteArray bytes;
        if (!textfile::ReadRegularFile(path, bytes, MaxFileBytes)) continue;
        const QString id = QString::fromLatin1(bytes).section('\n', 0, 0).trimmed();
        // systemd writes "uninitialized" until a first boot is done, and an empty file on an image
        // meant to be copied: neither names this computer.
        if (!id.isEmpty() && id != QLatin1String("uninitialized")) return id;
    }
    return {};
}

QString PlaceMark(const QString& path, const QStringList& machineIdFiles) {
    const QString id = DeviceAndInode(path);
    if (id.isEmpty()) return {};
    return MachineOrHost(MachineId(machineIdFiles), QSysInfo::machineHostName()) + ":" + id;
}

StationPlace StationPlace::Of(const QString& programFolder, const QStringList& machineIdFiles) {
    StationPlace p;
    p.Host = QSysInfo::machineHostName();
    p.Machine = MachineId(machineIdFiles);
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath();
    p.Folder = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    p.FolderId = DeviceAndInode(p.Folder);
    return p;
}

bool StationPlace::SameMachine(const StationPlace& other) const {
    if (Machine.isEmpty() != other.Machine.isEmpty()) return false;
    if (!Machine.isEmpty()) return Machine == other.Machine;
    return Host == other.Host;
}

bool StationPlace::SameAs(const StationPlace& other) const {
    if (!SameMachine(other)) return false;
    const auto mine = DeviceAndInodeOf(FolderId), theirs = DeviceAndInodeOf(other.FolderId);
    if (!mine || !theirs || mine->second != theirs->second) return false;
    return mine->first == theirs->first || Folder == other.Folder;
}

bool StationPlace::SameButForMachineId(const StationPlace& other) const {
    // The device number may differ as for a file system mounted again (SameAs): where the id is
    // made anew at each boot, so often is the device number (btrfs subvolumes, LVM volumes and
    // overlays are numbered as they are mounted).
    const auto mine = DeviceAndInodeOf(FolderId), theirs = DeviceAndInodeOf(other.FolderId);
    return !SameMachine(other) && Host == other.Host && Folder == other.Folder && mine && theirs &&
           mine->second == theirs->second;
}

QString StationPlace::Tag() const {
    // The inode and the path, not the device: a connection of this place that outlived its
    // station (a computer that went down) is still this place's after a restart that numbers the
    // device anew.
    const QString inode = FolderId.section(':', 1);
    const QByteArray digest =
        QCryptographicHash::hash(
            (MachineOrHost(MachineUnsure ? QString() : Machine, Host) + "\n" + inode + "\n" + Folder)
                .toUtf8(),
            QCryptographicHash::Sha256)
            .toHex();
    return "station-" + QString::fromLatin1(digest.left(16));
}

QString StationPlace::Text() const {
    return "host=" + Escaped(Host) + "\nmachine=" + Escaped(Machine) + "\nfolder=" + Escaped(Folder) +
           "\nfolder_id=" + Escaped(FolderId) + "\n" +
           (MachineUnsure ? QStringLiteral("machine_unsure=1\n") : QString());
}

std::optional<StationPlace> StationPlace::FromText(const QString& text) {
    StationPlace at;
    bool host = false, folder = false;
    for (const auto& [key, value] : KeyValues(text.split('\n'))) {
        if (key == QLatin1String("host")) {
            at.Host = value;
            host = true;
        } else if (key == QLatin1String("machine")) {
            at.Machine = value;
        } else if (key == QLatin1String("folder")) {
            at.Folder = value;
            folder = true;
        } else if (key == QLatin1String("folder_id")) {
            at.FolderId = value;
        } else if (key == QLatin1String("machine_unsure")) {
            at.MachineUnsure = value == QLatin1String("1");
        }
    }
    if (!host || !folder) return std::nullopt;
    return at;
}

KeptStationName ReadKeptStationName(const QString& path) {
    KeptStationName kept;
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) return kept;
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(path, bytes, MaxFileBytes, &why)) {
        kept.Problem = Shown(path) + " cannot be read: " + why;
        return kept;
    }
    const QString text = QString::fromUtf8(bytes);
    kept.Name = text.section('\n', 0, 0).trimmed();
    if (kept.Name.isEmpty()) {
        kept.Problem = Shown(path) + " holds no name";
        return kept;
    }
    const QString place = text.section('\n', 1);
    kept.MadeAt = StationPlace::FromText(place);
    for (const auto& [key, value] : KeyValues(place.split('\n')))
        if (key == QLatin1String("copy_of")) kept.CopyOf = value;
    return kept;
}

QString KeepStationName(const QString& path, const QString& name, const StationPlace& place, bool replace,
                        QString& why, const QString& copyOf) {
    const QString temporary = path + ".new-" + QUuid::createUuid().toString(QUuid::Id128);
    QFile f(temporary);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = f.errorString();
        return {};
    }
    // The name first (every version reads that line), then where it was made.
    const QByteArray bytes =
        (name + "\n" + place.Text() + (copyOf.isEmpty() ? QString() : "copy_of=" + Escaped(copyOf) + "\n"))
            .toUtf8();
    const bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    if (!written) why = f.errorString();
    f.close();
    if (written) {
        // QFile never renames over a file; rename(2) does.
        const bool placed = replace ? ::rename(QFile::encodeName(temporary).constData(),
                                               QFile::encodeName(path).constData()) == 0
                                    : QFile::rename(temporary, path);
        if (placed) return name;
        if (replace) why = QString::fromLocal8Bit(std::strerror(errno));
    }
    QFile::remove(temporary);
    if (!written || replace) return {};
    // A file stands there: its name counts.
    const KeptStationName kept = ReadKeptStationName(path);
    why = kept.Problem.isEmpty() && kept.Name.isEmpty() ? QStringLiteral("it could not be put in place")
                                                        : kept.Problem;
    return kept.Name;
}

KeptNameIs JudgeKeptName(const KeptStationName& kept, const StationPlace& here, QString& where) {
    std::optional<StationPlace> at = kept.MadeAt;
    // A name made before there was a kept place, as "host:folder", says its place itself (and
    // proves nothing of it).
    if (!at && kept.Name.contains(QLatin1String(":/"))) {
        StationPlace former;
        former.Host = kept.Name.section(':', 0, 0);
        former.Folder = kept.Name.section(':', 1);
        at = former;
    }
    if (!at) return KeptNameIs::Unplaced;
    where = QString("the program folder %1 on the host \"%2\"").arg(Shown(at->Folder), at->Host);
    if (!at->Machine.isEmpty() && !at->SameMachine(here))
        where += QString(", another computer (machine id %1)").arg(at->Machine);
    if (at->SameAs(here)) {
        const bool asKept = at->Host == here.Host && at->Folder == here.Folder && at->FolderId == here.FolderId;
        return asKept ? KeptNameIs::Here : KeptNameIs::Moved;
    }
    if (at->SameButForMachineId(here)) return KeptNameIs::MachineIdDiffers;
    // The folder it was made in, on this machine (as far as the file says) and at another path,
    // holding the name still: this is a copy of it.
    const bool thisMachine = at->Machine.isEmpty() ? at->Host == here.Host : at->SameMachine(here);
    if (thisMachine && at->Folder != here.Folder) {
        bool readable = false;
        if (NameIn(at->Folder, readable) == kept.Name && readable) return KeptNameIs::Copied;
    }
    return KeptNameIs::Elsewhere;
}

}  // namespace records
