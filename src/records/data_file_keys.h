#pragma once
// The stones of a data file by kapan, lot and serial, kept in memory between saves so that the
// save's duplicate check reads no record: read whole once, then only the records appended since
// (this station's or another's). A data file put in place of another, cut shorter, or written
// since the look-up last looked without growing (its modification or change time differ at the
// same length: another program wrote a record over in place), or whose first or last record read
// holds another key, is read whole again. A file that only grew (the same file, longer, its first
// and last records read still of their keys) is followed by reading its new records alone, so a
// save after another station's append reads that record, not the whole shared file. Opening a
// data file builds its look-up on a thread of its own (DataFileKeysBuild), so that the run's
// first save does not wait for a whole large file to be read.
// The look-up is one flat table of 8 bytes a record (a part of the key's hash and the record's
// number, sorted), never a node per record; the file itself tells which of the records whose hash
// part matches holds the key.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "base/record_file.h"

namespace records {

class DataFileKeys {
public:
    // The key of a stone: its kapan, lot and serial, each by the store rule (RecordKey).
    static QString KeyOf(const QString& kapan, const QString& lot, const QString& serial);
    // The key of a stored record (its fields 0, 1 and 2).
    static QString KeyOfRecord(const QByteArray& record);

    // Brings the look-up up to the records of `file` (open on `path`). With `lastToo` false the
    // last record is left for a later call that holds the file's lock (a record being written
    // might be seen half). False when the file could not be read; the look-up is then empty.
    // `file` must be the file at `path`.
    // A limit: of a file that only grew, just the first record and the record that was last are
    // compared with the keys the look-up holds for them. A record in the middle written over with
    // another key at the same time as another station appends is not seen: the look-up lacks its
    // new key (a save of that stone is not asked "Already Exists!!"; Find, which reads the record
    // it offers, never offers it for its old key) until the look-up is built anew (the file
    // written at its length, cut shorter or put in place of another, or opened by the next run).
    bool Follow(const QString& path, const RecordFile& file, bool lastToo = true);
    // The first record of the file holding the key; 0 when none does.
    int64_t Find(const RecordFile& file, const QString& key) const;
    // A record just written with the key (under the file's lock, so that the look-up has seen
    // every change of the file so far).
    void Wrote(int64_t number, const QString& key);
    int64_t Records() const { return records_; }
    // The bytes the look-up holds (its table as allocated).
    size_t MemoryBytes() const { return entries_.capacity() * sizeof(uint64_t); }
    // The data file the look-up is of; empty before the first Follow.
    const QString& Path() const { return path_; }
    // The bytes of records that this look-up (with the build it took over) read to follow its
    // files, Find's reads aside.
    int64_t BytesRead() const { return bytesRead_; }

    // The look-up of the data file at `path` as it stands, all but its last record, read without
    // the file's lock; `stop` ends the reading early. Null when the file could not be read or
    // the reading was stopped, or when the file was cut short while it was read. `sized` is
    // called once the file's length is taken (tests cut the file there).
    static std::shared_ptr<DataFileKeys> Build(const QString& path, const std::atomic<bool>& stop,
                                               const std::function<void()>& sized = {});

    // What tells that a file changed: its place, length, and modification and change times.
    struct Stamp {
        uint64_t Device = 0, Inode = 0;
        int64_t Size = -1;
        int64_t Modified = 0, Changed = 0;  // in nanoseconds
        bool operator==(const Stamp&) const = default;
    };

private:
    // Clears what the look-up holds (what it read stays counted).
    void Clear();
    // Reads one record to check its key.
    bool ReadChecked(const RecordFile& file, int64_t number, QByteArray& record);
    bool Add(const RecordFile& file, int64_t upTo);
    // Takes the records `from` on whose key fields (KeyBytes each) stand in `keys`.
    void Take(int64_t from, const char* keys, int64_t count);
    void Enter(uint64_t hash, int64_t number);
    // Sorts the entries added since the last sort into the sorted ones.
    void Merge();

    QString path_;
    RecordFile::Identity identity_;
    // The file as the look-up last looked at it (Size -1: unknown, so it is read whole again).
    Stamp stamp_;
    int64_t records_ = 0;
    // The keys of the first and the last record read, to tell a rewritten file.
    QString firstKey_, lastKey_;
    // One entry a record: the top bits of its key's hash above its number. Up to sorted_ they are
    // in order (by hash part, then number); those after came since, in the order they came.
    std::vector<uint64_t> entries_;
    size_t sorted_ = 0;
    int64_t bytesRead_ = 0;
};

// A look-up being built on a thread of its own. The save takes it over, and waits for it when it
// is not ready yet; the duplicate check is never made without it.
class DataFileKeysBuild {
public:
    // `starting` is called on the build's thread before it reads (tests hold the build there).
    DataFileKeysBuild(const QString& path, std::function<void()> starting);
    // Stops the build and waits for its thread.
    ~DataFileKeysBuild();
    DataFileKeysBuild(const DataFileKeysBuild&) = delete;
    DataFileKeysBuild& operator=(const DataFileKeysBuild&) = delete;

    const QString& Path() const { return path_; }
    bool Ready() const;
    void Wait() const;
    // Waits for the build; then the look-up it made (null when the file could not be read).
    std::shared_ptr<DataFileKeys> Take();

private:
    QString path_;
    std::atomic<bool> stop_{false};
    std::future<std::shared_ptr<DataFileKeys>> result_;
};

}  // namespace records
