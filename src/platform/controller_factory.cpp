// Placeholder until the controller link lands.
#include "platform/platform_services.h"
std::unique_ptr<ControllerPort> CreateControllerPort(const PlatformConfig&, SimulatedController** sim) {
    *sim = nullptr;
    return nullptr;
}
