// The results database with 10 000, 100 000 and 1 000 000 rows: writing a stone's row (the last
// step of every save) beside a bare insert of the same row on an open connection of its own
// (same table, same file, same synchronous setting), and finding the rows of a kapan, and of a
// lot and serial, on SQLite and on PostgreSQL (100 000 rows). The write's counters give both
// times and their ratio, measured in the same iterations.
// The key's cost per written row: a bulk fill of the table with the rows' key index beside one
// without it (the anchor), for the index of the key's outlines, of the key's starts, of the
// former rule by every letter and of the ASCII rule before it, and the build of each index beside
// the ASCII rule's. A save on a table of the previous version (its key index) beside one on the
// station's own table.
// PostgreSQL needs a server: run under scripts/pg-test-server.sh, e.g.
//   bash -c '. scripts/pg-test-server.sh && pg_test_start && build/bench/bench_values_database; pg_test_stop'
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlField>
#include <QDate>
#include <QTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>

#include "app/app_services.h"
#include "app/program_folder.h"
#include "core/station.h"
#include "main/bench_sizes.h"
#include "records/database_services.h"
#include "records/stone_key.h"
#include "records/values_statements.h"

namespace {

constexpr int Kapans = 1000;  // a kapan every 1000 rows

QString PgPassword() {
    QFile f(qEnvironmentVariable("STATION_TEST_PGPASSFILE"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed().section(':', 4) : QString();
}

// A program folder whose results database holds the rows asked for.
class FilledDatabase {
public:
    FilledDatabase(bool postgres, int rows) : postgres_(postgres), rows_(rows) {
        SeedProgramFolder(folder_.path(), ShareFolder(), nullptr);
        if (postgres_) {
            if (qEnvironmentVariableIsEmpty("STATION_TEST_PGPORT")) {
                problem_ = "no PostgreSQL server: run under scripts/pg-test-server.sh";
                return;
            }
            database_ = "bench_" + QUuid::createUuid().toString(QUuid::Id128);
            Admin("CREATE DATABASE " + database_ + " TEMPLATE " +
                  qEnvironmentVariable("STATION_TEST_PGTEMPLATE"));
            QFile ini(folder_.path() + "/station.ini");
            ini.open(QIODevice::WriteOnly);
            ini.write(QString("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\n")
                          .arg(qEnvironmentVariable("STATION_TEST_PGHOST"),
                               qEnvironmentVariable("STATION_TEST_PGPORT"), database_,
                               qEnvironmentVariable("STATION_TEST_PGUSER"))
                          .toUtf8());
            ini.close();
            // The server's password through the user's pgpass file.
            qputenv("PGPASSFILE", qgetenv("STATION_TEST_PGPASSFILE"));
        }
        Fill();
        st_ = std::make_unique<Station>(folder_.path(), Platform::CreateSimulated());
        WireStation(*st_);
    }
    ~FilledDatabase() {
        st_.reset();
        if (postgres_ && !database_.isEmpty())
            Admin("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }
    const QString& Problem() const { return problem_; }
    Station& St() { return *st_; }
    int Rows() const { return rows_; }
    // A connection of the benchmark's own to the database.
    QSqlDatabase Bare() { return Connection("bench_bare", database_); }
    void EndBare() { QSqlDatabase::removeDatabase("bench_bare"); }

private:
    QSqlDatabase Connection(const QString& name, const QString& database) {
        QSqlDatabase db = QSqlDatabase::addDatabase(postgres_ ? "QPSQL" : "QSQLITE", name);
        if (postgres_) {
            db.setHostName(qEnvironmentVariable("STATION_TEST_PGHOST"));
            db.setPort(qEnvironmentVariableIntValue("STATION_TEST_PGPORT"));
            db.setUserName(qEnvironmentVariable("STATION_TEST_PGUSER"));
            db.setPassword(PgPassword());
            db.setDatabaseName(database);
        } else {
            db.setDatabaseName(folder_.path() + "/DBases/Out.Mdb");
        }
        if (!db.open()) problem_ = db.lastError().text();
        return db;
    }
    void Admin(const QString& statement) {
        {
            QSqlDatabase db = Connection("bench_admin", "postgres");
            QSqlQuery(db).exec(statement);
        }
        QSqlDatabase::removeDatabase("bench_admin");
    }
    // The rows made by the database itself, in one statement.
    void Fill() {
        {
            QSqlDatabase db = Connection("bench_fill", database_);
            const QString values =
                "i, 'STONES01', 'K' || (i % 1000), CAST(i % 37 AS TEXT), CAST(i / 1000 AS TEXT), 'ACME', "
                "'0.1830', '6.41'";
            const QString columns =
                "(\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\", \"COMPANY\", "
                "\"Weight\", \"DIAMETER_AVG\")";
            QSqlQuery q(db);
            const QString fill =
                postgres_
                    ? "INSERT INTO \"Values0\" " + columns + " SELECT " + values +
                          QString(" FROM generate_series(1, %1) AS i").arg(rows_)
                    : "INSERT INTO \"Values0\" " + columns +
                          QString(
                              " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "SELECT ")
                              .arg(rows_) +
                          values + " FROM n";
            if (!q.exec(fill)) problem_ = q.lastError().text();
            if (postgres_) QSqlQuery(db).exec("ANALYZE \"Values0\"");
        }
        QSqlDatabase::removeDatabase("bench_fill");
    }

    bool postgres_;
    int rows_;
    QTemporaryDir folder_;
    QString database_;
    QString problem_;
    std::unique_ptr<Station> st_;
};

// The filled database of the benchmark's engine (argument 0 SQLite, 1 PostgreSQL) and size
// (argument 1); none, and the benchmark skipped, when it cannot be had.
std::unique_ptr<FilledDatabase> Prepare(benchmark::State& state) {
    auto db = std::make_unique<FilledDatabase>(state.range(0) == 1, int(state.range(1)));
    if (db->Problem().isEmpty()) return db;
    state.SkipWithError(db->Problem().toStdString().c_str());
    return nullptr;
}

// The station's write of a new row, and in the same iteration a bare insert of a whole row
// (every column bound) with a statement prepared once on an open connection.
void BM_WriteNewRow(benchmark::State& state) {
    const auto db = Prepare(state);
    if (!db) return;
    double writeSeconds = 0, bareSeconds = 0;
    {
        QSqlDatabase bare = db->Bare();
        QSqlQuery insert(bare);
        QStringList marks;
        for (int i = 0; i < 78; ++i) marks << "?";
        insert.prepare("INSERT INTO \"Values0\" VALUES (" + marks.join(",") + ")");
        // A value of each column's own type: PostgreSQL types its dates, times and numbers.
        const QSqlRecord columns = bare.record("Values0");
        QVariantList row;
        for (int i = 0; i < 78; ++i) {
            const QMetaType::Type type = QMetaType::Type(columns.field(i).metaType().id());
            switch (type) {
                case QMetaType::QDate: row << QDate(2026, 12, 14); break;
                case QMetaType::QTime: row << QTime(12, 0); break;
                case QMetaType::Int:
                case QMetaType::LongLong: row << 1; break;
                case QMetaType::Double: row << 0.183; break;
                default: row << (i == 4 ? QString("KB") : QString("0.1830"));
            }
        }
        // Below every row number the station gives (it numbers on from the highest).
        qlonglong bareNumber = 0;
        int serial = 0;
        QElapsedTimer t;
        for (auto _ : state) {
            ValuesWindow w;
            w.TxtEntries[3] = "BENCH";
            w.TxtEntries[4] = "KB";
            w.TxtEntries[5] = "1";
            w.TxtEntries[6] = QString::number(++serial);
            t.start();
            if (!WriteValuesRecord(db->St(), w)) state.SkipWithError("the write failed");
            writeSeconds += t.nsecsElapsed() / 1e9;
            insert.bindValue(0, --bareNumber);
            for (int i = 1; i < 78; ++i) insert.bindValue(i, row[i]);
            t.start();
            if (!insert.exec()) state.SkipWithError(insert.lastError().text().toStdString().c_str());
            bareSeconds += t.nsecsElapsed() / 1e9;
        }
    }
    db->EndBare();
    const double n = double(state.iterations());
    state.counters["write_ms"] = writeSeconds / n * 1000;
    state.counters["bare_insert_ms"] = bareSeconds / n * 1000;
    state.counters["write_per_bare"] = writeSeconds / bareSeconds;
}

void BM_FindKapan(benchmark::State& state) {
    const auto db = Prepare(state);
    if (!db) return;
    int k = 0;
    for (auto _ : state) {
        const QStringList rows = FindValuesRecords(db->St(), QString("k%1").arg(++k % Kapans), "", "");
        if (rows.size() != db->Rows() / Kapans) state.SkipWithError("wrong number of rows found");
    }
}

void BM_FindLotAndSerial(benchmark::State& state) {
    const auto db = Prepare(state);
    if (!db) return;
    int k = 0;
    for (auto _ : state) {
        ++k;
        benchmark::DoNotOptimize(
            FindValuesRecords(db->St(), "", QString::number(k % 37), QString::number(k % 99)));
    }
}

// The columns of a key index by a rule.
QString KeyIndexColumns(const std::function<QString(const QString&)>& key) {
    return "(lower(\"FILE_NO\"), " + key("\"KAPAN_NO\"") + ", " + key("\"lot_no\"") + ", " +
           key("\"SERIAL_NO\"") + ")";
}

// Filling an empty table with rows (every fifth with an accented kapan) in one statement, without a
// key index and with each rule's, and building each index over the filled table.
void BM_KeyIndexCost(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    const int rows = int(state.range(1));
    const auto db = std::make_unique<FilledDatabase>(postgres, 0);
    if (!db->Problem().isEmpty()) return state.SkipWithError(db->Problem().toStdString().c_str());
    const std::vector<std::pair<const char*, QString>> indexes = {
        {"none", QString()},
        {"ascii", KeyIndexColumns([](const QString& c) { return records::AsciiKeyOf(c); })},
        {"every_letter",
         KeyIndexColumns([&](const QString& c) { return records::EveryLetterKeyOf(c, postgres); })},
        {"key_start", KeyIndexColumns([&](const QString& c) { return records::KeyStartOf(c, postgres); })},
        {"key_marks", KeyIndexColumns([&](const QString& c) { return records::KeyMarksOf(c, postgres); })},
    };
    std::map<std::string, double> fill, build;
    {
        QSqlDatabase bare = db->Bare();
        QSqlQuery q(bare);
        for (const records::ValuesIndex& index : records::ValuesIndexes(postgres))
            q.exec(QString("DROP INDEX IF EXISTS \"%1\"").arg(index.Name));
        q.exec("DROP INDEX IF EXISTS \"Values0_KeyStart\"");
        const QString values =
            "i, 'STONES01', 'K' || (i % 1000) || CASE WHEN i % 5 = 0 THEN 'é' ELSE '' END, "
            "CAST(i % 37 AS TEXT), 'S' || CAST(i / 1000 AS TEXT), 'ACME'";
        const QString columns =
            "(\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\", \"COMPANY\")";
        const QString insert =
            postgres
                ? QString("INSERT INTO \"Values0\" %1 SELECT %2 FROM generate_series(1, %3) AS i")
                      .arg(columns, values)
                      .arg(rows)
                : QString(
                      "INSERT INTO \"Values0\" %1 WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                      "FROM n WHERE i < %3) SELECT %2 FROM n")
                      .arg(columns, values)
                      .arg(rows);
        auto run = [&](const QString& sql) {
            if (!q.exec(sql))
                state.SkipWithError((sql.left(60) + ": " + q.lastError().text()).toStdString().c_str());
        };
        // A fill before those timed: the first one reads the engine's code and pages in.
        run(postgres ? "TRUNCATE \"Values0\"" : "DELETE FROM \"Values0\"");
        run(insert);
        QElapsedTimer t;
        for (auto _ : state) {
            for (const auto& [name, columnsOf] : indexes) {
                run(postgres ? "TRUNCATE \"Values0\"" : "DELETE FROM \"Values0\"");
                run("DROP INDEX IF EXISTS bench_key");
                if (!columnsOf.isEmpty()) run("CREATE INDEX bench_key ON \"Values0\" " + columnsOf);
                t.start();
                run(insert);
                fill[name] += t.nsecsElapsed() / 1e6;
                if (columnsOf.isEmpty()) continue;
                run("DROP INDEX bench_key");
                t.start();
                run("CREATE INDEX bench_key ON \"Values0\" " + columnsOf);
                build[name] += t.nsecsElapsed() / 1e6;
            }
        }
        run("DROP INDEX IF EXISTS bench_key");
    }
    db->EndBare();
    const double n = double(state.iterations());
    for (const auto& [name, ms] : fill) {
        state.counters["fill_" + name + "_ms"] = ms / n;
        state.counters["fill_" + name + "_per_none"] = ms / fill["none"];
        // The key's cost a row, in microseconds, beside the fill without it.
        state.counters["us_a_row_" + name] = (ms - fill["none"]) / n * 1000 / rows;
    }
    for (const auto& [name, ms] : build) state.counters["build_" + name + "_per_ascii"] = ms / build["ascii"];
}

void KeySizes(benchmark::internal::Benchmark* b) {
    const bool smoke = SmokeRun();
    b->Args({0, smoke ? 10000 : 1000000});
    if (!qEnvironmentVariableIsEmpty("STATION_TEST_PGPORT")) b->Args({1, smoke ? 10000 : 1000000});
}
BENCHMARK(BM_KeyIndexCost)->Apply(KeySizes)->Unit(benchmark::kMillisecond)->Iterations(1);

// A save of a new stone on a table of 20 001 rows as the previous version made it (its key index
// "Values0_RowKey", folding every letter in SQL; the station leaves its own to the administrator
// at that size) beside one on the station's own table of the same rows (the anchor), and one on
// a table with no key index at all (every look-up reads the whole table), in the same iterations.
void BM_SaveOnPreviousVersionsTable(benchmark::State& state) {
    const bool postgres = state.range(0) == 1;
    const int rows = int(state.range(1));
    enum Table { Own, Previous, NoKey };
    const char* const names[] = {"own", "previous", "no_key"};
    std::unique_ptr<FilledDatabase> dbs[3];
    for (int t = Own; t <= NoKey; ++t) {
        dbs[t] = std::make_unique<FilledDatabase>(postgres, rows);
        if (!dbs[t]->Problem().isEmpty()) return state.SkipWithError(dbs[t]->Problem().toStdString().c_str());
        if (t == Own) continue;
        std::string failed;
        {
            QSqlDatabase bare = dbs[t]->Bare();
            QSqlQuery q(bare);
            for (const char* name : {"Values0_KeyMarks", "Values0_KeyStart"})
                q.exec(QString("DROP INDEX IF EXISTS \"%1\"").arg(name));
            if (t == Previous && !q.exec("CREATE INDEX \"Values0_RowKey\" ON \"Values0\" " +
                                         KeyIndexColumns([&](const QString& c) {
                                             return records::EveryLetterKeyOf(c, postgres);
                                         })))
                failed = ("the index could not be made: " + q.lastError().text() + " " +
                          dbs[t]->Problem())
                             .toStdString();
            if (postgres) q.exec("ANALYZE \"Values0\"");
        }
        dbs[t]->EndBare();
        // The benchmark library keeps the text's address: it lives as long as the run.
        static std::string told;
        if (!failed.empty()) return state.SkipWithError((told = failed).c_str());
    }
    int serial = 0;
    auto save = [&](Station& st) {
        ValuesWindow w;
        w.TxtEntries[3] = "BENCH";
        w.TxtEntries[4] = "KB";
        w.TxtEntries[5] = "1";
        w.TxtEntries[6] = QString::number(++serial);
        if (!WriteValuesRecord(st, w)) state.SkipWithError("the write failed");
    };
    // The connections open (and the missing index is told) before the timing.
    for (auto& db : dbs) save(db->St());
    double seconds[3] = {0, 0, 0};
    QElapsedTimer t;
    for (auto _ : state) {
        for (int i = Own; i <= NoKey; ++i) {
            t.start();
            save(dbs[i]->St());
            seconds[i] += t.nsecsElapsed() / 1e9;
        }
    }
    const double n = double(state.iterations());
    for (int i = Own; i <= NoKey; ++i) {
        state.counters[std::string("save_") + names[i] + "_ms"] = seconds[i] / n * 1000;
        state.counters[std::string("save_") + names[i] + "_per_own"] = seconds[i] / seconds[Own];
    }
}
void PreviousVersionSizes(benchmark::internal::Benchmark* b) {
    b->Args({0, 20001});
    if (!qEnvironmentVariableIsEmpty("STATION_TEST_PGPORT")) b->Args({1, 20001});
}
BENCHMARK(BM_SaveOnPreviousVersionsTable)->Apply(PreviousVersionSizes)->Unit(benchmark::kMillisecond);

// Arguments: 0 SQLite, 1 PostgreSQL (only when a test server is named), and the rows.
// A smoke run of the suite takes only 10 000 rows.
void Sizes(benchmark::internal::Benchmark* b) {
    const bool smoke = SmokeRun();
    for (int rows : {10000, 100000, 1000000})
        if (!smoke || rows == 10000) b->Args({0, rows});
    if (!qEnvironmentVariableIsEmpty("STATION_TEST_PGPORT")) b->Args({1, smoke ? 10000 : 100000});
}
void FindSizes(benchmark::internal::Benchmark* b) {
    const int rows = SmokeRun() ? 10000 : 100000;
    b->Args({0, rows});
    if (!qEnvironmentVariableIsEmpty("STATION_TEST_PGPORT")) b->Args({1, rows});
}
BENCHMARK(BM_WriteNewRow)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKapan)->Apply(FindSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLotAndSerial)->Apply(FindSizes)->Unit(benchmark::kMillisecond);

}  // namespace
