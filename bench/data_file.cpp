// A data file of saved stones: saving a stone into it (the whole duplicate check, then the
// write over the last record, which holds the same kapan, lot and serial) and searching it for a
// stone that is not there (every record read), at 10 000 records; and the save of a new stone
// into a data file of 1 000, 100 000 and 1 000 000 records with as many rows in the results
// database, beside its floor measured in the same iterations: a bare insert of the stone's row
// (its own transaction, on a connection of the benchmark's own to the same database file) plus
// one locked write of a 2008-byte record. The run's first save is measured apart: the station
// opens the data file as its start-up does (which builds the duplicate check's look-up off the
// event loop, keys_build_ms) and the operator's first save comes once that is done, into a backup
// folder that holds the twin and the file but for the last SinceLastBackup stones (the day
// before's). Its floor (first_per_floor) is a plain copy of the data file (copy_ms) plus a steady
// save. A further run's first save after a record of the copy was replaced in place, which makes
// a whole copy, is put beside the same floor (whole_per_floor). The save of a new stone right after
// another station appended a record to the file (SaveAfterAnotherStationsAppend), at the same
// sizes, beside the save as it was made before a file that only grew was followed by its new
// records alone (the look-up read whole again, as a new one reads it), in the same iterations:
// save_per_former, and the bytes of records each read (read_kb, former_read_kb). The 1 000 000
// case (a 2 GB data file) and the longer runs are made only with STATION_BENCH_FULL=1 in the
// environment, e.g.
//   STATION_BENCH_FULL=1 build/bench/bench_data_file --benchmark_filter=SaveNewStone
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "app/app_services.h"
#include "app/program_folder.h"
#include "base/record_file.h"
#include "base/result_record.h"
#include "core/station.h"
#include "main/bench_sizes.h"
#include "main/stone_files.h"
#include "records/backup_copy.h"
#include "records/data_file_keys.h"
#include "records/database_services.h"
#include "records/records_services.h"
#include "records/station_name.h"

namespace {

constexpr int Records = 10000;

// A station of a seeded program folder whose data file "stones" holds `records` stones, saving
// without asking.
class FilledDataFile {
public:
    explicit FilledDataFile(int records = Records) {
        SeedProgramFolder(folder_.path(), ShareFolder(), nullptr);
        WriteStones(folder_.path() + "/stones.dpf", records);
        st_ = std::make_unique<Station>(folder_.path(), Platform::CreateSimulated());
        WireStation(*st_);
        Station& st = *st_;
        st.definitions.FileDefinition.DataFileName = "stones";
        auto& g = st.definitions.GeneralSettings;
        g[44] = 1;  // no "Save ?"
        g[45] = 0;
        g[26] = 0;
        g[34] = 0;
    }
    Station& St() { return *st_; }
    // The backup folder holds a copy of the data file's first `records` records and of its twin,
    // with the owner file naming the data file and what its copy holds, as a run before this one
    // left them.
    void CopyToBackup(int64_t records) {
        QDir().mkpath(Path("zov"));
        QFile::copy(Path("DBF.MDB"), Path("stones.mdb"));
        QFile::copy(Path("DBF.MDB"), Path("zov/stones.MDB"));
        {
            QFile in(Path("stones.dpf")), out(Path("zov/stones.dpf"));
            in.open(QIODevice::ReadOnly);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            for (qint64 left = records * resultrec::RecordLength; left > 0;) {
                const QByteArray chunk = in.read(std::min<qint64>(left, qint64(1) << 24));
                if (chunk.isEmpty()) break;
                out.write(chunk);
                left -= chunk.size();
            }
        }
        const QString data = QFileInfo(Path("stones.dpf")).canonicalFilePath();
        const std::optional<records::CopyContent> held = records::ContentOf(Path("zov/stones.dpf"));
        QFile owner(Path("zov/stones.owner"));
        owner.open(QIODevice::WriteOnly | QIODevice::Truncate);
        owner.write((records::PlaceMark(data) + "\npath=" + data + "\nheld=" + (held ? held->Text() : QString()) +
                     "\nwritten=" + records::WrittenNow() + "\n")
                        .toUtf8());
    }
    ScriptedPrompts& Prompts() { return static_cast<ScriptedPrompts&>(*st_->platform.Ask); }
    QString Path(const QString& name) const { return folder_.path() + "/" + name; }
    qint64 Size() const { return QFile(Path("stones.dpf")).size(); }

