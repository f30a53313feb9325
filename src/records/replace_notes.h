#pragma once
// The notes of the records a replace writes, and what the program folder remembers of the data
// files this station writes ("data_files.txt").
//
// A replace is noted before its record is written, beside the data file itself, where every
// station that writes or backs up that data file reads it, whatever its backup folder: its folder
// is reached by every station of it. The notes are read and written only under the data file's
// lock. "<data file>.replacing" holds the replaces not known written whole: a note goes once the
// record's write is on the disk (the data file synced), into "<data file>.replaced", which keeps
// the replaces written whole for every station's backup. One left standing names a record that a
// machine stop, a power cut or a failed put-back may have left not whole: the next backup (of any
// station) finds whether it is, keeps the copy that holds another form of it, and tells it once.
// Earlier versions noted a replace beside the copy their last backup wrote ("<base>.replacing" in
// the backup folder) or in "data_files.txt"; a backup still reads those and moves them beside the
// data file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "records/backup_owner.h"

class Station;
class RecordFile;

namespace records {

// What a copy held of a record a replace did not write whole, once a backup found it: another
// form of the record (the one it had before that replace, or an earlier one), or none.
enum class TornHeld { NotFound, None, AsItWas, EarlierForm };

// A line of "data_files.txt", or of the notes of replaces:
// - "file MARK PATH": a data file the station has written, by its place (DataFilePlace::Mark) and
//   its path as the station names it, so that one missing later is asked about before a new one is
//   made, whichever folder holds its backup (a backup folder on the share of the data file is away
//   with it).
// - "backup PATH": a backup folder this station has backed up into (by its path as station.ini
//   names it, made absolute), so that one missing later is not made anew in silence.
// - "replacing MARK NUMBER SUM PATH HOST": a record being replaced and the SHA-256 of the bytes it
//   gets. PATH is the file's canonical path, and HOST the host name, as an owner file's. In the
//   notes it goes on with "was=SUM" (the SHA-256 of the bytes the record had) and, once a backup
//   found the record not written whole, "found=none|as-it-was|earlier", "kept=PATH" (the dated copy
//   it kept), "torn=SUM" (the bytes the record held then), "by=PLACE" (the station that found it,
//   which tells it) and "told=1" once it told it. In "data_files.txt" (an earlier version's note)
//   the bytes the record had go on a line of their own after it, "was MARK NUMBER SUM WAS", which
//   earlier versions pass over.
// - "replaced ...": as "replacing", a replace written whole ("<data file>.replaced").
// Marks and paths are percent-encoded. One station runs in a program folder at a time.
struct MemoryLine {
    bool Replacing = false;
    bool Done = false;          // a "replaced" line: the replace is written whole
    bool BackupFolder = false;  // a "backup" line
    QString Mark;
    QString Path;
    int64_t Number = 0;
    QByteArray Sum;   // hexadecimal
    QString Host;     // of a replacing line; empty in a line written without it
    QByteArray Was;   // hexadecimal; empty in a note of an earlier version
    TornHeld Found = TornHeld::NotFound;
    QString KeptAs;
    QByteArray Torn;  // the SHA-256 of the record as the backup that found it read it
    QString FoundBy;  // StationPlace::Text of the station that found it; empty in an earlier form
    bool Told = false;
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

// Remembers that this station has backed up into the backup folder `folder`; whether it has
// (in this run or an earlier one).
void RememberBackupFolder(const Station& st, const QString& folder);
bool BackupFolderUsedBefore(const Station& st, const QString& folder);

QByteArray RecordSum(const QByteArray& record);

// The notes of the replaces of the data file at `dataPath`, beside it (its real path: a link is
// followed): those not known written whole, and those written whole.
QString ReplacingNotesPath(const QString& dataPath);
QString ReplacedNotesPath(const QString& dataPath);

// The notes beside the copies under `base` ("<base>.replacing"), as an earlier version left them;
// false with why when a file that stands there cannot be read.
bool ReadNotesBeside(const QString& base, QList<MemoryLine>& lines, QString& why);

// How a record stands to the replace a note names (the data file open in `data`, under its lock):
// written whole (it holds the bytes the replace wrote), as it was before the write (the write
// never reached it, or was put back), gone with the end of the data file, not written whole, or it
// cannot be read.
enum class ReplaceIs { WrittenWhole, AsItWas, Gone, NotWhole, Unreadable };
ReplaceIs ReplaceStands(const MemoryLine& note, const RecordFile& data);

// The note of one replace, from before the record's write until the write is on the disk. It
// stands beside the data file, and is written and dropped under the data file's lock, which the
// caller holds.
class ReplaceNote {
public:
    ReplaceNote(const Station& st, const QString& dataPath, const DataFilePlace& place);

