#pragma once
// A data file's copy in the backup folder: whose it is, judged by what it holds; how it stands to
// the data file's records; the run's backup that makes it the data file as the save found it; and
// the copy of the data file's database twin.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "records/backup_owner.h"
#include "records/replace_notes.h"

class RecordFile;
class Station;

namespace records {

// The records read, compared and written at a time (about 1 MB).
constexpr int64_t ChunkRecords = 512;

// A copy's status as earlier versions judged it: its inode, size and status change time
// ("INODE:SIZE:CTIME"), which a chmod, a touch, a hard link or a restore changes as a write does.
// Empty when nothing stands there.
QString CopyStatus(const QString& copy);

// What the file at `path` holds (its length and the CRC-32 of its bytes); none when it cannot be
// read. `tick` runs before each chunk read.
std::optional<CopyContent> ContentOf(const QString& path, const std::function<void()>& tick = {});

// What stands at a copy's path, as far as whose it is goes.
struct CopyFound {
    bool Stands = false;   // anything at all
    bool Regular = true;   // a regular file
    int64_t Size = 0;
    // Its whole records are the data file's first records, byte for byte; a file without a whole
    // record holds none of them.
    bool DataFilesFirstRecords = false;
    QString Status;  // CopyStatus
    // What it holds, read when asked (the whole copy is read); none when it cannot be read.
    std::function<std::optional<CopyContent>()> Content;
};

// Whose the copy is that stands where the owner file `named` (this data file's) says its copy
// lies. A copy is judged by what it holds, never by its inode or times: a chmod, a touch, a hard
// link, a restore, a move to another disk or a file system mounted again leave it this data file's.
// - Nothing stands there: nothing is another's; the copy is made anew.
// - A backup that ended noted what the copy held ("held="): it is this data file's while it holds
//   that (its records being the data file's first records at that length, or else the same
//   bytes); anything else was written by another program or station since, such as another
//   station's data file copied over it.
// - A backup was writing it ("copy=writing", a run stopped part way): it is taken up where it
//   still holds what it held before that backup, or its records are the data file's first records
//   (an append cut short, or a whole copy put in place); anything else is another's.
// - An earlier version's owner file notes the copy's status only: this data file's where the
//   status is as noted, or the length is and its records are the data file's first records.
// - An owner file that notes nothing of the copy: this data file's where its records are the data
//   file's first records.
// Another's is left as it stands; `cause` then says why, for the operator.
enum class CopyIs { Own, Anothers };
CopyIs WhoseCopy(const DataFilePlace& named, const CopyFound& found, QString& cause);

// How the first `held` records of the copy at `copy` stand to the data file's records at their
// places: the same byte for byte, the same stones (a record that differs holds the stone the
// file holds there: a replaced record keeps its key), or other stones (also when either cannot be
// read whole). `tick` runs before each chunk.
enum class CopyRecords { Same, SameStones, OtherStones };
CopyRecords CompareCopy(const QString& copy, const RecordFile& data, int64_t held,
                        const std::function<void()>& tick = {});

// A record a replace did not write whole (a note of it stands, and its bytes are neither those the
// replace wrote nor, where the note says, those it had), and what the copy held of it.
struct TornRecord {
    int64_t Number = 0;
    QByteArray Was;  // the SHA-256 of the bytes it had; empty where the note does not say
    TornHeld Held = TornHeld::NotFound;
    QString KeptAs;  // the dated copy that holds another form of it
};

// The run's backup of the data file, made under the file's lock just before the run's first write
// into it, so that no record is seen half written and the copy is the file as that save found it.
// The copy's records are compared byte for byte with the file's first records: where each is the
// same, only the records appended since are added to the copy (in place, synced); otherwise a
// whole new copy is written beside it, synced and renamed over it. Nothing else tells which
// records changed, so a record replaced by any station, or a write that a crash cut short, is
// found however it came. Where the file is shorter than the copy, or holds another stone's key
// where the copy holds a record (a replaced record keeps its key; a file cut short and grown
// again does not), or where the copy holds another form of a record a replace did not write whole
// (`torn`), the old copy is first kept under a dated name: a record not written whole never goes
// over another form of it in a copy.
class DataFileBackup {
public:
    DataFileBackup(Station& st, const RecordFile& data, const QString& copy, const QList<TornRecord>& torn);
    ~DataFileBackup();
    // Whose the copy is that stands at its path (WhoseCopy), the owner file naming `named`.
    CopyIs Judge(const DataFilePlace& named, QString& cause);
    // Makes the copy (after Judge found it this data file's); false when it could not be (Why
    // says why).
    bool Make();
    // What the copy holds as Make left it.
    const CopyContent& Content() const { return content_; }
    // The records not written whole, with what the copy held of each.
    const QList<TornRecord>& Torn() const { return torn_; }
    // The dated name the old copy is kept under, when it was.
    const QString& KeptAs() const { return keptAs_; }
    // Why the backup was not made.
    const QString& Why() const { return why_; }

private:
    // Shows that the backup is under way once it has taken longer than a moment; before a sync,
    // once it has taken half that (the sync of what was written takes about as long again).
    void Tick(bool beforeSync = false);

    bool Failed(const QString& why);

    // What the copy holds of each record not written whole; keepOld_ set where it holds another
    // form of one.
    void FindTorn();

    // Writes the file's records from `first` on to `fd`, carrying `crc` on over them (0 for a copy
    // that starts with them); false when one could not be read or written.
    bool WriteRecords(int fd, int64_t first, uint32_t& crc);

    // The records appended since the copy was made, added to it and synced. The copy is first cut
    // back to its whole records (a run that ended while it appended may have left part of one),
    // and cut back to them again when the new ones cannot all be written.
    bool Append();

    // A whole copy written beside the old one under a name of its own, synced and renamed over
    // it; the old copy first moved to a dated name where it is kept.
    bool WriteWhole();

    Station& st_;
    const RecordFile& data_;
    const QString copy_;
    QList<TornRecord> torn_;
    QElapsedTimer clock_;
    bool busy_ = false;
    int64_t records_ = 0;
    int64_t held_ = 0;  // the copy's whole records
    CopyRecords compare_ = CopyRecords::Same;
    bool keepOld_ = false;
    // What the copy's whole records hold, where known without reading them again.
    std::optional<CopyContent> before_;
    CopyContent content_;
    QString keptAs_;
    QString why_;
};

// The twin's copy: left as it is when it already holds the twin's bytes (nothing in the station
// writes into the twin, so it seldom changes); otherwise made anew beside it under a name of its
// own, synced and renamed over it. Where the twin lost rows the copy held, the old copy is first
// kept under a dated name (`keptAs`). Only regular files are opened, without blocking. False with
// why (the twin's own cause: the caller names the twin).
bool CopyTwin(const QString& from, const QString& to, QString& keptAs, QString& why);

}  // namespace records
