#pragma once
// The stones of a data file by kapan, lot and serial, kept in memory between saves so that the
// save's duplicate check reads no record: read whole once, then only the records that other
// stations append. A data file put in place of another, cut shorter or rewritten is read whole
// again. Records are only ever replaced by a stone of the same key, so a replaced record changes
// nothing here. Opening a data file builds its look-up on a thread of its own (DataFileKeysBuild),
// so that the run's first save does not wait for a whole large file to be read.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <unordered_map>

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
    bool Follow(const QString& path, const RecordFile& file, bool lastToo = true);
    // The first record of the file holding the key; 0 when none does.
    int64_t Find(const RecordFile& file, const QString& key) const;
    // A record just written with the key.
    void Wrote(int64_t number, const QString& key);
    int64_t Records() const { return records_; }
    // The data file the look-up is of; empty before the first Follow.
    const QString& Path() const { return path_; }

    // The look-up of the data file at `path` as it stands, all but its last record, read without
    // the file's lock; `stop` ends the reading early. Null when the file could not be read or
    // the reading was stopped.
    static std::shared_ptr<DataFileKeys> Build(const QString& path, const std::atomic<bool>& stop);

private:
    void Clear();
    bool Add(const RecordFile& file, int64_t upTo, const std::atomic<bool>* stop = nullptr);
    static uint64_t HashOf(const QString& key);
    // The first record holding the key, found by reading every record.
    int64_t Scan(const RecordFile& file, const QString& key) const;

    QString path_;
    RecordFile::Identity identity_;
    int64_t records_ = 0;
    // The keys of the first and the last record read, to tell a rewritten file.
    QString firstKey_, lastKey_;
    // The first record of each key's hash; a record found through it is read back and checked.
    std::unordered_map<uint64_t, int64_t> first_;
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
