#include "records/backup_owner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace records {

QString CopyContent::Text() const {
    return QString::number(Size) + QLatin1Char(':') + QStringLiteral("%1").arg(Crc, 8, 16, QLatin1Char('0'));
}

std::optional<CopyContent> CopyContent::FromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[1].size() != 8) return std::nullopt;
    bool sizeOk = false, crcOk = false;
    CopyContent c;
    c.Size = parts[0].toLongLong(&sizeOk);
    c.Crc = parts[1].toUInt(&crcOk, 16);
    if (!sizeOk || !crcOk || c.Size < 0) return std::nullopt;
    return c;
}

DataFilePlace DataFilePlace::Of(const QString& dataPath, const QStringList& machineIdFiles) {
    const QFileInfo fi(dataPath);
    QString path = fi.canonicalFilePath();
    if (path.isEmpty()) {
        const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
        path = folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
    }
    DataFilePlace p;
    p.At = StationPlace::Of(path, machineIdFiles);
    p.At.Folder = path;
    p.Mark = PlaceMark(path, machineIdFiles);
    return p;
}

QByteArray DataFilePlace::OwnerText() const {
    QString text = Mark + QStringLiteral("\npath=") + At.Folder + QStringLiteral("\nhost=") + At.Host +
                   QLatin1Char('\n');
    if (At.MachineUnsure) text += QStringLiteral("machine_unsure=1\n");
    if (!Copy.isEmpty()) text += QStringLiteral("copy=") + Copy + QLatin1Char('\n');
    if (Held) text += QStringLiteral("held=") + Held->Text() + QLatin1Char('\n');
    if (!Written.isEmpty()) text += QStringLiteral("written=") + Written + QLatin1Char('\n');
    if (!Left.isEmpty()) text += QStringLiteral("left=") + Left + QLatin1Char('\n');
    return text.toUtf8();
}

std::optional<DataFilePlace> DataFilePlace::FromOwnerText(const QByteArray& text) {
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
        if (line.startsWith(QLatin1String("held="))) p.Held = CopyContent::FromText(line.mid(5));
        if (line.startsWith(QLatin1String("written="))) p.Written = line.mid(8);
        if (line.startsWith(QLatin1String("left="))) p.Left = line.mid(5);
    }
    return p;
}

bool DataFilePlace::Owns(const DataFilePlace& named) const {
    return !Mark.isEmpty() && (At.SameAs(named.At) || IdUnsure(named));
}

bool DataFilePlace::IdUnsure(const DataFilePlace& named) const {
    return !Mark.isEmpty() && !named.At.Host.isEmpty() && At.SameButForMachineId(named.At);
}

bool DataFilePlace::WasAt(const DataFilePlace& named) const {
    return At.SameMachine(named.At) && At.Folder == named.At.Folder;
}

QByteArray DataFilePlace::FormerText() const { return (At.Host + QLatin1Char(':') + At.Folder).toUtf8(); }

QString DataFilePlace::Tag() const {
    const QString computer = At.Machine.isEmpty() ? QStringLiteral("host=") + At.Host : At.Machine;
    const QString inode = At.FolderId.section(QLatin1Char(':'), 1);
    const QByteArray text = (computer + QLatin1Char('\n') + inode + QLatin1Char('\n') + At.Folder).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(8));
}

QByteArray OwnerFileText(int fd) {
    QByteArray text(4096, '\0');
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(got > 0 ? got : 0);
    return text;
}

QString WrittenNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

}  // namespace records
