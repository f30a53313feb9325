// Definition windows that the key dispatchers open and that are not built yet.
#include "definitions/definitions_services.h"

void ReloadEmeraldParameters(Station&) {}
