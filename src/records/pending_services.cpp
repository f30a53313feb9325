// Record services that the key dispatchers call and that are not built yet.
#include "records/records_services.h"

void ShowEntryWindow(Station&, bool) {}

// The results database comes with its own issue: the save calls this once it has written the
// stone into the data file.
void WriteResultDatabaseRow(Station&) {}
