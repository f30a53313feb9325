// Record services that the key dispatchers call and that are not built yet.
#include "records/records_services.h"

void ShowEntryWindow(Station&, bool) {}
// Nothing has been typed yet: the identity is blank.
bool StoneIdentityEntered(const Station&) { return false; }
