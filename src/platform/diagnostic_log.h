#pragma once
// The station's diagnostic log: "station.log" in the program folder, one line per message with
// its time (ISO 8601 with the offset from UTC), level and room. Each room writes through its own
// Qt logging category; "[log]" of station.ini sets the levels:
//   [log]
//   level=info          (debug | info | warning | critical | off: every room)
//   records=debug       (a room's own level: app, platform, core, records, bruting, viewer3d)
// The file is kept to about MaxBytes: when it grows past that it becomes "station.log.1" (the
// older one goes) and a new one starts. What the operator is told stays in the messages; the
// log never holds a password.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class StationIni;

Q_DECLARE_LOGGING_CATEGORY(AppLog)       // start-up and the end of the program
Q_DECLARE_LOGGING_CATEGORY(PlatformLog)  // the devices chosen, the camera
Q_DECLARE_LOGGING_CATEGORY(CoreLog)      // the controller line, settings files that could not be used
Q_DECLARE_LOGGING_CATEGORY(RecordsLog)   // the saves and the results database
Q_DECLARE_LOGGING_CATEGORY(BrutingLog)   // the bruting runs

namespace diagnostic_log {

constexpr qint64 MaxBytes = 1024 * 1024;

// The rooms that have a level of their own under "[log]".
QStringList RoomNames();
// The filter rules of the "[log]" levels (station.ini names a value that is no level as it is
// read: the key's other line in force, or its default, stands).
QString LevelRules(const StationIni& ini);
// Starts writing every enabled message into the folder's "station.log" (messages of warning and
// above still go to the standard error too). False, with the reason, when the file cannot be
// opened; the messages then go where they went before.
bool Start(const QString& programFolder, const StationIni& ini, QStringList* problems,
           qint64 maxBytes = MaxBytes);
// Ends the file and gives the messages back to the handler before Start.
void Stop();

}  // namespace diagnostic_log
