// Measuring services that the key dispatchers call and that are not built yet.
#include "measurement/measurement_services.h"

void ClearCameraDrawing(Station&) {}
