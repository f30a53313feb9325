// Operations of the machine control that the key dispatchers press and that are not built yet.
#include "bruting/bruting_services.h"

void LoadZuzClick(Station&) {}
