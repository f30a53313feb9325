// The image-set capture (Ctrl+K) on the simulated camera and stage with the motor waits at zero:
// the time per frame of the capture loop (turn, grab with its frame files, store), at the
// simulator's 768 x 576 and at 1280 x 1024, and the memory of a full set of 162 pictures (81
// silhouettes and 81 real photos) at both sizes against the same set held as 8-bit grey.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app_services.h"
#include "main/bench_sizes.h"
#include "../tests/measurement/sim_fixture.h"
#include "definitions/definitions_services.h"
#include "mapping3d/mapping3d_services.h"

namespace {

struct SimStation {
    QTemporaryDir folder;
    std::unique_ptr<Station> st;
    explicit SimStation(int width, int height) {
        st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
        WireStation(*st);
        SimPlacement pl = simfix::Camera(*st).Placement();
        pl.Width = width;
        pl.Height = height;
        pl.AxisColumn = width / 2.0;
        pl.XLineRow = height * 0.7;
        simfix::Camera(*st).SetPlacement(pl);
        simfix::CalibrateToSimulator(*st);
        st->core.StartupDoneFlag = true;  // Delay counts, but waits nothing at 0 ns a count
    }
    Station& operator*() { return *st; }
};

void BM_CapturePerFrame(benchmark::State& state) {
    SimStation s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Station& st = *s;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 0;
    for (auto _ : state) {
        CaptureImageSet(st);
        if (!st.mapping3d.ImageSetLoaded) state.SkipWithError("the capture did not finish");
    }
    state.SetItemsProcessed(state.iterations() * 81);  // frames
    // Seconds a frame.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 81,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The simulator's size, and in a figure's run (not the suite's) the larger one too.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({768, 576});
    if (!SmokeRun()) b->Args({1280, 1024});
}
BENCHMARK(BM_CapturePerFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Both revolutions: the memory the stored frames hold afterwards, as a ratio to the same 162
// pictures held as 8-bit grey (each converted and measured in this run).
void BM_FullSetMemory(benchmark::State& state) {
    SimStation s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Station& st = *s;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 1;
    auto& prompts = static_cast<ScriptedPrompts&>(st.Ask());
    for (auto _ : state) {
        prompts.Answers = {PromptAnswer::Ok};
        CaptureImageSet(st);
    }
    double bytes = 0, greyBytes = 0;
    int pictures = 0;
    for (const QImage& p : st.mapping3d.StoredFrames) {
        if (p.isNull()) continue;
        bytes += static_cast<double>(p.sizeInBytes());
        greyBytes += static_cast<double>(p.convertToFormat(QImage::Format_Grayscale8).sizeInBytes());
        ++pictures;
    }
    if (pictures != 162) state.SkipWithError("the set does not hold 162 pictures");
    state.counters["pictures"] = pictures;
    state.counters["set_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["grey_MiB"] = greyBytes / (1024.0 * 1024.0);
    state.counters["ratio_to_grey"] = greyBytes > 0 ? bytes / greyBytes : 0;
}
BENCHMARK(BM_FullSetMemory)
    ->Apply(Sizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
