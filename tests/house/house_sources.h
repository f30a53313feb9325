#pragma once
// The sources the house rules read: every header and source file under src/, by its path under
// src/ ("core/station.h").
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <map>

#include "test_paths.h"

namespace house {

inline const QString SourceRoot = QStringLiteral(STATION_TEST_DATA "/../../src");

using Sources = std::map<QString, QString>;  // path under src/ -> text

inline Sources ReadSources() {
    Sources result;
    QDirIterator it(SourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(SourceRoot);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            result[root.relativeFilePath(f.fileName())] = QString::fromUtf8(f.readAll());
    }
    return result;
}

}  // namespace house
