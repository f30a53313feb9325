// The results database on both engines: numbering, keys, values, failures, paging and finding.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include "app/app_services.h"
#include "values_fixture.h"
#include "core/register/register_services.h"

using namespace values_test;

using ValuesDatabase = ValuesFixture;

INSTANTIATE_TEST_SUITE_P(Engines, ValuesDatabase, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

TEST_P(ValuesDatabase, TableHasTheColumnsInOrderAndSpelling) {
    QStringList expected =
        QString(
            "RECORDNO COMPANY MACHINE operator FILE_NO KAPAN_NO lot_no SERIAL_NO Date time START_TIME "
            "END_TIME "
            "ACTUAL_TIME TOTAL_TIME Weight WEIGHT_USER WEIGHT_EXP WEIGHT_EXP_PC Spread Deduction Charni Size "
            "Color "
            "Clarity FLOURASANCE CULET_DESC GIRDLE_DESC SHAPE_ID Shape DIAMETER_REQ DIAMETER_AVG "
            "DIAMETER_MAX "
            "DIAMETER_MIN DIAMETER_DEV pixels TOTAL_HEIGHT_PC TOTAL_HEIGHT_MM ACTUAL_HEIGHT_PC "
            "ACTUAL_HEIGHT_MM "
            "ACTUAL_HEIGHT_DASH_PC ACTUAL_HEIGHT_DASH_MM TABLE_PC TABLE_MM CROWN_ANGLE CROWN_HEIGHT_PC "
            "CROWN_HEIGHT_MM "
            "PAVILION_ANGLE PAVILION_HEIGHT_PC PAVILION_HEIGHT_MM GIRDLE_PC GIRDLE_MM STAR_PC STAR_MM "
            "UPPER_PC "
            "UPPER_MM HALVES_PC HALVES_MM CULET_OPEN TL_VALUE CL_VALUE CL_DASH_VALUE LG LG_16 UG UG_16 KNIFE "
            "Tilt "
            "CLASS_PAVILION_ANGLE CLASS_PAVILION_HEIGHT CLASS_CROWN_ANGLE CLASS_CROWN_HEIGHT CLASS_GIRDLE "
            "CLASS_TOTAL_HEIGHT CLASS_TABLE CLASS_OVER SYM_DIAMETER CYCLE_FILE PROGRAM_FILE")
            .split(' ');
    ASSERT_EQ(expected.size(), 78);
    // The shared table adds the station that wrote each row.
    if (GetParam() == Engine::Postgres) expected << "station";
    const TestConnection c = Connect();
    QSqlQuery q = c.Exec("SELECT * FROM \"Values0\"");
    const QSqlRecord r = q.record();
    QStringList names;
    for (int i = 0; i < r.count(); ++i) names << r.fieldName(i);
    EXPECT_EQ(names, expected);
}

TEST_P(ValuesDatabase, NumbersNewRowsFromTheHighest) {
    // Empty table: the first stone is row 1 and both range labels read 1.
    ValuesWindow w = Stone("F1", "K1", "L1", "1");
    ASSERT_TRUE(WriteValuesRecord(st, w));
    EXPECT_EQ(w.TxtRec, "1");
    EXPECT_EQ(w.TotalRec, "1");
    EXPECT_EQ(w.TotalRecMin, "1");
    EXPECT_EQ(LastRecord(), "1");
    EXPECT_EQ(RegisterValue(st, 193), "1");

    // Highest 41 after removals elsewhere: the next is 42, whatever the count.
    PutRow(41, "F9", "K9", "L9", "9");
    Connect().Exec("DELETE FROM \"Values0\" WHERE \"RECORDNO\" = 1");
    ValuesWindow next = Stone("F2", "K2", "L2", "2");
    ASSERT_TRUE(WriteValuesRecord(st, next));
    EXPECT_EQ(next.TxtRec, "42");
    EXPECT_EQ(next.TotalRec, "42");
    EXPECT_EQ(next.TotalRecMin, "41");
    EXPECT_EQ(LastRecord(), "42");
    EXPECT_EQ(NextValuesRecordNo(st), 43);
    EXPECT_TRUE(Messages().empty());
}

TEST_P(ValuesDatabase, KeysFindTheirRowWithoutRegardToCase) {
    struct Case {
        const char* Label;
        std::array<QString, 4> First, Second;
        bool SameRow;
    };
    const Case cases[] = {
        {"same keys", {"F", "K7", "3", "12"}, {"F", "K7", "3", "12"}, true},
        {"another file name", {"F", "K8", "3", "12"}, {"G", "K8", "3", "12"}, false},
        {"keys differing in case", {"file", "k7a", "lot", "s1"}, {"FILE", "K7A", "LOT", "S1"}, true},
        {"quotes and comment marks",
         {"F", "o'neil", "3;--", "1'); DROP TABLE \"Values0\"; --"},
         {"F", "o'neil", "3;--", "1'); DROP TABLE \"Values0\"; --"},
         true},
        // A file box never typed into: the stone still finds its row.
        {"an empty file box", {QString(), "K9", "3", "12"}, {QString(), "K9", "3", "12"}, true},
    };
    qint64 highest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ValuesWindow first = Stone(c.First[0], c.First[1], c.First[2], c.First[3]);
        first.TxtEntries[0] = "first";
        ASSERT_TRUE(WriteValuesRecord(st, first));
        const QString number = first.TxtRec;
        EXPECT_EQ(number, QString::number(++highest));

        ValuesWindow second = Stone(c.Second[0], c.Second[1], c.Second[2], c.Second[3]);
        second.TxtRec = "typed";
        second.TxtEntries[0] = "second";
        ASSERT_TRUE(WriteValuesRecord(st, second));
        if (c.SameRow) {
            // Overwritten in place: the number, LAST_RECORD and the box stay.
            EXPECT_EQ(second.TxtRec, "typed");
            EXPECT_EQ(LastRecord(), number);
            EXPECT_EQ(Row(number.toLongLong()).value("COMPANY").toString(), "second");
        } else {
            EXPECT_EQ(second.TxtRec, QString::number(++highest));
            EXPECT_EQ(Row(number.toLongLong()).value("COMPANY").toString(), "first");
        }
        EXPECT_EQ(RowCount(), highest);
        // Stored as last typed.
        const auto& typed = c.SameRow ? c.Second : c.First;
        const QSqlRecord row = Row(number.toLongLong());
        EXPECT_EQ(row.value("KAPAN_NO").toString(), typed[1]);
        EXPECT_EQ(row.value("lot_no").toString(), typed[2]);
        EXPECT_EQ(row.value("SERIAL_NO").toString(), typed[3]);
    }
    EXPECT_EQ(FindValuesRecords(st, "O'NEIL", "", ""), QStringList{"5"});
    EXPECT_TRUE(Messages().empty());
}

