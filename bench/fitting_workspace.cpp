// The fitting workspace as the operator waits on it: the toolbar's fit button on a saved rough,
// from the click to the last results line (the sweep with "Shape Ref", the shape into the plan
// and a stored fit at every jog), and one run of the eight view snapshots. The rough is the
// 61-section cylinder of radius 100 of bench_shape_fitter, saved and opened as "1.3dd"; the plan
// an oval of L/W 1.2.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/station.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/rough_model.h"
#include "stonemodel/stonemodel_services.h"

namespace {

struct WorkspaceBench {
    QTemporaryDir folder;
    Station st{folder.path(), Platform::CreateSimulated()};

    WorkspaceBench() {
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
        st.events.Commands.CommandWanted = nullptr;
        st.events.Commands.ShapeWanted = nullptr;
        clsObject r;
        r.PlaneHeight = 5;
        for (int i = 0; i < 61; ++i) {
            auto p = std::make_shared<clsPlane>();
            p->SetY(150 - 5 * i);
            for (int c = 0; c < 64; ++c) {
                const double a = 2 * M_PI * c / 64;
                p->AddPoint(static_cast<int>(std::lround(100 * std::cos(a))),
                            static_cast<int>(std::lround(100 * std::sin(a))));
            }
            r.Planes().push_back(p);
        }
        r.SaveToFile(st.FilePath("1.3dd"));
        LoadFittingWorkspace(st);
        st.core.DataFolder = st.ProgramFolder();
        MnuOpen_Click(st);
        Fitting(st).Fitter->PumpEvents = nullptr;
    }
    void OvalPlan() {
        auto& p = st.stonemodel.Plans;
        p.ShapeType[0] = 4;
        p.AspectRatio[0] = 1.2;
        p.TopAngle[0] = 34;
        p.BottomAngle[0] = 41;
        p.Girdle[0] = 3;
        p.CrownHeight[0] = 15;
        p.Diameter[0] = fitplan::DiameterOf(st, 4, 1.2, 1);
        p.Obj_Pos_x[0] = 400;
        p.Obj_Pos_y[0] = 300 - p.Diameter[0] * 0.03;
        p.Obj_Pos_z[0] = 300;
        p.Obj_Rot_x[0] = p.Obj_Rot_y[0] = p.Obj_Rot_z[0] = 0;
    }
};

void BM_FitButton(benchmark::State& state) {
    WorkspaceBench b;
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.OvalPlan();
        b.st.mapping3d.FitResultList.clear();
        state.ResumeTiming();
        FitButtonClick(b.st, state.range(0) != 0);
        lines = b.st.mapping3d.FitResultList.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetLabel(state.range(0) ? "straight fits" : "two passes");
}

void BM_SnapshotRun(benchmark::State& state) {
    WorkspaceBench b;
    b.OvalPlan();
    convertto_Click(b.st);
    for (auto _ : state) Label52_Click(b.st);
}

}  // namespace

BENCHMARK(BM_FitButton)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SnapshotRun)->Unit(benchmark::kMillisecond);
