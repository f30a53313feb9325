// Report services that the save and the menus call and that are not built yet.
#include "reports/reports_services.h"

void ShowSingleImagePrint(Station&) {}
void ShowImageForm(Station&) {}
