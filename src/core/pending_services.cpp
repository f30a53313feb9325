// Main-window services of other parts of the core that the key dispatchers call and that are
// not built yet (field highlight).
#include "core/core_services.h"

void ClearFieldHighlight(Station&) {}
void drawcir(Station&) {}
