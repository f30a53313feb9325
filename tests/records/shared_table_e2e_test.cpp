// Two stations, each with its program folder, saving stones into one shared PostgreSQL table: each
// keeps rows of its own, whatever keys the stones carry, and overwrites only those. A station on
// its own SQLite file keeps that file and its behaviour.
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "record_fixture.h"
#include "core/register/register_services.h"
#include "records/records_services.h"
#include "values_fixture.h"
#include "records/station_name.h"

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
            // A new, empty data file (one the station has used does not go missing).
            QFile((**s).FilePath("stones.dpf")).open(QIODevice::WriteOnly | QIODevice::Truncate);
            (**s).records.DataFileKeys.reset();
        }
        const qint64 rowA = Save(st, c.Kapan, c.Lot, c.Serial, "made on A");
        const qint64 rowB = Save(b, c.Kapan, c.Lot, c.Serial, "made on B");
        EXPECT_TRUE(ts.Prompts().History.empty() && other.Prompts().History.empty());
        // The names the two program folders made at their first connection tell them apart.
        const QString nameA = StationName(st), nameB = StationName(b);
        if (Postgres()) {
            EXPECT_FALSE(nameA.isEmpty());
            EXPECT_NE(nameA, nameB);
        }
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

// ---- PostgreSQL only: the station's name, the overwrite, and a column added meanwhile ----

namespace {

class SharedTableStation : public SharedTable {
protected:
    // A station in a program folder of its own on the case's table; `files` are put into its
    // folder first (name, bytes), then `ini` is added to its station.ini.
    std::unique_ptr<TestStation> NewStation(const std::vector<std::pair<QString, QByteArray>>& files = {},
                                            const QByteArray& ini = {}) const {
        auto s = std::make_unique<TestStation>();
        RegisterHolderWindow(**s, 'E');
        ShareDatabaseWith(*s);
        for (const auto& [name, bytes] : files) s->WriteFile(name, bytes);
        if (!ini.isEmpty()) s->WriteFile("station.ini", s->ReadFile("station.ini") + ini);
        return s;
    }
    // Writes the stone K1/L1/1 of the given company on a station as its save does; the row it
    // wrote (0: none).
    static qint64 WriteStone(Station& on, const QString& company) {
        ValuesWindow w = Stone("STONES", "K1", "L1", "1");
        w.TxtEntries[0] = company;
        return WriteValuesRecord(on, w) ? LastWrittenValuesRow(on).value_or(0) : 0;
    }
    // The rows of the table as number, company and station.
    QStringList TableRows() const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec("SELECT \"RECORDNO\", \"COMPANY\", \"station\" FROM \"Values0\" ORDER BY 1, 2");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + " " + q.value(1).toString() + " [" + q.value(2).toString() + "]";
        return rows;
    }
    static QString FormerName(Station& of) {
        return QSysInfo::machineHostName() + ":" + QFileInfo(of.ProgramFolder()).canonicalFilePath();
    }
    static QString Opened(const QString& name) {
        return "opened; this station's rows carry the name \"" + name + "\"";
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, SharedTableStation, ::testing::Values(Engine::Postgres), EngineName);

}  // namespace

