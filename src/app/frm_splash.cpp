/*
 * Shows a frameless splash window whose timer fills a progress bar, and ends through one of two
 * callbacks. The constructor builds the widgets and starts the timer, so nothing else has to set
 * it going. A full bar leads to onDone, a key press to onCancel; both paths stop the timer first.
 * At 10 ms a step, 100 steps take about a second.
 */
#include "app/frm_splash.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

QString VersionCaption(int major, int minor, int revision) {
    return QString("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

frmSplash::frmSplash(std::function<void()> onDone, std::function<void()> onCancel)
    : onDone_(std::move(onDone)), onCancel_(std::move(onCancel)) {
    setObjectName("frmSplash");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("Diamond bruting station", this);
    QFont f = title->font();
    f.setPointSize(18);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    lblVersion = new QLabel(VersionCaption(STATION_VERSION_MAJOR, STATION_VERSION_MINOR, STATION_VERSION_PATCH), this);
    lblVersion->setObjectName("lblVersion");
    lblVersion->setAlignment(Qt::AlignCenter);
    PBar = new QProgressBar(this);
    PBar->setObjectName("PBar");
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(lblVersion);
    layout->addStretch();
    layout->addWidget(PBar);
    resize(420, 240);
    // Uses the size set just above, so the resize has to come first.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] {
        PBar->setValue(PBar->value() + 1);
        if (PBar->value() >= 100) {
            // Stopped before onDone, which could otherwise be called again by a tick if it runs an
            // event loop. The splash stays open until onDone returns.
            Timer1->stop();
            if (onDone_) onDone_();
            close();
        }
    });
    Timer1->start();
}

void frmSplash::keyPressEvent(QKeyEvent*) {
    Timer1->stop();
    // Set before onCancel runs, so the callback already sees it.
    Cancelled = true;
    close();
    if (onCancel_) onCancel_();
}
