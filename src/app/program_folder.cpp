#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Where the default files may be: share/station of the installation (bin/../share/station), or
// the link the build makes beside its programs.
QStringList ShareFolderCandidates() {
    const QString programs = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(programs + "/../share/station"), QDir::cleanPath(programs + "/share/station")};
}

}  // namespace

bool SeedProgramFolder(const QString& folder, const QString& shareFolder, QString* error) {
    if (shareFolder.isEmpty() || !QFileInfo(shareFolder).isDir()) {
        if (error)
            *error =
                "The station's default files are not found: there is no share/station folder in " +
                ShareFolderCandidates().join(" or ") +
                ". Install the station with its files (cmake --install), or run it from its build folder.";
        return false;
    }
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error) *error = "Cannot create the program folder " + folder;
        return false;
    }
    QDir share(shareFolder);
    QDirIterator it(shareFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = share.relativeFilePath(src);
        const QString dst = dir.filePath(rel);
        // Whatever stands in a default file's place is the folder's own, a link too (also one that
        // leads nowhere or round in a loop): its readers say what is wrong with it.
        const QFileInfo target(dst);
        if (target.exists() || target.isSymLink()) continue;
        QDir().mkpath(target.absolutePath());
        QFile source(src);
        if (!source.copy(dst)) {
            if (error)
                *error = QString("Cannot copy the default file %1 into the program folder as %2: %3")
                             .arg(QDir::toNativeSeparators(src), QDir::toNativeSeparators(dst),
                                  source.errorString());
            return false;
        }
        QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
    }
    return true;
}

QString DefaultProgramFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    return base + "/station";
}

QIcon StationIcon() {
    const QString programs = QCoreApplication::applicationDirPath();
    QIcon icon;
    for (const int size : {48, 256}) {
        for (const QString& path :
             {QString("%1/../share/icons/hicolor/%2x%2/apps/station.png").arg(programs).arg(size),
              QString("%1/../dist/station-%2.png").arg(programs).arg(size)}) {
            if (!QFileInfo(path).isFile()) continue;
            icon.addFile(QDir::cleanPath(path), QSize(size, size));
            break;
        }
    }
    return icon;
}

QString ShareFolder() {
    for (const QString& candidate : ShareFolderCandidates())
        if (QFileInfo(candidate + "/station.ini").isFile()) return candidate;
    return {};
}
