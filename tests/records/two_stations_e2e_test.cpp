// Two stations running at once on one results table (PostgreSQL) or each on its own file
// (SQLite), saving stones of the same keys, where the second station's program folder is a folder
// of its own, a copy of the first's, or a folder moved from elsewhere: each station's rows are its
// own, the counts of rows and records are exact, and each is told what it must know, once. A name
// is taken over only where the machine's id and the folder's own inode prove the place the same.
//
// The table is a fixture other cases join: a case names how the second folder comes to be, the
// stones saved, the rows and records each station ends with and what each is told; `Prepare` and
// `Check` reach the stations for what a case adds (station.ini lines, files of the folders).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app_services.h"
#include "base/record_file.h"
#include "base/result_record.h"
#include "platform/station_ini.h"
#include "record_fixture.h"
#include "records/records_services.h"
#include "records/row_notes.h"
#include "records/values_connection.h"
#include "values_fixture.h"
#include "records/station_name.h"

using namespace values_test;

namespace two_stations {

// How the second station's program folder comes to be.
enum class FolderOf {
    Own,                   // a new folder of its own
    CopyOfA,               // a copy of A's folder, made while A runs
    MovedInItsFileSystem,  // M's folder renamed (M, which saved first, ended)
    MovedByCopyAndDelete,  // M's folder copied, and M's removed (a move to another file system)
    BroughtFromElsewhere,  // a copy of M's folder whose name was made on another computer
    // M's folder under another machine id (one new at each boot, or another computer installed
    // from a copy of the disk): the same host name, path and inode.
    AnotherComputerSameHostAndPath,
    TwoCopiesOfM,  // M's folder copied twice, as B's and C's, and M's removed
};

// A stone as typed: kapan, lot, serial.
struct Stone {
    QString Kapan, Lot, Serial;
    QString Key() const { return Kapan + "|" + Lot + "|" + Serial; }
};

// One save: the station ('A', 'B', or 'M', the station whose folder becomes B's), the stone, and
// the company it is saved with (which tells whose save a row holds).
struct Save {
    char On;
    Stone What;
    QString Company;
};

// What a station is told: a piece of the text; on PostgreSQL only, where the station's name is
// what it is about.
struct Told {
    QString Text;
    bool PostgresOnly = false;
};

class Stations;

struct Case {
    const char* Label;
    FolderOf BFolder;
    std::vector<Save> Before;    // saves before B starts (A and M running)
    std::vector<Save> Together;  // saves of A and B, both running
    // The rows each station ends with (the rows its name carries on the shared table, the rows of
    // its own file on SQLite), as "kapan|lot|serial company", in any order; the rows of the
    // shared table in all.
    QStringList RowsA, RowsB;
    int TableRows;
    int RecordsA, RecordsB;  // the records of each station's data file
    std::vector<Told> ToldA, ToldB;
    bool BTakesMsName = false;                    // B carries the name M made (a moved folder)
    // C (TwoCopiesOfM): its rows and what it is told.
    QStringList RowsC = {};
    std::vector<Told> ToldC = {};
    std::function<void(Stations&)> Prepare = {};  // after the folders stand, before B starts
    std::function<void(Stations&)> Check = {};    // at the end
};

// The stations of one case.
class Stations {
public:
    // `share` puts a station on the case's database (named `database` on PostgreSQL).
    Stations(std::function<void(TestStation&)> share, QString database, Engine engine)
        : share_(std::move(share)), database_(std::move(database)), engine_(engine) {}

    std::unique_ptr<TestStation> A, B, C, M;

    TestStation& Test(char on) { return *(on == 'A' ? A : on == 'B' ? B : on == 'C' ? C : M); }
    Station& Of(char on) { return *Test(on); }

    // A station on the case's database, ready to save, in a folder of its own.
    std::unique_ptr<TestStation> NewStation(bool seed = true) {
        auto s = std::make_unique<TestStation>(seed);
        RegisterHolderWindow(**s, 'E');
        if (seed) share_(*s);
        Ready(*s);
        return s;
    }
    // The station as its start-up leaves it: saving set up, connected to the database (the
    // Entry Window reads the range of rows), and answering Yes to "replace ?".
    void Ready(TestStation& s) {
        fixtures::PrepareSaving(*s);
        (*s).records.Entry.TxtEntries[3] = "STONES";  // as the file definition fills it
        s.Prompts().Default = PromptAnswer::Yes;
    }
    void Start(TestStation& s) {
        ValuesWindow w;
        ReadValuesRange(*s, w);
    }
    // Ends a station's connection (the station ends).
    void End(TestStation& s) { (*s).records.ValuesLink.reset(); }

    void SaveStone(const Save& save) {
        Station& st = Of(save.On);
        auto& e = st.records.Entry.TxtEntries;
        e[0] = save.Company;
        e[4] = save.What.Kapan;
        e[5] = save.What.Lot;
        e[6] = save.What.Serial;
        SaveResultRecord(st);
    }

