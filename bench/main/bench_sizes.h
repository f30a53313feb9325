#pragma once
// The suite runs each benchmark once to see that it still runs (STATION_BENCH_SMOKE set by
// ctest): benchmarks whose data take long to make then use only their smallest size.
#include <QtGlobal>

inline bool SmokeRun() { return !qEnvironmentVariableIsEmpty("STATION_BENCH_SMOKE"); }
