// 3D-mapping services that the key dispatchers call and that are not built yet.
#include "mapping3d/mapping3d_services.h"

void CaptureImageSet(Station&) {}
void CaptureRingImageSet(Station&) {}
void RoughDirectoryCommand(Station&, int) {}