    // The rows a station ends with, "kapan|lot|serial company", sorted.
    QStringList RowsOf(char on) {
        Station& st = Of(on);
        const bool pg = engine_ == Engine::Postgres;
        const TestConnection c(engine_, database_, st.FilePath("DBases/Out.Mdb"));
        QSqlQuery q = pg ? c.Exec("SELECT * FROM \"Values0\" WHERE \"station\" = ?",
                                  {ValuesDatabaseConfig::Load(st).StationName})
                         : c.Exec("SELECT * FROM \"Values0\"");
        QStringList rows;
        while (q.next())
            rows << q.value("KAPAN_NO").toString() + "|" + q.value("lot_no").toString() + "|" +
                        q.value("SERIAL_NO").toString() + " " + q.value("COMPANY").toString();
        rows.sort();
        return rows;
    }
    qint64 TableRows(char on) {
        const TestConnection c(engine_, database_, Of(on).FilePath("DBases/Out.Mdb"));
        QSqlQuery q = c.Exec("SELECT count(*) FROM \"Values0\"");
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 Records(char on) {
        RecordFile f;
        return f.Open(Of(on).FilePath("stones.dpf"), resultrec::RecordLength, RecordFile::Mode::ReadOnly)
                   ? f.Count()
                   : -1;
    }

private:
    std::function<void(TestStation&)> share_;
    QString database_;
    Engine engine_;
};

// Copies (or moves) a program folder's files (not the station's lock) into another.
void CopyFolder(const QString& from, const QString& to, bool move = false) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(from).relativeFilePath(path);
        if (relative == ".station.lock") continue;
        const QString target = QDir(to).filePath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        ASSERT_TRUE(move ? QFile::rename(path, target) : QFile::copy(path, target)) << relative.toStdString();
    }
}

class TwoStations : public ValuesFixture {
protected:
    void TearDown() override {
        st.records.ValuesLink.reset();
        ValuesFixture::TearDown();
    }
    bool Postgres() const { return GetParam() == Engine::Postgres; }
    // The names held on the server now.
    qint64 AdvisoryLocks() const {
        const TestConnection c = Connect();
        QSqlQuery q = c.Exec("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND database = "
                             "(SELECT oid FROM pg_database WHERE datname = current_database())");
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    void RunCase(const Case& c) {
        SCOPED_TRACE(c.Label);
        if (Postgres()) Connect().Exec("DELETE FROM \"Values0\"");
        Stations run([this](TestStation& s) { ShareDatabaseWith(s); }, pgDatabase, GetParam());
        run.A = run.NewStation();
        run.Start(*run.A);
        const bool moved = c.BFolder != FolderOf::Own && c.BFolder != FolderOf::CopyOfA;
        if (moved) {
            run.M = run.NewStation();
            run.Start(*run.M);
        }
        for (const Save& s : c.Before) run.SaveStone(s);
        const QString nameA = ValuesDatabaseConfig::Load(**run.A).StationName;
        const QString nameM = run.M ? ValuesDatabaseConfig::Load(**run.M).StationName : QString();

        // B's folder.
        switch (c.BFolder) {
        case FolderOf::Own: run.B = run.NewStation(); break;
        case FolderOf::CopyOfA:
            run.B = run.NewStation(false);
            CopyFolder((**run.A).ProgramFolder(), (**run.B).ProgramFolder());
            break;
        case FolderOf::MovedInItsFileSystem: {
            run.End(*run.M);
            run.B = run.NewStation(false);
            const QString to = (**run.B).ProgramFolder();
            ASSERT_TRUE(QDir(to).removeRecursively());
            ASSERT_TRUE(QDir().rename((**run.M).ProgramFolder(), to));
            break;
        }
        case FolderOf::TwoCopiesOfM:
            run.C = run.NewStation(false);
            CopyFolder((**run.M).ProgramFolder(), (**run.C).ProgramFolder());
            [[fallthrough]];
        case FolderOf::MovedByCopyAndDelete:
        case FolderOf::BroughtFromElsewhere:
        case FolderOf::AnotherComputerSameHostAndPath:
            run.End(*run.M);
            run.B = run.NewStation(false);
            CopyFolder((**run.M).ProgramFolder(), (**run.B).ProgramFolder());
            ASSERT_TRUE(QDir((**run.M).ProgramFolder()).removeRecursively());
            if (c.BFolder == FolderOf::AnotherComputerSameHostAndPath && Postgres()) {
                // The image carries the kept file as the first station wrote it, and the folder
                // there has the same path and inode; only the machine's id differs.
                struct stat sb {};
                const QString folder = QFileInfo((**run.B).ProgramFolder()).canonicalFilePath();
                ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &sb), 0);
                run.B->WriteFile(
                    "station_name.txt",
                    (nameM + "\nhost=" + QSysInfo::machineHostName() + "\nmachine=" + records::MachineId() +
                     "\nfolder=" + folder + QString("\nfolder_id=%1:%2\n").arg(sb.st_dev).arg(sb.st_ino))
                        .toUtf8());
                run.B->WriteFile("machine-id", "another-computer-0123456789abcdef\n");
                (**run.B).seams.MachineIdFiles = {(**run.B).FilePath("machine-id")};
            }
            if (c.BFolder == FolderOf::BroughtFromElsewhere && Postgres()) {
                // The name was made on another computer, in a folder of the same path.
                run.B->WriteFile("station_name.txt",
                                 (nameM + "\nhost=another-host\nmachine=0123456789abcdef\nfolder=" +
                                  (**run.B).ProgramFolder() + "\nfolder_id=1:2\n")
                                     .toUtf8());
            }
            break;
        }
        // The station takes its folder's station.ini as it starts.
        run.B->WriteFile("station.ini", run.B->ReadFile("station.ini"));
        run.Ready(*run.B);
        if (run.C) {
            run.C->WriteFile("station.ini", run.C->ReadFile("station.ini"));
            run.Ready(*run.C);
        }
        if (c.Prepare) c.Prepare(run);
        run.Start(*run.B);
        if (run.C) run.Start(*run.C);
        for (const Save& s : c.Together) run.SaveStone(s);

