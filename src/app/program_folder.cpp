#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool SeedProgramFolder(const QString& folder, const QString& shareFolder, QString* error) {
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error) *error = "Cannot create the program folder " + folder;
        return false;
    }
    QDir share(shareFolder);
    if (!share.exists()) return true;
    QDirIterator it(shareFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = share.relativeFilePath(src);
        const QString dst = dir.filePath(rel);
        if (QFileInfo::exists(dst)) continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (!QFile::copy(src, dst)) {
            if (error) *error = "Cannot copy " + rel + " into the program folder";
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

QString ShareFolder() { return QStringLiteral(STATION_SHARE_DIR); }
