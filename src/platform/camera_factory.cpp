#include <QDebug>

#include "platform/file_camera.h"
#include "platform/platform_services.h"
#include "platform/sim/sim_camera.h"
#include "platform/usb_camera.h"

std::unique_ptr<Camera> CreateCamera(const PlatformConfig& config, SimulatedCamera** sim) {
    *sim = nullptr;
    if (config.Camera == "files") return std::make_unique<FileCamera>(config.CameraFolder);
    if (config.Camera == "usb") return std::make_unique<UsbCamera>();
    if (config.Camera != "sim")
        qWarning() << "unknown camera" << config.Camera << "in station.ini: using the simulated one";
    auto cam = std::make_unique<SimulatedCamera>();
    *sim = cam.get();
    return cam;
}
