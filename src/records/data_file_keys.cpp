#include "records/data_file_keys.h"

#include <algorithm>
#include <chrono>

#include "base/result_record.h"
#include "records/records_services.h"

namespace records {

namespace {

// Records read at once while the look-up is built: 8 MB.
constexpr int64_t RecordsPerRead = 4096;

// The store rule of one field of plain ASCII bytes: upper case, leading blanks dropped, the first
// 7 characters, blank-padded to 8 (what RecordKey gives for such a field, without its strings).
void AppendAsciiKey(QString& key, const char* field) {
    int i = 0;
    while (i < resultrec::FieldWidth && field[i] == ' ') ++i;
    int taken = 0;
    for (; i < resultrec::FieldWidth && taken < 7; ++i, ++taken) {
        const char c = field[i];
        key += QLatin1Char(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    for (; taken < resultrec::FieldWidth; ++taken) key += QLatin1Char(' ');
}

}  // namespace

QString DataFileKeys::KeyOf(const QString& kapan, const QString& lot, const QString& serial) {
    return RecordKey(kapan) + RecordKey(lot) + RecordKey(serial);
}

QString DataFileKeys::KeyOfRecord(const QByteArray& record) {
    constexpr int KeyBytes = 3 * resultrec::FieldWidth;
    if (record.size() < KeyBytes) return {};
    bool ascii = true;
    for (int i = 0; i < KeyBytes && ascii; ++i) ascii = static_cast<unsigned char>(record[i]) < 0x80;
    if (!ascii)
        return KeyOf(ResultRecord::FieldOf(record, 0), ResultRecord::FieldOf(record, 1),
                     ResultRecord::FieldOf(record, 2));
    QString key;
    key.reserve(KeyBytes);
    for (int f = 0; f < 3; ++f) AppendAsciiKey(key, record.constData() + f * resultrec::FieldWidth);
    return key;
}

uint64_t DataFileKeys::HashOf(const QString& key) {
    // FNV-1a over the characters, then a final mix so that near keys spread.
    uint64_t h = 1469598103934665603ull;
    for (const QChar c : key) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

void DataFileKeys::Clear() {
    path_.clear();
    identity_ = {};
    records_ = 0;
    firstKey_.clear();
    lastKey_.clear();
    first_.clear();
}

bool DataFileKeys::Follow(const QString& path, const RecordFile& file, bool lastToo) {
    RecordFile::Identity identity;
    if (!file.FileIdentity(identity)) {
        Clear();
        return false;
    }
    const int64_t count = file.Count();
    bool same = path == path_ && identity == identity_ && count >= records_;
    if (same && records_ > 0) {
        // A file written over in place keeps its identity: its first or last record tells.
        QByteArray r;
        same = file.ReadMany(1, 1, r) && KeyOfRecord(r) == firstKey_ && file.ReadMany(records_, 1, r) &&
               KeyOfRecord(r) == lastKey_;
    }
    if (!same) {
        Clear();
        path_ = path;
        identity_ = identity;
    }
    const int64_t upTo = lastToo ? count : count - 1;
    return upTo <= records_ || Add(file, upTo);
}

bool DataFileKeys::Add(const RecordFile& file, int64_t upTo, const std::atomic<bool>* stop) {
    if (records_ == 0) first_.reserve(static_cast<size_t>(upTo));
    QByteArray chunk;
    while (records_ < upTo) {
        const int64_t from = records_ + 1;
        if ((stop && stop->load(std::memory_order_relaxed)) ||
            !file.ReadMany(from, std::min(RecordsPerRead, upTo - records_), chunk)) {
            const QString path = path_;
            Clear();
            path_ = path;
            return false;
        }
        const int64_t got = chunk.size() / resultrec::RecordLength;
        for (int64_t i = 0; i < got; ++i) {
            const QString key = KeyOfRecord(QByteArray::fromRawData(
                chunk.constData() + i * resultrec::RecordLength, resultrec::RecordLength));
            first_.emplace(HashOf(key), from + i);
            if (from + i == 1) firstKey_ = key;
            lastKey_ = key;
        }
        records_ += got;
    }
    return true;
}

int64_t DataFileKeys::Find(const RecordFile& file, const QString& key) const {
    const auto it = first_.find(HashOf(key));
    if (it == first_.end()) return 0;
    QByteArray r;
    if (file.ReadMany(it->second, 1, r) && KeyOfRecord(r) == key) return it->second;
    // Another key of the same hash: the file itself decides.
    return Scan(file, key);
}

int64_t DataFileKeys::Scan(const RecordFile& file, const QString& key) const {
    QByteArray chunk;
    for (int64_t from = 1; from <= records_; from += RecordsPerRead) {
        if (!file.ReadMany(from, std::min(RecordsPerRead, records_ - from + 1), chunk)) return 0;
        const int64_t got = chunk.size() / resultrec::RecordLength;
        for (int64_t i = 0; i < got; ++i)
            if (KeyOfRecord(QByteArray::fromRawData(chunk.constData() + i * resultrec::RecordLength,
                                                    resultrec::RecordLength)) == key)
                return from + i;
    }
    return 0;
}

std::shared_ptr<DataFileKeys> DataFileKeys::Build(const QString& path, const std::atomic<bool>& stop) {
    RecordFile file;
    auto keys = std::make_shared<DataFileKeys>();
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly) ||
        !file.FileIdentity(keys->identity_))
        return nullptr;
    keys->path_ = path;
    // The last record is left for the save, which reads it under the file's lock (a record being
    // written might be seen half).
    const int64_t upTo = file.Count() - 1;
    if (upTo > 0 && !keys->Add(file, upTo, &stop)) return nullptr;
    return keys;
}

void DataFileKeys::Wrote(int64_t number, const QString& key) {
    first_.emplace(HashOf(key), number);
    if (number > records_) {
        records_ = number;
        lastKey_ = key;
        if (number == 1) firstKey_ = key;
    }
}

DataFileKeysBuild::DataFileKeysBuild(const QString& path, std::function<void()> starting) : path_(path) {
    result_ = std::async(std::launch::async, [this, path, starting = std::move(starting)] {
        if (starting) starting();
        return DataFileKeys::Build(path, stop_);
    });
}

DataFileKeysBuild::~DataFileKeysBuild() {
    stop_ = true;
    if (result_.valid()) result_.wait();
}

bool DataFileKeysBuild::Ready() const {
    return !result_.valid() || result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void DataFileKeysBuild::Wait() const {
    if (result_.valid()) result_.wait();
}

std::shared_ptr<DataFileKeys> DataFileKeysBuild::Take() { return result_.valid() ? result_.get() : nullptr; }

}  // namespace records
