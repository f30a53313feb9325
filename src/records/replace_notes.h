#pragma once
// The notes of the records a replace writes, and what the program folder remembers of the data
// files this station writes ("data_files.txt").
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "records/backup_owner.h"

class Station;
class RecordFile;

namespace records {

// What the program folder remembers of the data files this station writes ("data_files.txt"), a
// line each:
// - "file MARK PATH": a data file the station has written, by its place (DataFilePlace::Mark) and
//   its path as the station names it, so that one missing later is asked about before a new one is
//   made, whichever folder holds its backup (a backup folder on the share of the data file is away
//   with it).
// - "replacing MARK NUMBER SUM PATH HOST": a record being replaced and the SHA-256 of the bytes it gets,
//   synced before the record is written and dropped once it is written whole or put back as it
//   was. One left standing names a record the station did not write whole (a machine stop or a
//   failed put-back cut the write short): the next backup keeps the copy that holds the record as
//   it was. PATH is the file's canonical path, and HOST the host name, as an owner file's.
// Marks and paths are percent-encoded. One station runs in a program folder at a time.
struct MemoryLine {
    bool Replacing = false;
    QString Mark;
    QString Path;
    int64_t Number = 0;
    QByteArray Sum;  // hexadecimal
    QString Host;    // of a replacing line; empty in a line written without it
    // The data file a replacing line names.
    std::optional<DataFilePlace> Place() const {
        return DataFilePlace::FromOwnerText(
            (Mark + QStringLiteral("\npath=") + Path + QStringLiteral("\nhost=") + Host).toUtf8());
    }
};

// "data_files.txt" of the program folder.
QString MemoryPath(const Station& st);

// Remembers that this station has written the data file at `path`, whose place is `mark` now.
void RememberWrittenDataFile(const Station& st, const QString& path, const QString& mark);

// Whether this station has written the data file at `path` (as it names it) in an earlier run.
bool WrittenBefore(const Station& st, const QString& path);

// Notes, synced, that record `number` of the data file at `place` is replaced by `record`. False
// with why.
bool NoteReplacing(const Station& st, const DataFilePlace& place, int64_t number, const QByteArray& record,
                   QString& why);

// Drops the replacing lines of the data file at `place`: every one, or those of record `number`
// (a record now written whole), or only the line of its write of `record` (a write put back: the
// record is as an earlier line found it).
void DropReplacing(const Station& st, const DataFilePlace& place, int64_t number = 0,
                   const QByteArray& record = {});

// The records of the data file at `place` (open in `data`) that a replace left other than it
// wrote them: the station did not write them whole.
QSet<int64_t> RecordsNotWrittenWhole(const Station& st, const DataFilePlace& place, const RecordFile& data);

}  // namespace records
