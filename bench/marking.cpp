// The marking table with its delays at zero: one homing seek cycle (three sensor reads, two steps
// and the events let through), plain and in nibble mode, and one step of a marking run along a
// wavy ring. What is left is the station's own cost beyond the configured delays.
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/machine/machine_services.h"
#include "core/station.h"
#include "marking/marking_services.h"
#include "platform/sim/sim_port_latch.h"

namespace {

void ZeroDelays(Station& st) {
    st.core.StartupDoneFlag = true;
    st.core.DelayNanosPerCount = 0;
}

// Switches that never close: every homing runs its 2501 seek cycles.
void BM_HomingCycle(benchmark::State& state) {
    QTemporaryDir folder;
    QFile pci(folder.filePath("pci.dll"));
    if (state.range(0) == 1 && pci.open(QIODevice::WriteOnly)) pci.write("378\r\n");
    pci.close();
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    InitDefaults(st);
    ZeroDelays(st);
    int64_t cycles = 0;
    st.seams.MarkingEventsLetThrough = [&cycles] { ++cycles; };
    for (auto _ : state) {
        HomeMarkingAxes(st);
        st.platform.SimPort->Writes.clear();
        st.platform.SimPort->Reads.clear();
    }
    state.counters["per_cycle"] =
        benchmark::Counter(double(cycles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(state.range(0) == 1 ? "nibble mode" : "status read");
}
BENCHMARK(BM_HomingCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MarkingRunStep(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    InitDefaults(st);
    ZeroDelays(st);
    st.marking.HomingState = HomingStates::Homed;
    // A ring of 720 points: radius 5000 +- 200 microns, height +- 300 microns.
    QByteArray file;
    for (int k = 0; k <= 720; ++k) {
        const double a = k * 0.5, t = a * M_PI / 180;
        file += QByteArray::number(5000 + 200 * std::sin(4 * t), 'f', 2) + ' ' +
                QByteArray::number(300 * std::cos(3 * t), 'f', 2) + ' ' + QByteArray::number(a, 'f', 2) +
                "\r\n";
    }
    QFile f(st.FilePath("abc.txt"));
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) {
        state.SkipWithError("abc.txt cannot be written");
        return;
    }
    f.close();
    const int64_t before = st.core.Steps.Total;
    for (auto _ : state) RunMarking(st);
    const double steps = double(st.core.Steps.Total - before);
    state.counters["steps_per_run"] = steps / double(state.iterations());
    state.counters["per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarkingRunStep)->Unit(benchmark::kMillisecond);

// A full "&All" manual marking of a 2 mm stone: nine groups, six of them a wave run along
// "abc.txt" and three a rotate-and-mark turn, each brought under the focus first.
void BM_ManualMarkingAll(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    InitDefaults(st);
    ZeroDelays(st);
    st.core.MarkingOption = 1;
    st.marking.HomingState = HomingStates::Homed;
    st.definitions.PixelsPerMm = 100;
    st.definitions.SideViewCentre = {384, 288};
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = Shapes::Brilliant;
    p.Obj_Pos_x[0] = 300, p.Obj_Pos_y[0] = 300, p.Diameter[0] = 200;
    p.CrownHeight[0] = 15, p.Girdle[0] = 3, p.BottomAngle[0] = 41, p.TopAngle[0] = 34;
    SetAllManualGroups(st, true);
    const int64_t before = st.core.Steps.Total;
    for (auto _ : state) RunManualMarking(st);
    const double steps = double(st.core.Steps.Total - before);
    state.counters["steps_per_run"] = steps / double(state.iterations());
    state.counters["per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManualMarkingAll)->Unit(benchmark::kMillisecond);

}  // namespace
