// One weight estimate and one cut and symmetry grading of a plan.
#include <benchmark/benchmark.h>

#include <QDir>

#include "app/app_services.h"
#include "../tests/stonemodel/class_tables_fixture.h"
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

// A Brilliant with every graded value inside its tables, as the grading tests use it.
void PrepareGradingStation(Station& st) {
    fixtures::FillBrilliantClassTables(st.definitions);
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = Shapes::Brilliant;
    p.Diameter[0] = 650;
    p.AspectRatio[0] = 1;
    p.TopAngle[0] = 34;
    p.BottomAngle[0] = 41;
    p.CrownHeight[0] = 14.4;
    p.Girdle[0] = 3.5;
    p.TotalDepth[0] = 61.4f;
}

// The whole service on a station: weight of the current plan, then its grading.
void BM_EstimatePlanWeightAndGrade(benchmark::State& state) {
    Station st(QDir::tempPath(), Platform::CreateSimulated());
    WireStation(st);
    PrepareGradingStation(st);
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
    WireStation(st);
    PrepareGradingStation(st);
    st.stonemodel.TablePercent = 57.3f;
    for (auto _ : state) {
        GradeCutAndSymmetry(st);
        benchmark::DoNotOptimize(st.stonemodel.OverallCutClass);
    }
}
BENCHMARK(BM_GradeCutAndSymmetry);

}  // namespace
