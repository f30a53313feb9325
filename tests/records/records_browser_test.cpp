// The records browser's tree of "Reports" and the rule that only a report inside it is opened.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "records/records_browser.h"
#include "records/station_boxes.h"
#include "test_support.h"

namespace {

// A node reduced to its text and its parent's text, so that an expected tree can be written down
// without the absolute paths in the keys.
struct Shown {
    QString Text, ParentText;
    bool operator==(const Shown&) const = default;
};

class ReportTree : public ::testing::Test {
protected:
    TestStation ts;
    Station& st = *ts;
    QString Path(const QString& name) const { return QDir(st.ProgramFolder()).absoluteFilePath(name); }
    // The folders are made before the files, which are named relative to the program folder.
    void Make(std::initializer_list<const char*> files) {
        for (const char* f : files) {
            QDir().mkpath(QFileInfo(Path(f)).absolutePath());
            ts.WriteFile(f, "report");
        }
    }
    // Each node as its text and its parent's text, in the tree's order.
    std::vector<Shown> Nodes(const std::vector<ReportNode>& tree) {
        // Parents are found by key. A node whose parent key matches no node, such as the root,
        // gets an empty parent text.
        std::vector<Shown> shown;
        for (const ReportNode& n : tree) {
            QString parent;
            for (const ReportNode& p : tree)
                if (p.Key == n.Parent) parent = p.Text;
            shown.push_back({n.Text, parent});
        }
        return shown;
    }
};

TEST_F(ReportTree, FoldersComeBeforeReportsAtEveryLevel) {
    // The ending counts in either case, so "Summary.RPT" is listed, and "notes.txt" is not. Folder
    // A comes with its whole content, B and z before x, ahead of the reports beside it.
    Make({"Reports/A/x.rpt", "Reports/A/B/z.rpt", "Reports/y.rpt", "Reports/notes.txt",
          "Reports/Summary.RPT"});
    const std::vector<ReportNode> tree = ScanReportTree(ReportsFolder(st));
    const std::vector<Shown> expected{{"Reports", ""}, {"A", "Reports"},       {"B", "A"},      {"z", "B"},
                                      {"x", "A"},      {"Summary", "Reports"}, {"y", "Reports"}};
    EXPECT_EQ(Nodes(tree), expected);
    // Folder keys are the path in capitals; a report's key keeps its case and so still names the
    // file where case matters.
    EXPECT_EQ(tree[0].Key, Path("Reports").toUpper());
    EXPECT_EQ(tree[1].Key, Path("Reports/A").toUpper());
    EXPECT_EQ(tree[4].Key, Path("Reports/A/x.rpt"));
    EXPECT_EQ(tree[4].NodeKind, ReportNode::Kind::Report);
}

TEST_F(ReportTree, MissingFolderGivesTheRootAlone) {
    const std::vector<ReportNode> tree = ScanReportTree(ReportsFolder(st));
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].Text, "Reports");
}

TEST_F(ReportTree, FolderClickShowsTheViewerAndDoesNothingElse) {
    Make({"Reports/A/x.rpt"});
    auto& b = st.records.Browser;
    b.Tree = ScanReportTree(ReportsFolder(st));
    // Set beforehand, so that the change to the viewer is seen to come from the click.
    b.ListShown = true;
    boxes::SetHeldText(st, boxes::RecentReport, "before");
    ClickReportNode(st, Path("Reports/A").toUpper());
    EXPECT_FALSE(b.ListShown);
    EXPECT_EQ(boxes::HeldText(st, boxes::RecentReport), "before");
    EXPECT_TRUE(b.ReportFile.isEmpty());
    // A click on no node leaves no node chosen.
    ClickReportNode(st, {});
    EXPECT_TRUE(b.Node.isEmpty());
}

TEST_F(ReportTree, RecentReportOutsideReportsOpensNothing) {
    Make({"Reports/in.rpt", "outside.rpt"});
    // A link that lies in "Reports" by its path but leads to a file outside it.
    ASSERT_TRUE(QFile::link(Path("outside.rpt"), Path("Reports/link.rpt")));
    // Path does not resolve "..", so the second text begins with the reports folder and still
    // leaves it. A comparison of leading text would let the second and third through.
    for (const QString& recent :
         {Path("outside.rpt"), Path("Reports/../outside.rpt"), Path("Reports/link.rpt")}) {
        SCOPED_TRACE(recent.toStdString());
        boxes::SetHeldText(st, boxes::RecentReport, recent);
        LoadRecordsBrowser(st);
        EXPECT_TRUE(st.records.Browser.ReportFile.isEmpty());
        ts.Prompts().History.clear();
    }
    EXPECT_TRUE(InsideReportsFolder(st, Path("Reports/in.rpt")));
    EXPECT_FALSE(InsideReportsFolder(st, Path("Reports/link.rpt")));
}

TEST_F(ReportTree, ZoomFollowsReportZoom) {
    // Empty, zero, negative and non-numeric texts give 80 per cent, 5000 is held to 400, and 120.6
    // is rounded to 121.
    const std::pair<const char*, int> cases[] = {{"80", 80}, {"150", 150}, {"", 80},      {"0", 80},
                                                 {"-5", 80}, {"abc", 80},  {"5000", 400}, {"120.6", 121}};
    for (const auto& [text, percent] : cases) {
        boxes::SetHeldText(st, boxes::ReportZoom, text);
        EXPECT_EQ(ReportZoomPercent(st), percent) << text;
    }
}

}  // namespace
