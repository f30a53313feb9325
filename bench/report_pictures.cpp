// One run of the report pictures at "Size%" 150 on a frozen frame of 768 x 576 and of
// 1280 x 1024: the overlay drawn, the view composed, cut and enlarged, four bitmaps written.
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/app_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "reports/reports_services.h"

namespace {

void BM_MakeReportPictures150(benchmark::State& state) {
    const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    auto& g = st.definitions.GeneralSettings;
    g[SlotIndex(GeneralSlot::SizePercent)] = 150;
    g[SlotIndex(GeneralSlot::Ghat)] = 0;
    PrepareScene(st);                     // the plan's mesh drawn in the overlay
    g[SlotIndex(GeneralSlot::Ghat)] = 1;  // no view snapshots of the fitting window
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = 1;
    p.Diameter[0] = H * 0.4;
    p.AspectRatio[0] = 1;
    p.Obj_Pos_x[0] = W / 2.0;
    p.Obj_Pos_y[0] = H / 2.0;
    p.Obj_Rot_z[0] = 90;
    st.core.ViewFlag = 1;
    st.measurement.ScaleWidth = static_cast<float>(W);
    st.measurement.ScaleHeight = static_cast<float>(H);
    QImage frame(W, H, QImage::Format_RGB32);
    frame.fill(QColor(225, 230, 235));
    {
        QPainter painter(&frame);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawEllipse(QPointF(W / 2.0, H / 2.0), H * 0.2, H * 0.2);
    }
    st.measurement.MeasuringPicture = frame;
    st.measurement.FrozenFlag = 1;
    for (auto _ : state) {
        MakeReportPictures(st);
        if (st.reports.PictureRunFailed) state.SkipWithError("the pictures were not made");
        st.reports.ReportPictureViews.clear();
    }
}
BENCHMARK(BM_MakeReportPictures150)->Args({768, 576})->Args({1280, 1024})->Unit(benchmark::kMillisecond);

}  // namespace