        const std::string nameB = ValuesDatabaseConfig::Load(**run.B).StationName.toStdString();
        if (Postgres()) {
            EXPECT_FALSE(nameA.isEmpty());
            EXPECT_NE(nameB, nameA.toStdString());
            if (c.BTakesMsName) EXPECT_EQ(nameB, nameM.toStdString());
            if (!c.BTakesMsName && !nameM.isEmpty()) EXPECT_NE(nameB, nameM.toStdString());
        }
        if (run.C && Postgres()) {
            const std::string nameC = ValuesDatabaseConfig::Load(**run.C).StationName.toStdString();
            EXPECT_NE(nameC, nameM.toStdString());
            EXPECT_NE(nameC, nameB);
        }
        QStringList rowsA = c.RowsA, rowsB = c.RowsB, rowsC = c.RowsC;
        rowsA.sort();
        rowsB.sort();
        rowsC.sort();
        EXPECT_EQ(run.RowsOf('A').join("; ").toStdString(), rowsA.join("; ").toStdString());
        EXPECT_EQ(run.RowsOf('B').join("; ").toStdString(), rowsB.join("; ").toStdString());
        if (run.C) EXPECT_EQ(run.RowsOf('C').join("; ").toStdString(), rowsC.join("; ").toStdString());
        if (Postgres()) {
            EXPECT_EQ(run.TableRows('A'), c.TableRows);
        } else {
            EXPECT_EQ(run.TableRows('A'), rowsA.size());
            EXPECT_EQ(run.TableRows('B'), rowsB.size());
        }
        EXPECT_EQ(run.Records('A'), c.RecordsA);
        EXPECT_EQ(run.Records('B'), c.RecordsB);
        for (const auto& [on, expected] :
             {std::pair{'A', &c.ToldA}, std::pair{'B', &c.ToldB}, std::pair{'C', &c.ToldC}}) {
            if (on == 'C' && !run.C) continue;
            SCOPED_TRACE(std::string("told ") + on);
            std::vector<QString> want;
            for (const Told& t : *expected)
                if (!t.PostgresOnly || Postgres()) want.push_back(t.Text);
            const auto& asked = run.Test(on).Prompts().History;
            ASSERT_EQ(asked.size(), want.size())
                << (asked.empty() ? std::string() : asked.back().Text.toStdString());
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_TRUE(asked[i].Text.contains(want[i])) << asked[i].Text.toStdString();
        }
        if (c.Check) c.Check(run);
        for (auto* s : {&run.A, &run.B, &run.C, &run.M})
            if (*s) run.End(**s);
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, TwoStations, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

const Stone S1{"k7a", "l12", "5"}, S2{"k7a", "l12", "6"}, S3{"k9", "l1", "1"};
const QString Replace = "Already Exists!! Do you want to replace ?";
// The line that takes the name of a folder's first place back.
const QString TakeBack = "cannot tell whether its program folder was moved here from there or copied";

}  // namespace two_stations

using namespace two_stations;

