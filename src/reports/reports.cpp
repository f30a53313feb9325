#include "core/core_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"

void PrintReport(Station& st, int n) {
    ReleaseCommandLock(st);
    st.reports.MainWindowReshow = 2;
    st.reports.PictureReportFlag = (n >= 3 && n <= 4) || (n >= 14 && n <= 18) ? 1 : 0;
    // Every report saves the stone first.
    SaveResultRecord(st);
    // The reports themselves come with the reports subsystem.
}
