// The duplicate check's look-up of a data file, built as opening the data file builds it (on a
// thread of its own, all but the last record), at 1 000 and 100 000 records and, with
// STATION_BENCH_FULL=1 in the environment, 1 000 000 (a 2 GB file). Beside it, in the same
// iterations and on the same file: a plain read of the whole file in 8 MB reads (the least that a
// reader of every byte pays), and the look-up as it was built before it became one flat table (a
// hash map node for each record's key, from the records read whole); ratios to both. Also the
// bytes the look-up holds a record, and the time to free it (what the station's end pays), each
// beside the former look-up's. The file is as a user has it, in two states (file:0, file:1):
// just written (written anew before each iteration, its pages not yet on the disk), and settled
// (on the disk, then read back into the page cache); it stays in the page cache between the three.
//   STATION_BENCH_FULL=1 build/bench/bench_data_file_keys
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <unordered_map>

#include "base/record_file.h"
#include "base/result_record.h"
#include "main/bench_sizes.h"
#include "main/stone_files.h"
#include "records/data_file_keys.h"

namespace {

// The bytes the allocator hands out now.
size_t Allocated() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// The whole file in 8 MB reads; the bytes read.
int64_t ReadWhole(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(size_t(8) << 20);
    int64_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
    ::close(fd);
    return total;
}

// The look-up as it was: the records read whole, 4096 at a time, each record's key made as a
// string and its hash entered into a node-based map of the first record of each hash.
struct FormerLookUp {
    std::unordered_map<uint64_t, int64_t> First;

    static uint64_t HashOf(const QString& key) {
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
    bool Build(const QString& path) {
        RecordFile file;
        if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) return false;
        const int64_t upTo = file.Count() - 1;
        First.reserve(size_t(upTo));
        QByteArray chunk;
        for (int64_t from = 1; from <= upTo; from += 4096) {
            if (!file.ReadMany(from, std::min<int64_t>(4096, upTo - from + 1), chunk)) return false;
            const int64_t got = chunk.size() / resultrec::RecordLength;
            for (int64_t i = 0; i < got; ++i)
                First.emplace(HashOf(records::DataFileKeys::KeyOfRecord(QByteArray::fromRawData(
                                  chunk.constData() + i * resultrec::RecordLength, resultrec::RecordLength))),
                              from + i);
        }
        return true;
    }
};

// The file's pages written to the disk and dropped from the page cache, then read back into it:
// the file as it stands some time after it was written.
bool Settle(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok && ReadWhole(path) >= 0;
}

void BM_DataFileKeysBuild(benchmark::State& state) {
    const int records = int(state.range(0));
    const bool settled = state.range(1) == 1;
    QTemporaryDir dir;
    const QString path = dir.filePath("stones.dpf");
    WriteStones(path, records);
    const std::atomic<bool> stop{false};
    double buildSeconds = 0, readSeconds = 0, formerSeconds = 0, freeSeconds = 0, formerFreeSeconds = 0;
    double bytes = 0, formerBytes = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        if (settled) {
            if (!Settle(path)) state.SkipWithError("the file could not be settled");
        } else {
            WriteStones(path, records);
        }
        state.ResumeTiming();
        t.start();
        const int64_t read = ReadWhole(path);
        readSeconds += t.nsecsElapsed() / 1e9;
        if (read != int64_t(records) * resultrec::RecordLength)
            state.SkipWithError("the file was not read whole");

        size_t before = Allocated();
        t.start();
        auto former = std::make_unique<FormerLookUp>();
        if (!former->Build(path)) state.SkipWithError("the former look-up was not built");
        formerSeconds += t.nsecsElapsed() / 1e9;
        formerBytes += double(Allocated() - before);
        t.start();
        former.reset();
        formerFreeSeconds += t.nsecsElapsed() / 1e9;

        before = Allocated();
        t.start();
        std::shared_ptr<records::DataFileKeys> keys = records::DataFileKeys::Build(path, stop);
        buildSeconds += t.nsecsElapsed() / 1e9;
        if (!keys || keys->Records() != records - 1) state.SkipWithError("the look-up was not built");
        bytes += double(Allocated() - before);
        t.start();
        keys.reset();
        freeSeconds += t.nsecsElapsed() / 1e9;
    }
    const double n = double(state.iterations());
    const double perRecord = n * std::max(records - 1, 1);
    state.counters["build_ms"] = buildSeconds / n * 1000;
    state.counters["read_ms"] = readSeconds / n * 1000;
    state.counters["former_ms"] = formerSeconds / n * 1000;
    state.counters["build_per_read"] = buildSeconds / readSeconds;
    state.counters["build_per_former"] = buildSeconds / formerSeconds;
    state.counters["bytes_per_record"] = bytes / perRecord;
    state.counters["former_bytes_per_record"] = formerBytes / perRecord;
    state.counters["free_ms"] = freeSeconds / n * 1000;
    state.counters["former_free_ms"] = formerFreeSeconds / n * 1000;
    state.counters["free_per_former"] = freeSeconds / formerFreeSeconds;
}

void Sizes(benchmark::internal::Benchmark* b) {
    const bool full = !qEnvironmentVariableIsEmpty("STATION_BENCH_FULL");
    for (const int64_t file : {0, 1}) {
        b->Args({1000, file});
        if (!SmokeRun()) b->Args({100000, file});
        if (full) b->Args({1000000, file});
    }
    b->ArgNames({"records", "file"})->Iterations(full ? 5 : 3);
}
BENCHMARK(BM_DataFileKeysBuild)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
