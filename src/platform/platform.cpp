#include <QFile>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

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

extern char** environ;

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    // The window's thread waits for the program's start only (posix_spawn: no copy of the station's
    // memory, no helper process to wait for, as QProcess::startDetached has: 50-300 ms on a busy
    // machine, at every job's end), and its end is collected on a thread of its own.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : arguments) words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // The program starts with no signal blocked and SIGPIPE at its default, whatever the station's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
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
