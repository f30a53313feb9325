// The fitter on two roughs of 61 sections from Y 150 to -150: a square prism of half-side 100
// and a cylinder of radius 100 (64 corners). Figures: tests per second of the fit criterion, the
// wall time of one jog, of the initial position and of a full length-to-width sweep, with the
// proportion refresh at each improvement. The first argument picks the rough (0 square, 1 cylinder), the
// second the shape type (4 oval, 3 pear, 2 marquise, 6 princess, 8 emerald).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/station.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "stonemodel/stonemodel_services.h"

namespace {

std::shared_ptr<clsObject> Rough(int kind) {
    auto r = std::make_shared<clsObject>();
    r->PlaneHeight = 5;
    for (int i = 0; i < 61; ++i) {
        auto p = std::make_shared<clsPlane>();
        p->SetY(150 - 5 * i);
        if (kind == 0) {
            p->AddPoint(-100, -100);
            p->AddPoint(100, -100);
            p->AddPoint(100, 100);
            p->AddPoint(-100, 100);
        } else {
            for (int c = 0; c < 64; ++c) {
                const double a = 2 * M_PI * c / 64;
                p->AddPoint(static_cast<int>(std::lround(100 * std::cos(a))),
                            static_cast<int>(std::lround(100 * std::sin(a))));
            }
        }
        r->Planes().push_back(p);
    }
    return r;
}

// A station after start-up defaults whose current plan is the shape at L/W 1.2 and pose 0,
// handed to a fitter with the rough.
struct FitBench {
    QTemporaryDir folder;
    Station st{folder.path(), Platform::CreateSimulated()};
    std::shared_ptr<clsPreDefObject> shape = std::make_shared<clsPreDefObject>(&st);
    clsFitter fitter{st};

    FitBench(int roughKind, int shapeType) {
        InitTextTables(st);
        SetPlanStartupDefaults(st, 768);
        auto& d = st.definitions;
        d.PixelsPerMm = 100;
        d.SecondViewPixelsPerMm = 100;
        d.SideViewCentre = {400, 300};
        d.TopViewCentre = {400, 300};
        d.AutoPlanPresets.MinLength = 1.0;
        d.AutoPlanPresets.MaxLength = 1.55f;
        st.measurement.ScaleHeight = 700;
        auto& p = st.stonemodel.Plans;
        p.ShapeType[0] = static_cast<int16_t>(shapeType);
        p.AspectRatio[0] = 1.2;
        p.TopAngle[0] = 34;
        p.BottomAngle[0] = 41;
        p.Girdle[0] = 3;
        p.CrownHeight[0] = 15;
        p.TaperAngle[0] = 20;
        p.Corner[0] = 10;
        p.Diameter[0] = fitplan::DiameterOf(st, shapeType, 1.2, 1);
        p.Obj_Pos_x[0] = 400;
        p.Obj_Pos_y[0] = 300 - p.Diameter[0] * 0.03;
        p.Obj_Pos_z[0] = 300;
        ShapeFromPlan(st, *shape);
        fitter.SetRough(Rough(roughKind));
        fitter.SetShape(shape);
    }
    void Reset() {
        ShapeFromPlan(st, *shape);
        shape->SetEnlargement(1);
    }
};

void Label(benchmark::State& state) {
    state.SetLabel(std::string(state.range(0) == 0 ? "square" : "cylinder") + " type " +
                   std::to_string(state.range(1)));
}

// Best-size searches from enlargement 1 at pose 0: about twenty criterion tests each.
void BM_FitCriterion(benchmark::State& state) {
    FitBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.Reset();
    if (b.fitter.FindBestSize() <= 0) {
        state.SkipWithError("the shape does not fit at pose 0");
        return;
    }
    b.fitter.ResetCounts();
    for (auto _ : state) {
        b.shape->SetEnlargement(1);
        b.fitter.BestSize = 0;
        benchmark::DoNotOptimize(b.fitter.FindBestSize());
    }
    state.counters["tests/s"] =
        benchmark::Counter(static_cast<double>(b.fitter.RunCounts().Tests), benchmark::Counter::kIsRate);
    Label(state);
}

void BM_JogToFitLayer(benchmark::State& state) {
    FitBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int64_t refreshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Reset();
        const int before = b.st.stonemodel.RefreshCount;
        state.ResumeTiming();
        b.fitter.JogToFitLayer();
        refreshes += b.st.stonemodel.RefreshCount - before;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tests/jog"] = static_cast<double>(b.fitter.RunCounts().Tests) / n;
    state.counters["refreshes/jog"] = static_cast<double>(refreshes) / n;
    state.counters["tests/s"] =
        benchmark::Counter(static_cast<double>(b.fitter.RunCounts().Tests), benchmark::Counter::kIsRate);
    state.counters["size"] = b.shape->Enlargement();
    Label(state);
}

void BM_LengthWidthSweep(benchmark::State& state) {
    FitBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        b.Reset();
        state.ResumeTiming();
        b.fitter.jogg21();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["jogs"] = static_cast<double>(b.fitter.RunCounts().Jogs) / n;
    state.counters["tests/sweep"] = static_cast<double>(b.fitter.RunCounts().Tests) / n;
    state.counters["weight"] = b.st.stonemodel.Plans.Weight[0];
    Label(state);
}

// The first pose from the widest middle section, and the shifts-only jog that follows.
void BM_InitialPosition(benchmark::State& state) {
    FitBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        b.Reset();
        state.ResumeTiming();
        b.fitter.SetInitialPosition();
    }
    state.counters["size"] = b.shape->Enlargement();
    Label(state);
}

void RoughsAndShapes(benchmark::internal::Benchmark* b) {
    for (int rough : {0, 1})
        for (int type : {4, 3, 2, 6, 8}) b->Args({rough, type});
}

}  // namespace

BENCHMARK(BM_FitCriterion)->Apply(RoughsAndShapes);
BENCHMARK(BM_JogToFitLayer)->Apply(RoughsAndShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitialPosition)->Apply(RoughsAndShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LengthWidthSweep)->Apply(RoughsAndShapes)->Unit(benchmark::kMillisecond)->Iterations(1);