    // The results database holds `rows` rows made by the database itself, in one statement.
    QString FillDatabase(int rows) { return ::FillDatabase(Path("DBases/Out.Mdb"), rows); }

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

// The stones saved since the backup copy of the last run was made.
constexpr int SinceLastBackup = 200;

// A new stone saved into a data file of state.range(0) records (and as many database rows);
// every iteration a stone of its own serial, so each is appended. The first save of the run is
// made before the timing and reported apart (first_save_ms, first_per_floor, first_per_save).
void BM_SaveNewStone(benchmark::State& state) {
    const int records = int(state.range(0));
    FilledDataFile data(records);
    if (const QString problem = data.FillDatabase(records); !problem.isEmpty()) {
        state.SkipWithError(problem.toStdString().c_str());
        return;
    }
    data.CopyToBackup(records - SinceLastBackup);
    Station& st = data.St();
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[3] = "BENCH", boxes[4] = "new", boxes[5] = "l1";
    int serial = 0;
    QElapsedTimer t;
    // Start-up opens the data file; the look-up is built while the operator measures.
    t.start();
    OpenResultDataFile(st);
    if (!st.records.DataFileKeysBuild) {
        state.SkipWithError("opening the data file built no look-up");
        return;
    }
    st.records.DataFileKeysBuild->Wait();
    const double buildSeconds = t.nsecsElapsed() / 1e9;
    boxes[6] = QString::number(++serial);
    t.start();
    SaveResultRecord(st);
    const double firstSeconds = t.nsecsElapsed() / 1e9;
    if (QFile(data.Path("zov/stones.dpf")).size() != qint64(records) * resultrec::RecordLength)
        state.SkipWithError("the backup is not the data file as the first save found it");
    // The first save's floor, beside the steady save: a plain copy of the data file as it stands.
    t.start();
    if (!QFile::copy(data.Path("stones.dpf"), data.Path("plain_copy.dpf")))
        state.SkipWithError("the plain copy failed");
    const double copySeconds = t.nsecsElapsed() / 1e9;
    QFile::remove(data.Path("plain_copy.dpf"));

    double saveSeconds = 0, floorSeconds = 0;
    {
        // The floor: the same database file through a connection of its own, a whole row
        // inserted in its own transaction, and one record written under its lock into a file of
        // the same folder.
        QSqlDatabase bare = QSqlDatabase::addDatabase("QSQLITE", "bench_bare");
        bare.setDatabaseName(data.Path("DBases/Out.Mdb"));
        bare.open();
        QSqlQuery insert(bare);
        ValuesWindow w;
        w.TxtEntries = boxes;
        QVariantList row = ValuesRowValues(st, w);
        QStringList marks;
        for (qsizetype i = 0; i < row.size(); ++i) marks << "?";
        insert.prepare("INSERT INTO \"Values0\" VALUES (" + marks.join(",") + ")");
        RecordFile scratch;
        scratch.Open(data.Path("floor.dpf"), resultrec::RecordLength, RecordFile::Mode::ReadWrite);
        const QByteArray record = st.records.ResultWriteBuffer.Bytes();
        qlonglong bareNumber = 0;  // below every number the station gives
        int64_t scratchNumber = 0;
        for (auto _ : state) {
            boxes[6] = QString::number(++serial);
            t.start();
            SaveResultRecord(st);
            saveSeconds += t.nsecsElapsed() / 1e9;
            row[0] = --bareNumber;
            for (qsizetype i = 0; i < row.size(); ++i) insert.bindValue(int(i), row[i]);
            t.start();
            if (!insert.exec()) state.SkipWithError(insert.lastError().text().toStdString().c_str());
            if (!scratch.Write(++scratchNumber, record)) state.SkipWithError("the floor's record write failed");
            floorSeconds += t.nsecsElapsed() / 1e9;
        }
        if (st.records.CurrentRecordNumber != records + serial)
            state.SkipWithError("the stones were not appended");
    }
    QSqlDatabase::removeDatabase("bench_bare");
    // The next run's first save after a record the copy holds was replaced in place: a whole copy.
    double wholeSeconds = 0;
    {
        RecordFile file;
        QByteArray record;
        if (!file.Open(data.Path("stones.dpf"), resultrec::RecordLength, RecordFile::Mode::ReadWrite) ||
            !file.Read(records / 2, record)) {
            state.SkipWithError("the data file could not be read back");
            return;
        }
        record[resultrec::RecordLength - 1] = record[resultrec::RecordLength - 1] == 'x' ? 'y' : 'x';
        file.Write(records / 2, record);
        const qint64 length = data.Size();
        auto next = std::make_unique<Station>(st.ProgramFolder(), Platform::CreateSimulated());
        WireStation(*next);
        next->definitions.FileDefinition = st.definitions.FileDefinition;
        next->definitions.GeneralSettings = st.definitions.GeneralSettings;
        next->records.Entry.TxtEntries = boxes;
        next->records.Entry.TxtEntries[6] = QString::number(++serial);
        OpenResultDataFile(*next);
        if (next->records.DataFileKeysBuild) next->records.DataFileKeysBuild->Wait();
        t.start();
        SaveResultRecord(*next);
        wholeSeconds = t.nsecsElapsed() / 1e9;
        if (QFile(data.Path("zov/stones.dpf")).size() != length)
            state.SkipWithError("the whole backup is not the data file as the first save found it");
    }
    const double n = double(state.iterations());
    state.counters["keys_build_ms"] = buildSeconds * 1000;
    state.counters["first_save_ms"] = firstSeconds * 1000;
    state.counters["save_ms"] = saveSeconds / n * 1000;
    state.counters["floor_ms"] = floorSeconds / n * 1000;
    state.counters["save_per_floor"] = saveSeconds / floorSeconds;
    state.counters["copy_ms"] = copySeconds * 1000;
    state.counters["first_per_floor"] = firstSeconds / (copySeconds + saveSeconds / n);
    state.counters["first_per_save"] = firstSeconds / (saveSeconds / n);
    state.counters["whole_first_ms"] = wholeSeconds * 1000;
    state.counters["whole_per_floor"] = wholeSeconds / (copySeconds + saveSeconds / n);
}
bool Full() { return !qEnvironmentVariableIsEmpty("STATION_BENCH_FULL"); }
void SaveSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000);
    if (!SmokeRun()) b->Arg(100000);
    if (Full()) b->Arg(1000000);
    b->ArgName("records")->Iterations(Full() ? 20 : 3);
}
BENCHMARK(BM_SaveNewStone)->Apply(SaveSizes)->Unit(benchmark::kMillisecond);

