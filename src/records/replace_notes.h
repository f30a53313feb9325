#pragma once
// The notes of the records a replace writes, and what the program folder remembers of the data
// files this station writes ("data_files.txt").
//
// A replace is noted before its record is written, where every station that backs that data file
// up reads it: beside the copy the last backup wrote ("<base>.replacing", under its owner file's
// lock), else (no copy stands) in "data_files.txt" of the program folder. The note is dropped once
// the record is written whole. One left standing names a record that a machine stop or a failed
// put-back may have left not whole: the next backup (of any station) finds whether it is, keeps
// the copy that holds another form of it, and the note is dropped once that is told.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "records/backup_owner.h"

class Station;
class RecordFile;

namespace records {

// What a copy held of a record a replace did not write whole, once a backup found it: another
// form of the record (the one it had before that replace, or an earlier one), or none.
enum class TornHeld { NotFound, None, AsItWas, EarlierForm };

// A line of "data_files.txt", or of the notes beside a copy:
// - "file MARK PATH": a data file the station has written, by its place (DataFilePlace::Mark) and
//   its path as the station names it, so that one missing later is asked about before a new one is
//   made, whichever folder holds its backup (a backup folder on the share of the data file is away
//   with it).
// - "replacing MARK NUMBER SUM PATH HOST": a record being replaced and the SHA-256 of the bytes it
//   gets. PATH is the file's canonical path, and HOST the host name, as an owner file's. Beside a
//   copy it goes on with "was=SUM" (the SHA-256 of the bytes the record had) and, once a backup
//   found the record not written whole, "found=none|as-it-was|earlier" and "kept=PATH" (the dated
//   copy it kept). In "data_files.txt" the bytes the record had go on a line of their own after it,
//   "was MARK NUMBER SUM WAS", which earlier versions pass over.
// Marks and paths are percent-encoded. One station runs in a program folder at a time.
struct MemoryLine {
    bool Replacing = false;
    QString Mark;
    QString Path;
    int64_t Number = 0;
    QByteArray Sum;   // hexadecimal
    QString Host;     // of a replacing line; empty in a line written without it
    QByteArray Was;   // hexadecimal; empty in a note of an earlier version
    TornHeld Found = TornHeld::NotFound;
    QString KeptAs;
    // The data file a replacing line names.
    std::optional<DataFilePlace> Place() const;
    // The same write of the same record.
    bool SameReplace(const MemoryLine& other) const {
        return Replacing && other.Replacing && Number == other.Number && Sum == other.Sum && Mark == other.Mark;
    }
};

// "data_files.txt" of the program folder.
QString MemoryPath(const Station& st);

// Remembers that this station has written the data file at `path`, whose place is `mark` now.
void RememberWrittenDataFile(const Station& st, const QString& path, const QString& mark);

// Whether this station has written the data file at `path` (as it names it) in an earlier run.
bool WrittenBefore(const Station& st, const QString& path);

QByteArray RecordSum(const QByteArray& record);

// The notes beside the copies under `base` ("<base>.replacing"); false with why when a file that
// stands there cannot be read.
bool ReadNotesBeside(const QString& base, QList<MemoryLine>& lines, QString& why);
// Puts them in place whole (written aside, synced, renamed; the file removed when none is left).
// The caller holds the owner file's lock.
bool WriteNotesBeside(const QString& base, const QList<MemoryLine>& lines, QString& why);

// The replacing lines of "data_files.txt" that name the data file at `place` (an earlier version
// noted every replace there, and a replace whose data file had no copy still does).
QList<MemoryLine> RememberedReplaces(const Station& st, const DataFilePlace& place);
// Drops these lines from "data_files.txt" (once they stand beside a copy).
void ForgetRememberedReplaces(const Station& st, const QList<MemoryLine>& lines);

// Whether the replace a note names is done with: its record written whole, as it was before the
// write (the write never reached it, or was put back), or gone with the end of the data file (open
// in `data`, under its lock).
bool ReplaceDone(const MemoryLine& note, const RecordFile& data);

// The note of one replace, from before the record's write until it is written whole. It stands
// beside the copy the last backup wrote, under its owner file's lock (held while the note lives),
// else in "data_files.txt".
class ReplaceNote {
public:
    ReplaceNote(const Station& st, const DataFilePlace& place, const QString& backupFolder, int lockWaitMs);
    ~ReplaceNote();
    ReplaceNote(const ReplaceNote&) = delete;
    ReplaceNote& operator=(const ReplaceNote&) = delete;

    // Notes, synced, that record `number` gets `record` in place of `was`. False with why.
    bool Note(int64_t number, const QByteArray& was, const QByteArray& record, QString& why);
    // The record is written whole: the notes of its replaces that no backup found not whole are
    // dropped.
    void WrittenWhole();
    // The record is as it was before this write (it was put back): this write's note is dropped.
    void PutBack();

private:
    bool HoldBeside(QString& why);
    void DropBeside(bool onlyThis);

    const Station& st_;
    const DataFilePlace place_;
    const QString folder_;
    const int waitMs_;
    QString base_;  // where the note stands beside a copy
    int fd_ = -1;   // its owner file, locked
    MemoryLine line_;
};

}  // namespace records
