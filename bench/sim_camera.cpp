// One 768 x 576 picture of the simulated camera, and its BMP file image.
#include <benchmark/benchmark.h>

#include "platform/bmp.h"
#include "platform/sim/sim_camera.h"

namespace {

void BM_RenderRoundStone(benchmark::State& state) {
    SimulatedCamera cam;
    double angle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cam.Render(angle));
        angle += 1;
    }
}
BENCHMARK(BM_RenderRoundStone)->Unit(benchmark::kMillisecond);

void BM_RenderTiltedOvalOffAxis(benchmark::State& state) {
    SimulatedCamera cam;
    SimStone stone;
    stone.SecondDiameter = 300;
    stone.OffsetX = 30;
    stone.TiltDeg = 4;
    stone.TiltDirectionDeg = 20;
    cam.SetStone(stone);
    double angle = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cam.Render(angle));
        angle += 1;
    }
}
BENCHMARK(BM_RenderTiltedOvalOffAxis)->Unit(benchmark::kMillisecond);

void BM_EncodeBmp(benchmark::State& state) {
    SimulatedCamera cam;
    const QImage frame = cam.Render(0);
    for (auto _ : state) benchmark::DoNotOptimize(EncodeBmp24(frame));
}
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMillisecond);

}  // namespace
