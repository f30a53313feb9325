#include "platform/station_ini.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include "base/text_files.h"

StationIni StationIni::Read(const QString& programFolder) {
    StationIni ini;
    ini.read_ = true;
    const QString path = programFolder + "/station.ini";
    auto problem = [&ini](const QString& why) {
        ini.Problems << QString(
                            "\"station.ini\": %1; its defaults are in use (the simulated machine and camera)")
                            .arg(why);
        return ini;
    };
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return ini;
    // The bytes are read once, the file's type checked before it is opened (a named pipe in its
    // place is refused, not waited on); QSettings then parses a private copy of them.
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(path, bytes, textfile::MaxTextFileBytes, &why)) return problem(why);
    QTemporaryFile copy(QDir::tempPath() + "/station-ini-XXXXXX");
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return problem("no private copy of it could be made to read it");
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return problem("it is not a settings file");
    for (const QString& key : settings.allKeys()) {
        const QVariant v = settings.value(key);
        // An unquoted comma makes a list of the value: it is one text to every reader.
        ini.values_.insert(key,
                           v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString());
    }
    return ini;
}

QString StationIni::Value(const QString& key, const QString& byDefault) const {
    const auto it = values_.constFind(key);
    return it == values_.constEnd() ? byDefault : *it;
}
