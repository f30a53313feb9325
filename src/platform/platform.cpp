#include <QProcess>

#include "platform/diagnostic_log.h"
#include "platform/platform_services.h"
#include "platform/sim/sim_camera.h"
#include "platform/sim/sim_controller.h"

// Each family of devices provides its own factory (controller_factory.cpp, camera_factory.cpp,
// port_io_factory.cpp).
std::unique_ptr<ControllerPort> CreateControllerPort(const PlatformConfig& config, SimulatedController** sim);
std::unique_ptr<Camera> CreateCamera(const PlatformConfig& config, SimulatedCamera** sim);
std::unique_ptr<PortIo> CreatePortIo(const PlatformConfig& config, SimulatedPortLatch** sim);

Platform Platform::Create(const PlatformConfig& config) {
    Platform p;
    if (config.Ini.WasRead()) {
        // A device's line names what it is on only where there is something to name: no blank at
        // the end of a simulated device's line.
        auto line = [](const QString& what, const QString& chosen, const QString& on) {
            qCInfo(PlatformLog).noquote() << what + ": " + chosen + (on.isEmpty() ? QString() : " " + on);
        };
        line("controller", config.Controller,
             config.Controller != "serial"    ? QString()
             : config.SerialDevice.isEmpty() ? "on " + config.SerialDeviceTemplate + " (%1 = port number - 1)"
                                              : "on " + config.SerialDevice);
        line("camera", config.Camera,
             config.Camera == "usb"     ? config.CameraDevice
             : config.Camera == "files" ? config.CameraFolder
                                        : QString());
        line("port I/O", config.PortIo, config.PortIo == "ppdev" ? config.PortDevice : QString());
    }
    p.Controller = CreateControllerPort(config, &p.SimController);
    p.Cam = CreateCamera(config, &p.SimCamera);
    p.Port = CreatePortIo(config, &p.SimPort);
    p.ConfigProblems = config.Problems;
    p.Ini = config.Ini;
    p.Calculator = config.Calculator;
    p.TextEditor = config.TextEditor;
    p.DefaultSettingsPassword = config.DefaultSettingsPassword;
    p.Ask = CreatePrompts(config);
    p.Print = config.Printing == "none" ? CreateNoPrinter() : CreateSystemPrinter();
    return p;
}

std::unique_ptr<Prompts> CreatePrompts(const PlatformConfig& config) {
    if (config.Prompts == "scripted") return std::make_unique<ScriptedPrompts>();
    return std::make_unique<DialogPrompts>();
}

Platform Platform::CreateSimulated() {
    PlatformConfig c;
    c.Prompts = "scripted";
    c.Printing = "none";
    return Create(c);
}

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

void ConnectSimulatedStoneAngle(Platform& platform, std::function<double()> stageAngle) {
    if (!platform.SimCamera) return;
    // The controller is looked up at each frame: a port put in its place takes it away.
    platform.SimCamera->SetAngleSource([&platform, stageAngle = std::move(stageAngle)] {
        double a = stageAngle ? stageAngle() : 0.0;
        if (platform.SimController) a += platform.SimController->EncoderAngle();
        return a;
    });
}
