// Start-up of a station whose settings files are damaged, as the operator waits for it: a new
// program folder, and one with a 10 MB register, a layout of huge sizes and an empty "PLN"
// (the register kept aside and replaced, the files named in one message).
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/program_folder.h"
#include "core/core_services.h"
#include "core/station.h"
#include "app/app_services.h"
#include "main/bench_sizes.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray TenMegabytesOfShortLines() {
    const QByteArray line = "[ 7  ] OFF_TIME~1\r\n";
    QByteArray b;
    while (b.size() < 10 * 1024 * 1024) b += line;
    return b;
}

void BM_StartUp(benchmark::State& state) {
    const bool damaged = state.range(0) != 0;
    const QByteArray bigRegister = TenMegabytesOfShortLines();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        SeedProgramFolder(folder.path(), ShareFolder(), nullptr);
        if (damaged) {
            Write(folder.filePath("System/Regis.OVK"), bigRegister);
            Write(folder.filePath("winpos.txt"), "\"main1\",0,0,1e300,1e300\r\n");
            Write(folder.filePath("PLN"), QByteArray());
        }
        auto st = std::make_unique<Station>(folder.path(), Platform::CreateSimulated());
        WireStation(*st);
        state.ResumeTiming();
        LoadMainWindow(*st);
        state.PauseTiming();
        UnloadMainWindow(*st);
        st.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("damaged")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeRun() ? 1 : 5);

}  // namespace
