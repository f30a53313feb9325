// Overlay services that the key dispatchers call and that are not built yet.
#include "display/display_services.h"

void CenterFancyPlan(Station&) {}
void DrawModelOverlay(Station&, int) {}
void DrawGuideLines(Station&) {}
