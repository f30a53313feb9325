#pragma once
// The owner file of a data file's copies in the backup folder ("<base>.owner"): what it names of
// the data file (its place, as a copy of the file cannot carry it) and of its copy.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <optional>

#include "records/station_name.h"

namespace records {

// The place of a data file as the owner file of its copies in the backup folder names it: the
// computer and the file's own device and inode, which a copy of the file carries to no other
// place, and its path (its folder's, with the name, while the file is missing). A file that is
// missing has no mark.
struct DataFilePlace {
    records::StationPlace At;  // Folder: the file's path; FolderId: its "dev:ino"
    QString Mark;              // "MACHINE:DEV:INO"; empty when the file cannot be looked at
    // In an owner file: its copy as the station's last backup left it (CopyState), or "writing"
    // while a backup writes it; empty in an owner file that does not say.
    QString Copy;

    static DataFilePlace Of(const QString& dataPath, const QStringList& machineIdFiles) {
        const QFileInfo fi(dataPath);
        QString path = fi.canonicalFilePath();
        if (path.isEmpty()) {
            const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
            path = folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
        }
        DataFilePlace p;
        p.At = records::StationPlace::Of(path, machineIdFiles);
        p.At.Folder = path;
        p.Mark = records::PlaceMark(path, machineIdFiles);
        return p;
    }
    // What an owner file holds: the mark, then "path=" and the path, then "host=" and the host
    // name (read only where the machine's id is missing or changed: SameButForMachineId),
    // "machine_unsure=1" once that was told, and "copy=" and the copy's state after a backup.
    QByteArray OwnerText() const {
        return (Mark + QStringLiteral("\npath=") + At.Folder + QStringLiteral("\nhost=") + At.Host +
                QLatin1Char('\n') + (At.MachineUnsure ? QStringLiteral("machine_unsure=1\n") : QString()) +
                (Copy.isEmpty() ? QString() : QStringLiteral("copy=") + Copy + QLatin1Char('\n')))
            .toUtf8();
    }
    // The place an owner file's text names; none for a text of another form (an earlier version's
    // "host:path", which another computer installed from one image shares).
    static std::optional<DataFilePlace> FromOwnerText(const QByteArray& text) {
        const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
        const QString mark = lines.value(0), path = lines.value(1);
        if (mark.count(QLatin1Char(':')) < 2 || !path.startsWith(QLatin1String("path="))) return std::nullopt;
        DataFilePlace p;
        p.Mark = mark;
        const QString computer = mark.section(QLatin1Char(':'), 0, -3);
        if (computer.startsWith(QLatin1String("host=")))
            p.At.Host = computer.mid(5);
        else
            p.At.Machine = computer;
        p.At.FolderId = mark.section(QLatin1Char(':'), -2);
        p.At.Folder = path.mid(5);
        for (const QString& line : lines.mid(2)) {
            if (line.startsWith(QLatin1String("host=")) && p.At.Host.isEmpty()) p.At.Host = line.mid(5);
            if (line == QLatin1String("machine_unsure=1")) p.At.MachineUnsure = true;
            if (line.startsWith(QLatin1String("copy="))) p.Copy = line.mid(5);
        }
        return p;
    }
    // Whether the copies of an owner file naming `named` are this file's: the same computer and the
    // file's own inode, on the same device or at the same path (its file system mounted again); or
    // the same host name, path and inode, only the machine's id missing on one side or changed (a
    // computer whose id is new at each boot, whose file systems may be numbered anew too), which
    // IdUnsure tells.
    bool Owns(const DataFilePlace& named) const {
        return !Mark.isEmpty() && (At.SameAs(named.At) || IdUnsure(named));
    }
    bool IdUnsure(const DataFilePlace& named) const {
        return !Mark.isEmpty() && !named.At.Host.isEmpty() && At.SameButForMachineId(named.At);
    }
    // Whether this file, now missing, is the one `named` was: the same computer and path.
    bool WasAt(const DataFilePlace& named) const {
        return At.SameMachine(named.At) && At.Folder == named.At.Folder;
    }
    // The place as an earlier version's owner file named it.
    QByteArray FormerText() const { return (At.Host + QLatin1Char(':') + At.Folder).toUtf8(); }
    // A digest of it that a remount, which numbers the device anew, leaves as it is.
    QString Tag() const {
        const QString computer = At.Machine.isEmpty() ? QStringLiteral("host=") + At.Host : At.Machine;
        const QString inode = At.FolderId.section(QLatin1Char(':'), 1);
        const QByteArray text = (computer + QLatin1Char('\n') + inode + QLatin1Char('\n') + At.Folder).toUtf8();
        return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(8));
    }
};

// What an owner file holds (its first 4 KB).
QByteArray OwnerFileText(int fd);

}  // namespace records
