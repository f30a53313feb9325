// Placeholder until the cameras land.
#include "platform/platform_services.h"
std::unique_ptr<Camera> CreateCamera(const PlatformConfig&, SimulatedCamera** sim) {
    *sim = nullptr;
    return nullptr;
}