TEST_P(TwoStations, EachStationsRowsAreItsOwnWhereverItsFolderCameFrom) {
    const Case cases[] = {
        {"folders of their own",
         FolderOf::Own,
         {{'A', S1, "A first"}},
         {{'B', S1, "B"}, {'A', S1, "A again"}, {'B', S2, "B"}, {'A', S2, "A"}},
         {"k7a|l12|5 A again", "k7a|l12|6 A"},
         {"k7a|l12|5 B", "k7a|l12|6 B"},
         4,
         2,
         2,
         {{Replace}},
         {}},
        // The copy carries A's data file, notes and station_name.txt (and on SQLite A's file of
        // rows): its saves replace the records it carries, and its rows are its own.
        {"a copy of A's folder while A runs",
         FolderOf::CopyOfA,
         {{'A', S1, "A first"}},
         {{'B', S1, "B"}, {'A', S1, "A again"}, {'B', S2, "B"}, {'A', S2, "A"}},
         {"k7a|l12|5 A again", "k7a|l12|6 A"},
         {"k7a|l12|5 B", "k7a|l12|6 B"},
         4,
         2,
         2,
         {{Replace}},
         {{"This program folder is a copy of", true}, {Replace}}},
        // M's folder moved: B is M, and overwrites the row M wrote.
        {"a folder moved within its file system",
         FolderOf::MovedInItsFileSystem,
         {{'A', S1, "A first"}, {'M', S1, "M"}},
         {{'B', S1, "B"}, {'A', S1, "A again"}, {'B', S3, "B"}},
         {"k7a|l12|5 A again"},
         {"k7a|l12|5 B", "k9|l1|1 B"},
         3,
         1,
         2,
         {{Replace}},
         {{Replace}},
         true},
        // A move by a copy and the original's removal cannot be told from a copy whose original
        // was removed: the folder makes its own name, says so with the line that takes the old one
        // back, and leaves M's row alone.
        {"a folder moved by a copy and the original's removal",
         FolderOf::MovedByCopyAndDelete,
         {{'A', S1, "A first"}, {'M', S1, "M"}},
         {{'B', S1, "B"}, {'A', S1, "A again"}, {'B', S3, "B"}},
         {"k7a|l12|5 A again"},
         {"k7a|l12|5 B", "k9|l1|1 B"},
         4,
         1,
         2,
         {{Replace}},
         {{TakeBack, true}, {Replace}}},
        // A folder brought from another computer cannot tell a move from a copy: it makes its
        // own name, says so with the way to take the old one back, and leaves M's row alone.
        {"a folder whose name was made on another computer",
         FolderOf::BroughtFromElsewhere,
         {{'A', S1, "A first"}, {'M', S1, "M"}},
         {{'B', S1, "B"}, {'A', S1, "A again"}, {'B', S3, "B"}},
         {"k7a|l12|5 A again"},
         {"k7a|l12|5 B", "k9|l1|1 B"},
         4,
         1,
         2,
         {{Replace}},
         {{"cannot tell whether its program folder was moved here from there or copied", true}, {Replace}}},
        // The host name, the folder's path and its device and inode as kept, only the machine's
        // id changed: a computer whose id is new at each boot, or another computer installed from
        // a copy of this one's disk, which nothing here tells apart. B keeps M's name (its rows and
        // notes with it) and says once what it cannot tell, with the way to a name of its own.
        {"the same host name, path and inode under another machine id",
         FolderOf::AnotherComputerSameHostAndPath,
         {{'A', S1, "A first"}, {'M', S1, "M"}},
         {{'B', S1, "B"}, {'A', S1, "A again"}, {'B', S3, "B"}},
         {"k7a|l12|5 A again"},
         {"k7a|l12|5 B", "k9|l1|1 B"},
         3,
         1,
         2,
         {{Replace}},
         {{"This computer's machine id (/etc/machine-id) is not the one", true}, {Replace}},
         true},
        // Two folders from one, the first removed: neither is proven the first, each makes its own
        // name, and neither overwrites M's row or the other's.
        {"two copies of one folder, the first removed",
         FolderOf::TwoCopiesOfM,
         {{'A', S1, "A first"}, {'M', S1, "M"}},
         {{'B', S1, "B"}, {'C', S1, "C"}, {'A', S1, "A again"}, {'C', S3, "C"}},
         {"k7a|l12|5 A again"},
         {"k7a|l12|5 B"},
         5,
         1,
         1,
         {{Replace}},
         {{TakeBack, true}, {Replace}},
         false,
         {"k7a|l12|5 C", "k9|l1|1 C"},
         {{TakeBack, true}, {Replace}}},
    };
    for (const Case& c : cases) {
        Case run = c;
        // On SQLite the moved folder's file of rows goes with it; on PostgreSQL M's row of S1 is
        // the one B overwrites, or stays M's (another computer's name).
        if (!Postgres()) run.TableRows = 0;
        RunCase(run);
        if (HasFatalFailure()) return;
    }
}

// A copy whose station_name.txt says nothing of the copy (an earlier version kept the name alone,
// or a machine cloned from another's disk, whose host and folder are the same, the folder's inode
// not kept): the copy makes its own name.
TEST_P(TwoStations, ACopyThatCannotTellItIsOneMakesItsOwnNameWhileTheOriginalRuns) {
    if (!Postgres()) GTEST_SKIP() << "a name is carried by the rows of a shared table only";
    auto copy = [](const char* label, const QString& told,
                   std::function<QByteArray(const QByteArray&, Stations&)> kept) {
        Case c{label,
               FolderOf::CopyOfA,
               {{'A', S1, "A first"}},
               {{'B', S1, "B"}, {'A', S1, "A again"}},
               {"k7a|l12|5 A again"},
               {"k7a|l12|5 B"},
               2,
               1,
               1,
               {{Replace}},
               {{told}, {Replace}}};
        c.Prepare = [kept](Stations& run) {
            run.B->WriteFile("station_name.txt", kept(run.B->ReadFile("station_name.txt"), run));
        };
        return c;
    };
    const Case cases[] = {
        // While the original runs with it.
        copy("a name kept by an earlier version", "runs with the name",
             [](const QByteArray& file, Stations&) { return file.left(file.indexOf('\n') + 1); }),
        copy("a clone, its name kept as if made in its own place", TakeBack,
             [](const QByteArray& file, Stations& run) {
                 // B's own host and folder under A's name.
                 const QString folder = QFileInfo((**run.B).ProgramFolder()).canonicalFilePath();
                 QByteArray kept = file.left(file.indexOf('\n') + 1);
                 for (const QByteArray& line : file.split('\n'))
                     if (line.startsWith("host=") || line.startsWith("machine=")) kept += line + '\n';
                 return kept + "folder=" + folder.toUtf8() + "\n";
             }),
    };
    for (const Case& c : cases) RunCase(c);
}

