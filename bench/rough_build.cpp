// Building the rough from a set of 80 silhouettes: the tracing of the images alone, and the whole
// build (tracing and planes), for 640 x 480 and 1280 x 1024; the counters give the volume error
// on a cylinder and a sphere against their true volumes.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <functional>

#include "mapping3d/rough_builder.h"
#include "mapping3d/silhouette_image.h"

namespace {

// A body of revolution standing on the base row: half-width by row.
std::vector<QImage> Views(int w, int h, int base, const std::function<double(double)>& halfWidth) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::white);
    for (int y = 0; y < base; ++y) {
        const double hw = halfWidth(y + 0.5);
        if (hw <= 0) continue;
        for (int x = static_cast<int>(std::lround(w / 2.0 - hw)); x < std::lround(w / 2.0 + hw); ++x)
            img.setPixel(x, y, 0);
    }
    return std::vector<QImage>(80, img);
}

// Scale 1 is 640 x 480 (cylinder radius 100 from row 100, base row 400); scale 2 is 1280 x 1024.
struct Set {
    int w, h, base;
    double radius, top;
};
Set SetFor(int scale) { return scale == 1 ? Set{640, 480, 400, 100, 100} : Set{1280, 1024, 850, 200, 250}; }

std::vector<QImage> CylinderViews(const Set& s) {
    return Views(s.w, s.h, s.base, [s](double y) { return y >= s.top ? s.radius : 0.0; });
}

std::vector<QImage> SphereViews(const Set& s, double r) {
    const double c = s.base - r;
    return Views(s.w, s.h, s.base,
                 [=](double y) { return std::sqrt(std::max(0.0, r * r - (y - c) * (y - c))); });
}

RoughBuildSettings Settings(const Set& s) {
    RoughBuildSettings b;
    b.BaseRow = s.base;
    b.PlaneHeight = 5;
    return b;
}

void BM_TraceImages(benchmark::State& state) {
    const Set s = SetFor(static_cast<int>(state.range(0)));
    const auto views = CylinderViews(s);
    for (auto _ : state) {
        int total = 0;
        for (const QImage& v : views) {
            clsImage im(v);
            im.BasePosition = s.base;
            benchmark::DoNotOptimize(im.CreateSlice(&total));
        }
    }
}
BENCHMARK(BM_TraceImages)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BuildRough(benchmark::State& state) {
    const Set s = SetFor(static_cast<int>(state.range(0)));
    const auto cylinder = CylinderViews(s);
    RoughBuildResult r;
    for (auto _ : state) {
        r = buildObjectFromImages(cylinder, Settings(s));
        benchmark::DoNotOptimize(r.Rough.get());
    }
    const double trueCylinder = M_PI * s.radius * s.radius * (s.base - s.top);
    state.counters["cylinder_err_pct"] = 100 * (r.Rough->PixelVolume() - trueCylinder) / trueCylinder;
    const double sphereR = 0.9 * s.radius;
    const auto sphere = buildObjectFromImages(SphereViews(s, sphereR), Settings(s));
    const double trueSphere = 4.0 / 3 * M_PI * sphereR * sphereR * sphereR;
    state.counters["sphere_err_pct"] = 100 * (sphere.Rough->PixelVolume() - trueSphere) / trueSphere;
    state.counters["planes"] = static_cast<double>(r.Rough->Planes().size());
}
BENCHMARK(BM_BuildRough)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
