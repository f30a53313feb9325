// One frame of the live video as the measuring view paints it (the camera's frame, then the
// overlay over it with its colour key see-through) against its parts: the frame drawn into the
// view and one redraw of the overlay. The counter "ratio" is the whole frame's time over the
// parts' time, both measured in turn in the same run (768 x 576, the camera's size).
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/app_services.h"
#include "core/station.h"
#include "display/display_services.h"
#include "display/overlay2d.h"

namespace {

void SetUpPlan(Station& st) {
    auto& p = st.stonemodel.Plans;
    st.stonemodel.PlanSlot = 0;
    p.ShapeType[0] = 1;
    p.Diameter[0] = 200;
    p.AspectRatio[0] = 1;
    p.BottomAngle[0] = 41;
    p.TopAngle[0] = 34;
    p.CrownHeight[0] = 15;
    p.Girdle[0] = 3;
    p.TotalDepth[0] = 61;
    p.Obj_Pos_x[0] = p.Obj_Pos_x_Top[0] = 384;
    p.Obj_Pos_y[0] = p.Obj_Pos_z[0] = 288;
    p.Obj_Rot_z[0] = 90;
    st.core.ViewFlag = 1;
    st.core.XLinePosition = 450;
}

void BM_LiveFrameAgainstItsParts(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    SetUpPlan(st);
    st.measurement.ScaleWidth = 768;
    st.measurement.ScaleHeight = 576;
    st.measurement.MainTransparency.ColorKey = 0xFF00FF;
    const QImage frame = st.platform.Cam->LiveFrame();
    QImage view(768, 576, QImage::Format_RGB32);
    qint64 wholeNs = 0, partsNs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        for (const bool whole : {false, true}) {
            t.start();
            ClearOverlay(st);
            int mode = 1;
            DrawModelOverlay(st, mode);
            QPainter p(&view);
            p.drawImage(view.rect(), frame);
            if (whole) PaintOverlay(st, p, view.size());
            p.end();
            benchmark::DoNotOptimize(view.constBits());
            (whole ? wholeNs : partsNs) += t.nsecsElapsed();
        }
    }
    state.counters["ratio"] = double(wholeNs) / double(partsNs);
    state.counters["frame_ms"] = wholeNs / 1e6 / double(state.iterations());
}
BENCHMARK(BM_LiveFrameAgainstItsParts)->Unit(benchmark::kMillisecond);

}  // namespace