TEST_P(SharedTableStation, TheDefaultNameIsMadeOnceKeptInTheFolderAndSurvivesAMoveOrARename) {
    struct Case {
        const char* Label;
        // The program folder's kept name (empty: none) and the station.ini line (empty: none).
        QString Kept;
        QByteArray Ini;
        // A row of K1/L1/1 already in the table: the station it names ("host:folder": the name
        // stations gave before to the case's program folder).
        QString RowOf;
        bool Overwrites;  // the station's write takes that row
        QString Told;     // what the one box says (empty: no box)
    };
    // A name kept with this machine and program folder under the host name it had before.
    const QString renamedHost =
        "host-before:4f2a9c1e7b02\nhost=host-before\nmachine=" + records::MachineId() +
        "\nfolder=FOLDER\nfolder_id=ID";
    const Case cases[] = {
        // A name an earlier version kept (no place with it) is taken; that it could not tell
        // where the name was made is said, as rows of the name stand in the table.
        {"a name kept by an earlier version",
         "host-before:4f2a9c1e7b02",
         {},
         "host-before:4f2a9c1e7b02",
         true,
         "station_name.txt does not say where it was made"},
        // A host renamed keeps the name made on the same machine in the same folder.
        {"a host renamed since the name was made", renamedHost, {}, "host-before:4f2a9c1e7b02", true, {}},
        // Rows of the name stations gave before to this host name and path prove nothing of whose
        // they are: a new folder makes its own name and says so, with the line that takes the
        // former name back.
        {"rows of the name given before", {}, {}, "host:folder", false, "The results database holds rows of"},
        // A new folder makes a name of its own, whoever else wrote rows.
        {"a new folder", {}, {}, "another-host:/srv/station", false},
        // A name station.ini sets is kept as it is, kept file or not.
        {"station.ini names it", "made:elsewhere", "station=bench-7\n", "bench-7", true},
        // A kept file without a name is left as it is and told of; the name given before stands in.
        {"a kept file that holds no name", " ", {}, "host:folder", true, "station_name.txt\" holds no name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // Without a machine id (some containers) a renamed host cannot be told from another.
        if (c.Kept == renamedHost && records::MachineId().isEmpty()) continue;
        const auto station = NewStation({}, c.Ini);
        Station& s = **station;
        if (!c.Kept.isEmpty()) {
            struct stat sb {};
            ASSERT_EQ(::stat(QFile::encodeName(s.ProgramFolder()).constData(), &sb), 0);
            station->WriteFile("station_name.txt",
                               QString(c.Kept)
                                       .replace("FOLDER", QFileInfo(s.ProgramFolder()).canonicalFilePath())
                                       .replace("ID", QString("%1:%2").arg(sb.st_dev).arg(sb.st_ino))
                                       .toUtf8() +
                                   "\n");
        }
        const QString former = FormerName(s);
        const QString rowOf = c.RowOf == "host:folder" ? former : c.RowOf;
        Connect().Exec("DELETE FROM \"Values0\"");
        PutRow(1, "STONES", "K1", "L1", "1", {{"COMPANY", "before"}, {"station", rowOf}});
        const qint64 row = WriteStone(s, "written");
        // The name in use: the one kept, or the one given before while the file is of no use.
        const QString name = c.Told.contains("no name") ? former : ValuesDatabaseConfig::Load(s).StationName;
        if (c.Overwrites) {
            EXPECT_EQ(row, 1);
            EXPECT_EQ(TableRows(), QStringList{"1 written [" + rowOf + "]"});
            EXPECT_EQ(name, rowOf);
        } else {
            EXPECT_EQ(row, 2);
            EXPECT_EQ(TableRows(), (QStringList{"1 before [" + rowOf + "]", "2 written [" + name + "]"}));
            EXPECT_NE(name, former);
            EXPECT_TRUE(name.startsWith(QSysInfo::machineHostName() + ":")) << name.toStdString();
        }
        // The name is kept in the folder with this host and folder, unless station.ini names the
        // station or the file there is of no use.
        const QString kept = QString::fromUtf8(station->ReadFile("station_name.txt"));
        if (c.Ini.isEmpty() && !c.Told.contains("no name")) {
            EXPECT_TRUE(kept.startsWith(name + "\nhost=" + QSysInfo::machineHostName() + "\n"))
                << kept.toStdString();
            EXPECT_TRUE(kept.contains("\nfolder=" + QFileInfo(s.ProgramFolder()).canonicalFilePath() + "\n"))
                << kept.toStdString();
        } else {
            EXPECT_EQ(kept, c.Kept + "\n");
        }
        // The log of the case (every station's messages go into it) names the name in use.
        EXPECT_TRUE(Log().contains(Opened(name))) << Log().toStdString();
        const auto& told = station->Prompts().History;
        if (c.Told.isEmpty()) {
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].Text.contains(c.Told)) << told[0].Text.toStdString();
            if (c.Told.contains("no name"))
                EXPECT_TRUE(told[0].Text.contains("this station's rows carry \"" + former + "\""));
            if (c.RowOf == "host:folder" && !c.Overwrites)
                EXPECT_TRUE(
                    told[0].Text.contains("\"station=" + former +
                                          "\" under [database] in station.ini takes that name and its "
                                          "rows back"))
                    << told[0].Text.toStdString();
            // Once a run: another write says nothing more.
            EXPECT_EQ(WriteStone(s, "again"), row);
            EXPECT_EQ(told.size(), 1u);
        }
        s.records.ValuesLink.reset();
    }
}

