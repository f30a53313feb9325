// A data file of 10 000 saved stones: saving a stone into it (the whole duplicate check, then the
// write over the last record, which holds the same kapan, lot and serial) and searching it for a
// stone that is not there (every record read).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/program_folder.h"
#include "base/result_record.h"
#include "core/station.h"
#include "records/records_services.h"

namespace {

constexpr int Records = 10000;

class FilledDataFile {
public:
    FilledDataFile() {
        SeedProgramFolder(folder_.path(), ShareFolder(), nullptr);
        QByteArray all;
        all.reserve(Records * resultrec::RecordLength);
        ResultRecord r;
        for (int i = 1; i <= Records; ++i) {
            r.SetCut7(0, QString("K%1").arg(i / 100));
            r.SetCut7(1, u"L1");
            r.SetCut7(2, QString::number(i));
            r.SetCut7(92, QString::number(i));
            all += r.Bytes();
        }
        QFile f(folder_.path() + "/stones.dpf");
        f.open(QIODevice::WriteOnly);
        f.write(all);
        f.close();
        st_ = std::make_unique<Station>(folder_.path(), Platform::CreateSimulated());
        Station& st = *st_;
        st.definitions.FileDefinition.DataFileName = "stones";
        auto& g = st.definitions.GeneralSettings;
        g[44] = 1;  // no "Save ?"
        g[45] = 0;
        g[26] = 0;
        g[34] = 0;
    }
    Station& St() { return *st_; }
    ScriptedPrompts& Prompts() { return static_cast<ScriptedPrompts&>(*st_->platform.Ask); }
    qint64 Size() const { return QFile(folder_.path() + "/stones.dpf").size(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<Station> st_;
};

void BM_SaveIntoTenThousandRecords(benchmark::State& state) {
    FilledDataFile data;
    Station& st = data.St();
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[4] = QString("k%1").arg(Records / 100), boxes[5] = "l1", boxes[6] = QString::number(Records);
    data.Prompts().Default = PromptAnswer::Yes;  // "Already Exists!!": replace it
    for (auto _ : state) {
        data.Prompts().History.clear();
        SaveResultRecord(st);
    }
    if (st.records.CurrentRecordNumber != Records || data.Size() != Records * resultrec::RecordLength)
        state.SkipWithError("the stone did not replace the last record");
}
BENCHMARK(BM_SaveIntoTenThousandRecords)->Unit(benchmark::kMillisecond);

void BM_SearchTenThousandRecords(benchmark::State& state) {
    FilledDataFile data;
    Station& st = data.St();
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[4] = "absent", boxes[5] = "l1", boxes[6] = "7";
    for (auto _ : state) {
        data.Prompts().History.clear();
        FindResultRecord(st);
    }
    if (data.Prompts().History.size() != 1 || data.Prompts().History[0].Text != "not Found!")
        state.SkipWithError("the search offered a record");
}
BENCHMARK(BM_SearchTenThousandRecords)->Unit(benchmark::kMillisecond);

}  // namespace
