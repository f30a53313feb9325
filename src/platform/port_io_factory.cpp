// The port I/O of the station: the simulated latch, or the parallel port through ppdev.
#include "platform/platform_services.h"
#include "platform/ppdev_port_io.h"
#include "platform/sim/sim_port_latch.h"

std::unique_ptr<PortIo> CreatePortIo(const PlatformConfig& config, SimulatedPortLatch** sim) {
    *sim = nullptr;
    if (config.PortIo == "ppdev") return std::make_unique<PpdevPortIo>(config.PortDevice);
    // "sim", and any other value: a station never touches hardware it was not told about.
    auto latch = std::make_unique<SimulatedPortLatch>();
    *sim = latch.get();
    return latch;
}
