/*
 * Keeps the browser's state in st.records.Browser: a tree of report files, the boxes of one
 * database row, and the report page for a row. Box work runs on a ValuesWindow copied out of that
 * state, handed to a database routine and copied back, so a result shows only after
 * TakeBrowserValuesWindow. Choosing a report or opening a found row leads to ViewReports, which
 * reads the row's columns; RecordsReportPage then draws from what it stored. LoadRecordsBrowser
 * must run first, since node lookups search the tree it builds.
 */
#include "records/records_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "base/numeric.h"
#include "definitions/print_services.h"
#include "records/station_boxes.h"

namespace {

// Goes depth first, adding each folder before its contents, so a parent's node stands in the tree
// ahead of its children. key is the parent's key.
void AddFolder(std::vector<ReportNode>& tree, const QString& path, const QString& key) {
    const QDir dir(path);
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString subKey = sub.absoluteFilePath().toUpper();
        // Folder keys are upper-cased, while a report's key keeps the path as written, because
        // ViewReports uses that key as the file to open.
        tree.push_back({ReportNode::Kind::Folder, subKey, sub.fileName(), key});
        AddFolder(tree, sub.absoluteFilePath(), subKey);
    }
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!file.fileName().endsWith("rpt", Qt::CaseInsensitive)) continue;
        // The last four characters are cut for display: "Summary.rpt" is shown as "Summary".
        tree.push_back({ReportNode::Kind::Report, file.absoluteFilePath(), file.fileName().chopped(4), key});
    }
}

// The pointer leads into Browser.Tree and holds only until the tree is replaced; callers copy the
// key out. The comparison is case-sensitive.
const ReportNode* FindNode(const Station& st, const QString& key) {
    if (key.isEmpty()) return nullptr;
    for (const ReportNode& n : st.records.Browser.Tree)
        if (n.Key == key) return &n;
    return nullptr;
}

// The row number a box holds for the browser: LAST_RECORD when TxtRec is empty.
int64_t BoxRowNumber(Station& st) {
    const QString& rec = st.records.Browser.TxtRec;
    const QString text = rec.isEmpty() ? boxes::HeldText(st, boxes::LastRecord) : rec;
    return static_cast<int64_t>(num::Nearest(num::ReadNumber(text)));
}

}  // namespace

QString ReportsFolder(const Station& st) {
    return boxes::EntryAnyCase(QDir(st.ProgramFolder()).absolutePath(), "Reports");
}

std::vector<ReportNode> ScanReportTree(const QString& reportsFolder) {
    const QString root = QDir(reportsFolder).absolutePath();
    std::vector<ReportNode> tree{{ReportNode::Kind::Root, root.toUpper(), "Reports", {}}};
    // Without the folder the tree is the root node alone.
    if (QFileInfo(root).isDir()) AddFolder(tree, root, root.toUpper());
    return tree;
}

bool InsideReportsFolder(const Station& st, const QString& path) {
    const QString folder = QFileInfo(ReportsFolder(st)).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath resolves links and ".." and is empty for a path that does not exist. The
    // added "/" keeps a sibling such as "Reports2/a.rpt" from passing as inside "Reports".
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + "/") && QFileInfo(file).isFile();
}

ValuesWindow BrowserValuesWindow(const Station& st) { return ValuesWindowOf(st.records.Browser); }

void TakeBrowserValuesWindow(Station& st, const ValuesWindow& window) {
    TakeValuesWindow(st.records.Browser, window);
}

