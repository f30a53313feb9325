// Start-up of a station whose folder holds a large data file (100 000 saved stones, 200 MB) and
// a results database of 1 000 000 rows, beside the start-up of a new folder, as the operator
// waits for each: interleaved rounds, both folders started once before the timing. The counters
// give the median of each and their ratio. Nine rounds with STATION_BENCH_FULL=1 in the
// environment, one otherwise.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/app_services.h"
#include "main/bench_sizes.h"
#include "app/program_folder.h"
#include "base/result_record.h"
#include "core/station.h"
#include "main/stone_files.h"

namespace {

// In the suite's run, which only sees that it still runs, a hundredth of each.
const int Stones = SmokeRun() ? 1000 : 100000;
const int Rows = SmokeRun() ? 10000 : 1000000;

// One start-up of the folder, in seconds; the station is unloaded untimed.
double StartUp(const QString& folder) {
    auto st = std::make_unique<Station>(folder, Platform::CreateSimulated());
    WireStation(*st);
    QElapsedTimer t;
    t.start();
    LoadMainWindow(*st);
    const double seconds = t.nsecsElapsed() / 1e9;
    UnloadMainWindow(*st);
    st.reset();
    QCoreApplication::processEvents();
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartUpLargeFolder(benchmark::State& state) {
    QTemporaryDir fresh, large;
    SeedProgramFolder(fresh.path(), ShareFolder(), nullptr);
    SeedProgramFolder(large.path(), ShareFolder(), nullptr);
    // "STONES.dpf": the data file the shipped file definition names.
    WriteStones(large.path() + "/STONES.dpf", Stones);
    if (const QString problem = FillDatabase(large.path() + "/DBases/Out.Mdb", Rows); !problem.isEmpty()) {
        state.SkipWithError(problem.toStdString().c_str());
        return;
    }
    StartUp(fresh.path());
    StartUp(large.path());
    std::vector<double> newTimes, largeTimes;
    for (auto _ : state) {
        newTimes.push_back(StartUp(fresh.path()));
        largeTimes.push_back(StartUp(large.path()));
    }
    if (QFile(large.path() + "/STONES.dpf").size() != qint64(Stones) * resultrec::RecordLength)
        state.SkipWithError("the data file changed");
    state.counters["new_ms"] = Median(newTimes) * 1000;
    state.counters["large_ms"] = Median(largeTimes) * 1000;
    state.counters["large_per_new"] = Median(largeTimes) / Median(newTimes);
}
BENCHMARK(BM_StartUpLargeFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qEnvironmentVariableIsEmpty("STATION_BENCH_FULL") ? 1 : 9);

}  // namespace
