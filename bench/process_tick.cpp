// One second of a CUT run: the process timer's tick with its chart repaint, on the simulated
// controller with the motor delays at zero. It must stay far below the one-second tick.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/station.h"
#include "platform/sim/sim_controller.h"

namespace {

void BM_ProcessTickWithChartRepaint(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    st.core.MachineModel = 1;
    UpgradeRegister(st);
    LoadRegister(st);
    if (st.core.Cycle.Count == 0) WriteDefaultCycleFile(st);
    st.core.ControllerPort = 1;
    if (!OpenControllerLink(st)) {
        state.SkipWithError("the simulated controller did not open");
        return;
    }
    Auto_Form3& side = GetAuto_Form3(st);
    Auto_Form5& b = GetAuto_Form5(st);
    side.show();
    b.show();
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
    SetHeldRegisterText(st, 124, "36");  // PhotoNum: the chart keeps 20 rows
    GetAuto_form4(st).show();
    st.core.DelayNanosPerCount = 0;
    st.core.StartupDoneFlag = true;
    UseManualJobClock(st, QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(box == b.ModeCut);
    b.OpnCut->setCurrentIndex(0);
    // START refuses a job with nothing left to cut.
    side.Mic11->setText("1000000000");
    side.ZoetTimeVal_text->setText("20");
    side.FeedMotorVal_text->setText("0");
    BtnStart_Click(st);
    // AUTO ticked as well (CUT still rules the run): the chart is the diameter chart of 20 rows.
    b.ModeAuto->setChecked(true);
    // A job that does not end while it is timed; two minutes first, so the chart holds its rows.
    side.Mic11->setText("1000000000");
    side.ZoetTimeVal_text->setText("20");
    side.FeedMotorVal_text->setText("0");
    side.OfftimeVal->setText("3");
    // The line carries each second's feed before the next second (outside the timing).
    const auto carried = [&st] {
        while (!ControllerLineIdle(st)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 120; ++i) {
        AdvanceJobClock(st, 1);
        carried();
    }
    SimulatedController* sim = st.platform.SimController;
    for (auto _ : state) {
        st.bruting.ChartCounter = 5;
        AdvanceJobClock(st, 1);
        state.PauseTiming();
        carried();
        if (sim) sim->ClearLog();
        state.ResumeTiming();
    }
    if (b.ScAlt3->text() != "RUNNING") state.SkipWithError("the run ended while it was timed");
    state.counters["chart_rows"] = static_cast<double>(GetAuto_form4(st).Rows().size());
    BtnReset_Click(st);
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ProcessTickWithChartRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
