// The 8-view measuring run on the simulated camera with the motor waits at zero, and its parts:
// grabbing a frame, tracing it, analysing the view, and the statistics of the sixteen halves.
// A run grabs, traces and analyses nine views (view 0 again after the full turn) and takes the
// statistics once.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/app_services.h"
#include "../tests/measurement/sim_fixture.h"
#include "core/core_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

struct SimStation {
    QTemporaryDir folder;
    std::unique_ptr<Station> st;
    SimStation() {
        st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
        WireStation(*st);
        simfix::CalibrateToSimulator(*st);
        auto& gs = st->definitions.GeneralSettings;
        gs[38] = 0;
        gs[68] = 0;
        gs[17] = 0;
        st->core.StartupDoneFlag = true;  // Delay counts, but waits nothing at 0 ns a count
    }
    Station& operator*() { return *st; }
};

void TurnTo(Station& st, int view) { st.core.StepCounter[0] = 100 * (view % 8); }

void BM_EightViewRun(benchmark::State& state) {
    SimStation s;
    for (auto _ : state) {
        MeasureAllFacets(*s);
        if (!s.st->platform.Ask) state.SkipWithError("no prompts");
    }
    // A finished run leaves no error and plan 0 on the simulated stone.
    const Station& st = *s.st;
    const double truth = st.platform.SimCamera->Stone().Diameter;
    if (st.measurement.MeasureErrorFlag != 0 || st.core.CancelFlag == -1 ||
        std::abs(st.stonemodel.Plans.Diameter[0] - truth) > 0.01 * truth)
        state.SkipWithError("the run did not finish");
}
BENCHMARK(BM_EightViewRun)->Unit(benchmark::kMillisecond);

void BM_Grab(benchmark::State& state) {
    SimStation s;
    int view = 0;
    for (auto _ : state) {
        TurnTo(*s, view++);  // a new angle each time: the camera renders afresh
        if (!GrabFrame(*s)) state.SkipWithError("no frame");
    }
}
BENCHMARK(BM_Grab)->Unit(benchmark::kMillisecond);

// The simulated camera's rendering alone, the part of a grab before the frame files are written.
void BM_GrabRenderOnly(benchmark::State& state) {
    SimStation s;
    int view = 0;
    for (auto _ : state) benchmark::DoNotOptimize(simfix::Camera(*s).Render(45.0 * (view++ % 8)));
}
BENCHMARK(BM_GrabRenderOnly)->Unit(benchmark::kMillisecond);

void BM_Trace(benchmark::State& state) {
    SimStation s;
    GrabFrame(*s);
    const QImage frame = s.st->measurement.MeasuringPicture;
    for (auto _ : state) benchmark::DoNotOptimize(TraceSilhouette(*s, frame));
}
BENCHMARK(BM_Trace)->Unit(benchmark::kMicrosecond);

void BM_Analysis(benchmark::State& state) {
    SimStation s;
    GrabFrame(*s);
    TraceSilhouette(*s, s.st->measurement.MeasuringPicture);
    const float top = s.st->measurement.ProfileLandmarks[28];
    for (auto _ : state) {
        s.st->measurement.ProfileLandmarks[28] = top;  // as the trace leaves it
        if (!AnalyzeSideProfile(*s)) state.SkipWithError("view not measured");
        AccumulateViewDiameter(*s);
    }
}
BENCHMARK(BM_Analysis)->Unit(benchmark::kMicrosecond);

void BM_Statistics(benchmark::State& state) {
    SimStation s;
    MeasureAllFacets(*s);  // sixteen measured halves
    for (auto _ : state) {
        CopyRawMeasurements(*s);
        ComputeProportionStatistics(*s);
    }
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMicrosecond);

}  // namespace
