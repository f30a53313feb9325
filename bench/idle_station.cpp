// A station that waits for the operator: the main window loaded on the simulated machine and
// camera, the stone still, the event loop left to itself. Reports the share of one core the
// process uses (every thread) and how often the measuring view paints. Each iteration is one
// second; measure over 30 s with --benchmark_min_time=30. The second benchmark sets the idle
// station against its anchor measured in the same run: a bare Qt window with no timer, shown
// for as many seconds before the station starts ("ratio", the station's core time over the
// window's). The same window with one timer of the main window's clock interval, which does
// nothing on its ticks, is the floor of a station whose clock runs ("clock_ratio", the station's
// core time over that window's; "clock_floor_ratio", that window's over the bare one's).
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/app_services.h"
#include "main/bench_sizes.h"
#include "app/program_folder.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/station.h"
#include "core/window/main1.h"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    quint64 Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_IdleStation(benchmark::State& state) {
    QTemporaryDir folder;
    SeedProgramFolder(folder.path(), ShareFolder(), nullptr);
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    if (!LoadMainWindow(st)) {
        state.SkipWithError("the main window did not load");
        return;
    }
    PaintCounter counter;
    GetMain1(st).piicture1->installEventFilter(&counter);
    RunEventsFor(1000);  // start-up's own work is over
    const double cpuBefore = CpuSeconds();
    const quint64 paintsBefore = counter.Paints;
    double seconds = 0;
    for (auto _ : state) {
        RunEventsFor(1000);
        seconds += 1;
    }
    state.counters["core_percent"] = (CpuSeconds() - cpuBefore) / seconds * 100;
    state.counters["paints_per_s"] = double(counter.Paints - paintsBefore) / seconds;
    UnloadMainWindow(st);
}
BENCHMARK(BM_IdleStation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleStationAgainstBareWindow(benchmark::State& state) {
    double bareCpu = 0, clockCpu = 0, stationCpu = 0;
    int seconds = 0;
    for (auto _ : state) ++seconds;
    for (const bool clock : {false, true}) {
        QWidget bare;
        bare.resize(768, 576);
        QTimer tick;
        tick.setInterval(500);
        QObject::connect(&tick, &QTimer::timeout, &bare, [] {});
        if (clock) tick.start();
        bare.show();
        RunEventsFor(1000);
        const double before = CpuSeconds();
        RunEventsFor(1000 * seconds);
        (clock ? clockCpu : bareCpu) = CpuSeconds() - before;
    }
    QTemporaryDir folder;
    SeedProgramFolder(folder.path(), ShareFolder(), nullptr);
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    if (!LoadMainWindow(st)) {
        state.SkipWithError("the main window did not load");
        return;
    }
    RunEventsFor(1000);
    const double before = CpuSeconds();
    RunEventsFor(1000 * seconds);
    stationCpu = CpuSeconds() - before;
    UnloadMainWindow(st);
    state.counters["bare_core_percent"] = bareCpu / seconds * 100;
    state.counters["core_percent"] = stationCpu / seconds * 100;
    state.counters["ratio"] = stationCpu / std::max(bareCpu, 1e-6);
    state.counters["clock_ratio"] = stationCpu / std::max(clockCpu, 1e-6);
    state.counters["clock_floor_ratio"] = clockCpu / std::max(bareCpu, 1e-6);
}
// A second of each in the suite's run, which only sees that it still runs.
BENCHMARK(BM_IdleStationAgainstBareWindow)->Unit(benchmark::kMillisecond)->Iterations(SmokeRun() ? 1 : 10);

}  // namespace
