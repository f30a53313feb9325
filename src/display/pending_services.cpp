// Mesh file readers that the scene set-up calls and that are not built yet.
#include "display/display_services.h"

int ReadMeshFile(Station&, const QString&) { return 0; }
int Load3dsFile(Station&, const QString&) { return 0; }
