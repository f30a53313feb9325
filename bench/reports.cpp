// The optimize list filled from 100 proportion sets (each: two refreshes and the auto-plan, and
// a list row), and the standard report's load (grading and filling every cell).
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/station.h"
#include "mapping3d/auto_form19.h"
#include "reports/report_windows.h"
#include "stonemodel/stonemodel_services.h"

namespace {

void MeasuredRound(Station& st) {
    InitTextTables(st);
    SetPlanStartupDefaults(st, 768);
    st.definitions.PixelsPerMm = 100;
    st.core.XLinePosition = 500;
    st.core.StartupDoneFlag = true;
    st.stonemodel.Plans.Diameter[0] = 520;
    auto& s = st.measurement.Stats;
    s.Dia_Mean = 520, s.Dia_Min = 515, s.Dia_Max = 525;
    st.stonemodel.UsableHeight = 322;
}

void BM_OptimizeListFill100Rows(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    MeasuredRound(st);
    QDir().mkpath(st.FilePath("DBases"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-optimize");
        db.setDatabaseName(st.FilePath("DBases/Optimize.mdb"));
        db.open();
        QSqlQuery q(db);
        q.exec("CREATE TABLE OPTIMIZE (\"table\" REAL, crown REAL, Pavilion REAL, Girdle REAL)");
        db.transaction();
        for (int i = 0; i < 100; ++i) {
            q.prepare("INSERT INTO OPTIMIZE VALUES (?, ?, ?, ?)");
            q.addBindValue(53 + (i % 8));
            q.addBindValue(33 + 0.1 * (i % 20));
            q.addBindValue(40.5 + 0.05 * (i % 15));
            q.addBindValue(2 + 0.1 * (i % 16));
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-optimize");
    Auto_Form19& w = st.windows.Get<Auto_Form19>(st);
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w.Grid->setRowCount(0);
        w.n = 1;
        w.BtnOpti_Click();
        benchmark::DoNotOptimize(w.Grid->rowCount());
    }
    if (w.Grid->rowCount() != 100) state.SkipWithError("the list did not get 100 rows");
}
BENCHMARK(BM_OptimizeListFill100Rows)->Unit(benchmark::kMillisecond);

void BM_StandardReportLoad(benchmark::State& state) {
    QTemporaryDir folder;
    Station st(folder.path(), Platform::CreateSimulated());
    WireStation(st);
    MeasuredRound(st);
    solan1& w = st.windows.Get<solan1>(st);
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w.Load();
        benchmark::DoNotOptimize(w.field[4]->text());
    }
}
BENCHMARK(BM_StandardReportLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
