#include "app/station_start.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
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
    // Nobody may be there to answer: an open message is answered as Enter would answer it, and
    // what start-up, the run's end and Exit ask from now on goes to the log.
    if (!operatorPrompts_) {
        operatorPrompts_ = std::exchange(st_.platform.Ask, std::make_unique<UnattendedPrompts>());
        CloseOpenPrompts();
    }
    EndWhenIdle();
}

void StationStart::CloseOpenPrompts() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // The operator prompts' boxes name the button that answers for nobody there.
            const QVariant unattended = box->property("unattendedButton");
            QAbstractButton* button =
                unattended.isValid() ? box->button(QMessageBox::StandardButton(unattended.toInt())) : nullptr;
            qCInfo(AppLog).noquote() << "the open message"
                                     << (box->windowTitle().isEmpty() ? QString()
                                                                      : "\"" + box->windowTitle() + "\"")
                                     << "is closed unattended";
            if (button)
                button->click();
            else
                box->reject();
        } else if (auto* d = qobject_cast<QInputDialog*>(w)) {
            d->reject();
        } else if (auto* f = qobject_cast<QFileDialog*>(w)) {
            f->reject();
        }
    }
}

void StationStart::EndWhenIdle() {
    // Start-up and a measuring run hold the station while they let events through: they come
    // to their end first (the run stops at its next step), for a few seconds at most.
    const bool busy = loading_ || st_.measurement.RunActive;
    if (busy && ending_.elapsed() < 5000) {
        QTimer::singleShot(50, this, [this] { EndWhenIdle(); });
        return;
    }
    if (started_) {
        ExitStation(st_);
        // Exit ends the program through the main window's unload; while it waits for a marking
        // run, a homing or the manual marking sequence to stop, it ends it once that has stopped.
        if (st_.core.End == StationEnd::WaitingForMarking) return;
    }
    QApplication::quit();
}
