// The notes of rows that the results database did not take ("pending_rows.txt"), settled at a
// start: a notes file of 60 MB (6 MB in the suite's smoke run) whose rows all wait for a data file
// that cannot be read, so every note is read, judged and written back. What counts is memory:
// the resident peak that settling adds to the station, printed as a ratio to the notes file's
// size (peak_per_file_byte; at most about 2 is the aim). The peak is measured from a reset of the
// kernel's high-water mark (/proc/self/clear_refs) just before the settling, so the making of
// the file does not count. Time is printed too, but memory is the point of it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/app_services.h"
#include "app/program_folder.h"
#include "core/station.h"
#include "main/bench_sizes.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "records/row_notes.h"

namespace {

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when there is none.
qint64 StatusBytes(const char* name) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Sets the resident high-water mark back to the resident size now.
bool ResetPeak() {
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

void BM_SettleWaitingNotes(benchmark::State& state) {
    const qint64 target = (SmokeRun() ? 6 : state.range(0)) * 1024 * 1024;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        SeedProgramFolder(folder.path(), ShareFolder(), nullptr);
        auto st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
        WireStation(*st);
        // Notes of stones saved into a data file of a folder that is away.
        ValuesWindow w;
        w.TxtEntries[3] = "stones";
        w.TxtEntries[4] = "K7A";
        w.TxtEntries[5] = "L3";
        const QByteArray record(2008, 'r');
        qint64 size = 0;
        {
            QFile notes(folder.path() + "/pending_rows.txt");
            if (!notes.open(QIODevice::WriteOnly)) {
                state.SkipWithError("the notes file could not be made");
                return;
            }
            for (qint64 n = 1; size < target; ++n) {
                w.TxtEntries[6] = QString::number(n);
                const QByteArray line = records::RowNoteLine("/gone/folder/stones.dpf", n, record,
                                                             ValuesRowValues(*st, w));
                notes.write(line);
                size += line.size();
            }
        }
        if (!ResetPeak()) {
            state.SkipWithError("the resident peak cannot be reset here");
            return;
        }
        const qint64 before = StatusBytes("VmRSS");
        state.ResumeTiming();
        CatchUpSavedStoneRows(*st);
        state.PauseTiming();
        const qint64 peak = StatusBytes("VmHWM");
        if (QFileInfo(folder.path() + "/pending_rows.txt").size() != size)
            state.SkipWithError("the notes did not stay as they were");
        state.counters["file_mb"] = double(size) / (1024 * 1024);
        state.counters["peak_added_mb"] = double(peak - before) / (1024 * 1024);
        state.counters["peak_per_file_byte"] = double(peak - before) / double(size);
        state.counters["resident_peak_mb"] = double(peak) / (1024 * 1024);
        st.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettleWaitingNotes)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
