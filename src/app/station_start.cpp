#include "app/station_start.h"

#include <QApplication>

#include "app/frm_splash.h"
#include "core/core_services.h"
#include "app/app_services.h"

StationStart::StationStart(Station& st, bool firstInstance, QString commandLine)
    : st_(st), firstInstance_(firstInstance), commandLine_(std::move(commandLine)) {
    // Until the main window shows, a closed message box is not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    splash_ = std::make_unique<frmSplash>([this] { SplashFull(); }, [] { QApplication::quit(); });
    splash_->show();
}

StationStart::~StationStart() = default;

void StationStart::SplashFull() {
    if (!firstInstance_) {
        QApplication::quit();
        return;
    }
    started_ = LoadMainWindow(st_, commandLine_);
    if (!started_) {
        QApplication::quit();
        return;
    }
    // From now on closing the main window ends the program (its close handling quits).
    QApplication::setQuitOnLastWindowClosed(true);
}
