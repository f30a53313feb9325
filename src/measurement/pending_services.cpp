// Measuring services that the key dispatchers call and that are not built yet.
#include "measurement/measurement_services.h"

void HideBusyCover(Station&) {}
bool ProcessOverShown(const Station&) { return false; }
void ClearGirdleMinima(Station&) {}
void ClearCameraDrawing(Station&) {}
