// Building a polished shape, and the inner step of every fit: one skeleton point through the
// shape's pose, rounded, tested against one section of the rough.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>

#include "app/app_services.h"
#include "base/numeric.h"
#include "core/station.h"
#include "mapping3d/plane.h"
#include "mapping3d/shape_object.h"

namespace {

void Proportions(clsPreDefObject& s, int type, float ratio) {
    s.SetShapeType(static_cast<int16_t>(type));
    s.SetAspectRatio(ratio);
    s.SetTopAngle(34);
    s.SetBottomAngle(41);
    s.SetGirdle(3);
    s.SetCrownHeight(15);
    s.SetTaperAngle(20);
    s.SetCorner(10);
}

// Every shape type with a generator of its own (2 marquise, 3 pear, 4 oval, 5 heart, 6 princess,
// 7 baguette, 8 emerald, 10 radiant, 12 p001), and 0 the default solid. The radiant reads its
// plan's taper, so the shape belongs to a station.
void BM_BuildShape(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    st.stonemodel.Plans.TaperAngle.fill(20);
    clsPreDefObject s(&st);
    Proportions(s, static_cast<int>(state.range(0)), 1.2f);
    if (!s.CreateShape()) {
        state.SkipWithError(s.StatusText().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        s.CreateShape();
        benchmark::DoNotOptimize(s.Polygons().data());
    }
}
BENCHMARK(BM_BuildShape)->ArgName("type")->DenseRange(2, 8)->Arg(10)->Arg(12)->Arg(0);

// A section of a round rough: a regular polygon of `corners` points, radius 100 pixels.
clsPlane RoundSection(int corners) {
    clsPlane p;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * i / corners;
        p.AddPoint(static_cast<int>(std::lround(100 * std::cos(a))),
                   static_cast<int>(std::lround(100 * std::sin(a))));
    }
    return p;
}

// One point: transform by the pose, round X and z, test the region. Points cycle through the
// oval's skeleton so that some fall inside and some outside.
void BM_TransformAndRegionTest(benchmark::State& state) {
    const clsPlane plane = RoundSection(static_cast<int>(state.range(0)));
    plane.IsInside(0, 0);  // the region is made on first use, as in a fit
    clsPreDefObject s;
    Proportions(s, 4, 1.2f);
    s.CreateShape();
    s.SetEnlargement(1.6f);
    s.SetRotationX(3);
    s.SetRotationY(25);
    s.SetRotationZ(-4);
    s.SetShiftX(2);
    s.SetShiftY(-10);
    const auto& skeleton = s.SkeletonPoints();
    size_t i = 0;
    int inside = 0;
    for (auto _ : state) {
        const clsPoint q = s.TransformPoint(*skeleton[i], false);
        inside += plane.IsInside(num::NearestInt(q.X), num::NearestInt(q.z));
        benchmark::DoNotOptimize(num::NearestInt(q.Y));
        if (++i == skeleton.size()) i = 0;
    }
    benchmark::DoNotOptimize(inside);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransformAndRegionTest)->Arg(64)->Arg(256);

}  // namespace