// A folder renamed within its file system is proven the same (the same computer, the folder's own
// inode): it keeps its name and overwrites the row it wrote. A folder whose files were copied to
// another place and removed where they were (a move to another file system) cannot be told from
// a copy: it makes its own name, says so with the line that takes the old name back, and leaves
// the row it wrote as it was.
TEST_P(SharedTableStation, AMovedFolderOverwritesTheRowItWroteBeforeTheMoveWhereTheMoveIsProven) {
    for (const bool renamed : {true, false}) {
        SCOPED_TRACE(renamed ? "renamed" : "copied, then removed");
        Connect().Exec("DELETE FROM \"Values0\"");
        auto before = NewStation();
        ASSERT_EQ(WriteStone(**before, "before the move"), 1);
        (**before).records.ValuesLink.reset();
        const QString name = ValuesDatabaseConfig::Load(**before).StationName;
        std::unique_ptr<TestStation> after;
        if (renamed) {
            after = NewStation();
            const QString to = (**after).ProgramFolder();
            ASSERT_TRUE(QDir(to).removeRecursively());
            ASSERT_TRUE(QDir().rename((**before).ProgramFolder(), to));
        } else {
            // The folder's files in another place (its station.ini and password file are the same),
            // and none of them left where they were.
            after = NewStation({{"station_name.txt", before->ReadFile("station_name.txt")}});
            ASSERT_TRUE(QFile::remove((**before).FilePath("station_name.txt")));
        }
        const qint64 row = WriteStone(**after, "after the move");
        const QString nameAfter = ValuesDatabaseConfig::Load(**after).StationName;
        const auto& told = after->Prompts().History;
        if (renamed) {
            EXPECT_EQ(row, 1);
            EXPECT_EQ(nameAfter, name);
            EXPECT_EQ(TableRows(), QStringList{"1 after the move [" + name + "]"});
            EXPECT_TRUE(told.empty());
        } else {
            EXPECT_EQ(row, 2);
            EXPECT_NE(nameAfter, name);
            EXPECT_EQ(TableRows(),
                      (QStringList{"1 before the move [" + name + "]", "2 after the move [" + nameAfter + "]"}));
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].Text.contains("\"station=" + name + "\" under [database] in station.ini takes "
                                              "that name and its rows back"))
                << told[0].Text.toStdString();
        }
        (**after).records.ValuesLink.reset();
    }
}

TEST_P(SharedTableStation, AnOverwriteChangesOnlyTheOneRowOfThisStation) {
    // A table whose row numbers are not unique (made without the primary key): one number may
    // stand on rows of two stations, or twice on one station's.
    Connect().Exec("ALTER TABLE \"Values0\" DROP CONSTRAINT \"Values0_pkey\"");
    const QString own = OwnStationName();
    struct Case {
        const char* Label;
        QString Twin;  // the station of the second row numbered 1
        bool Written;
    };
    for (const Case& c : {Case{"another station's row of the same number", "another-host:/srv/b", true},
                          Case{"two rows of this station of one number", own, false}}) {
        SCOPED_TRACE(c.Label);
        Connect().Exec("DELETE FROM \"Values0\"");
        Messages().clear();
        PutRow(1, "STONES", "K1", "L1", "1", {{"COMPANY", "mine"}, {"station", own}});
        PutRow(1, "STONES", "K1", "L1", "1", {{"COMPANY", "twin"}, {"station", c.Twin}});
        const qint64 row = WriteStone(st, "overwritten");
        if (c.Written) {
            EXPECT_EQ(row, 1);
            EXPECT_EQ(TableRows(), (QStringList{"1 overwritten [" + own + "]", "1 twin [" + c.Twin + "]"}));
            EXPECT_TRUE(Messages().empty());
        } else {
            // Nothing changes, and the save says why.
            EXPECT_EQ(row, 0);
            EXPECT_EQ(TableRows(), (QStringList{"1 mine [" + own + "]", "1 twin [" + own + "]"}));
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_TRUE(
                Messages()[0].Text.contains("overwriting row 1 of this station would have changed 2 rows; "
                                            "none was changed."))
                << Messages()[0].Text.toStdString();
        }
    }
}

