// Record services that the key dispatchers call and that are not built yet.
#include "records/records_services.h"

void ShowEntryWindow(Station&, bool) {}
