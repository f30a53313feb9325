#include "records/records_services.h"

// The data file, the hand-off file and its batch come with the records subsystem.
void OpenResultDataFile(Station&) {}
void RestoreLastResult(Station&) {}
void HandOffResultRecord(Station&) {}
