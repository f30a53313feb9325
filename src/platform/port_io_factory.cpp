// Placeholder until port I/O lands.
#include "platform/platform_services.h"
std::unique_ptr<PortIo> CreatePortIo(const PlatformConfig&, SimulatedPortLatch** sim) {
    *sim = nullptr;
    return nullptr;
}