void LoadRecordsBrowser(Station& st) {
    // A load starts from empty boxes, as a window made afresh.
    st.records.Browser = {};
    auto& b = st.records.Browser;
    ValuesWindow w = BrowserValuesWindow(st);
    LoadLastValuesEntries(st, w);
    ReadValuesRange(st, w);
    TakeBrowserValuesWindow(st, w);
    b.Tree = ScanReportTree(ReportsFolder(st));
    const QString recent = boxes::HeldText(st, boxes::RecentReport);
    const ReportNode* node = FindNode(st, recent);
    // A remembered report that is no longer in the tree leaves no node chosen.
    b.Node = node ? node->Key : QString();
    const QString rcRec = boxes::RegisterEditorBox(st, "TxtRcRec");
    if (!rcRec.isEmpty()) {
        b.TxtRec = rcRec;
        const int64_t n = static_cast<int64_t>(num::Nearest(num::ReadNumber(rcRec)));
        // The window is copied again because TxtRec has just changed; the earlier copy would put
        // the old boxes back.
        w = BrowserValuesWindow(st);
        GotoValuesRecord(st, n, w);
        TakeBrowserValuesWindow(st, w);
        ViewReports(st, n);
    } else {
        // Only the report page follows LAST_RECORD here; the boxes keep what the reads above put
        // in them.
        ViewReports(
            st, static_cast<int64_t>(num::Nearest(num::ReadNumber(boxes::HeldText(st, boxes::LastRecord)))));
    }
}

void ClickReportNode(Station& st, const QString& key) {
    auto& b = st.records.Browser;
    b.ListShown = false;
    const ReportNode* node = FindNode(st, key);
    b.Node = node ? node->Key : QString();
    // A folder or an empty spot changes the chosen node but leaves the report on show as it was.
    if (!node || node->NodeKind != ReportNode::Kind::Report) return;
    boxes::SetHeldText(st, boxes::RecentReport, node->Key);
    ViewReports(st, BoxRowNumber(st));
}

void OpenFoundRow(Station& st, const QString& item) {
    auto& b = st.records.Browser;
    b.ListShown = false;
    const auto n = RowNumberOf(item);
    // An item that yields no row number only hides the list.
    if (!n) return;
    ValuesWindow w = BrowserValuesWindow(st);
    GotoValuesRecord(st, *n, w);
    TakeBrowserValuesWindow(st, w);
    // The chosen node may be a folder here; its key is remembered too, and the next load selects
    // it again.
    if (!b.Node.isEmpty()) boxes::SetHeldText(st, boxes::RecentReport, b.Node);
    boxes::SetHeldText(st, boxes::LastRecord, item.trimmed());
    ViewReports(st, *n);
}

void FindBrowserRows(Station& st) {
    auto& b = st.records.Browser;
    b.ListShown = true;
    b.Found = FindValuesRecords(st, b.TxtEntries[4], b.TxtEntries[5], b.TxtEntries[6]);
}

bool SaveBrowserRow(Station& st) {
    ValuesWindow w = BrowserValuesWindow(st);
    const bool written = WriteValuesRecord(st, w);
    // The window is taken back even when nothing was written, so changes the routine made to it
    // still reach the boxes.
    TakeBrowserValuesWindow(st, w);
    return written;
}

// Moves the boxes only. The report page keeps its row until ViewReports runs, and the same holds
// for GoBrowserRow.
void StepBrowserRow(Station& st, EntryStep step) {
    ValuesWindow w = BrowserValuesWindow(st);
    switch (step) {
    case EntryStep::First: FirstValuesRecord(st, w); break;
    case EntryStep::Previous: PreviousValuesRecord(st, w); break;
    case EntryStep::Next: NextValuesRecord(st, w); break;
    case EntryStep::Last: LastValuesRecord(st, w); break;
    }
    TakeBrowserValuesWindow(st, w);
}

void GoBrowserRow(Station& st) {
    ValuesWindow w = BrowserValuesWindow(st);
    GotoValuesRecord(st, static_cast<int64_t>(num::Nearest(num::ReadNumber(w.TxtRec))), w);
    TakeBrowserValuesWindow(st, w);
}

