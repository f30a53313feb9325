// Record services that the menus call and that are not built yet.
#include "records/records_services.h"

void ShowRecordsBrowserAt(Station&, int, int) {}
