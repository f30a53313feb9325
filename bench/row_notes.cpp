// The notes of rows that the results database did not take ("pending_rows.txt"), settled at a
// start: a notes file of 60 MB (6 MB in the suite's smoke run) whose rows all wait for a data file
// that cannot be read, so every note is read, judged and written back. Memory: the resident peak
// that settling adds to the station, printed as a ratio to the notes file's size
// (peak_per_file_byte; at most about 2 is the aim), measured from a reset of the kernel's
// high-water mark (/proc/self/clear_refs) just before the settling, so the making of the file does
// not count. Time: beside it, in the same iteration and on the same file, the notes settled as
// the station once settled them, the whole file read at once and written back whole
// (former_ms, settle_per_former; at most 1 is the aim), without the log line that way wrote for
// every note that waits, so the anchor is the faster for it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>

#include "app/app_services.h"
#include "app/program_folder.h"
#include "base/record_file.h"
#include "base/result_record.h"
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

// The notes settled as the station settled them before they were read a line at a time: the whole
// file read, cut into lines, each note read and its data file opened (each time), the lines that
// wait written back whole. False when it could not be done.
bool SettleAsBefore(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QList<QByteArray> lines;
    for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty()) lines << line + '\n';
    QList<QByteArray> kept;
    for (const QByteArray& line : lines) {
        const std::optional<records::RowNote> n = records::ReadRowNote(line, ValuesColumnCount());
        if (!n) continue;
        RecordFile file;
        if (!file.Open(n->DataFile, resultrec::RecordLength, RecordFile::Mode::ReadOnly)) kept << line;
    }
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(kept.join()) == bytes.size() && out.commit();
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
        QElapsedTimer t;
        t.start();
        if (!SettleAsBefore(folder.path() + "/pending_rows.txt")) state.SkipWithError("the anchor failed");
        const double formerSeconds = t.nsecsElapsed() / 1e9;
        if (!ResetPeak()) {
            state.SkipWithError("the resident peak cannot be reset here");
            return;
        }
        const qint64 before = StatusBytes("VmRSS");
        state.ResumeTiming();
        t.start();
        CatchUpSavedStoneRows(*st);
        const double settleSeconds = t.nsecsElapsed() / 1e9;
        state.PauseTiming();
        const qint64 peak = StatusBytes("VmHWM");
        state.counters["settle_ms"] = settleSeconds * 1000;
        state.counters["former_ms"] = formerSeconds * 1000;
        state.counters["settle_per_former"] = settleSeconds / formerSeconds;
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