namespace {

// Another connection's transaction holding a lock on the table that keeps ALTER TABLE waiting
// (reads and writes go on), until Release().
class TableHeld {
public:
    TableHeld(Engine engine, const QString& database) : c_(engine, database, {}) {
        EXPECT_TRUE(c_.Db().transaction());
        c_.Exec("LOCK TABLE \"Values0\" IN ACCESS SHARE MODE");
    }
    void Release() { EXPECT_TRUE(c_.Db().commit()); }

private:
    TestConnection c_;
};

}  // namespace

TEST_P(SharedTableStation, AColumnAddedByAnotherStationAfterThisOnePreparedItsStatementsIsReadWithoutABox) {
    // A table of an older station; this station cannot add the column yet (the table is held).
    Connect().Exec("ALTER TABLE \"Values0\" DROP COLUMN \"station\"");
    PutRow(1, "STONES", "K1", "L1", "1", {{"COMPANY", "older station"}});
    ts.WriteFile("station.ini", ts.ReadFile("station.ini") + "timeout=1\n");
    TableHeld held(Engine::Postgres, pgDatabase);
    ValuesWindow w;
    GotoValuesRecord(st, 1, w);
    EXPECT_EQ(w.TxtEntries[0], "older station");
    held.Release();
    // The second station, its table's owner, connects and adds the column.
    ValuesWindow seen;
    ASSERT_TRUE(ReadValuesRange(b, seen));
    ASSERT_TRUE(Log().contains("column \"station\" added to the table \"Values0\"")) << Log().toStdString();
    // This station reads the row again through the statement it prepared before.
    w = ValuesWindow();
    GotoValuesRecord(st, 1, w);
    EXPECT_EQ(w.TxtEntries[0], "older station");
    EXPECT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
    EXPECT_EQ(WriteStone(st, "made on A"), 2);
    EXPECT_TRUE(Messages().empty());
}

TEST_P(SharedTableStation, AColumnThatCouldNotBeAddedIsTriedAgainAtTheNextConnection) {
    Connect().Exec("ALTER TABLE \"Values0\" DROP COLUMN \"station\"");
    ts.WriteFile("station.ini", ts.ReadFile("station.ini") + "timeout=1\n");
    {
        // The table is held while this station connects: the column cannot be added, and the
        // log says why.
        TableHeld held(Engine::Postgres, pgDatabase);
        EXPECT_EQ(Save(st, "K1", "L1", "1", "first"), 0);
        held.Release();
    }
    EXPECT_EQ(RowCount(), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].Text.contains("its table \"Values0\" has no column \"station\" yet"));
    EXPECT_TRUE(
        Log().contains("has no column \"station\", and adding it failed (it is tried again at the next "
                       "connection): ERROR:  canceling statement due to"))
        << Log().toStdString();
    // The next save connects again, adds the column and writes both rows.
    Messages().clear();
    EXPECT_EQ(Save(st, "K1", "L1", "2", "second"), 1);
    const QString name = ValuesDatabaseConfig::Load(st).StationName;
    EXPECT_EQ(TableRows(), (QStringList{"1 second [" + name + "]", "2 first [" + name + "]"}));
    EXPECT_TRUE(Log().contains("column \"station\" added to the table \"Values0\"")) << Log().toStdString();
}