void ViewReports(Station& st, int64_t n) {
    auto& b = st.records.Browser;
    // Only a report node of the tree, inside "Reports", is opened; otherwise the viewer keeps
    // the report it showed, now for the new row.
    if (const ReportNode* node = FindNode(st, b.Node);
        node && node->NodeKind == ReportNode::Kind::Report && InsideReportsFolder(st, node->Key)) {
        b.ReportFile = node->Key;
        b.ReportName = node->Text;
    }
    // Until a first report has been opened there is no page, so the row is not read.
    if (b.ReportFile.isEmpty()) return;
    b.ReportRow = n;
    // Cleared before the read, so a row that cannot be read leaves no columns from the previous
    // one; the page then says "no such row".
    b.ReportColumns.clear();
    if (const auto columns = ReadValuesRowTexts(st, n)) b.ReportColumns = *columns;
}

int ReportZoomPercent(Station& st) {
    const double zoom = num::ReadNumber(boxes::HeldText(st, boxes::ReportZoom));
    // The cap at 400 comes before rounding, so a huge number still fits an int. 0.5 or no number
    // gives 80, 62.4 gives 62, 1000 gives 400, and 5 is raised to 10 by the clamp below.
    const int percent = zoom >= 1 ? num::NearestInt(std::min(zoom, 400.0)) : 80;
    return std::clamp(percent, 10, 400);
}

PrintPage RecordsReportPage(const Station& st) {
    const auto& b = st.records.Browser;
    PrintPage page;
    page.Title = b.ReportName;
    page.FileStem = "Report_" + QString::number(b.ReportRow);
    page.Size = QSizeF(595, 842);  // an A4 page in points
    const QString name = b.ReportName;
    const int64_t row = b.ReportRow;
    const auto columns = b.ReportColumns;
    // The name, row and columns are captured by value, so the page can be painted after the
    // browser has moved on to another row.
    page.Paint = [name, row, columns](QPainter& p) {
        p.fillRect(QRectF(0, 0, 595, 842), Qt::white);
        p.setPen(Qt::black);
        QFont title("Sans Serif");
        title.setPixelSize(18);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRectF(40, 30, 515, 26), Qt::AlignLeft | Qt::AlignVCenter, name);
        QFont text("Sans Serif");
        text.setPixelSize(11);
        p.setFont(text);
        p.drawText(QRectF(40, 58, 515, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   columns.isEmpty() ? QString("Row %1: no such row").arg(row) : QString("Row %1").arg(row));
        p.drawLine(QPointF(40, 78), QPointF(555, 78));
        text.setPixelSize(8);
        p.setFont(text);
        // Two columns of name and value.
        const int perColumn = (static_cast<int>(columns.size()) + 1) / 2;
        // The left half takes the extra entry: with 7 columns perColumn is 4, so 0 to 3 go left
        // and 4 to 6 right. Entry 5 is then at x 300 and y 84 + 1 * 9.5 = 93.5.
        for (int i = 0; i < columns.size(); ++i) {
            const double x = i < perColumn ? 40 : 300;
            const double y = 84 + (i % std::max(perColumn, 1)) * 9.5;
            p.drawText(QRectF(x, y, 110, 9.5), Qt::AlignLeft | Qt::AlignVCenter, columns[i].first);
            p.drawText(QRectF(x + 112, y, 143, 9.5), Qt::AlignLeft | Qt::AlignVCenter, columns[i].second);
        }
    };
    return page;
}

PrintOutcome PrintRecordsReport(Station& st, QWidget* parent) {
    // Stands in when the platform has no printer; being static, it outlives the reference taken
    // below.
    static const std::unique_ptr<Printer> none = CreateNoPrinter();
    Printer& printer = st.platform.Print ? *st.platform.Print : *none;
    PrintPage page = RecordsReportPage(st);
    // The name is empty until a report has been opened, so the page gets a general title.
    if (page.Title.isEmpty()) page.Title = "Reports";
    return PrintPageOut(printer, st.Ask(), PrintFolder(st), page, parent);
}
