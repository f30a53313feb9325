// One 2D redraw of the overlay (both passes and the guide lines) over the measuring view.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/app_services.h"
#include "core/station.h"
#include "display/display_services.h"
#include "display/overlay2d.h"
#include "main/round_plan.h"

namespace {

// The round plan with the overlay's colours and its brut and adjust lines.
void SetUpOverlayPlan(Station& st, int shape, double ratio, double ry) {
    SetUpPlan(st, shape, ratio, ry);
    auto& g = st.definitions.GeneralSettings;
    g[SlotIndex(GeneralSlot::FirstPlanColour)] = 9;
    g[SlotIndex(GeneralSlot::FirstPassColour)] = 2;
    g[SlotIndex(GeneralSlot::XLineColour)] = 10;
    g[SlotIndex(GeneralSlot::YLine)] = 2;
    g[SlotIndex(GeneralSlot::PositionLineColour)] = 11;
    g[SlotIndex(GeneralSlot::LevelLines)] = 7;
    g[SlotIndex(GeneralSlot::CrossColour)] = 14;
    st.core.BrutLine = 420;
    st.core.AdjustLineColumn = 600;
}

void Redraw(benchmark::State& state, int shape, double ratio, double ry) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    SetUpOverlayPlan(st, shape, ratio, ry);
    QImage image(768, 576, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(QColor(255, 0, 255));
        ImageCanvas canvas(image);
        int mode = 1;
        DrawModelOverlay(st, canvas, mode);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Overlay2DBrilliant(benchmark::State& state) { Redraw(state, 1, 1, 0); }
void BM_Overlay2DTurnedMarquise(benchmark::State& state) { Redraw(state, 2, 2, 40); }

}  // namespace

BENCHMARK(BM_Overlay2DBrilliant)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlay2DTurnedMarquise)->Unit(benchmark::kMicrosecond);
