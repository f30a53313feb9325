// Main-window services of other parts of the core that the key dispatchers call and that are
// not built yet (field highlight, the Plan and draw-style menus).
#include "core/core_services.h"

void ClearFieldHighlight(Station&) {}
void SetPlanMenuItemChecked(Station&, int, bool) {}
void SetDrawStyleMenuItemChecked(Station&, int, bool) {}
