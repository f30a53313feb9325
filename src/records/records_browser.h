#pragma once
// The records browser's work on its state (st.records.Browser): the report tree of "Reports",
// the row shown in its boxes, FIND, SAVE, paging and the report page. The window Auto_Form6 only
// shows the state and hands its clicks here.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/station.h"
#include "records/database_services.h"
#include "records/entry_window.h"

// The program folder's "Reports" (whatever the case of an existing folder).
QString ReportsFolder(const Station& st);
// The tree of a reports folder: the root, then for every folder its subfolders (each followed by
// its own nodes) before its report files (names ending in "rpt" in any case), by name.
std::vector<ReportNode> ScanReportTree(const QString& reportsFolder);
// True when the path names a file that lies inside the program folder's "Reports" (links
// followed).
bool InsideReportsFolder(const Station& st, const QString& path);

// The browser's boxes as the database routines take a window, and back.
ValuesWindow BrowserValuesWindow(const Station& st);
void TakeBrowserValuesWindow(Station& st, const ValuesWindow& window);

// The load: the last entries, the row range, the tree, the node RECENT_REPORT names, then the
// row of TxtRcRec (or LAST_RECORD) with its page.
void LoadRecordsBrowser(Station& st);
// A click on the tree: key is the node under the pointer, empty for none. The viewer comes to
// the front; a report node becomes RECENT_REPORT and shows the row of TxtRec (or LAST_RECORD).
void ClickReportNode(Station& st, const QString& key);
// A double-click on a number of the found list: that row in the boxes and its page.
void OpenFoundRow(Station& st, const QString& item);
// "FIND": the rows with the kapan, lot and serial of boxes 4, 5 and 6.
void FindBrowserRows(Station& st);
// "SAVE": the row keyed by boxes 3 to 6 written from the boxes and the result panels.
bool SaveBrowserRow(Station& st);
// The paging buttons "I<", "<", ">", ">I" and "GO" (the number TxtRec begins with).
void StepBrowserRow(Station& st, EntryStep step);
void GoBrowserRow(Station& st);
// The page of the chosen report for row n: the row is only read, never written.
void ViewReports(Station& st, int64_t n);
// The viewer's zoom in per cent: REPORT_ZOOM, 80 when it holds no positive number, at most 400.
int ReportZoomPercent(Station& st);

// The page on show as a printable page: the report's name, the row number and the row's columns.
PrintPage RecordsReportPage(const Station& st);
// Prints the page on show (a PDF in "Prints" when there is no printer).
PrintOutcome PrintRecordsReport(Station& st, QWidget* parent);
