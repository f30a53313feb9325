#include "platform/diagnostic_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cstdio>
#include <cstdlib>

#include "platform/station_ini.h"

Q_LOGGING_CATEGORY(AppLog, "station.app")
Q_LOGGING_CATEGORY(PlatformLog, "station.platform")
Q_LOGGING_CATEGORY(CoreLog, "station.core")
Q_LOGGING_CATEGORY(RecordsLog, "station.records")
Q_LOGGING_CATEGORY(BrutingLog, "station.bruting")

namespace diagnostic_log {

namespace {

const char* const Levels[] = {"debug", "info", "warning", "critical"};

struct LogFile {
    QMutex Lock;
    QFile File;
    QString Path;
    qint64 Max = MaxBytes;
    QtMessageHandler Previous = nullptr;
    bool Running = false;
};

LogFile& Log() {
    static LogFile log;
    return log;
}

const char* TypeName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "";
}

// The local time in ISO 8601 with milliseconds and the offset from UTC ("+02:00"; "+00:00" for
// UTC itself), so that lines of stations in other zones, or across a change of summer time, compare.
QString TimeStamp(const QDateTime& local) {
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString("yyyy-MM-dd'T'HH:mm:ss.zzz") + (offset < 0 ? '-' : '+') +
           QString("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

// The file grown past its size becomes "station.log.1".
void RotateIfFull(LogFile& log) {
    if (log.File.size() < log.Max) return;
    log.File.close();
    const QString older = log.Path + ".1";
    QFile::remove(older);
    QFile::rename(log.Path, older);
    const QFileInfo fi(log.Path);
    if (!fi.exists() || fi.isFile()) log.File.open(QIODevice::WriteOnly | QIODevice::Append);
}

void Write(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogFile& log = Log();
    bool written = false;
    {
        QMutexLocker lock(&log.Lock);
        if (log.File.isOpen()) {
            written = true;
            QString text = message;
            text.replace("\r\n", " / ").replace('\n', " / ").replace('\r', " / ");
            const QString line = QString("%1 %2 %3: %4\n")
                                     .arg(TimeStamp(QDateTime::currentDateTime()), TypeName(type),
                                          context.category ? context.category : "default", text);
            log.File.write(line.toUtf8());
            log.File.flush();
            RotateIfFull(log);
        }
    }
    // Debug and info messages go to the file only (QtInfoMsg is numbered after QtFatalMsg).
    if ((type == QtDebugMsg || type == QtInfoMsg) && written) return;
    if (log.Previous)
        log.Previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The rules that enable the level's messages and those above it.
QString RulesFor(const QString& pattern, int level) {
    QString rules;
    for (int i = 0; i < 4; ++i)
        rules += QString("%1.%2=%3\n").arg(pattern, Levels[i], i >= level ? "true" : "false");
    return rules;
}

// The index of a level text (4 for "off"), -1 when it is none.
int LevelIndex(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == "off") return 4;
    for (int i = 0; i < 4; ++i)
        if (t == Levels[i]) return i;
    return -1;
}

}  // namespace

QStringList RoomNames() {
    // The keys of [log] but its level.
    QStringList names;
    for (const stationini::Key& k : stationini::Keys())
        if (QLatin1String(k.Section) == QLatin1String("log") && QLatin1String(k.Name) != QLatin1String("level"))
            names << QString::fromUtf8(k.Name);
    return names;
}

QString LevelRules(const StationIni& ini) {
    // The values are checked as station.ini is read: one that is no level is not taken.
    auto level = [&](const QString& key, int byDefault) {
        const int i = LevelIndex(ini.Value(key));
        return i >= 0 ? i : byDefault;
    };
    const int all = level("log/level", 1);
    QString rules = RulesFor("station.*", all);
    for (const QString& room : RoomNames()) {
        const QString key = "log/" + room;
        if (!ini.Value(key).isEmpty()) rules += RulesFor("station." + room, level(key, all));
    }
    return rules;
}

bool Start(const QString& programFolder, const StationIni& ini, QStringList* problems, qint64 maxBytes) {
    QLoggingCategory::setFilterRules(LevelRules(ini));
    LogFile& log = Log();
    {
        QMutexLocker lock(&log.Lock);
        if (log.File.isOpen()) log.File.close();
        log.Path = QDir(programFolder).filePath("station.log");
        log.Max = maxBytes;
        log.File.setFileName(log.Path);
        // Only a plain file is opened: a named pipe in its place would hold the start-up.
        const QFileInfo fi(log.Path);
        if ((fi.exists() && !fi.isFile()) || !log.File.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (problems) *problems << "\"station.log\": it cannot be written; the station keeps no log";
            return false;
        }
    }
    if (!log.Running) log.Previous = qInstallMessageHandler(Write);
    log.Running = true;
    return true;
}

void Stop() {
    LogFile& log = Log();
    if (log.Running) qInstallMessageHandler(log.Previous);
    log.Running = false;
    QMutexLocker lock(&log.Lock);
    log.File.close();
    QLoggingCategory::setFilterRules(QString());
}

}  // namespace diagnostic_log