// station.ini gives both stations one name: the station that finds the other running with it is
// told once which name, what it would overwrite and how to set another, and its rows wait in its
// notes until it alone runs with the name; then they are written, as that name's.
TEST_P(TwoStations, ANameStationIniGivesThatAnotherRunningStationHoldsHoldsItsRowsBackUntilSettled) {
    Case c{"station=bench-9 in both stations' station.ini",
           FolderOf::Own,
           {},
           {{'B', S1, "B"}, {'A', S1, "A"}, {'B', S2, "B"}},
           {"k7a|l12|5 A"},
           {"k7a|l12|5 A"},
           1,
           1,
           2,
           {},
           {{"station.ini gives this station the name \"bench-9\"", true}}};
    if (!Postgres()) {
        // Each station's own file: the name holds nothing back.
        c.RowsB = {"k7a|l12|5 B", "k7a|l12|6 B"};
        c.ToldB = {};
    }
    c.Prepare = [this](Stations& run) {
        for (char on : {'A', 'B'}) {
            TestStation& s = run.Test(on);
            // On PostgreSQL the [database] section is station.ini's last.
            s.WriteFile("station.ini",
                        s.ReadFile("station.ini") + (Postgres() ? "" : "\n[database]\n") + "station=bench-9\n");
            ASSERT_EQ(ValuesDatabaseConfig::Load(*s).StationName.toStdString(), "bench-9");
        }
        // A starts again with it.
        run.End(*run.A);
        run.Start(*run.A);
    };
    c.Check = [this](Stations& run) {
        if (!Postgres()) return;
        const QString told = run.B->Prompts().History[0].Text;
        EXPECT_TRUE(told.contains("would overwrite that station's rows")) << told.toStdString();
        EXPECT_TRUE(told.contains("\"station=NAME\" under [database]")) << told.toStdString();
        // A ends (its server process with it): B's next save writes its row and the rows that
        // waited, as bench-9's.
        run.End(*run.A);
        EXPECT_TRUE(WaitUntil([&] { return AdvisoryLocks() == 0; }));
        run.SaveStone({'B', S3, "B"});
        EXPECT_EQ(run.RowsOf('B').join("; ").toStdString(), "k7a|l12|5 B; k7a|l12|6 B; k9|l1|1 B");
        EXPECT_EQ(run.TableRows('B'), 3);
        const auto& asked = run.B->Prompts().History;
        ASSERT_EQ(asked.size(), 2u);
        // S1's row overwrote the row bench-9 had of it (A's); S2's was added.
        EXPECT_TRUE(asked[1].Text.contains("1 stone saved in the data file had no row")) << asked[1].Text.toStdString();
    };
    if (!Postgres()) c.TableRows = 0;
    RunCase(c);
}

// A copied folder carries the notes of rows its first station had not written yet: a note that
// names no station (an earlier version's, or noted before the station had a name) or a note of
// the first station's name. The copy leaves it to that station, which writes the row from its own
// notes: one stone, one row. The copy sets it aside once, says so naming the file, and says
// nothing of it at its next start. On SQLite each folder has its rows in a file of its own, and
// the copy writes the rows its notes hold there.
TEST_P(TwoStations, ACopiedFolderLeavesTheNotesItCarriesToTheFolderItIsACopyOf) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a note of the first station's name" : "a note that names no station");
        if (named && !Postgres()) continue;  // a name belongs to a shared table
        if (Postgres()) Connect().Exec("DELETE FROM \"Values0\"");
        Stations run([this](TestStation& s) { ShareDatabaseWith(s); }, pgDatabase, GetParam());
        run.A = run.NewStation();
        run.Start(*run.A);
        run.SaveStone({'A', S1, "A"});
        Station& a = run.Of('A');
        const QString nameA = ValuesDatabaseConfig::Load(a).StationName;
        // A note of the row of A's record 1 (with the company "noted") that the table lacks.
        RecordFile data;
        QByteArray record;
        ASSERT_TRUE(data.Open(a.FilePath("stones.dpf"), resultrec::RecordLength, RecordFile::Mode::ReadOnly));
        ASSERT_TRUE(data.ReadMany(1, 1, record));
        ValuesWindow w;
        w.TxtEntries = a.records.Entry.TxtEntries;
        w.TxtEntries[0] = "noted";
        const QByteArray note =
            records::RowNoteLine("stones.dpf", 1, record, ValuesRowValues(a, w), named ? nameA : QString());
        run.A->WriteFile("pending_rows.txt", note);
        // B: a copy of A's folder, made while A runs; it starts twice, then A starts again.
        run.B = run.NewStation(false);
        CopyFolder(a.ProgramFolder(), (**run.B).ProgramFolder());
        run.B->WriteFile("station.ini", run.B->ReadFile("station.ini"));
        run.Ready(*run.B);
        run.Start(*run.B);
        CatchUpSavedStoneRows(**run.B);
        (**run.B).records.RowNotesOfOthersReported = false;
        run.End(*run.B);
        CatchUpSavedStoneRows(**run.B);
        CatchUpSavedStoneRows(a);

        auto rowsOf = [&](char on) {
            const TestConnection c(GetParam(), pgDatabase, run.Of(on).FilePath("DBases/Out.Mdb"));
            QSqlQuery q = c.Exec(Postgres() ? "SELECT \"COMPANY\", \"station\" FROM \"Values0\""
                                            : "SELECT \"COMPANY\", '' FROM \"Values0\"");
            QStringList rows;
            while (q.next()) rows << q.value(0).toString() + " " + q.value(1).toString();
            return rows;
        };
        const auto& told = run.B->Prompts().History;
        const QStringList copied =
            QDir((**run.B).ProgramFolder()).entryList({"pending_rows-copied-*.txt"}, QDir::Files);
        if (Postgres()) {
            // A's note wrote its row over A's; B wrote none.
            EXPECT_EQ(rowsOf('A').join("; ").toStdString(), ("noted " + nameA).toStdString());
            ASSERT_EQ(told.size(), 2u);
            EXPECT_TRUE(told[0].Text.contains("This program folder is a copy of")) << told[0].Text.toStdString();
            ASSERT_EQ(copied.size(), 1);
            // A's folder may have been moved here (copied, and removed where it was): the notes are not
            // called removable, and the way to have them written is said.
            EXPECT_TRUE(told[1].Text.contains("\"" + copied[0] +
                                              "\" beside \"pending_rows.txt\". If no station runs "
                                              "with \"" +
                                              nameA + "\" any more"))
                << told[1].Text.toStdString();
            EXPECT_TRUE(told[1].Text.contains(named ? "noted by the station \"" + nameA + "\""
                                                    : QString("noted before a station had a name")))
                << told[1].Text.toStdString();
            EXPECT_EQ(run.B->ReadFile(copied[0]), note);
            EXPECT_FALSE(QFile::exists((**run.B).FilePath("pending_rows.txt")));
        } else {
            EXPECT_EQ(rowsOf('A').join("; ").toStdString(), "noted ");
            EXPECT_EQ(rowsOf('B').join("; ").toStdString(), "noted ");
            EXPECT_TRUE(told.empty()) << told[0].Text.toStdString();
            EXPECT_TRUE(copied.isEmpty());
        }
        EXPECT_FALSE(QFile::exists(a.FilePath("pending_rows.txt")));
        for (auto* s : {&run.A, &run.B})
            if (*s) run.End(**s);
    }
}

