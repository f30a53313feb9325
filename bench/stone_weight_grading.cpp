// One weight estimate and one cut and symmetry grading of a plan.
#include <benchmark/benchmark.h>

#include <QDir>

#include "core/station.h"
#include "stonemodel/plan_math.h"
#include "stonemodel/stonemodel_services.h"

namespace {

plan::WeightInputs BrilliantInputs() {
    plan::WeightInputs in;
    in.Shape = Shapes::Brilliant;
    in.DiameterPx = 650;
    in.PixelsPerMm = 100;
    in.CrownAngle = 34;
    in.BottomAngle = 41;
    in.CrownHeight = 14.4;
    in.Girdle = 3.5;
    in.WeightAdjust = 130;
    return in;
}

void BM_EstimateWeight(benchmark::State& state) {
    plan::WeightInputs in = BrilliantInputs();
    in.Shape = static_cast<int>(state.range(0));
    in.Ratio = in.Shape == Shapes::Brilliant ? 1 : 1.5;
    plan::WeightFigures f;
    for (auto _ : state) {
        plan::EstimateWeight(in, f);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_EstimateWeight)->Arg(Shapes::Brilliant)->Arg(Shapes::Marquise)->Arg(Shapes::Emerald);

void FillTables(DefinitionsState& d) {
    CutClassColumns& c = d.CutClassTable;
    c.Rank = {5, 4, 3, 2, 1, 2, 3, 4, 5};
    c.PavilionAngle = {38, 39, 39.8, 40.4, 40.6, 41.2, 41.6, 42.2, 43};
    c.CrownAngle = {28, 30, 31.5, 32.5, 33.5, 35.5, 36.5, 37.5, 39};
    c.Table = {70, 66, 63, 61, 59, 54, 52, 50, 48};
    c.TotalHeight = {55, 57, 58, 59, 59.5, 63, 64, 65, 67};
    c.PavilionHeight = {38, 40, 41.5, 42.2, 42.5, 44, 45, 46, 48};
    c.CrownHeight = {9, 10.5, 12, 13, 13.5, 16, 17, 18, 19};
    c.Girdle = {0, 0.5, 1, 1.5, 2, 3.5, 4.5, 5.5, 7};
    c.LWRatio = {0.9f, 0.95f, 0.97f, 0.98f, 0.99f, 1.01f, 1.02f, 1.03f, 1.05f};
    SymmetryColumns& s = d.SymmetryClassTable;
    for (auto* col : {&s.Diameter, &s.PavilionAngle, &s.CrownAngle, &s.CrownHeight, &s.TotalHeight,
                      &s.Table, &s.Girdle, &s.Tkout, &s.Tkopn, &s.PavilionHeight})
        *col = {5, 3, 2, 1, 0.5, 0, 0, 0};
    s.TableOffCentre = {5, 3, 2, 1, 0.5f, 0, 0, 0};
}

// The whole service on a station: weight of the current plan, then its grading.
void BM_EstimatePlanWeightAndGrade(benchmark::State& state) {
    Station st(QDir::tempPath(), Platform::CreateSimulated());
    FillTables(st.definitions);
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = Shapes::Brilliant;
    p.Diameter[0] = 650;
    p.AspectRatio[0] = 1;
    p.TopAngle[0] = 34;
    p.BottomAngle[0] = 41;
    p.CrownHeight[0] = 14.4;
    p.Girdle[0] = 3.5;
    p.TotalDepth[0] = 61.4f;
    st.stonemodel.Measured.DiaMin = st.stonemodel.Measured.DiaMax = st.stonemodel.Measured.DiaMean = 650;
    for (auto _ : state) {
        EstimatePlanWeight(st);
        GradeCutAndSymmetry(st);
        benchmark::DoNotOptimize(st.stonemodel.OverallCutClass);
    }
}
BENCHMARK(BM_EstimatePlanWeightAndGrade);

void BM_GradeCutAndSymmetry(benchmark::State& state) {
    Station st(QDir::tempPath(), Platform::CreateSimulated());
    FillTables(st.definitions);
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = Shapes::Brilliant;
    p.Diameter[0] = 650;
    p.AspectRatio[0] = 1;
    p.TopAngle[0] = 34;
    p.BottomAngle[0] = 41;
    p.CrownHeight[0] = 14.4;
    p.Girdle[0] = 3.5;
    p.TotalDepth[0] = 61.4f;
    st.stonemodel.TablePercent = 57.3f;
    for (auto _ : state) {
        GradeCutAndSymmetry(st);
        benchmark::DoNotOptimize(st.stonemodel.OverallCutClass);
    }
}
BENCHMARK(BM_GradeCutAndSymmetry);

}  // namespace

BENCHMARK_MAIN();
