// One pack of the working state into the result record (with "out.txt") and one read-back.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/app_services.h"
#include "../tests/records/record_fixture.h"
#include "app/program_folder.h"
#include "records/records_services.h"

namespace {

struct BenchStation {
    QTemporaryDir Folder;
    std::unique_ptr<Station> St;
    BenchStation() {
        SeedProgramFolder(Folder.path(), ShareFolder(), nullptr);
        St = std::make_unique<Station>(Folder.path(), Platform::CreateSimulated());
        WireStation(*St);
        fixtures::SetRecordStone(*St);
    }
};

void BM_PackResultRecordWithTextFile(benchmark::State& state) {
    BenchStation b;
    for (auto _ : state) {
        PackResultRecord(*b.St);
        benchmark::DoNotOptimize(b.St->records.ResultWriteBuffer.Bytes().data());
    }
}
BENCHMARK(BM_PackResultRecordWithTextFile)->Unit(benchmark::kMicrosecond);

void BM_UnpackResultRecord(benchmark::State& state) {
    BenchStation b;
    PackResultRecord(*b.St);
    const QByteArray record = b.St->records.ResultWriteBuffer.Bytes();
    for (auto _ : state) {
        UnpackResultBytes(*b.St, record);
        benchmark::DoNotOptimize(b.St->stonemodel.Plans.Diameter[0]);
    }
}
BENCHMARK(BM_UnpackResultRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
