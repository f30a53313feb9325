#pragma once
// A data file's copy in the backup folder: how it stands to the data file's records, and the
// run's backup that makes it the data file as the save found it; and the copy of the data file's
// database twin.
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>

class RecordFile;
class Station;

namespace records {

// The records read, compared and written at a time (about 1 MB).
constexpr int64_t ChunkRecords = 512;

// How the first `held` records of the copy at `copy` stand to the data file's records at their
// places: the same byte for byte, the same stones (a record that differs holds the stone the
// file holds there: a replaced record keeps its key), other stones (also when either cannot be
// read whole), or a record that differs is one the station did not write whole (`notWhole`; its
// number in `torn`). `tick` runs before each chunk.
enum class CopyRecords { Same, SameStones, OtherStones, NotWrittenWhole };
CopyRecords CompareCopy(const QString& copy, const RecordFile& data, int64_t held,
                        const QSet<int64_t>& notWhole, int64_t& torn,
                        const std::function<void()>& tick = {});

// The run's backup of the data file, made under the file's lock just before the run's first write
// into it, so that no record is seen half written and the copy is the file as that save found it.
// The copy's records are compared byte for byte with the file's first records: where each is the
// same, only the records appended since are added to the copy (in place, synced); otherwise a
// whole new copy is written beside it, synced and renamed over it. Nothing else tells which
// records changed, so a record replaced by any station, or a write that a crash cut short, is
// found however it came. Where the file is shorter than the copy, or holds another stone's key
// where the copy holds a record (a replaced record keeps its key; a file cut short and grown
// again does not), or holds a record as it was before a replace the station did not write whole
// (`notWhole`), the old copy is first kept under a dated name.
class DataFileBackup {
public:
    DataFileBackup(Station& st, const RecordFile& data, const QString& copy, const QSet<int64_t>& notWhole);
    ~DataFileBackup();
    // Makes the copy; false when it could not be (Why says why).
    bool Make();
    // The dated name the old copy is kept under, when it was.
    const QString& KeptAs() const { return keptAs_; }
    // The record the station did not write whole that the old copy was kept for; 0 when none.
    int64_t Torn() const { return torn_; }
    // Why the backup was not made.
    const QString& Why() const { return why_; }

private:
    // Shows that the backup is under way once it has taken longer than a moment; before a sync,
    // once it has taken half that (the sync of what was written takes about as long again).
    void Tick(bool beforeSync = false);

    bool Failed(const QString& why);

    // Whether the copy's `held` records are the file's first records byte for byte; where one is
    // not, whether it still holds the same stone and the file's record was written whole (keepOld_
    // set when not: a copy that cannot be read is kept aside as it is, as one that differs).
    bool Compare(int64_t held);

    // Writes the file's records from `first` on to `fd`; false when one could not be read or
    // written.
    bool WriteRecords(int fd, int64_t first);

    // The records appended since the copy was made, added to it and synced. The copy is first cut
    // back to its whole records (a run that ended while it appended may have left part of one),
    // and cut back to them again when the new ones cannot all be written.
    bool Append(int64_t held);

    // A whole copy written beside the old one under a name of its own, synced and renamed over
    // it; the old copy first moved to a dated name where it is kept.
    bool WriteWhole();

    Station& st_;
    const RecordFile& data_;
    const QString copy_;
    const QSet<int64_t> notWhole_;
    int64_t torn_ = 0;
    QElapsedTimer clock_;
    bool busy_ = false;
    int64_t records_ = 0;
    bool keepOld_ = false;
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
