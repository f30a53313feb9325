// One 2D redraw of the overlay (both passes and the guide lines) over the measuring view.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/app_services.h"
#include "core/station.h"
#include "display/display_services.h"
#include "display/overlay2d.h"

namespace {

void SetUpPlan(Station& st, int shape, double ratio, double ry) {
    auto& p = st.stonemodel.Plans;
    st.stonemodel.PlanSlot = 0;
    p.ShapeType[0] = static_cast<int16_t>(shape);
    p.Diameter[0] = 200;
    p.AspectRatio[0] = ratio;
    p.BottomAngle[0] = 41;
    p.TopAngle[0] = 34;
    p.CrownHeight[0] = 15;
    p.Girdle[0] = 3;
    p.TotalDepth[0] = 61;
    p.Obj_Pos_x[0] = p.Obj_Pos_x_Top[0] = 384;
    p.Obj_Pos_y[0] = p.Obj_Pos_z[0] = 288;
    p.Obj_Rot_z[0] = 90;
    p.Obj_Rot_y[0] = ry;
    auto& g = st.definitions.GeneralSettings;
    g[SlotIndex(GeneralSlot::FirstPlanColour)] = 9;
    g[SlotIndex(GeneralSlot::FirstPassColour)] = 2;
    g[SlotIndex(GeneralSlot::XLineColour)] = 10;
    g[SlotIndex(GeneralSlot::YLine)] = 2;
    g[SlotIndex(GeneralSlot::PositionLineColour)] = 11;
    g[SlotIndex(GeneralSlot::LevelLines)] = 7;
    g[SlotIndex(GeneralSlot::CrossColour)] = 14;
    st.core.ViewFlag = 1;
    st.core.XLinePosition = 450;
    st.core.BrutLine = 420;
    st.core.AdjustLineColumn = 600;
}

void Redraw(benchmark::State& state, int shape, double ratio, double ry) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    SetUpPlan(st, shape, ratio, ry);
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
