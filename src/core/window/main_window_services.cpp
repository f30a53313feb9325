// The main window as the other rooms reach it: repaint, focus, the measuring view, the still,
// the Freeze item, the progress bar.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

#include "core/core_services.h"
#include "core/window/main1.h"
#include "core/window/menu_actions.h"
#include "display/display_services.h"

namespace {

main1* Main(const Station& st) { return st.windows.Find<main1>(); }

// The "FROZEN" marker of the measuring view; made hidden on first use.
QLabel* FrozenMarker(main1& w, bool make) {
    auto* marker = w.piicture1->findChild<QLabel*>("Image1");
    if (!marker && make) {
        marker = new QLabel("FROZEN", w.piicture1);
        marker->setObjectName("Image1");
        marker->setStyleSheet("QLabel { color: white; background: rgba(0,0,160,160); padding: 2px; }");
        marker->move(6, 6);
        marker->adjustSize();
        marker->hide();
    }
    return marker;
}

// The progress bar ProgressBar1; made hidden on first use.
QProgressBar* ProgressBar(main1& w) {
    auto* bar = w.findChild<QProgressBar*>("ProgressBar1");
    if (!bar) {
        bar = new QProgressBar(&w);
        bar->setObjectName("ProgressBar1");
        bar->setTextVisible(false);
        bar->hide();
    }
    return bar;
}

}  // namespace

bool MainWindowExists(const Station& st) { return Main(st) != nullptr; }

bool IsMainWindow(const Station& st, const QWidget* w) { return w && w == Main(st); }

void RepaintMainWindow(Station& st) {
    main1* w = Main(st);
    if (!w) return;
    // The window's paint shows the stored picture for the angle and redraws the plans and the
    // guide lines in the style now chosen.
    if (!w->RedrawingOverlay) {
        w->RedrawingOverlay = true;
        RedrawPlanOutlines(st);
        w->RedrawingOverlay = false;
    }
    UpdateMainWindow(st);
}

void UpdateMainWindow(Station& st) {
    if (main1* w = Main(st)) {
        w->update();
        if (w->piicture1) w->piicture1->update();
    }
}

void ActivateMainWindow(Station& st) {
    if (main1* w = Main(st)) w->activateWindow();
}

void SetMainWindowFocus(Station& st) {
    if (main1* w = Main(st)) w->setFocus();
}

void ShowMainWindow(Station& st) {
    if (main1* w = Main(st)) w->show();
}

bool MainWindowMinimised(const Station& st) {
    const main1* w = Main(st);
    return w && w->isMinimized();
}

QRect MainWindowGeometry(const Station& st) {
    const main1* w = Main(st);
    return w ? w->geometry() : QRect();
}

void SetMainWindowTitle(Station& st, const QString& title) {
    if (main1* w = Main(st)) w->setWindowTitle(title);
}

void SetMainWindowCursor(Station& st, Qt::CursorShape shape) {
    if (main1* w = Main(st)) w->setCursor(shape);
}

QSize MeasuringViewSize(const Station& st) {
    const main1* w = Main(st);
    if (!w) return QSize();
    return w->piicture1 ? w->piicture1->size() : w->size();
}

QImage GrabMeasuringView(Station& st) {
    main1* w = Main(st);
    return w && w->piicture1 ? w->piicture1->grab().toImage() : QImage();
}

QImage MainBackgroundPicture(const Station& st) {
    const main1* w = Main(st);
    return w ? w->BackgroundPicture : QImage();
}

void SetMainBackgroundPicture(Station& st, const QImage& picture) {
    main1* w = Main(st);
    if (!w) return;
    w->BackgroundPicture = picture;
    UpdateMainWindow(st);
}

void ClearBackgroundPicture(Station& st) {
    if (!MainWindowExists(st)) return;
    SetMainBackgroundPicture(st, QImage());
    ShowFrozenMarker(st, false);
}

void ShowFrozenMarker(Station& st, bool shown) {
    main1* w = Main(st);
    if (!w || !w->piicture1) return;
    if (QLabel* marker = FrozenMarker(*w, shown)) marker->setVisible(shown);
}

void SetViewFrozen(Station& st, bool frozen) {
    st.measurement.ViewFrozen = frozen;
    if (main1* w = Main(st); w && w->freez) w->freez->setText(FreezeCaption(st));
}

void ShowMainProgress(Station& st) {
    main1* w = Main(st);
    if (!w) return;
    const auto& p = st.measurement.Progress;
    QProgressBar* bar = ProgressBar(*w);
    bar->setMaximum(p.Maximum);
    bar->setValue(std::clamp(p.Value, 0, p.Maximum));
    bar->setVisible(p.Visible);
}

void PlaceMainProgress(Station& st, int top, int width) {
    main1* w = Main(st);
    if (!w) return;
    QProgressBar* bar = ProgressBar(*w);
    bar->setGeometry(0, top, width, bar->sizeHint().height());
}

bool ToggleMagnifier(Station& st, bool otherwise) {
    main1* w = Main(st);
    QWidget* magnifier = w ? w->findChild<QWidget*>("magnify_") : nullptr;
    if (!magnifier) return otherwise;
    const bool wasShown = magnifier->isVisible();
    magnifier->setVisible(!wasShown);
    return wasShown;
}

bool MagnifierShown(const Station& st) {
    const main1* w = Main(st);
    return w && w->magnify_ && !w->magnify_->isHidden();
}

void ShowMagnifier(Station& st, bool shown) {
    main1* w = Main(st);
    if (!w) return;
    for (const char* name : {"magnify_", "Labelx", "labely"})
        if (QWidget* c = w->findChild<QWidget*>(name)) c->setVisible(shown);
    if (QWidget* magnifier = w->findChild<QWidget*>("magnify_"); magnifier && shown) magnifier->move(0, 0);
}

bool SetMainClockRunning(Station& st, bool running) {
    main1* w = Main(st);
    if (!w) return false;
    const bool was = w->Timer4->isActive();
    if (running)
        w->Timer4->start();
    else
        w->Timer4->stop();
    return was;
}

void OnMainBlinkTick(Station& st, QObject* receiver, std::function<void()> tick) {
    if (main1* w = Main(st)) QObject::connect(w->Timer3, &QTimer::timeout, receiver, std::move(tick));
}

void GrabScreen(Station& st) {
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    GetMain1(st).show();
    QCoreApplication::processEvents();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) clip->setPixmap(shot);
    }
}
