#include "app/station_start.h"

#include <QApplication>
#include <QTimer>
#include <cstring>

#include "app/frm_splash.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "app/app_services.h"

StationStart::StationStart(Station& st, QString commandLine) : st_(st), commandLine_(std::move(commandLine)) {
    // Until the main window shows, a closed message box is not the end of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    splash_ = std::make_unique<frmSplash>([this] { SplashFull(); }, [] { QApplication::quit(); });
    splash_->show();
}

StationStart::~StationStart() = default;

void StationStart::SplashFull() {
    loading_ = true;
    started_ = LoadMainWindow(st_, commandLine_);
    loading_ = false;
    qCInfo(AppLog) << (started_ ? "the station is ready" : "start-up ended without the main window");
    if (!started_) {
        QApplication::quit();
        return;
    }
    // From now on closing the main window ends the program (its close handling quits).
    QApplication::setQuitOnLastWindowClosed(true);
}

void StationStart::EndBySignal(int signal) {
    qCInfo(AppLog).noquote() << "signal" << signal << QString("(%1):").arg(strsignal(signal))
                             << "the station ends as its Exit does";
    st_.core.CancelFlag = -1;
    ending_.start();
    EndWhenIdle();
}

void StationStart::EndWhenIdle() {
    // Start-up and a measuring run hold the station while they let events through: they come
    // to their end first (the run stops at its next step), for a few seconds at most.
    const bool busy = loading_ || st_.measurement.RunActive;
    if (busy && ending_.elapsed() < 5000) {
        QTimer::singleShot(50, this, [this] { EndWhenIdle(); });
        return;
    }
    // Nobody may be there to answer: what Exit would ask goes to the log.
    operatorPrompts_ = std::exchange(st_.platform.Ask, std::make_unique<UnattendedPrompts>());
    if (started_) ExitStation(st_);
    QApplication::quit();
}
