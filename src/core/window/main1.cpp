#include "core/window/main1.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_menus.h"
#include "core/window/main_window_services.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/commands/commands_services.h"
#include "core/window/measuring_view_mouse.h"

main1::main1(Station& st) : st_(st) {
    setObjectName("main1");
    setWindowTitle(QString(14, ' ') + "Orvik Dia Analyzer");
    piicture1 = new MeasuringView(st, this);
    piicture1->setObjectName("piicture1");
    setCentralWidget(piicture1);
    for (int i = 0; i < 9; ++i) {
        Label1[i] = new QLabel(piicture1);
        Label1[i]->setObjectName(QString("Label1_%1").arg(i));
    }
    CreateMeasuringViewControls(st, *this);

    auto timer = [this](const char* name, int ms, bool on) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        if (on) t->start();
        return t;
    };
    Timer1 = timer("Timer1", 60000, true);
    Timer2 = timer("Timer2", 500, false);
    Timer3 = timer("Timer3", 500, false);
    Timer4 = timer("Timer4", 500, true);
    Timer5 = timer("Timer5", 1000, false);
    connect(Timer1, &QTimer::timeout, this, [this] { HandOffResultRecord(st_); });
    connect(Timer3, &QTimer::timeout, this, [this] { PreviewTick(st_); });
    connect(Timer4, &QTimer::timeout, this, [this] { ClockTick(st_); });
    connect(Timer5, &QTimer::timeout, this, [this] { LivePreviewTick(st_); });

    BuildMainMenus(st, *this);
    setFocusPolicy(Qt::StrongFocus);
}

main1::~main1() = default;

void main1::closeEvent(QCloseEvent* e) {
    // The close box ends the station as Exit does: a job running or paused is asked about first
    // (Exit's own close comes after its RESET, when none is), and a marking run, a homing or the
    // manual marking sequence stops first, and the window closes once it has.
    if (st_.core.End == StationEnd::NotAsked && !ExitAgreedWithJobUnderWay(st_)) {
        e->ignore();
        return;
    }
    if (EndWaitsForMarkingTable(st_, [this] { close(); })) {
        e->ignore();
        return;
    }
    e->accept();
    emit closing();
}

void main1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (!st_.core.StartupDoneFlag || layingOut_ || isMinimized()) return;
    // The operator does not arrange the windows: any resize snaps back to the layout file.
    WantLayoutSoon();
}

void main1::WantLayoutSoon() {
    QTimer::singleShot(0, this, [this] {
        if (!layingOut_) emit layoutWanted();
    });
}

void main1::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !st_.core.StartupDoneFlag) return;
    if (isMinimized())
        emit minimised();
    else
        WantLayoutSoon();
}

void main1::mousePressEvent(QMouseEvent* e) {
    // A press on the window's own surface drags the whole window.
    if (e->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QMainWindow::mousePressEvent(e);
}

bool main1::event(QEvent* e) {
    // Alt+Y reads the plan data file rather than opening "Laborator&y"; Alt+R and Alt+C likewise
    // go to the shortcut keys. The menus stay reachable by mouse and by their other letters.
    if (e->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & Qt::AltModifier) {
            const WindowsKey key = TranslateKeyEvent(*k);
            if (key.Known && ShortcutKeyIsBound(key)) {
                e->accept();
                return true;
            }
        }
    }
    return QMainWindow::event(e);
}

void main1::keyPressEvent(QKeyEvent* e) {
    // Esc always asks a running run to stop.
    if (e->key() == Qt::Key_Escape) st_.core.CancelFlag = -1;
    const int code = CommandCharacter(*e);
    if (code >= 0) HandleCommandKey(st_, static_cast<int16_t>(code));
    e->accept();
}

void main1::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    // A held key repeats its character but is released once.
    if (e->isAutoRepeat()) return;
    // The release of Ctrl, Shift or Alt after a shortcut is not the next key.
    const int k = e->key();
    if (k != Qt::Key_Control && k != Qt::Key_Shift && k != Qt::Key_Alt && k != Qt::Key_Meta)
        MainWindowKeyUpReshow(st_);
    const WindowsKey key = TranslateKeyEvent(*e);
    if (key.Known) HandleShortcutKey(st_, key.Code, key.Flags, key.FunctionOrKeypadKey);
}

MeasuringView::MeasuringView(Station& st, QWidget* parent) : QWidget(parent), st_(st) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Whatever changes the picture (a key, a job's step, the stone's turn, a still put in place)
    // runs in an event: the view looks once when the event loop has handled its events and is
    // about to wait, and at each pass of a loop that lets events through, and wakes nobody while
    // nothing moves.
    if (QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance()) {
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, &MeasuringView::LookAgain);
        connect(events, &QAbstractEventDispatcher::awake, this, &MeasuringView::LookAgain);
    }
    ListenToCamera();
}

void MeasuringView::LookAgain() {
    ListenToCamera();
    if (CurrentLook() != painted_) update();
}

MeasuringView::~MeasuringView() {
    if (st_.platform.Cam) st_.platform.Cam->FrameArrived = nullptr;
}

void MeasuringView::ListenToCamera() {
    Camera* cam = st_.platform.Cam.get();
    if (!cam || cam == listening_) return;
    listening_ = cam;
    cam->FrameArrived = [this] { update(); };
}

MeasuringView::Look MeasuringView::CurrentLook() const {
    Look look;
    const main1* w = st_.windows.Find<main1>();
    look.still = w ? w->BackgroundPicture.cacheKey() : 0;
    // A still in place of the video: the camera's frames are not shown.
    if (st_.platform.Cam && (!w || w->BackgroundPicture.isNull())) {
        look.camera = st_.platform.Cam.get();
        look.frame = st_.platform.Cam->FrameNumber();
    }
    look.overlay = st_.display.Overlay.Image.cacheKey();
    const WindowTransparency& t = st_.measurement.MainTransparency;
    look.colorKey = t.ColorKey;
    look.alpha = t.Alpha;
    look.flags = t.Flags;
    return look;
}

void MeasuringView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const main1* w = st_.windows.Find<main1>();
    QImage frame = w ? w->BackgroundPicture : QImage();
    if (frame.isNull() && st_.platform.Cam) frame = st_.platform.Cam->LiveFrame();
    // The measuring view's own background is the colour key, see-through in both modes: the
    // video shows wherever nothing is drawn. In alpha mode the drawing lies translucent over it.
    PaintMeasuringView(st_, p, size(), frame);
    painted_ = CurrentLook();
}
