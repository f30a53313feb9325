#include <QProcess>
#include <QSettings>

#include "platform/platform_services.h"
#include "platform/sim/sim_camera.h"
#include "platform/sim/sim_controller.h"

// Each family of devices provides its own factory (controller_factory.cpp, camera_factory.cpp,
// port_io_factory.cpp).
std::unique_ptr<ControllerPort> CreateControllerPort(const PlatformConfig& config,
                                                     SimulatedController** sim);
std::unique_ptr<Camera> CreateCamera(const PlatformConfig& config, SimulatedCamera** sim);
std::unique_ptr<PortIo> CreatePortIo(const PlatformConfig& config, SimulatedPortLatch** sim);

PlatformConfig PlatformConfig::Load(const QString& programFolder) {
    PlatformConfig c;
    QSettings ini(programFolder + "/station.ini", QSettings::IniFormat);
    ini.beginGroup("platform");
    c.Controller = ini.value("controller", c.Controller).toString();
    c.SerialDeviceTemplate = ini.value("serial_device_template", c.SerialDeviceTemplate).toString();
    c.SerialDevice = ini.value("serial_device", c.SerialDevice).toString();
    c.Camera = ini.value("camera", c.Camera).toString();
    c.CameraFolder = ini.value("camera_folder", c.CameraFolder).toString();
    c.PortIo = ini.value("port_io", c.PortIo).toString();
    c.PortDevice = ini.value("port_device", c.PortDevice).toString();
    c.Prompts = ini.value("prompts", c.Prompts).toString();
    ini.endGroup();
    return c;
}

Platform Platform::Create(const PlatformConfig& config) {
    Platform p;
    p.Controller = CreateControllerPort(config, &p.SimController);
    p.Cam = CreateCamera(config, &p.SimCamera);
    p.Port = CreatePortIo(config, &p.SimPort);
    if (config.Prompts == "scripted")
        p.Ask = std::make_unique<ScriptedPrompts>();
    else
        p.Ask = std::make_unique<DialogPrompts>();
    return p;
}

Platform Platform::CreateSimulated() {
    PlatformConfig c;
    c.Prompts = "scripted";
    return Create(c);
}

bool StartProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

void ConnectSimulatedStoneAngle(Platform& platform, std::function<double()> stageAngle) {
    if (!platform.SimCamera) return;
    SimulatedController* controller = platform.SimController;
    platform.SimCamera->SetAngleSource([controller, stageAngle = std::move(stageAngle)] {
        double a = stageAngle ? stageAngle() : 0.0;
        if (controller) a += controller->EncoderAngle();
        return a;
    });
}