// Another station appends a stone to the data file, as its save does: one record after the last,
// under the file's lock.
bool AppendAsAnotherStation(const QString& path, int serial) {
    RecordFile file;
    if (!file.Open(path, resultrec::RecordLength, RecordFile::Mode::ReadWrite)) return false;
    RecordFile::FileLock lock(file);
    if (!lock.Locked()) return false;
    ResultRecord r;
    r.SetCut7(0, u"OTHER");
    r.SetCut7(1, u"L1");
    r.SetCut7(2, QString::number(serial));
    r.SetCut7(92, QString::number(file.Count() + 1));
    return file.Write(file.Count() + 1, r.Bytes());
}

// A new stone saved into a data file of state.range(0) records right after another station
// appended one; then, in the same iteration, the same after the look-up was dropped, so that the
// save reads the whole file as it did at every change of the file before (former_ms).
void BM_SaveAfterAnotherStationsAppend(benchmark::State& state) {
    const int records = int(state.range(0));
    FilledDataFile data(records);
    Station& st = data.St();
    auto& boxes = st.records.Entry.TxtEntries;
    boxes[3] = "BENCH", boxes[4] = "new", boxes[5] = "l1";
    int serial = 0, otherSerial = 0;
    // The run's first save (with its backup of the data file) comes before the timing.
    OpenResultDataFile(st);
    boxes[6] = QString::number(++serial);
    SaveResultRecord(st);
    if (!st.records.DataFileKeys || st.records.CurrentRecordNumber != records + 1) {
        state.SkipWithError("the first save did not append the stone");
        return;
    }
    double saveSeconds = 0, formerSeconds = 0;
    double readBytes = 0, formerReadBytes = 0;
    QElapsedTimer t;
    // One save, after another station's append; the bytes its look-up read.
    auto saveAfterAppend = [&](bool former, double& seconds, double& read) {
        state.PauseTiming();
        if (!AppendAsAnotherStation(data.Path("stones.dpf"), ++otherSerial))
            state.SkipWithError("the other station's append failed");
        boxes[6] = QString::number(++serial);
        const int64_t before = former ? 0 : st.records.DataFileKeys->BytesRead();
        state.ResumeTiming();
        t.start();
        if (former) st.records.DataFileKeys.reset();
        SaveResultRecord(st);
        seconds += t.nsecsElapsed() / 1e9;
        read += double(st.records.DataFileKeys->BytesRead() - before);
    };
    for (auto _ : state) {
        saveAfterAppend(false, saveSeconds, readBytes);
        saveAfterAppend(true, formerSeconds, formerReadBytes);
    }
    if (st.records.CurrentRecordNumber != records + serial + otherSerial || !data.Prompts().History.empty())
        state.SkipWithError("the stones were not appended");
    const double n = double(state.iterations());
    state.counters["save_ms"] = saveSeconds / n * 1000;
    state.counters["former_ms"] = formerSeconds / n * 1000;
    state.counters["save_per_former"] = saveSeconds / formerSeconds;
    state.counters["read_kb"] = readBytes / n / 1024;
    state.counters["former_read_kb"] = formerReadBytes / n / 1024;
}
void AppendSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000);
    if (!SmokeRun()) b->Arg(100000);
    if (Full()) b->Arg(1000000);
    b->ArgName("records")->Iterations(Full() ? 10 : 3);
}
BENCHMARK(BM_SaveAfterAnotherStationsAppend)->Apply(AppendSizes)->Unit(benchmark::kMillisecond);

}  // namespace
