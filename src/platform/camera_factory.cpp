#include "platform/file_camera.h"
#include "platform/platform_services.h"
#include "platform/sim/sim_camera.h"
#include "platform/usb_camera.h"

std::unique_ptr<Camera> CreateCamera(const PlatformConfig& config, SimulatedCamera** sim) {
    *sim = nullptr;
    if (config.Camera == "files") return std::make_unique<FileCamera>(config.CameraFolder);
    if (config.Camera == "usb") return std::make_unique<UsbCamera>(config.CameraDevice);
    auto cam = std::make_unique<SimulatedCamera>();
    if (config.SimStoneDiameter > 0) {
        SimStone stone = cam->Stone();
        stone.Diameter = config.SimStoneDiameter;
        cam->SetStone(stone);
    }
    if (config.SimTableRow > 0) {
        SimPlacement place = cam->Placement();
        place.XLineRow = config.SimTableRow;
        cam->SetPlacement(place);
    }
    *sim = cam.get();
    return cam;
}
