// Two stations, each with its program folder, saving stones into one shared PostgreSQL table: each
// keeps rows of its own, whatever keys the stones carry, and overwrites only those. A station on
// its own SQLite file keeps that file and its behaviour.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "record_fixture.h"
#include "records/records_services.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One row as the test reads it back.
struct RowSeen {
    qint64 Number;
    QString Company, Kapan, Serial, Station;
    bool operator==(const RowSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RowSeen& r) {
    return os << r.Number << " " << r.Company.toStdString() << " " << r.Kapan.toStdString() << "/"
              << r.Serial.toStdString() << " [" << r.Station.toStdString() << "]";
}

class SharedTable : public ValuesFixture {
protected:
    TestStation other;  // the second station, in a program folder of its own
    Station& b = *other;

    void SetUp() override {
        ValuesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ShareDatabaseWith(other);
        for (Station* s : {&st, &b}) {
            fixtures::PrepareSaving(*s);
            s->records.Entry.TxtEntries[3] = "STONES";  // as the file definition fills it
        }
        ASSERT_TRUE(diagnostic_log::Start(st.ProgramFolder(), st.platform.Ini, nullptr));
    }
    void TearDown() override {
        diagnostic_log::Stop();
        st.records.ValuesLink.reset();
        b.records.ValuesLink.reset();
        ValuesFixture::TearDown();
    }

    bool Postgres() const { return GetParam() == Engine::Postgres; }

    // Saves a stone of the given keys and company on a station; the row it wrote (0: none).
    qint64 Save(Station& on, const QString& kapan, const QString& lot, const QString& serial,
                const QString& company) {
        auto& e = on.records.Entry.TxtEntries;
        e[0] = company;
        e[4] = kapan;
        e[5] = lot;
        e[6] = serial;
        SaveResultRecord(on);
        return LastWrittenValuesRow(on).value_or(0);
    }

    // The rows of the table a station writes, in number order.
    std::vector<RowSeen> Rows(TestStation& of) const {
        const TestConnection c = ConnectAs(of);
        QSqlQuery q = c.Exec("SELECT * FROM \"Values0\" ORDER BY \"RECORDNO\"");
        std::vector<RowSeen> rows;
        while (q.next())
            rows.push_back({q.value("RECORDNO").toLongLong(), q.value("COMPANY").toString(),
                            q.value("KAPAN_NO").toString(), q.value("SERIAL_NO").toString(),
                            q.record().contains("station") ? q.value("station").toString() : QString("-")});
        return rows;
    }

