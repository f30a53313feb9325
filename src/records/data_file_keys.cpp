#include "records/data_file_keys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "base/result_record.h"
#include "records/records_services.h"

namespace records {

namespace {

// The key fields of a record: kapan, lot and serial, its first bytes.
constexpr int KeyBytes = 3 * resultrec::FieldWidth;
// An entry holds the record's number in its low bits and the top bits of the key's hash above
// them: numbers up to 2^40 - 1 (a file of 2 PB).
constexpr int NumberBits = 40;
constexpr uint64_t NumberMask = (uint64_t(1) << NumberBits) - 1;
constexpr uint64_t HashPart = ~NumberMask;
// Records read at once while the look-up is followed: 512 KB.
constexpr int64_t RecordsPerRead = 256;
// Records read at once while the look-up is built: 512 KB, so that what is read is still in the
// processor's cache when the key fields are taken from it.
constexpr int64_t RecordsPerBuildRead = 256;
// Entries kept unsorted behind the sorted ones before they are sorted in (a find looks at each).
constexpr size_t UnsortedAtMost = 4096;
// Room for the records saved after the build before the table grows.
size_t Spare(int64_t records) { return std::min<size_t>(4096, static_cast<size_t>(records) / 8 + 64); }

// The store rule of one field of plain ASCII bytes: upper case, leading blanks dropped, the first
// 7 characters, blank-padded to 8 (what RecordKey gives for such a field, without its strings).
template <class Out>
void AsciiKeyField(Out& out, const char* field) {
    int i = 0;
    while (i < resultrec::FieldWidth && field[i] == ' ') ++i;
    int taken = 0;
    for (; i < resultrec::FieldWidth && taken < 7; ++i, ++taken) {
        const char c = field[i];
        out.push(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    for (; taken < resultrec::FieldWidth; ++taken) out.push(' ');
}

bool IsAscii(const char* bytes, int n) {
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    return true;
}

// FNV-1a over the characters, then a final mix so that near keys spread.
uint64_t HashUnits(const char16_t* units, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= units[i];
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

uint64_t HashOfKey(const QString& key) {
    return HashUnits(reinterpret_cast<const char16_t*>(key.utf16()), static_cast<size_t>(key.size()));
}

// The hash of the key of a record whose key fields stand at `bytes`, as HashOfKey(KeyOfRecord())
// gives it, without a string for the plain ASCII keys that nearly every record has.
uint64_t HashOfKeyBytes(const char* bytes) {
    if (!IsAscii(bytes, KeyBytes))
        return HashOfKey(DataFileKeys::KeyOfRecord(QByteArray::fromRawData(bytes, KeyBytes)));
    struct Units {
        char16_t Unit[KeyBytes];
        int Size = 0;
        void push(char c) { Unit[Size++] = static_cast<char16_t>(c); }
    } units;
    for (int f = 0; f < 3; ++f) AsciiKeyField(units, bytes + f * resultrec::FieldWidth);
    return HashUnits(units.Unit, static_cast<size_t>(units.Size));
}

QString KeyOfBytes(const char* bytes) {
    return DataFileKeys::KeyOfRecord(QByteArray::fromRawData(bytes, KeyBytes));
}

// ---- Reading the key fields of a whole file ----
// The records are read whole, in reads of a buffer that stays in the processor's cache, and their
// key fields taken from it. (A mapping of the file that gives only the pages of the key fields
// was no faster: a page fault for every two records cost more than the copy of the rest, and most
// on a file just written. A read also fails plainly where a file cut short under a mapping raises
// SIGBUS.)

// The key fields of records from..from+count-1 of the file open on fd, into out (KeyBytes each),
// through `chunk`; false when they could not all be read.
bool ReadKeys(int fd, int64_t from, int64_t count, QByteArray& chunk, char* out) {
    const int64_t wanted = count * resultrec::RecordLength;
    chunk.resize(static_cast<qsizetype>(wanted));
    const off_t off = static_cast<off_t>(from - 1) * resultrec::RecordLength;
    int64_t got = 0;
    while (got < wanted) {
        const ssize_t r = ::pread(fd, chunk.data() + got, static_cast<size_t>(wanted - got), off + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += r;
    }
    for (int64_t i = 0; i < count; ++i)
        std::memcpy(out + i * KeyBytes, chunk.constData() + i * resultrec::RecordLength, KeyBytes);
    return true;
}

DataFileKeys::Stamp StampOf(const struct stat& sb) {
    DataFileKeys::Stamp s;
    s.Device = static_cast<uint64_t>(sb.st_dev);
    s.Inode = static_cast<uint64_t>(sb.st_ino);
    s.Size = static_cast<int64_t>(sb.st_size);
    s.Modified = int64_t(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    s.Changed = int64_t(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    return s;
}

// The stamp of the file at `path` when it is the file of `identity`; an unknown one otherwise.
DataFileKeys::Stamp StampOf(const QString& path, const RecordFile::Identity& identity) {
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0) return {};
    DataFileKeys::Stamp s = StampOf(sb);
    if (s.Device != identity.Device || s.Inode != identity.Inode) return {};
    return s;
}

// A file descriptor closed with the object.
struct OpenFile {
    int Fd = -1;
    ~OpenFile() {
        if (Fd >= 0) ::close(Fd);
    }
};

}  // namespace

QString DataFileKeys::KeyOf(const QString& kapan, const QString& lot, const QString& serial) {
    return RecordKey(kapan) + RecordKey(lot) + RecordKey(serial);
}

QString DataFileKeys::KeyOfRecord(const QByteArray& record) {
    if (record.size() < KeyBytes) return {};
    if (!IsAscii(record.constData(), KeyBytes))
        return KeyOf(ResultRecord::FieldOf(record, 0), ResultRecord::FieldOf(record, 1),
                     ResultRecord::FieldOf(record, 2));
    struct Chars {
        QString Key;
        void push(char c) { Key += QLatin1Char(c); }
    } key;
    key.Key.reserve(KeyBytes);
    for (int f = 0; f < 3; ++f) AsciiKeyField(key, record.constData() + f * resultrec::FieldWidth);
    return key.Key;
}

void DataFileKeys::Clear() {
    path_.clear();
    identity_ = {};
    stamp_ = {};
    records_ = 0;
    firstKey_.clear();
    lastKey_.clear();
    entries_ = {};
    sorted_ = 0;
}

bool DataFileKeys::ReadChecked(const RecordFile& file, int64_t number, QByteArray& record) {
    if (!file.ReadMany(number, 1, record)) return false;
    bytesRead_ += record.size();
    return true;
}

bool DataFileKeys::Follow(const QString& path, const RecordFile& file, bool lastToo) {
    RecordFile::Identity identity;
    if (!file.FileIdentity(identity)) {
        Clear();
        return false;
    }
    // Taken before anything is read, so that a change made while the records are read shows at
    // the next look.
    const Stamp now = StampOf(path, identity);
    const int64_t count = file.Count();
    bool same = path == path_ && identity == identity_ && count >= records_;
    if (same && records_ > 0) {
        // Written at the same length since the look-up last looked (its times differ): another
        // program may have written a record over in place, and only the records can tell, so the
        // file is read whole again. Grown: another station appended, and only the new records are
        // read. Either way the first and last records read must still hold their keys (a file
        // written over with its times put back, or a rewrite beside an append, may show there).
        const bool grown = stamp_.Size >= 0 && now.Size > stamp_.Size;
        QByteArray r;
        same = now.Size >= 0 && (now == stamp_ || grown) && ReadChecked(file, 1, r) &&
               KeyOfRecord(r) == firstKey_ && ReadChecked(file, records_, r) && KeyOfRecord(r) == lastKey_;
    }
    if (!same) {
        Clear();
        // The records but the last read as the build reads them, when the file at the path is still
        // the one open; the rest as any records appended.
        const std::atomic<bool> stop{false};
        if (std::shared_ptr<DataFileKeys> built = Build(path, stop)) {
            bytesRead_ += built->bytesRead_;
            if (built->identity_ == identity) {
                built->bytesRead_ = bytesRead_;
                *this = std::move(*built);
            }
        }
        path_ = path;
        identity_ = identity;
    }
    stamp_ = now;
    const int64_t upTo = lastToo ? count : count - 1;
    return upTo <= records_ || Add(file, upTo);
}

void DataFileKeys::Enter(uint64_t hash, int64_t number) {
    if (entries_.size() == entries_.capacity())
        entries_.reserve(entries_.size() + Spare(static_cast<int64_t>(entries_.size())));
    entries_.push_back((hash & HashPart) | static_cast<uint64_t>(number));
}

void DataFileKeys::Take(int64_t from, const char* keys, int64_t count) {
    for (int64_t i = 0; i < count; ++i) Enter(HashOfKeyBytes(keys + i * KeyBytes), from + i);
    if (from == 1) firstKey_ = KeyOfBytes(keys);
    lastKey_ = KeyOfBytes(keys + (count - 1) * KeyBytes);
    records_ = from + count - 1;
}

void DataFileKeys::Merge() {
    const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    std::sort(middle, entries_.end());
    std::inplace_merge(entries_.begin(), middle, entries_.end());
    sorted_ = entries_.size();
}

bool DataFileKeys::Add(const RecordFile& file, int64_t upTo) {
    if (static_cast<uint64_t>(upTo) > NumberMask) {
        Clear();
        return false;
    }
    if (static_cast<size_t>(upTo) > entries_.capacity())
        entries_.reserve(static_cast<size_t>(upTo) + Spare(upTo));
    QByteArray chunk;
    std::vector<char> keys;
    while (records_ < upTo) {
        const int64_t from = records_ + 1;
        if (!file.ReadMany(from, std::min(RecordsPerRead, upTo - records_), chunk)) {
            const QString path = path_;
            Clear();
            path_ = path;
            return false;
        }
        bytesRead_ += chunk.size();
        const int64_t got = chunk.size() / resultrec::RecordLength;
        keys.resize(static_cast<size_t>(got * KeyBytes));
        for (int64_t i = 0; i < got; ++i)
            std::memcpy(keys.data() + i * KeyBytes, chunk.constData() + i * resultrec::RecordLength,
                        KeyBytes);
        Take(from, keys.data(), got);
    }
    if (entries_.size() - sorted_ > UnsortedAtMost) Merge();
    return true;
}

int64_t DataFileKeys::Find(const RecordFile& file, const QString& key) const {
    const uint64_t part = HashOfKey(key) & HashPart;
    // The records whose hash part is the key's, in number order: the sorted entries hold them in
    // a run, the unsorted ones anywhere.
    const auto sortedEnd = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
    auto run = std::lower_bound(entries_.begin(), sortedEnd, part);
    std::vector<int64_t> later;
    for (auto e = sortedEnd; e != entries_.end(); ++e)
        if ((*e & HashPart) == part) later.push_back(static_cast<int64_t>(*e & NumberMask));
    std::sort(later.begin(), later.end());
    constexpr int64_t None = std::numeric_limits<int64_t>::max();
    size_t next = 0;
    int64_t tried = 0;
    QByteArray r;
    for (;;) {
        const int64_t a =
            run != sortedEnd && (*run & HashPart) == part ? static_cast<int64_t>(*run & NumberMask) : None;
        const int64_t b = next < later.size() ? later[next] : None;
        if (a == None && b == None) return 0;
        const int64_t n = a <= b ? a : b;
        if (a <= b)
            ++run;
        else
            ++next;
        if (n == tried) continue;
        tried = n;
        // The file itself tells whether the record holds the key, or another of the same part.
        if (file.ReadMany(n, 1, r) && KeyOfRecord(r) == key) return n;
    }
}

std::shared_ptr<DataFileKeys> DataFileKeys::Build(const QString& path, const std::atomic<bool>& stop,
                                                  const std::function<void()>& sized) {
    // Opened as RecordFile opens: a named pipe in place of the file cannot hold the thread.
    OpenFile file;
    file.Fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat sb {};
    if (file.Fd < 0 || ::fstat(file.Fd, &sb) != 0 || !S_ISREG(sb.st_mode)) return nullptr;
    if (sized) sized();
    auto keys = std::make_shared<DataFileKeys>();
    keys->path_ = path;
    keys->identity_ = {static_cast<uint64_t>(sb.st_dev), static_cast<uint64_t>(sb.st_ino)};
    keys->stamp_ = StampOf(sb);
    // The last record is left for the save, which reads it under the file's lock (a record being
    // written might be seen half).
    const int64_t upTo = static_cast<int64_t>(sb.st_size) / resultrec::RecordLength - 1;
    if (upTo <= 0) return keys;
    if (static_cast<uint64_t>(upTo) > NumberMask) return nullptr;
    keys->entries_.reserve(static_cast<size_t>(upTo) + Spare(upTo));
    std::vector<char> fields(static_cast<size_t>(RecordsPerBuildRead * KeyBytes));
    QByteArray chunk;
    for (int64_t from = 1; from <= upTo; from += RecordsPerBuildRead) {
        if (stop.load(std::memory_order_relaxed)) return nullptr;
        const int64_t count = std::min(RecordsPerBuildRead, upTo - from + 1);
        if (!ReadKeys(file.Fd, from, count, chunk, fields.data())) return nullptr;
        keys->bytesRead_ += chunk.size();
        keys->Take(from, fields.data(), count);
    }
    keys->Merge();
    return keys;
}

void DataFileKeys::Wrote(int64_t number, const QString& key) {
    if (number < 1 || static_cast<uint64_t>(number) > NumberMask) return;
    // The look-up has seen its own write (made under the file's lock, after the look-up last
    // looked under it).
    if (stamp_.Size >= 0) stamp_ = StampOf(path_, identity_);
    Enter(HashOfKey(key), number);
    if (entries_.size() - sorted_ > UnsortedAtMost) Merge();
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
