// Tracing one frame and analysing one side view: the work an operator waits on per view.
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_services.h"
#include "measurement/measurement_services.h"

#ifdef STATION_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr double Deg = 3.14159265358979 / 180;

// A backlit round brilliant standing table-down on the X-line, anti-aliased along the rows.
QImage RenderBrilliant(int w, int h, double cx, double xLine, double d) {
    const double pa = 41 * Deg, ca = 34 * Deg, hc = 0.15 * d, hg = 0.03 * d;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 200, 200));
    for (int y = 0; y < h; ++y) {
        const double up = xLine - y;
        double hw = -1;
        if (up >= 0 && up <= hc)
            hw = d / 2 - (hc - up) / std::tan(ca);
        else if (up > hc && up <= hc + hg)
            hw = d / 2;
        else if (up > hc + hg)
            hw = d / 2 - (up - hc - hg) / std::tan(pa);
        if (hw < 0) continue;
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = std::max(0, int(cx - hw) - 1); x <= std::min(w - 1, int(cx + hw) + 1); ++x) {
            const double cover =
                std::clamp(std::min(cx + hw, x + 0.5) - std::max(cx - hw, x - 0.5), 0.0, 1.0);
            const int v = int(std::lround(200 - 190 * cover));
            line[x] = qRgb(v, v, v);
        }
    }
    return img;
}

struct View {
    QTemporaryDir folder;
    std::unique_ptr<Station> st;
    QImage frame;
    View(int w, int h) {
        st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
        WireStation(*st);
        auto& c = st->definitions.Calibration1;
        c[7] = 128;
        c[15] = 10;
        c[47] = 2;
        c[48] = -1;
        const double xLine = h * 0.87;
        st->definitions.TopViewCentre.setX(w / 2.0);
        st->core.XLinePosition = static_cast<float>(xLine);
        // The measuring view has the frame's size, so the stone fits its height.
        st->measurement.ScaleWidth = w;
        st->measurement.ScaleHeight = h;
        st->definitions.GeneralSettings[29] = 2;
        st->stonemodel.Plans.ShapeType[0] = 1;
        frame = RenderBrilliant(w, h, w / 2.0, xLine, h * 0.75);
    }
};

void BM_TraceSilhouette(benchmark::State& state) {
    View v(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(TraceSilhouette(*v.st, v.frame));
}
BENCHMARK(BM_TraceSilhouette)->Args({768, 576})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);

#ifdef STATION_BENCH_OPENCV
// For comparison: a plain threshold of the green channel and the outer contour, on the same frame.
void BM_OpenCvThresholdContour(benchmark::State& state) {
    View v(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QImage rgb = v.frame.convertToFormat(QImage::Format_RGB32);
    for (auto _ : state) {
        cv::Mat bgra(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                     static_cast<size_t>(rgb.bytesPerLine()));
        cv::Mat green, mask;
        cv::extractChannel(bgra, green, 1);
        cv::threshold(green, mask, 128, 255, cv::THRESH_BINARY_INV);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        benchmark::DoNotOptimize(contours.data());
    }
}
BENCHMARK(BM_OpenCvThresholdContour)->Args({768, 576})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);
#endif

void BM_AnalyzeSideProfile(benchmark::State& state) {
    View v(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    TraceSilhouette(*v.st, v.frame);
    const float top = v.st->measurement.ProfileLandmarks[28];
    for (auto _ : state) {
        v.st->measurement.ProfileLandmarks[28] = top;  // the trace's top row, as after a trace
        if (!AnalyzeSideProfile(*v.st)) state.SkipWithError("view not measured");
    }
}
BENCHMARK(BM_AnalyzeSideProfile)->Args({768, 576})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);

void BM_TraceAndAnalyze(benchmark::State& state) {
    View v(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        TraceSilhouette(*v.st, v.frame);
        if (!AnalyzeSideProfile(*v.st)) state.SkipWithError("view not measured");
    }
}
BENCHMARK(BM_TraceAndAnalyze)->Args({768, 576})->Unit(benchmark::kMicrosecond);

}  // namespace
