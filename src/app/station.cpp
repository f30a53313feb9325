#include "core/station.h"

#include "core/core_services.h"

#include <QDir>

#include "core/commands/commands_services.h"

Station::Station(QString programFolder, Platform p)
    : platform(std::move(p)), programFolder_(std::move(programFolder)) {
    // The panels and the runs hand their keys to the two dispatchers.
    hooks.RunHooks.CommandKey = [this](int code) { HandleCommandKey(*this, static_cast<int16_t>(code)); };
    hooks.RunHooks.ShortcutKey = [this](int code, int shift) {
        HandleShortcutKey(*this, static_cast<int16_t>(code), static_cast<int16_t>(shift));
    };
    hooks.SidePanelKeys.CommandKey = [this](int16_t& key) { HandleCommandKey(*this, key); };
    hooks.SidePanelKeys.ShortcutKey = [this](int16_t& key, int16_t& shift) { HandleShortcutKey(*this, key, shift); };
    // On the simulated machine the stone turns with the stage's axis 1 and the encoder.
    ConnectSimulatedStoneAngle(platform, [this] {
        const double stepsPer45 = definitions.StepsPer45Degrees;
        return stepsPer45 > 0 ? core.StepCounter[0] * 45.0 / stepsPer45 : 0.0;
    });
}

Station::~Station() {
    // The windows hold the station: they go first, while every part of it is still whole. The
    // main window, which the others reach, goes last of them (start-up makes the panels first).
    windows.DeleteAll<main1>();
}

QString Station::FilePath(const QString& name) const {
    QString n = name;
    n.replace('\\', '/');
    while (n.startsWith('/')) n.remove(0, 1);
    return QDir(programFolder_).filePath(n);
}
