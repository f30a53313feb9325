// One frame of the live video as the measuring view paints it (the camera's frame and the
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
#include "main/round_plan.h"

namespace {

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
            if (whole)
                PaintMeasuringView(st, p, view.size(), frame);
            else
                p.drawImage(view.rect(), frame);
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