    // Notes, synced (the note before it takes its name, then its folder), that record `number`
    // gets `record` in place of `was`. False with why (naming where it was to stand): the record
    // is then not to be written.
    bool Note(int64_t number, const QByteArray& was, const QByteArray& record, QString& why);
    // The record's write is on the disk (the data file synced): the replace goes among those
    // written whole, and its note, with the notes of the record's earlier replaces that no backup
    // found not whole, is dropped once that stands. A step that fails keeps the note.
    void WrittenWhole();
    // The record is as it was before this write, on the disk (put back and synced): this write's
    // note is dropped.
    void PutBack();

private:
    const Station& st_;
    const QString dataPath_;
    const DataFilePlace place_;
    MemoryLine line_;
};

// The notes of a data file's replaces as its run's backup takes them, under the data file's lock:
// those beside the data file, and those earlier versions left (in "data_files.txt", beside the
// copies of the data file, beside a copy whose owner file is gone), which go beside the data file
// once read.
class BackupNotes {
public:
    BackupNotes(Station& st, const QString& dataPath, const DataFilePlace& place);
    ~BackupNotes();
    BackupNotes(const BackupNotes&) = delete;
    BackupNotes& operator=(const BackupNotes&) = delete;

    // Reads the notes beside the data file and in "data_files.txt". False with why when the notes
    // beside the data file cannot be read: no copy may then be written over.
    bool Read(QString& why);
    // Takes the notes of the data file an earlier version left beside the copies in the backup
    // folder `folder` whose owner file is gone, each such file locked (waited for at most waitMs).
    void TakeOrphans(const QString& folder, int waitMs);
    // Takes the notes an earlier version left beside the copies under `base`, whose owner file the
    // backup holds. False with why when they cannot be read.
    bool TakeBeside(const QString& base, QString& why);
    // A note of a replace not done with (the data file open in `data`), each once: one no backup
    // found yet whose record is not written whole, or one a backup found, while its record still
    // holds what it held then or its finder has yet to tell it. Torn: the record is to be taken as
    // not written whole (a copy that holds another form of it is kept).
    struct OpenNote {
        MemoryLine Line;
        bool Torn = false;
    };
    QList<OpenNote> Open(const RecordFile& data) const;
    // Every replace noted for the data file: those written whole (beside the data file, and those
    // whose note a stopped run left) and those not done with. A record in which a copy differs
    // from the data file is explained only by these.
    QList<MemoryLine> NotedReplaces() const;
    // Puts `standing` (the open notes as the backup left them) beside the data file, and the
    // replaces found written whole among those written whole; the notes of the earlier forms are
    // dropped once that stands. False when the notes could not be put beside the data file.
    bool Keep(const QList<MemoryLine>& standing, const RecordFile& data);
    // `l`, a note no backup found, as this backup found it: what the copy held of its record
    // (`held`, and the dated copy kept for it), what the record holds now, and that this station
    // is to tell it.
    void NoteFound(MemoryLine& l, TornHeld held, const QString& keptAs, const RecordFile& data) const;
    // Whether this station is to tell what a note found: it found it (or an earlier version's
    // backup did, which says not who), and has not told it.
    bool TellsIt(const MemoryLine& l) const;

private:
    struct Orphan {
        int Fd;
        QString Path;
        QList<MemoryLine> Ours;
    };
    Station& st_;
    const QString dataPath_;
    const DataFilePlace place_;
    const QString here_;
    QList<MemoryLine> beside_;      // beside the data file
    QList<MemoryLine> remembered_;  // in "data_files.txt"
    QList<MemoryLine> carried_;     // beside the copies
    QStringList carriedFrom_;       // the bases they were beside
    QList<Orphan> orphans_;
};

// Marks the notes this station found and has now told as told, under the data file's lock (taken
// again, waited for as a backup waits). One that cannot be marked now is told again by this
// station's next backup; a told note stays while its record holds what it held when it was found,
// so that every station's backup keeps the copy that holds another form of it.
void MarkToldNotes(const Station& st, const QString& dataPath, const QList<MemoryLine>& told);

}  // namespace records