// Both stations name one backup folder (backups on a server share) and their data files have one
// name: each station's copies are its own, each named by the data file it belongs to, and neither
// is told of a loss or keeps the other's copy as its own.
TEST_P(TwoStations, ABackupFolderBothStationsNameKeepsEachDataFilesCopiesApart) {
    QTemporaryDir backups;
    ASSERT_TRUE(backups.isValid());
    Case c{"a shared backup folder, data files of one name",
           FolderOf::Own,
           {},
           {{'A', S1, "A"}, {'B', S1, "B"}, {'A', S2, "A"}, {'B', S3, "B"}, {'A', S1, "A again"}},
           {"k7a|l12|5 A again", "k7a|l12|6 A"},
           {"k7a|l12|5 B", "k9|l1|1 B"},
           4,
           2,
           2,
           {{Replace}},
           {}};
    c.Prepare = [&backups](Stations& run) {
        for (char on : {'A', 'B'}) {
            TestStation& s = run.Test(on);
            s.WriteFile("station.ini",
                        s.ReadFile("station.ini") + "\n[records]\nbackup_folder=" + backups.path().toUtf8() + "\n");
            (*s).platform.Ini = StationIni::Read((*s).ProgramFolder());
            ASSERT_EQ((*s).platform.Ini.Value("records/backup_folder").toStdString(), backups.path().toStdString());
        }
    };
    c.Check = [&backups](Stations& run) {
        // Whose each copy is: the first line of the owner file beside it.
        QStringList owners;
        for (const QString& name : QDir(backups.path()).entryList({"*.owner"}, QDir::Files)) {
            QFile f(QDir(backups.path()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            owners << QString::fromUtf8(f.readLine()).trimmed();
        }
        owners.sort();
        QStringList want;
        for (char on : {'A', 'B'})
            want << fixtures::BackupOwnerMark(run.Of(on).FilePath("stones.dpf"));
        want.sort();
        EXPECT_EQ(owners.join("; ").toStdString(), want.join("; ").toStdString());
        // No copy was kept aside as another's loss (under a dated name, "-yyyyMMdd-HHmmss"; a
        // name's 8 hex digits may hold a year's digits too), and no aside file is left.
        for (const QString& name : QDir(backups.path()).entryList(QDir::Files | QDir::System)) {
            EXPECT_FALSE(name.contains(QRegularExpression("-\\d{8}-\\d{6}"))) << name.toStdString();
            EXPECT_FALSE(name.contains(".part")) << name.toStdString();
        }
    };
    if (!Postgres()) c.TableRows = 0;
    RunCase(c);
}

// Two computers installed from one disk image: the same host name, and the program folder at the
// same path on a file system of the same device and inode numbers; only their machine ids differ,
// or not even those (an image whose machine id was not emptied), and their boots. Both keep the
// image's name as they start (nothing in the folder tells them apart), but while one runs with it
// the other makes its own, so neither writes a row of the other's. A computer started again after
// it went down with its connection left open on the server (its machine id new at each boot, or
// as it was) keeps its name and overwrites its own row. The test's "computers" share one folder
// in turn: the second one's files are the image's, put in place of the first one's.
// Two computers from one disk image never run under one name, whatever address each reaches the
// server by; a computer that started again, its connection of before left open on the server (as
// the server keeps a dead one until it finds it gone), keeps its name and its rows, from its old
// address or a new one (a new lease), where its machine id tells it. Where nothing tells it (its id
// is new at each start, and it comes from another address), it keeps its name and its rows wait
// until that connection has ended: one row a stone all the same.
TEST_P(TwoStations, TwoComputersClonedFromOneImageNeverRunUnderOneName) {
    if (!Postgres()) GTEST_SKIP() << "a name is carried by the rows of a shared table only";
    const PgServer& pg = PgServer::Get();
    QTemporaryDir ids, image, diskB;
    ASSERT_TRUE(ids.isValid() && image.isValid() && diskB.isValid());
    const auto idFile = [&](const QString& name, const QByteArray& id) {
        const QString path = QDir(ids.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(id + "\n");
        return path;
    };
    const QString imageId = idFile("image", "1111aaaa1111aaaa1111aaaa1111aaaa");
    const QString idB = idFile("b", "2222bbbb2222bbbb2222bbbb2222bbbb");
    const QString idC = idFile("c", "3333cccc3333cccc3333cccc3333cccc");
    // A boot of a computer: how long it has run (its /proc/uptime) and its boot id beside it.
    const auto boot = [&](const QString& name, const QByteArray& uptime) {
        const QString folder = QDir(ids.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const auto& [file, text] : {std::pair{QStringLiteral("uptime"), uptime + " 0.00"},
                                         std::pair{QStringLiteral("boot_id"), name.toUtf8()}}) {
            QFile f(QDir(folder).filePath(file));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text + "\n");
        }
        return QDir(folder).filePath("uptime");
    };
    // B's boot and the clone's, both running for a day; B's next boot, a moment ago.
    const QString bootB = boot("boot-b", "86400.00"), bootClone = boot("boot-c", "86400.00"),
                  justStarted = boot("boot-b-again", "0.00");
    const two_stations::Stone S4{"k7a", "l12", "4"};
    struct Case {
        const char* Label;
        bool SecondIsAClone;  // else the first computer started again, its connection left open
        bool KeptImageId;     // both computers run with the image's machine id
        bool OtherAddress;    // the second reaches the server by another address than the first
        QStringList Rows;     // of the whole table: "name kapan|lot|serial company", name as "N" (the
                              // image's) or "C" (one the second computer made)
        std::vector<QString> ToldSecond;
        bool Waits = false;   // the second's row waits until the first's connection has ended
    };
    const QString leftOpen = "may be one that this computer left open when it last went down";
    const Case cases[] = {
        {"a clone runs while the first one does",
         true,
         false,
         false,
         {"N k7a|l12|5 image", "N k7a|l12|4 B's company", "C k7a|l12|4 C's company"},
         {"This computer's machine id (/etc/machine-id) is not the one",
          "Another computer with this host name and a program folder of this path, device and inode"}},
        {"a clone that kept the image's machine id runs while the first one does",
         true,
         true,
         false,
         {"N k7a|l12|5 image", "N k7a|l12|4 B's company", "C k7a|l12|4 C's company"},
         {"Another computer with this host name and a program folder of this path, device and inode"}},
        {"a clone that kept the image's machine id runs on another address while the first one does",
         true,
         true,
         true,
         {"N k7a|l12|5 image", "N k7a|l12|4 B's company", "C k7a|l12|4 C's company"},
         {"Another computer with this host name and a program folder of this path, device and inode"}},
        {"the first computer started again, its machine id new, its connection left open",
         false,
         false,
         false,
         {"N k7a|l12|5 image", "N k7a|l12|4 C's company"},
         {"Already Exists!! Do you want to replace ?"}},
        {"the first computer started again, its machine id as it was, its connection left open",
         false,
         true,
         false,
         {"N k7a|l12|5 image", "N k7a|l12|4 C's company"},
         {"Already Exists!! Do you want to replace ?"}},
        {"the first computer started again with another address, its machine id as it was",
         false,
         true,
         true,
         {"N k7a|l12|5 image", "N k7a|l12|4 C's company"},
         {"Already Exists!! Do you want to replace ?"}},
        {"the first computer started again with another address, its machine id new",
         false,
         false,
         true,
         {"N k7a|l12|5 image", "N k7a|l12|4 C's company"},
         {leftOpen, "Already Exists!! Do you want to replace ?"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        if (c.OtherAddress && pg.Host2.isEmpty()) {
            if (qEnvironmentVariable("CI") == "true") ADD_FAILURE() << "the test server has no second address";
            continue;
        }
        Connect().Exec("DELETE FROM \"Values0\"");
        TestStation folder;
        ShareDatabaseWith(folder);
        const QString path = QFileInfo(folder.Folder.path()).canonicalFilePath();
        // The server as the second computer reaches it: by the second address, its password in a
        // line for any host.
        const auto reachBySecondAddress = [&] {
            folder.WriteFile("station.ini",
                             QString("[database]\nhost=%1\nport=%2\ndatabase=%3\nuser=%4\n"
                                     "password_file=values.pgpass\n")
                                 .arg(pg.Host2)
                                 .arg(pg.Port)
                                 .arg(pgDatabase, pg.User)
                                 .toUtf8());
            folder.WriteFile("values.pgpass",
                             QString("*:*:%1:%2:%3\n").arg(pgDatabase, pg.User, pg.Password).toUtf8());
            QFile::setPermissions(QDir(path).filePath("values.pgpass"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        // The whole table: "name kapan|lot|serial company".
        QString imageName, nameSecond;
        const auto tableRows = [&] {
            QStringList rows;
            const TestConnection db = Connect();
            QSqlQuery q = db.Exec(
                "SELECT \"station\", \"KAPAN_NO\", \"lot_no\", \"SERIAL_NO\", \"COMPANY\" FROM \"Values0\" "
                "ORDER BY \"RECORDNO\"");
            while (q.next())
                rows << (q.value(0).toString() == imageName    ? "N"
                         : q.value(0).toString() == nameSecond ? "C"
                                                               : q.value(0).toString()) +
                            " " + q.value(1).toString() + "|" + q.value(2).toString() + "|" +
                            q.value(3).toString() + " " + q.value(4).toString();
            return rows.join("; ").toStdString();
        };
        const auto computer = [&](const QString& id, const QString& uptime = {}) {
            auto s = std::make_unique<Station>(path, Platform::CreateSimulated());
            WireStation(*s);
            RegisterHolderWindow(*s, 'E');
            fixtures::PrepareSaving(*s);
            s->records.Entry.TxtEntries[3] = "STONES";
            static_cast<ScriptedPrompts&>(*s->platform.Ask).Default = PromptAnswer::Yes;
            s->seams.MachineIdFiles = {id};
            s->seams.UptimeFile = uptime;
            ValuesWindow w;
            ReadValuesRange(*s, w);
            return s;
        };
        const auto save = [](Station& s, const two_stations::Stone& what, const QString& company) {
            auto& e = s.records.Entry.TxtEntries;
            e[0] = company;
            e[4] = what.Kapan;
            e[5] = what.Lot;
            e[6] = what.Serial;
            SaveResultRecord(s);
        };
        const auto nameOf = [](Station& s) { return ValuesLinkConfig(s).StationName; };
        // The image: a station that saved a stone and ended.
        {
            auto m = computer(imageId);
            save(*m, S1, "image");
            imageName = nameOf(*m);
        }
        // Its connection has ended on the server too (B is this computer's next boot or a clone).
        for (int waited = 0; waited < 100 && AdvisoryLocks() > 0; ++waited) QThread::msleep(50);
        for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden))
            if (name != ".station.lock")
                ASSERT_TRUE(QFile::copy(QDir(path).filePath(name), QDir(image.path()).filePath(name)));
        auto b = computer(c.KeptImageId ? imageId : idB, bootB);
        save(*b, S4, "B's company");
        EXPECT_EQ(nameOf(*b).toStdString(), imageName.toStdString());
        std::unique_ptr<Station> second;
        if (c.SecondIsAClone) {
            // The clone's disk: the image's files in the same folder.
            ASSERT_NO_FATAL_FAILURE(CopyFolder(path, diskB.path(), true));
            for (const QString& name : QDir(image.path()).entryList(QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::copy(QDir(image.path()).filePath(name), QDir(path).filePath(name)));
            if (c.OtherAddress) reachBySecondAddress();
            second = computer(c.KeptImageId ? imageId : idC, bootClone);
        } else {
            if (c.OtherAddress) reachBySecondAddress();
            second = computer(c.KeptImageId ? imageId : idC, justStarted);
        }
        save(*second, S4, "C's company");
        nameSecond = nameOf(*second);
        if (c.SecondIsAClone)
            EXPECT_NE(nameSecond.toStdString(), imageName.toStdString());
        else
            EXPECT_EQ(nameSecond.toStdString(), imageName.toStdString());
        if (c.Waits) {
            // The row waits, and no name is made for good meanwhile.
            EXPECT_EQ(tableRows(), "N k7a|l12|5 image; N k7a|l12|4 B's company");
            EXPECT_EQ(records::ReadKeptStationName(QDir(path).filePath("station_name.txt")).Name.toStdString(),
                      imageName.toStdString());
            // The server ends the first computer's connection: the row goes at the next save or start.
            b.reset();
            for (int waited = 0; waited < 100 && AdvisoryLocks() > 0; ++waited) QThread::msleep(50);
            CatchUpSavedStoneRows(*second);
            EXPECT_EQ(nameOf(*second).toStdString(), imageName.toStdString());
        }
        EXPECT_EQ(tableRows(), c.Rows.join("; ").toStdString());
        const auto& told = static_cast<ScriptedPrompts&>(*second->platform.Ask).History;
        ASSERT_EQ(told.size(), c.ToldSecond.size())
            << (told.empty() ? std::string() : told.back().Text.toStdString());
        for (size_t i = 0; i < told.size(); ++i)
            EXPECT_TRUE(told[i].Text.contains(c.ToldSecond[i])) << told[i].Text.toStdString();
        second.reset();
        b.reset();
        for (const QString& name : QDir(image.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(image.path()).filePath(name));
        QDir(diskB.path()).removeRecursively();
        QDir().mkpath(diskB.path());
        if (HasFatalFailure()) return;
    }
}
