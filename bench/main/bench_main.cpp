// The one main() of every benchmark program: a Qt application (offscreen unless a platform is
// named) around Google Benchmark's runner.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "app/station_application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    StationApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
