// One move event of a 2D pavilion drag on the measuring view, with the repaint of the view and
// its overlay, at the main window's size: it runs for every pointer move while the operator drags.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"

namespace {

void BM_TwoDimensionalDragMove(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    if (!LoadMainWindow(st)) {
        state.SkipWithError("the main window did not load");
        return;
    }
    main1& w = GetMain1(st);
    QWidget* view = w.piicture1;
    st.display.Overlay3D = 0;
    st.core.EditState = EditStates::PavilionAngle;
    const QPointF press(view->width() / 4.0, st.core.XLinePosition + 60);
    auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, view->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    st.core.EditState = EditStates::PavilionAngle;
    double dy = 1;
    for (auto _ : state) {
        // Up and down by a few pixels, so that the angle stays in its range.
        dy = -dy;
        send(QEvent::MouseMove, press + QPointF(0, 3 * dy), Qt::LeftButton);
        view->repaint();
    }
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);
    state.counters["view_width"] = view->width();
    state.counters["view_height"] = view->height();
    UnloadMainWindow(st);
}
BENCHMARK(BM_TwoDimensionalDragMove)->Unit(benchmark::kMicrosecond);

}  // namespace
