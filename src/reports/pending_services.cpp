// Report services that the save calls and that are not built yet.
#include "reports/reports_services.h"

void MakeReportPictures(Station& st) { st.reports.ReportPictureViews.push_back(st.core.ViewFlag); }