TEST_P(ValuesDatabase, OfTwoRowsWithOneKeyTheLowestIsWritten) {
    // Rows of this station (the shared table's rows name it).
    std::vector<std::pair<QString, QString>> own;
    if (GetParam() == Engine::Postgres) own.push_back({"station", OwnStationName()});
    PutRow(7, "F", "K", "L", "S", own);
    PutRow(3, "f", "k", "l", "s", own);
    ValuesWindow w = Stone("F", "K", "L", "S");
    w.TxtEntries[0] = "written";
    ASSERT_TRUE(WriteValuesRecord(st, w));
    EXPECT_EQ(Row(3).value("COMPANY").toString(), "written");
    EXPECT_TRUE(Row(7).value("COMPANY").toString().isEmpty());
    EXPECT_EQ(RowCount(), 2);
}

TEST_P(ValuesDatabase, RowTakesTheBoxesItIsWrittenFrom) {
    auto& panel = st.stonemodel.Panel.Text;
    panel["ScStar"] = "52.5";
    panel["ScDia"] = "6.41";
    panel["ScUpper"] = "abc";
    panel["ScHalves"] = "75x";
    panel["ScWeight"] = "0.1830";
    panel["ScMainP(0)"] = "6.50";
    panel["ScDiaDev"] = "0.02";
    panel["ScCutOver"] = "EX";
    st.bruting.ScEndTime = "10:20:30";
    st.bruting.XXT1 = "00:01:02";
    st.bruting.XXT2 = "01:02:03";
    SetHeldValue(st, RegisterLine::StartTime, "10:00:00");
    EditorBox("TxtCycle")->setText("/cycles/A.CYS");
    EditorBox("TxtProgram")->setText("P1.STS");
    st.stonemodel.PlanSlot = 0;
    st.stonemodel.Plans.ShapeType[0] = 3;
    st.definitions.CurrentShapeName = "Pear";

    ValuesWindow w = Stone("F", "K", "L", "S");
    for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12}) w.TxtEntries[i] = QString("box%1").arg(i);
    w.TxtEntries[13] = "MEDIUM";
    w.TxtEntries[14] = "THIN";
    ASSERT_TRUE(WriteValuesRecord(st, w));
    const QSqlRecord r = Row(1);
    EXPECT_NEAR(r.value("STAR_MM").toDouble(), 3.36525, 1e-12);
    EXPECT_EQ(r.value("UPPER_MM").toDouble(), 0);
    EXPECT_NEAR(r.value("HALVES_MM").toDouble(), 75 * 6.41 * 0.01, 1e-12);
    EXPECT_EQ(r.value("CULET_DESC").toString(), "MEDIUM");
    EXPECT_EQ(r.value("GIRDLE_DESC").toString(), "THIN");
    const std::pair<const char*, QString> expected[] = {
        {"COMPANY", "box0"},
        {"operator", "box2"},
        {"WEIGHT_EXP_PC", "box9"},
        {"FLOURASANCE", "box12"},
        {"Weight", "0.1830"},
        {"DIAMETER_REQ", "6.50"},
        {"DIAMETER_AVG", "6.41"},
        {"DIAMETER_DEV", "0.02"},
        {"pixels", "0.02"},
        {"CLASS_OVER", "EX"},
        {"START_TIME", "10:00:00"},
        {"END_TIME", "10:20:30"},
        {"ACTUAL_TIME", "00:01:02"},
        {"TOTAL_TIME", "01:02:03"},
        {"SHAPE_ID", "3"},
        {"Shape", "Pear"},
        {"CYCLE_FILE", "/cycles/A.CYS"},
        {"PROGRAM_FILE", "P1.STS"},
        {"CROWN_ANGLE", ""},
    };
    for (const auto& [column, text] : expected) EXPECT_EQ(r.value(column).toString(), text) << column;
    EXPECT_EQ(r.value("Date").toDate(), QDate::currentDate());
}

