#include "records/data_file_keys.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <setjmp.h>
#include <signal.h>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
// Records read at once while the look-up is followed: 8 MB.
constexpr int64_t RecordsPerRead = 4096;
// Records whose keys one mapping of the file gives while the look-up is built: 16 MB.
constexpr int64_t RecordsPerMapping = 8192;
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
// Through a mapping of the file the kernel copies none of the bytes the look-up does not use. A
// file that another program cuts short while it is read (or whose file system fails to read it)
// raises SIGBUS at the pages it lost: while this thread copies keys from a mapping, the signal
// ends the copy, which then fails; any other SIGBUS goes to what handled it before.

thread_local sigjmp_buf* copyJump = nullptr;
struct sigaction busBefore;
std::once_flag busHandlerSet;

extern "C" void OnBusError(int sig, siginfo_t* info, void* context) {
    if (sigjmp_buf* jump = copyJump) siglongjmp(*jump, 1);
    if (busBefore.sa_flags & SA_SIGINFO) {
        if (busBefore.sa_sigaction) return busBefore.sa_sigaction(sig, info, context);
    } else if (busBefore.sa_handler != SIG_DFL && busBefore.sa_handler != SIG_IGN) {
        return busBefore.sa_handler(sig);
    }
    // As without this handler: the signal ends the program.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGBUS, &byDefault, nullptr);
    raise(SIGBUS);
}

void HandleBusErrors() {
    std::call_once(busHandlerSet, [] {
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &busBefore);
    });
}

// Copies `count` key fields, the first at `first` and one every `stride` bytes, to `out`; false
// when the mapping could not give them. Nothing here allocates or takes a lock, so the jump out
// of the signal leaves nothing half done.
bool CopyMappedKeys(const char* first, int64_t stride, int64_t count, char* out) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        copyJump = nullptr;
        return false;
    }
    copyJump = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (int64_t i = 0; i < count; ++i) std::memcpy(out + i * KeyBytes, first + i * stride, KeyBytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copyJump = nullptr;
    return true;
}

enum class Mapped { Read, CannotMap, Failed };

// The key fields of records from..from+count-1 of the file open on fd, into out (KeyBytes each).
Mapped ReadKeysMapped(int fd, int64_t from, int64_t count, char* out) {
    static const int64_t page = std::max<long>(sysconf(_SC_PAGESIZE), 1);
    const int64_t start = (from - 1) * resultrec::RecordLength;
    const int64_t end = (from + count - 2) * resultrec::RecordLength + KeyBytes;
    const int64_t base = start - start % page;
    const size_t length = static_cast<size_t>(end - base);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(base));
    if (map == MAP_FAILED) return Mapped::CannotMap;
    ::madvise(map, length, MADV_SEQUENTIAL);
    const bool copied =
        CopyMappedKeys(static_cast<const char*>(map) + (start - base), resultrec::RecordLength, count, out);
    ::munmap(map, length);
    return copied ? Mapped::Read : Mapped::Failed;
}

// The same records read whole, for a file that cannot be mapped; their key fields into out.
bool ReadKeysWhole(int fd, int64_t from, int64_t count, QByteArray& chunk, char* out) {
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
    records_ = 0;
    firstKey_.clear();
    lastKey_.clear();
    entries_ = {};
    sorted_ = 0;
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
    // The last record is left for the save, which reads it under the file's lock (a record being
    // written might be seen half).
    const int64_t upTo = static_cast<int64_t>(sb.st_size) / resultrec::RecordLength - 1;
    if (upTo <= 0) return keys;
    if (static_cast<uint64_t>(upTo) > NumberMask) return nullptr;
    keys->entries_.reserve(static_cast<size_t>(upTo) + Spare(upTo));
    HandleBusErrors();
    std::vector<char> fields(static_cast<size_t>(RecordsPerMapping * KeyBytes));
    QByteArray chunk;
    bool mapping = true;
    for (int64_t from = 1; from <= upTo; from += RecordsPerMapping) {
        if (stop.load(std::memory_order_relaxed)) return nullptr;
        const int64_t count = std::min(RecordsPerMapping, upTo - from + 1);
        Mapped got = mapping ? ReadKeysMapped(file.Fd, from, count, fields.data()) : Mapped::CannotMap;
        if (got == Mapped::CannotMap) {
            // A file system that maps no file: the records are read whole.
            mapping = false;
            got = ReadKeysWhole(file.Fd, from, count, chunk, fields.data()) ? Mapped::Read : Mapped::Failed;
        }
        if (got != Mapped::Read) return nullptr;
        keys->Take(from, fields.data(), count);
    }
    keys->Merge();
    return keys;
}

void DataFileKeys::Wrote(int64_t number, const QString& key) {
    if (number < 1 || static_cast<uint64_t>(number) > NumberMask) return;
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
