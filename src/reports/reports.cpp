#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "definitions/facet_guide_services.h"
#include "definitions/pricing_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"

void PrintReport(Station& st, int n) {
    ReleaseCommandLock(st);
    st.reports.MainWindowReshow = 2;
    st.reports.PictureReportFlag = (n >= 3 && n <= 4) || (n >= 14 && n <= 18) ? 1 : 0;
    // Every report saves the stone first.
    SaveResultRecord(st);
    switch (n) {
    case 10:
        // The fancy report: the facet guide of the stone just saved.
        PackResultRecord(st);
        ApplyPlanShape(st);
        ShowFacetGuide(st);
        break;
    case 12: ShowPriceCalculator(st); break;
    default:
        // The other reports come with the reports subsystem.
        break;
    }
}
