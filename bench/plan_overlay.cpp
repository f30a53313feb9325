// The overlay work that follows the stone: one 3D redraw of the plan over the measuring view
// (mesh build, pose, render, guide lines) at the view's size, which runs after every refresh and
// so after every encoder frame; and the photo mode's turn of a 1280 x 1024 top-view photograph.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app_services.h"
#include "../tests/display/round_plan_fixture.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

struct OverlayStation {
    QTemporaryDir folder;
    std::unique_ptr<Station> st;
    explicit OverlayStation(QSize view) {
        st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
        WireStation(*st);
        Station& s = *st;
        s.measurement.ScaleWidth = float(view.width());
        s.measurement.ScaleHeight = float(view.height());
        s.definitions.SideViewCentre = s.definitions.TopViewCentre =
            QPointF(view.width() / 2.0, view.height() / 2.0);
        PrepareScene(s);
        auto& p = s.stonemodel.Plans;
        SetWorkedRound(s, 0, 400);
        p.Obj_Pos_x[0] = view.width() / 2.0;
        p.Obj_Pos_z[0] = view.height() / 2.0;
        p.Obj_Rot_z[0] = 90;
        s.measurement.OverlayColorTable[0].Green = 220;
        for (int k = 2; k <= 5; ++k) s.measurement.OverlayColorTable[k].Opacity = 100;
        s.core.ViewFlag = 1;
        s.display.Overlay3D = 1;
    }
};

// The measuring view of the main window (768 x 576), in each draw style the keys reach.
void BM_RedrawPlanOutlines3D(benchmark::State& state) {
    OverlayStation o(QSize(768, 576));
    Station& st = *o.st;
    st.display.DrawStyle = int(state.range(0));
    double angle = 0;
    for (auto _ : state) {
        st.core.StoneAngle = angle;  // as the encoder turns the stone
        angle += 4.5;
        RedrawPlanOutlines(st);
        benchmark::DoNotOptimize(st.display.Overlay.Image.constBits());
    }
}
BENCHMARK(BM_RedrawPlanOutlines3D)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_RotateImage(benchmark::State& state) {
    OverlayStation o(QSize(1280, 1024));
    Station& st = *o.st;
    QImage photo(1280, 1024, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
    st.mapping3d.StoredFrames.assign(81, QImage());
    st.mapping3d.StoredFrames[80] = photo;
    st.core.ViewAngle = 37;
    for (auto _ : state) {
        LoadTopViewPhoto(st);
        RotateImage(st);
        benchmark::DoNotOptimize(st.display.RotationTarget.constBits());
    }
}
BENCHMARK(BM_RotateImage)->Unit(benchmark::kMillisecond);

}  // namespace
