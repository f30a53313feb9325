/*
 * Turns a report number into its action: a report window, a label, a batch script or a picture
 * form. PrintReport sets the shared report state, saves the stone and then dispatches, so each
 * report starts from a stored record. The window reports differ in lifetime: some are reused while
 * open, the facet report is rebuilt each time, and the four-plans report adds another window on
 * each call.
 */
#include "core/core_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "definitions/facet_guide_services.h"
#include "definitions/pricing_services.h"
#include "records/records_services.h"
#include "reports/report_windows.h"
#include "reports/reports_services.h"

namespace {

template <class W>
W& Present(W& w) {
    w.show();
    w.raise();
    w.activateWindow();
    return w;
}

}  // namespace

void ShowStandardReport(Station& st) {
    // An open report only comes to the front with what it showed.
    if (solan1* open = st.windows.Find<solan1>(); open && open->isVisible()) {
        Present(*open);
        return;
    }
    solan1& w = st.windows.Get<solan1>(st);
    w.Load();
    // 1500 twips right of and 600 twips below the main window.
    if (const QRect main = st.View().Geometry(); main.isValid()) w.move(main.topLeft() + QPoint(100, 40));
    Present(w);
}

void ShowFacetReport(Station& st) {
    // Both facet windows go first, so a changed facet choice leaves no window of the other kind
    // behind.
    st.windows.Release<EIGHT1>();
    st.windows.Release<EIGHT2>();
    if (SixteenFacetReportChosen(st))
        Present(st.windows.Get<EIGHT2>(st));
    else
        Present(st.windows.Get<EIGHT1>(st));
}

void ShowSideView(Station& st) { Present(st.windows.Get<sid>(st)); }

void ShowGirdlePlot(Station& st) { Present(st.windows.Get<gplot>(st)); }

void ShowFourPlans(Station& st) {
    auto* w = new fourpln(st, &st.windows.Get<FourPlansHolder>(st));
    Present(*w);
}

void PrintReport(Station& st, int n) {
    auto& r = st.reports;
    ReleaseCommandLock(st);
    r.MainWindowReshow = 2;
    // Must be set before the save below, which makes the pictures when this flag is 1.
    r.PictureReportFlag = (n >= 3 && n <= 4) || (n >= 14 && n <= 18) ? 1 : 0;
    r.PictureRunFailed = false;
    // Every report saves the stone first (with the pictures after a picture report).
    SaveResultRecord(st);
    // Reports 14 to 18 and 19 to 23 both map to scripts 1 to 5: 16 and 21 each give 3, but only 16
    // sets the picture flag. Other reports leave the number as it was.
    if (n >= 14 && n <= 18) r.ReportBatchNumber = static_cast<int16_t>(n - 13);
    if (n >= 19 && n <= 23) r.ReportBatchNumber = static_cast<int16_t>(n - 18);
    switch (n) {
    case 0: ShowStandardReport(st); break;
    case 1: PrintLargeLabel(st); break;
    case 2: PrintSecondLabel(st); break;
    case 4:
        MakeReportPictures(st);
        ShowImageForm(st);
        break;
    case 5:
        r.PrintScreenRequest = 1;
        PrintScreenRealImage(st);
        break;
    case 6: ShowFacetReport(st); break;
    case 7: ShowGirdlePlot(st); break;
    case 9: ShowSideView(st); break;
    case 10: SaveFancyReport(st); break;
    case 11: RunUserBatch(st); break;
    case 12: ShowPriceCalculator(st); break;
    case 13: ShowFourPlans(st); break;
    case 3:
    case 8: RunReportBatch(st); break;
    default:
        if (n >= 14 && n <= 23) RunReportBatch(st);
        break;
    }
}