    QString StationName(Station& of) const { return ValuesDatabaseConfig::Load(of).StationName; }
    QString Log() const { return ReadText(st.FilePath("station.log")); }
    QString SavedLine(Station& of, qint64 record, qint64 row) const {
        return QString("stone saved: record %1 of %2; results database %3: row %4")
            .arg(record)
            .arg(QDir::toNativeSeparators(of.FilePath("stones.dpf")), ValuesDatabaseName(of))
            .arg(row);
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, SharedTable, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace

TEST_P(SharedTable, TwoStationsSavingStonesOfOneKeyKeepARowEachAndOverwriteOnlyTheirOwn) {
    // The default names tell the two program folders apart.
    const QString nameA = StationName(st), nameB = StationName(b);
    EXPECT_NE(nameA, nameB);
    EXPECT_TRUE(nameA.endsWith(":" + QFileInfo(st.ProgramFolder()).canonicalFilePath())) << nameA.toStdString();

    struct Case {
        const char* Label;
        QString Kapan, Lot, Serial;
    };
    const Case cases[] = {
        {"no keys typed", "", "", ""},
        {"the same keys", "K1", "L1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        for (TestStation* s : {&ts, &other}) {
            ConnectAs(*s).Exec("DELETE FROM \"Values0\"");
            QFile::remove((**s).FilePath("stones.dpf"));
            (**s).records.DataFileKeys.reset();
        }
        const qint64 rowA = Save(st, c.Kapan, c.Lot, c.Serial, "made on A");
        const qint64 rowB = Save(b, c.Kapan, c.Lot, c.Serial, "made on B");
        EXPECT_TRUE(ts.Prompts().History.empty() && other.Prompts().History.empty());
        EXPECT_EQ(rowA, 1);
        if (Postgres()) {
            // One table: B's stone is a row of its own, A's row stays as A wrote it.
            EXPECT_EQ(rowB, 2);
            EXPECT_EQ(Rows(ts), (std::vector<RowSeen>{{1, "made on A", c.Kapan, c.Serial, nameA},
                                                     {2, "made on B", c.Kapan, c.Serial, nameB}}));
        } else {
            // Each station has its own file, with no station column.
            EXPECT_EQ(rowB, 1);
            EXPECT_EQ(Rows(ts), (std::vector<RowSeen>{{1, "made on A", c.Kapan, c.Serial, "-"}}));
            EXPECT_EQ(Rows(other), (std::vector<RowSeen>{{1, "made on B", c.Kapan, c.Serial, "-"}}));
        }
        EXPECT_TRUE(Log().contains(SavedLine(st, 1, 1))) << Log().toStdString();
        EXPECT_TRUE(Log().contains(SavedLine(b, 1, rowB))) << Log().toStdString();

        // A saves its stone again over its record ("Already Exists!! Do you want to replace ?"):
        // its own row takes it, and the log says which row was overwritten.
        ts.Prompts().Answers = {PromptAnswer::Yes};
        EXPECT_EQ(Save(st, c.Kapan, c.Lot, c.Serial, "A again"), 1);
        const std::vector<RowSeen> afterA = Rows(ts);
        ASSERT_FALSE(afterA.empty());
        EXPECT_EQ(afterA[0], (RowSeen{1, "A again", c.Kapan, c.Serial, Postgres() ? nameA : "-"}));
        EXPECT_EQ(afterA.size(), Postgres() ? 2u : 1u);
        if (Postgres()) EXPECT_EQ(afterA[1].Company, "made on B");
        EXPECT_TRUE(Log().contains(QString("results database %1: row 1 overwritten (file, kapan, lot, serial: "
                                           "STONES, %2, %3, %4)")
                                       .arg(ValuesDatabaseConfig::Load(st).Describe(), c.Kapan, c.Lot, c.Serial)))
            << Log().toStdString();
        ts.Prompts().History.clear();
    }
}

// ---- PostgreSQL only: rows of older stations, and a table made before the station column ----

using SharedTableUpgrade = SharedTable;
INSTANTIATE_TEST_SUITE_P(Engines, SharedTableUpgrade, ::testing::Values(Engine::Postgres), EngineName);

TEST_P(SharedTableUpgrade, RowsWithoutAStationAreReadButNeverOverwritten) {
    PutRow(1, "STONES", "K1", "L1", "1", {{"COMPANY", "older station"}});
    EXPECT_EQ(Save(st, "K1", "L1", "1", "made on A"), 2);
    EXPECT_EQ(Row(1).value("COMPANY").toString(), "older station");
    EXPECT_TRUE(Row(1).value("station").isNull());
    EXPECT_EQ(FindValuesRecords(st, "k1", "l1", "1"), (QStringList{"1", "2"}));
    ValuesWindow w;
    GotoValuesRecord(st, 1, w);
    EXPECT_EQ(w.TxtEntries[0], "older station");
    EXPECT_TRUE(Messages().empty());
}

TEST_P(SharedTableUpgrade, ATableMadeBeforeTheStationColumnGetsItFromItsOwner) {
    // The test server's user owns the table, as the administrator who loaded the script does.
    Connect().Exec("ALTER TABLE \"Values0\" DROP COLUMN \"station\"");
    PutRow(1, "STONES", "K1", "L1", "1", {{"COMPANY", "older station"}});
    EXPECT_EQ(Save(st, "K1", "L1", "1", "made on A"), 2);
    EXPECT_EQ(Rows(ts), (std::vector<RowSeen>{{1, "older station", "K1", "1", ""},
                                             {2, "made on A", "K1", "1", StationName(st)}}));
    EXPECT_TRUE(Log().contains("column \"station\" added to the table \"Values0\"")) << Log().toStdString();
    EXPECT_TRUE(Messages().empty());
}
