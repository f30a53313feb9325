#pragma once
// Our layer for everything outside the language. The program folder's "station.ini" chooses a
// real or simulated implementation of each service; a new program folder uses the simulated ones.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/bmp.h"
#include "platform/camera.h"
#include "platform/diagnostic_log.h"
#include "platform/controller_port.h"
#include "platform/port_io.h"
#include "platform/printing.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "platform/station_ini.h"

class SimulatedController;
class SimulatedCamera;
class SimulatedPortLatch;

// What "station.ini" of the program folder says.
struct PlatformConfig {
    // The defaults are station.ini's (its table of keys).
    QString Controller = stationini::Default("platform/controller");  // sim | serial
    // %1 = port number - 1 (COM1 = ttyS0)
    QString SerialDeviceTemplate = stationini::Default("platform/serial_device_template");
    QString SerialDevice;  // a device path that overrides the template (e.g. a pty)
    QString Camera = stationini::Default("platform/camera");  // sim | files | usb
    QString CameraDevice;  // for "usb": the device (e.g. /dev/video0), empty for the first
    QString CameraFolder;  // for "files": the folder of images served in name order
    QString PortIo = stationini::Default("platform/port_io");  // sim | ppdev
    QString PortDevice = stationini::Default("platform/port_device");
    QString Prompts = stationini::Default("platform/prompts");  // dialogs | scripted (tests)
    QString Printing = "system";  // system | none (tests: every page goes into a PDF file)
    // [sim_camera]: the simulated stone's diameter and the row of its table plane, in pixels
    // (0: the camera's own defaults).
    double SimStoneDiameter = 0;
    double SimTableRow = 0;
    // [programs]: the calculator and the text editor the Help menu starts (empty: the desktop's
    // own, found on the PATH).
    QString Calculator;
    QString TextEditor;
    // [access]: the settings password while the program folder has no "pas.pas".
    int DefaultSettingsPassword = stationini::Default("access/default_password").toInt();
    // What could not be read or used of "station.ini" (the defaults above are then in use).
    QStringList Problems;
    // The whole file as read, for the other rooms' keys.
    StationIni Ini;

    static PlatformConfig From(const StationIni& ini);
    static PlatformConfig Load(const QString& programFolder) { return From(StationIni::Read(programFolder)); }
};

struct Platform {
    std::unique_ptr<ControllerPort> Controller;
    std::unique_ptr<Camera> Cam;
    std::unique_ptr<PortIo> Port;
    std::unique_ptr<Prompts> Ask;
    std::unique_ptr<Printer> Print;
    // The problems of the configuration it was made from, for start-up to tell.
    QStringList ConfigProblems;
    // "station.ini" as read once; every room's keys come from here. A station made from a
    // platform that did not read it reads it itself.
    StationIni Ini;
    // The outside programs and the default settings password of the configuration.
    QString Calculator;
    QString TextEditor;
    int DefaultSettingsPassword = stationini::Default("access/default_password").toInt();

    // Set when the simulated implementations are in use, so the program and the tests can reach
    // the simulated machine (turn the stone, read what was sent, inject faults).
    SimulatedController* SimController = nullptr;
    SimulatedCamera* SimCamera = nullptr;
    SimulatedPortLatch* SimPort = nullptr;

    static Platform Create(const PlatformConfig& config);
    static Platform CreateSimulated();
};

// Prompts answered from a script; every question asked is recorded.
class ScriptedPrompts : public Prompts {
public:
    struct Asked {
        QString Text;
        QString Title;
        PromptIcon Icon;
        PromptButtons Buttons;
        std::optional<PromptAnswer> DefaultButton;
    };
    std::vector<Asked> History;
    std::deque<PromptAnswer> Answers;     // used in order; when empty, Default is answered
    std::deque<QString> TextAnswers;      // for AskText; when empty, AskText is cancelled
    std::deque<QString> FolderAnswers;    // for AskFolder; when empty, AskFolder is cancelled
    std::deque<QString> FileAnswers;      // for AskOpenFile; when empty, AskOpenFile is cancelled
    std::deque<QString> SaveFileAnswers;  // for AskSaveFile; when empty, AskSaveFile is cancelled
    PromptAnswer Default = PromptAnswer::Ok;
    int Beeps = 0;
    // The title of the notice that stands now (the last one told and not ended); none once ended.
    std::optional<QString> StandingNotice;

    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton = std::nullopt) override;
    bool AskText(const QString& text, const QString& title, QString& value) override;
    bool AskOpenFile(const QString& title, const QString& folder, const QString& filter,
                     QString& path) override;
    bool AskFolder(const QString& title, QString& folder) override;
    bool AskSaveFile(const QString& title, const QString& folder, const QString& filter,
                     QString& path) override;
    void Beep() override { ++Beeps; }
    // Recorded as a message with Ok, without taking a scripted answer.
    void Notice(const QString& text, const QString& title) override;
    void EndNotice(const QString& title) override;
};

// Prompts that nobody sees, while the station ends on a signal: each question is written to the
// log and answered as Enter would answer it, except that a retry is never chosen (Cancel or
// Ignore instead); a text question is cancelled.
class UnattendedPrompts : public Prompts {
public:
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton = std::nullopt) override;
    bool AskText(const QString& text, const QString& title, QString& value) override;
    bool AskFolder(const QString& title, QString& folder) override;
};

// Prompts as modal message boxes.
class DialogPrompts : public Prompts {
public:
    PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon, PromptButtons buttons,
                     std::optional<PromptAnswer> defaultButton = std::nullopt) override;
    bool AskText(const QString& text, const QString& title, QString& value) override;
    bool AskOpenFile(const QString& title, const QString& folder, const QString& filter,
                     QString& path) override;
    bool AskFolder(const QString& title, QString& folder) override;
    bool AskSaveFile(const QString& title, const QString& folder, const QString& filter,
                     QString& path) override;
    void Beep() override;
    // One box without modality, reused while it stands, with a beep.
    void Notice(const QString& text, const QString& title) override;
    // Closes that box while it shows a notice under `title`.
    void EndNotice(const QString& title) override;
};

// The prompts the configuration asks for ("dialogs" or "scripted"), with no other device made.
std::unique_ptr<Prompts> CreatePrompts(const PlatformConfig& config);

// Starts an outside program with an argument list (never through a shell). Returns false when it
// could not be started.
bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder);

// Where the simulated camera takes the stone's angle from: the stage's own turn (given) plus the
// simulated controller's encoder while it rotates the stone. Does nothing without a simulated
// camera.
void ConnectSimulatedStoneAngle(Platform& platform, std::function<double()> stageAngle);