TEST_P(ValuesDatabase, UnreachableDatabaseChangesNoNumber) {
    PutRows({1, 2});
    ValuesWindow w = Stone("F", "new", "L", "S");
    w.TxtRec = "2";
    w.TotalRec = "2";
    w.TotalRecMin = "1";
    EditorBox("TxtLastRecord")->setText("2");
    if (GetParam() == Engine::Sqlite) {
        ASSERT_TRUE(QFile::remove(SqliteFile()));
    } else {
        // A port where no server listens, as a stopped server leaves it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        UsePostgres(port);
    }
    EXPECT_FALSE(WriteValuesRecord(st, w));
    EXPECT_FALSE(NextValuesRecordNo(st).has_value());
    EXPECT_EQ(w.TxtRec, "2");
    EXPECT_EQ(w.TotalRec, "2");
    EXPECT_EQ(w.TotalRecMin, "1");
    EXPECT_EQ(LastRecord(), "2");
    ASSERT_EQ(Messages().size(), 1u);
    const QString message = Messages()[0].Text;
    if (GetParam() == Engine::Sqlite) {
        EXPECT_TRUE(message.contains("Out.Mdb")) << message.toStdString();
        EXPECT_FALSE(QFile::exists(SqliteFile())) << "opening made an empty database";
    } else {
        EXPECT_TRUE(message.contains(pgDatabase)) << message.toStdString();
        EXPECT_FALSE(message.contains(PgServer::Get().Password));
    }
}

TEST_P(ValuesDatabase, RefusedWriteIsReportedAndKeepsTheBoxes) {
    PutRows({1});
    // A column the database does not have: the whole row is left and nothing changes.
    Connect().Exec("ALTER TABLE \"Values0\" RENAME COLUMN \"KNIFE\" TO \"BLADE\"");
    ValuesWindow w = Stone("F", "new", "L", "S");
    w.TxtRec = "1";
    EditorBox("TxtLastRecord")->setText("1");
    EXPECT_FALSE(WriteValuesRecord(st, w));
    EXPECT_EQ(w.TxtRec, "1");
    EXPECT_EQ(LastRecord(), "1");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].Text.contains("could not be written")) << Messages()[0].Text.toStdString();
}

