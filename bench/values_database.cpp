// The results database with 100 000 rows: writing a stone's row (the last step of every save) and
// finding the rows of a kapan, and of a lot and serial, on SQLite and on PostgreSQL.
// PostgreSQL needs a server: run under scripts/pg-test-server.sh, e.g.
//   bash -c '. scripts/pg-test-server.sh && pg_test_start && build/bench/bench_values_database; pg_test_stop'
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

#include "app/program_folder.h"
#include "core/station.h"
#include "records/database_services.h"

namespace {

constexpr int Rows = 100000;
constexpr int Kapans = 1000;  // 100 rows a kapan

QString PgPassword() {
    QFile f(qEnvironmentVariable("STATION_TEST_PGPASSFILE"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed().section(':', 4) : QString();
}

// A program folder whose results database holds Rows rows.
class FilledDatabase {
public:
    explicit FilledDatabase(bool postgres) : postgres_(postgres) {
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
    }
    ~FilledDatabase() {
        st_.reset();
        if (postgres_ && !database_.isEmpty())
            Admin("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }
    const QString& Problem() const { return problem_; }
    Station& St() { return *st_; }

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
    void Fill() {
        {
            QSqlDatabase db = Connection("bench_fill", database_);
            db.transaction();
            QSqlQuery q(db);
            q.prepare(
                "INSERT INTO \"Values0\" (\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"lot_no\", "
                "\"SERIAL_NO\", "
                "\"COMPANY\", \"Weight\", \"DIAMETER_AVG\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            QVariantList numbers, files, kapans, lots, serials, companies, weights, diameters;
            for (int i = 1; i <= Rows; ++i) {
                numbers << QVariant::fromValue<qlonglong>(i);
                files << "STONES01";
                kapans << QString("K%1").arg(i % Kapans);
                lots << QString::number(i % 37);
                serials << QString::number(i / Kapans);
                companies << "ACME";
                weights << "0.1830";
                diameters << "6.41";
            }
            for (const QVariantList* column :
                 {&numbers, &files, &kapans, &lots, &serials, &companies, &weights, &diameters})
                q.addBindValue(*column);
            if (!q.execBatch()) problem_ = q.lastError().text();
            db.commit();
            if (postgres_) QSqlQuery(db).exec("ANALYZE \"Values0\"");
        }
        QSqlDatabase::removeDatabase("bench_fill");
    }

    bool postgres_;
    QTemporaryDir folder_;
    QString database_;
    QString problem_;
    std::unique_ptr<Station> st_;
};

// The filled database of the benchmark's engine (argument 0 SQLite, 1 PostgreSQL); none, and the
// benchmark skipped, when it cannot be had.
std::unique_ptr<FilledDatabase> Prepare(benchmark::State& state) {
    auto db = std::make_unique<FilledDatabase>(state.range(0) == 1);
    if (db->Problem().isEmpty()) return db;
    state.SkipWithError(db->Problem().toStdString().c_str());
    return nullptr;
}

void BM_WriteNewRow(benchmark::State& state) {
    const auto db = Prepare(state);
    if (!db) return;
    int serial = 0;
    for (auto _ : state) {
        ValuesWindow w;
        w.TxtEntries[3] = "BENCH";
        w.TxtEntries[4] = "KB";
        w.TxtEntries[5] = "1";
        w.TxtEntries[6] = QString::number(++serial);
        if (!WriteValuesRecord(db->St(), w)) state.SkipWithError("the write failed");
    }
}

void BM_FindKapan(benchmark::State& state) {
    const auto db = Prepare(state);
    if (!db) return;
    int k = 0;
    for (auto _ : state) {
        const QStringList rows = FindValuesRecords(db->St(), QString("k%1").arg(++k % Kapans), "", "");
        if (rows.size() != Rows / Kapans) state.SkipWithError("wrong number of rows found");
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

// Argument 0 SQLite, 1 PostgreSQL; PostgreSQL only when a test server is named.
void Engines(benchmark::internal::Benchmark* b) {
    b->Arg(0);
    if (!qEnvironmentVariableIsEmpty("STATION_TEST_PGPORT")) b->Arg(1);
}
BENCHMARK(BM_WriteNewRow)->Apply(Engines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKapan)->Apply(Engines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLotAndSerial)->Apply(Engines)->Unit(benchmark::kMillisecond);

}  // namespace
