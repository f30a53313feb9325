// The one member of the station that the record loader calls, as the program defines it: the
// fuzz targets build the loaders without the rest of the station.
#include <QDir>

#include "core/station.h"

QString Station::FilePath(const QString& name) const {
    QString n = name;
    n.replace('\\', '/');
    while (n.startsWith('/')) n.remove(0, 1);
    return QDir(programFolder_).filePath(n);
}
