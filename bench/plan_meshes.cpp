// The plan-mesh generators: each pair (facets, then vertices, with both stores) as the 3D
// overlay runs it for every shown plan on every redraw, the round's for comparison.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

#include "app/app_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

struct Pair {
    int shape;
    double ratio, pavilion, taper, corner;
    void (*Facets)(Station&);
    void (*Vertices)(Station&);
};

// In the order of the shape codes, at the proportions of each shape's key.
const Pair Pairs[] = {
    {Shapes::Brilliant, 1, 41.2, 0, 0, RoundFacets, RoundVertices},
    {Shapes::Marquise, 2, 41, 0, 0, MarquiseFacets, MarquiseVertices},
    {Shapes::Pear, 1.5, 41, 0, 0, PearFacets, PearVertices},
    {Shapes::Oval, 1.35, 41, 0, 0, OvalFacets, OvalVertices},
    {Shapes::Heart, 1, 41, 0, 0, HeartFacets, HeartVertices},
    {Shapes::Princess, 1, 41, 58, 0, PrincessFacets, PrincessVertices},
    {Shapes::Baguette, 1.8, 45.3, 100, 0, BaguetteFacets, BaguetteVertices},
    {Shapes::Emerald, 1.5, 49.5, 22.5, 0, EmeraldFacets, EmeraldVertices},
    {Shapes::Radiant, 1.3, 40, 55, 15, RadiantFacets, RadiantVertices},
};

void BM_PlanMeshPair(benchmark::State& state) {
    const Pair& pair = Pairs[state.range(0)];
    QTemporaryDir folder;
    auto st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
    WireStation(*st);
    PrepareScene(*st);
    auto& p = st->stonemodel.Plans;
    p.ShapeType[0] = static_cast<int16_t>(pair.shape);
    p.Diameter[0] = 400;
    p.AspectRatio[0] = pair.ratio;
    p.BottomAngle[0] = pair.pavilion;
    p.TopAngle[0] = 34.5;
    p.CrownHeight[0] = 14.4;
    p.Girdle[0] = 3;
    p.TaperAngle[0] = pair.taper;
    p.Corner[0] = pair.corner;
    st->stonemodel.EmeraldParameters = {40, 30, 50, 40, 35, 25, 45, 40};
    st->core.ViewFlag = 1;
    for (auto _ : state) {
        pair.Facets(*st);
        pair.Vertices(*st);
        benchmark::DoNotOptimize(st->display.Scene.VertexPool[1]);
    }
    state.SetLabel(QStringLiteral("shape %1").arg(pair.shape).toStdString());
}
BENCHMARK(BM_PlanMeshPair)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

}  // namespace
