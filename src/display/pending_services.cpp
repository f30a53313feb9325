// Overlay services that the key dispatchers call and that are not built yet.
#include "display/display_services.h"

void CenterFancyPlan(Station&) {}
int ReadMeshFile(Station&, const QString&) { return 0; }
int Load3dsFile(Station&, const QString&) { return 0; }
