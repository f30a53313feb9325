// The records browser over the results database on both engines: the row shown with its page and
// never rewritten, FIND, SAVE, the report chosen from "Reports", a database that cannot be opened.
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "records/records_browser.h"
#include "records/station_boxes.h"
#include "values_fixture.h"

using namespace values_test;

namespace {

class RecordsBrowser : public ValuesFixture {
protected:
    // "Reports/Summary.RPT" of the program folder, chosen in the tree.
    QString ChooseSummaryReport() {
        QDir(st.ProgramFolder()).mkpath("Reports");
        ts.WriteFile("Reports/Summary.RPT", "report");
        st.records.Browser.Tree = ScanReportTree(ReportsFolder(st));
        const QString key = QDir(st.ProgramFolder()).absoluteFilePath("Reports/Summary.RPT");
        ClickReportNode(st, key);
        return key;
    }
    // Every column of a row as text.
    QStringList RowTexts(qint64 n) const {
        const QSqlRecord row = Row(n);
        QStringList texts;
        for (int i = 0; i < row.count(); ++i) texts << row.fieldName(i) + "=" + row.value(i).toString();
        return texts;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, RecordsBrowser, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

TEST_P(RecordsBrowser, DoubleClickedRowIsShownWithItsPageAndNotRewritten) {
    PutRows({16, 17, 18});
    const QString key = ChooseSummaryReport();
    const QStringList before = RowTexts(17);
    ASSERT_FALSE(before.isEmpty());

    OpenFoundRow(st, "17");

    const auto& b = st.records.Browser;
    EXPECT_EQ(b.TxtRec, "17");
    EXPECT_EQ(b.TxtEntries[0], "C17");
    EXPECT_EQ(b.TxtEntries[4], "K17");
    EXPECT_EQ(LastRecord(), "17");
    EXPECT_EQ(boxes::HeldText(st, boxes::RecentReport), key);
    // The page: the report's name and row 17's columns.
    EXPECT_EQ(b.ReportName, "Summary");
    EXPECT_EQ(b.ReportRow, 17);
    EXPECT_TRUE(b.ReportColumns.contains(std::pair<QString, QString>("COMPANY", "C17")));
    EXPECT_TRUE(b.ReportColumns.contains(std::pair<QString, QString>("CROWN_ANGLE", "317")));
    EXPECT_FALSE(b.ListShown);
    // Viewing never writes: the row is as it was, and no row was added.
    EXPECT_EQ(RowTexts(17), before);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_TRUE(Messages().empty());
}

TEST_P(RecordsBrowser, FindListsEveryRowOfTheKapan) {
    PutRow(3, "F", "K7", "L1", "1");
    PutRow(4, "F", "K8", "L1", "1");
    PutRow(5, "F", "k7", "L2", "9");
    PutRow(9, "G", "K7", "L3", "2");
    auto& b = st.records.Browser;
    b.TxtEntries[4] = "K7";
    FindBrowserRows(st);
    EXPECT_TRUE(b.ListShown);
    EXPECT_EQ(b.Found, QStringList({"3", "5", "9"}));
}

TEST_P(RecordsBrowser, SaveOfANewStoneAddsTheNextRow) {
    PutRows({4, 11});
    auto& b = st.records.Browser;
    b.TxtEntries[3] = "F";
    b.TxtEntries[4] = "NEW";
    b.TxtEntries[5] = "L";
    b.TxtEntries[6] = "S";
    b.TxtEntries[0] = "Acme";
    ASSERT_TRUE(SaveBrowserRow(st));
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Row(12).value("COMPANY").toString(), "Acme");
    EXPECT_EQ(b.TxtRec, "12");
    EXPECT_EQ(b.TotalRec, "12");
    EXPECT_EQ(LastRecord(), "12");
}

TEST_P(RecordsBrowser, LoadShowsTheLastRowWithTheRecentReport) {
    // The station's own rows (on a shared table the last entries come only from a row of its own).
    const bool shared = GetParam() == Engine::Postgres;
    const QString own = shared ? OwnStationName() : QString();
    for (qint64 n : {2, 5}) {
        std::vector<std::pair<QString, QString>> cells{{"COMPANY", "C" + QString::number(n)}};
        if (shared) cells.emplace_back("station", own);
        PutRow(n, "F", "K" + QString::number(n), "L", "S", cells);
    }
    QDir(st.ProgramFolder()).mkpath("Reports/A");
    ts.WriteFile("Reports/A/x.rpt", "report");
    const QString key = QDir(st.ProgramFolder()).absoluteFilePath("Reports/A/x.rpt");
    boxes::SetHeldText(st, boxes::RecentReport, key);
    EditorBox("TxtLastRecord")->setText("5");

    LoadRecordsBrowser(st);

    const auto& b = st.records.Browser;
    EXPECT_EQ(b.Node, key);
    EXPECT_EQ(b.ReportName, "x");
    EXPECT_EQ(b.ReportRow, 5);
    EXPECT_EQ(b.TxtEntries[0], "C5");  // the last entries
    EXPECT_EQ(b.TotalRecMin, "2");
    EXPECT_EQ(b.TotalRec, "5");
}

TEST_P(RecordsBrowser, UnopenableDatabaseIsNamedAndTheBoxesKeepTheirTexts) {
    PutRows({1, 2});
    auto& b = st.records.Browser;
    b.TxtEntries[4] = "K1";
    b.TxtRec = "1";
    b.TotalRec = "2";
    if (GetParam() == Engine::Sqlite) {
        ASSERT_TRUE(QFile::remove(SqliteFile()));
    } else {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        UsePostgres(port);
    }
    ChooseSummaryReport();
    OpenFoundRow(st, "2");
    FindBrowserRows(st);
    EXPECT_FALSE(SaveBrowserRow(st));
    EXPECT_EQ(b.TxtEntries[4], "K1");
    EXPECT_EQ(b.TxtRec, "1");
    EXPECT_EQ(b.TotalRec, "2");
    EXPECT_TRUE(b.Found.isEmpty());
    EXPECT_TRUE(b.ReportColumns.isEmpty());
    ASSERT_FALSE(Messages().empty());
    const QString named = GetParam() == Engine::Sqlite ? QString("Out.Mdb") : pgDatabase;
    EXPECT_TRUE(Messages()[0].Text.contains(named)) << Messages()[0].Text.toStdString();
}

}  // namespace
