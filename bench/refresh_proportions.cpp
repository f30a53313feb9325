// One proportion refresh with the side panel shown: it runs on every changed encoder frame.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/station.h"
#include "stonemodel/stonemodel_services.h"

namespace {

void BM_RefreshProportionsPanelShown(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    InitTextTables(st);
    SetPlanStartupDefaults(st, 768);
    st.definitions.PixelsPerMm = 100;
    st.core.MachineModel = 1;
    st.core.XLinePosition = 500;
    st.core.StartupDoneFlag = true;
    auto& p = st.stonemodel.Plans;
    p.Diameter[0] = 500;
    GetAuto_Form3(st).show();
    QCoreApplication::processEvents();
    double angle = 0;
    for (auto _ : state) {
        // A new encoder angle each time, as the frames of a turning stone bring.
        angle += 0.9;
        if (angle > 180) angle -= 360;
        st.core.EncoderAngle = angle;
        RefreshProportions(st);
        benchmark::DoNotOptimize(st.stonemodel.Panel);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RefreshProportionsPanelShown)->Unit(benchmark::kMicrosecond);

}  // namespace