TEST_P(ValuesDatabase, PagingStepsByRowNumber) {
    struct Step {
        char Action;  // n next, p previous
        const char* TxtRec;
        const char* Shown;  // the company of the row shown, "" for nothing new
    };
    struct Case {
        const char* Label;
        std::initializer_list<qint64> Rows;
        const char* Start;
        std::vector<Step> Steps;
    };
    const Case cases[] = {
        {"next on the highest", {1, 2, 3, 4, 5}, "5", {{'n', "5", ""}}},
        {"previous on the lowest", {1, 2, 3, 4, 5}, "1", {{'p', "1", ""}}},
        {"empty box, next", {1, 2, 3, 4, 5}, "", {{'n', "1", "C1"}, {'n', "2", "C2"}}},
        {"empty box, previous", {1, 2, 3, 4, 5}, "", {{'p', "5", "C5"}, {'p', "4", "C4"}}},
        {"a gap",
         {10, 11, 13},
         "11",
         {{'n', "12", ""}, {'n', "13", "C13"}, {'p', "12", ""}, {'p', "11", "C11"}}},
        {"above the highest",
         {18, 20},
         "50",
         {{'n', "51", ""}, {'n', "52", ""}, {'p', "51", ""}, {'p', "50", ""}}},
        {"no number in the box", {1, 2}, "x", {{'n', "1", "C1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        Connect().Exec("DELETE FROM \"Values0\"");
        PutRows(c.Rows);
        ValuesWindow w;
        ASSERT_TRUE(ReadValuesRange(st, w));
        w.TxtRec = c.Start;
        w.TxtEntries[0] = "before";
        for (const Step& s : c.Steps) {
            if (s.Action == 'n')
                NextValuesRecord(st, w);
            else
                PreviousValuesRecord(st, w);
            EXPECT_EQ(w.TxtRec, s.TxtRec);
            if (*s.Shown) {
                EXPECT_EQ(w.TxtEntries[0], s.Shown);
                w.TxtEntries[0] = "before";
            }
            EXPECT_EQ(w.TxtEntries[0], "before");
        }
    }
    // Previous from above the highest goes down until a number has a row; TxtRcRec follows.
    Connect().Exec("DELETE FROM \"Values0\"");
    PutRows({18, 20});
    ValuesWindow w;
    ASSERT_TRUE(ReadValuesRange(st, w));
    w.TxtRec = "24";
    for (int i = 0; i < 10 && w.TxtEntries[0].isEmpty(); ++i) PreviousValuesRecord(st, w);
    EXPECT_EQ(w.TxtRec, "20");
    EXPECT_EQ(w.TxtEntries[0], "C20");
    EXPECT_EQ(EditorBox("TxtRcRec")->text(), "20");
    EXPECT_TRUE(Messages().empty());
}

TEST_P(ValuesDatabase, RowDisplayShowsTheRow) {
    PutRow(4, "F", "K4", "L", "S",
           {{"CROWN_ANGLE", ""},
            {"DIAMETER_AVG", "6.41"},
            {"START_TIME", "09:00:00"},
            {"END_TIME", "09:30:00"},
            {"CYCLE_FILE", "B.CYS"},
            {"DIAMETER_DEV", "0.03"},
            {"pixels", "33"},
            {"CULET_DESC", "MEDIUM"}});
    PutRow(9, "F", "K9", "L", "S", {{"CROWN_ANGLE", "34.5"}});
    auto& panel = st.stonemodel.Panel.Text;
    panel["ScCrnA"] = "old angle";
    panel["ScDia"] = "old";
    ValuesWindow w;
    ASSERT_TRUE(ReadValuesRange(st, w));
    FirstValuesRecord(st, w);
    EXPECT_EQ(w.TxtRec, "4");
    EXPECT_EQ(w.TxtEntries[4], "K4");
    EXPECT_EQ(w.TxtEntries[13], "MEDIUM");
    EXPECT_EQ(panel["ScCrnA"], "");  // an empty column empties its box
    EXPECT_EQ(panel["ScDia"], "6.41");
    EXPECT_EQ(panel["ScDiaDev"], "33");  // pixels goes into the same box last
    EXPECT_EQ(RegisterValue(st, 41), "09:00:00");
    EXPECT_EQ(st.bruting.ScEndTime, "09:30:00");
    EXPECT_EQ(EditorBox("TxtCycle")->text(), "B.CYS");
    EXPECT_EQ(EditorBox("TxtRcRec")->text(), "4");

    LastValuesRecord(st, w);
    EXPECT_EQ(w.TxtRec, "9");
    EXPECT_EQ(panel["ScCrnA"], "34.5");
    EXPECT_EQ(panel["ScDia"], "");

    GotoValuesRecord(st, 4, w);
    EXPECT_EQ(w.TxtEntries[4], "K4");
    GotoValuesRecord(st, 5, w);  // a gap shows nothing
    EXPECT_EQ(w.TxtRec, "4");
    EXPECT_EQ(w.TxtEntries[4], "K4");
    EXPECT_TRUE(Messages().empty());
}

TEST_P(ValuesDatabase, FindListsTheMatchingRows) {
    PutRow(1, "F", "K7", "3", "12");
    PutRow(2, "F", "K8", "3", "12");
    PutRow(3, "F", "k7", "4", "1");
    PutRow(4, "F", "K9", "3", "11");
    struct Case {
        QString Kapan, Lot, Serial;
        QStringList Rows;
    };
    const Case cases[] = {
        {"K7", "", "", {"1", "3"}}, {"", "3", "12", {"1", "2"}},   {"k7", "3", "", {"1"}},
        {"", "", "", {}},           {"K7' OR '1'='1", "", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindValuesRecords(st, c.Kapan, c.Lot, c.Serial), c.Rows) << c.Kapan.toStdString();
    EXPECT_TRUE(Messages().empty());
}

TEST_P(ValuesDatabase, LastEntriesFillOnlyFromNonEmptyValuesOfTheStationsOwnRow) {
    // On a shared table the boxes go on only from a row of this station's own: another station's
    // row, or one written before rows named their station, fills nothing. A station's own SQLite
    // file holds only its rows.
    const bool shared = GetParam() == Engine::Postgres;
    using Cells = std::vector<std::pair<QString, QString>>;
    const auto of = [&](const QString& station, Cells cells) {
        if (shared && !station.isNull()) cells.emplace_back("station", station);
        return cells;
    };
    const QString own = shared ? OwnStationName() : QString();
    ASSERT_TRUE(!shared || !own.isEmpty());
    PutRow(6, "F6", "K6", "", "S6", of(own, {{"COMPANY", "ACME"}, {"Color", "D"}}));
    PutRow(7, "F7", "K7", "L7", "S7", of("another-host:0123456789ab", {{"COMPANY", "OTHER"}}));
    PutRow(8, "F8", "K8", "L8", "S8", of(QString(), {{"COMPANY", "BEFORE"}}));
    ValuesWindow w;
    w.TxtEntries[5] = "kept lot";
    w.TxtEntries[1] = "kept machine";
    const std::vector<const char*> none = shared ? std::vector<const char*>{"", "abc", "9", "6abc", "7", "8"}
                                                 : std::vector<const char*>{"", "abc", "9", "6abc"};
    for (const char* last : none) {
        EditorBox("TxtLastRecord")->setText(last);
        EXPECT_FALSE(LoadLastValuesEntries(st, w)) << last;
        EXPECT_EQ(w.TxtEntries[0], "") << last;
        EXPECT_EQ(w.TxtEntries[4], "") << last;
    }
    if (!shared) {
        EditorBox("TxtLastRecord")->setText("7");
        EXPECT_TRUE(LoadLastValuesEntries(st, w));
        EXPECT_EQ(w.TxtEntries[4], "K7");
    }
    EditorBox("TxtLastRecord")->setText("6");
    EXPECT_TRUE(LoadLastValuesEntries(st, w));
    EXPECT_EQ(w.TxtEntries[0], "ACME");
    EXPECT_EQ(w.TxtEntries[1], "kept machine");
    EXPECT_EQ(w.TxtEntries[3], "F6");
    EXPECT_EQ(w.TxtEntries[4], "K6");
    EXPECT_EQ(w.TxtEntries[5], shared ? "kept lot" : "L7");
    EXPECT_EQ(w.TxtEntries[10], "D");
    EXPECT_TRUE(Messages().empty());
}

// ---- PostgreSQL only ----

using SharedValuesDatabase = ValuesFixture;
INSTANTIATE_TEST_SUITE_P(Engines, SharedValuesDatabase, ::testing::Values(Engine::Postgres), EngineName);

TEST_P(SharedValuesDatabase, PasswordFileThatOthersCanReadIsNotUsed) {
    UsePostgres(PgServer::Get().Port,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ValuesWindow w = Stone("F", "K", "L", "S");
    EXPECT_FALSE(WriteValuesRecord(st, w));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].Text.contains("chmod 600")) << Messages()[0].Text.toStdString();
    EXPECT_FALSE(Messages()[0].Text.contains(PgServer::Get().Password));
    EXPECT_EQ(RowCount(), 0);
}

// ---- Two stations at once ----

// The child of the two-process case: saves 100 stones into the database of the program folder
// it is given, and fails on any message.
TEST(ValuesDatabaseChild, SavesHundredStones) {
    const QString folder = qEnvironmentVariable("STATION_VALUES_CHILD_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as a child of the two-process case";
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    const QString lot = qEnvironmentVariable("STATION_VALUES_CHILD_LOT");
    for (int i = 1; i <= 100; ++i) {
        ValuesWindow w;
        w.TxtEntries[3] = "F";
        w.TxtEntries[4] = "K";
        w.TxtEntries[5] = lot;
        w.TxtEntries[6] = QString::number(i);
        ASSERT_TRUE(WriteValuesRecord(st, w)) << i;
    }
    EXPECT_TRUE(static_cast<ScriptedPrompts&>(*st.platform.Ask).History.empty());
}

TEST_P(ValuesDatabase, TwoStationsSavingAtOnceNumberEveryRowOnce) {
    // Each station waits for the other's write as long as a station may (a minute): on a machine
    // that others load, one station's run of saves can hold the database longer than the default
    // three seconds, and this case is about the numbers, not the wait.
    QByteArray ini = ts.ReadFile("station.ini");
    if (ini.contains(";timeout=3\n"))
        ini.replace(";timeout=3\n", "timeout=60\n");  // the new folder's [database] line
    else
        ini += "timeout=60\n";  // under the [database] section the case wrote last
    ts.WriteFile("station.ini", ini);
    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STATION_VALUES_CHILD_FOLDER", ts.Folder.path());
        env.insert("STATION_VALUES_CHILD_LOT", QString("lot%1").arg(i));
        children[i].setProcessEnvironment(env);
        children[i].setProcessChannelMode(QProcess::MergedChannels);
        children[i].setWorkingDirectory(ts.Folder.path());  // a folder that lasts
        children[i].start(QCoreApplication::applicationFilePath(),
                          {"--gtest_filter=ValuesDatabaseChild.SavesHundredStones"});
    }
    // A failure bound only: both have ended long before it on any machine that runs the tests.
    const QDeadlineTimer deadline(10 * 60000);
    for (QProcess& child : children) {
        ASSERT_TRUE(child.waitForStarted(10000));
        if (!child.waitForFinished(std::max<qint64>(1, deadline.remainingTime()))) {
            for (QProcess& c : children) {
                c.kill();
                c.waitForFinished(5000);
            }
            FAIL() << "the saving stations did not finish within ten minutes";
        }
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
    EXPECT_EQ(RowCount(), 200);
    const TestConnection c = Connect();
    QSqlQuery numbers =
        c.Exec("SELECT count(DISTINCT \"RECORDNO\"), min(\"RECORDNO\"), max(\"RECORDNO\") FROM \"Values0\"");
    ASSERT_TRUE(numbers.next());
    EXPECT_EQ(numbers.value(0).toLongLong(), 200);
    EXPECT_EQ(numbers.value(1).toLongLong(), 1);
    EXPECT_EQ(numbers.value(2).toLongLong(), 200);
    QSqlQuery keys = c.Exec(
        "SELECT count(*) FROM (SELECT DISTINCT lower(\"FILE_NO\"), lower(\"KAPAN_NO\"), lower(\"lot_no\"), "
        "lower(\"SERIAL_NO\") FROM \"Values0\") AS k");
    ASSERT_TRUE(keys.next());
    EXPECT_EQ(keys.value(0).toLongLong(), 200);
}
