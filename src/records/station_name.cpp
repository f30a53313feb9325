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

}  // namespace

StationPlace StationPlace::Of(const QString& programFolder) {
    StationPlace p;
    p.Host = QSysInfo::machineHostName();
    p.Machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath();
    p.Folder = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    struct stat sb {};
    if (::stat(QFile::encodeName(p.Folder).constData(), &sb) == 0)
        p.FolderId =
            QString("%1:%2").arg(static_cast<qulonglong>(sb.st_dev)).arg(static_cast<qulonglong>(sb.st_ino));
    return p;
}

bool StationPlace::SameMachine(const StationPlace& other) const {
    if (!Machine.isEmpty() && !other.Machine.isEmpty()) return Machine == other.Machine;
    return Host == other.Host;
}

QString StationPlace::Tag() const {
    const QByteArray digest =
        QCryptographicHash::hash((Host + "\n" + Folder).toUtf8(), QCryptographicHash::Sha256).toHex();
    return "station-" + QString::fromLatin1(digest.left(16));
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
    const QStringList lines = QString::fromUtf8(bytes).split('\n');
    kept.Name = lines.value(0).trimmed();
    if (kept.Name.isEmpty()) {
        kept.Problem = Shown(path) + " holds no name";
        return kept;
    }
    StationPlace at;
    bool host = false, folder = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        const QString key = line.section('=', 0, 0);
        const QString value = Unescaped(line.section('=', 1));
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
        }
    }
    if (host && folder) kept.MadeAt = at;
    return kept;
}

QString KeepStationName(const QString& path, const QString& name, const StationPlace& place, bool replace,
                        QString& why) {
    const QString temporary = path + ".new-" + QUuid::createUuid().toString(QUuid::Id128);
    QFile f(temporary);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = f.errorString();
        return {};
    }
    // The name first (every version reads that line), then where it was made.
    const QByteArray bytes =
        (name + "\nhost=" + Escaped(place.Host) + "\nmachine=" + Escaped(place.Machine) +
         "\nfolder=" + Escaped(place.Folder) + "\nfolder_id=" + Escaped(place.FolderId) + "\n")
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
    // A name made before there was a kept place, as "host:folder", says its place itself.
    if (!at && kept.Name.contains(QLatin1String(":/"))) {
        StationPlace former;
        former.Host = kept.Name.section(':', 0, 0);
        former.Folder = kept.Name.section(':', 1);
        at = former;
    }
    if (!at) return KeptNameIs::Unplaced;
    where = QString("the program folder %1 on the host \"%2\"").arg(Shown(at->Folder), at->Host);
    if (at->SameAs(here)) return KeptNameIs::Here;
    if (!at->SameMachine(here)) return KeptNameIs::Elsewhere;
    // This folder itself, renamed or moved within its file system.
    if (!at->FolderId.isEmpty() && at->FolderId == here.FolderId) return KeptNameIs::Moved;
    // The folder it was made in: gone, or holding another name, means moved; holding the name
    // still, a copy; a folder that cannot be looked at cannot tell.
    bool readable = false;
    const QString there = NameIn(at->Folder, readable);
    if (!readable) return KeptNameIs::Elsewhere;
    return there == kept.Name ? KeptNameIs::Copied : KeptNameIs::Moved;
}

}  // namespace records
