// Report services that the save and the menus call and that are not built yet.
#include "reports/reports_services.h"

void MakeReportPictures(Station& st) { st.reports.ReportPictureViews.push_back(st.core.ViewFlag); }
void PrintRealImage(Station&) {}
void PrintScreenRealImage(Station&) {}
void MakeOutlinePictures(Station&) {}
void PrintOutlineImage(Station&) {}
void PrintScreenOutlineImage(Station&) {}
void LoadMeasuringViewImage(Station&) {}
