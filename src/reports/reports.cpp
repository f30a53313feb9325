#include "reports/reports_services.h"

void PrintReport(Station& st, int n) {
    st.core.CommandLock = false;
    st.reports.MainWindowReshow = 2;
    (void)n;  // the reports come with the reports subsystem
}
