// The controller line the settings choose: the in-process simulation or a serial device.
#include "platform/platform_services.h"
#include "platform/serial_controller_port.h"
#include "platform/sim/sim_controller.h"

std::unique_ptr<ControllerPort> CreateControllerPort(const PlatformConfig& config,
                                                     SimulatedController** sim) {
    *sim = nullptr;
    if (config.Controller == "serial")
        return std::make_unique<SerialControllerPort>(config.SerialDevice, config.SerialDeviceTemplate);
    auto port = std::make_unique<SimulatedControllerPort>();
    *sim = &port->Sim();
    return port;
}
