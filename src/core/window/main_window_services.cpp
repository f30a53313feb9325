// The main window as the rooms below it reach it: repaint, focus, the measuring view, the still,
// the Freeze item, the progress bar; and its making.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/main_window_services.h"
#include "core/window/menu_actions.h"
#include "display/display_services.h"

namespace {

// Gives the rest of the program access to the main window through the MainView interface, without
// making a window just because someone asks. The view holds the station, not the window, and looks
// the window up through this function at each call, so it can exist before the window does.
// GetMain1 is the counterpart that makes the window when there is none. Helper widgets such as the
// marker, progress bar and busy line are found again by object name, and are made on first need as
// children of the window or its picture, which therefore own them.
main1* Main(const Station& st) { return st.windows.Find<main1>(); }

// The "FROZEN" marker of the measuring view; made hidden on first use.
QLabel* FrozenMarker(main1& w, bool make) {
    // The object name set below is what finds the marker on later calls; changing one without the
    // other would add a new label each time. With make false the result can be null.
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

// The status line of a long step, at the foot of the main window; made hidden on first use.
QLabel* BusyLine(main1& w) {
    auto* line = w.findChild<QLabel*>("BusyLine");
    if (!line) {
        line = new QLabel(&w);
        line->setObjectName("BusyLine");
        line->setStyleSheet("QLabel { color: black; background: rgb(255,255,225); padding: 2px; }");
        line->hide();
    }
    return line;
}

// The main window as the rooms below it see it; each service does nothing (or answers empty)
// while there is no main window.
class MainWindowView final : public MainView {
public:
    // Only a reference is kept, so the station must outlive this view.
    explicit MainWindowView(Station& st) : st_(st) {}

    bool Exists() const override { return Main(st_) != nullptr; }
    // The null test matters: without a main window Main() is null too, and a null widget would
    // otherwise count as a match.
    bool Is(const QWidget* w) const override { return w && w == Main(st_); }

    void Repaint() override {
        // RedrawOverlay would reach drawing code even without a window, hence the test. It ends by
        // calling Update() below, not Repaint(), so the two do not loop.
        if (Main(st_)) RedrawOverlay(st_);
    }

    void Update() override {
        if (main1* w = Main(st_)) {
            w->update();
            if (w->piicture1) w->piicture1->update();
        }
    }

    void Show() override {
        if (main1* w = Main(st_)) w->show();
    }

    void Activate() override {
        if (main1* w = Main(st_)) w->activateWindow();
    }

    void Focus() override {
        if (main1* w = Main(st_)) w->setFocus();
    }

    bool Minimised() const override {
        const main1* w = Main(st_);
        return w && w->isMinimized();
    }

    QRect Geometry() const override {
        const main1* w = Main(st_);
        return w ? w->geometry() : QRect();
    }

    void SetTitle(const QString& title) override {
        if (main1* w = Main(st_)) w->setWindowTitle(title);
    }

    void SetCursor(Qt::CursorShape shape) override {
        if (main1* w = Main(st_)) w->setCursor(shape);
    }

    // Shows the status with a wait pointer, or takes both away when the text is empty. Qt stacks
    // override cursors, so busy_ allows one push per busy period: the calls "A", "B" and "" give
    // one push and one restore, with the text changing in between.
    void ShowBusy(const QString& status) override {
        main1* w = Main(st_);
        if (!w) return;
        QLabel* line = BusyLine(*w);
        if (status.isEmpty()) {
            if (busy_) QApplication::restoreOverrideCursor();
            busy_ = false;
            line->hide();
            return;
        }
        if (!busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
        // A step that holds the station before its windows were ever drawn (the start's, as a message
        // of the start would) lets them be drawn first, without the operator's input: a window not yet
        // shown on the screen takes nothing drawn into it.
        if (!w->windowHandle() || !w->windowHandle()->isExposed())
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        busy_ = true;
        line->setText(status);
        line->adjustSize();
        line->setGeometry(0, w->height() - line->height(), w->width(), line->height());
        line->show();
        line->raise();
        // Drawn now: the step goes on without returning to the event loop.
        line->repaint();
    }

    QSize ViewSize() const override {
        const main1* w = Main(st_);
        if (!w) return QSize();
        // Falls back to the whole window's size when the picture widget is not there.
        return w->piicture1 ? w->piicture1->size() : w->size();
    }

    // The test comes first because the global GrabScreen calls GetMain1, which would make a
    // window. The leading :: is needed to reach that function past this member's name.
    bool GrabScreen() override { return Main(st_) && ::GrabScreen(st_); }

    QImage GrabView() override {
        main1* w = Main(st_);
        return w && w->piicture1 ? w->piicture1->grab().toImage() : QImage();
    }

    QImage Still() const override {
        const main1* w = Main(st_);
        return w ? w->BackgroundPicture : QImage();
    }

    void SetStill(const QImage& picture) override {
        main1* w = Main(st_);
        if (!w) return;
        // Converted once for the screen: a grey stored silhouette is not converted at each paint.
        w->BackgroundPicture = picture.isNull() || picture.format() == QImage::Format_RGB32
                                   ? picture
                                   : picture.convertToFormat(QImage::Format_RGB32);
        Update();
    }

    void ClearStill() override {
        if (!Main(st_)) return;
        SetStill(QImage());
        ShowFrozenMarker(false);
    }

    void ShowFrozenMarker(bool shown) override {
        main1* w = Main(st_);
        if (!w || !w->piicture1) return;
        // The marker is made only when it is to be shown; hiding one that was not yet made finds
        // null and does nothing.
        if (QLabel* marker = FrozenMarker(*w, shown)) marker->setVisible(shown);
    }

    // Brings one part of the window into line with the station's state. The caller changes the
    // state first, since the new values are read from the station here and not passed in.
    void StateChanged(MainViewPart part) override {
        main1* w = Main(st_);
        if (!w) return;
        switch (part) {
        case MainViewPart::MenuTicks: ShowMenuTicks(st_); break;
        case MainViewPart::Freeze:
            if (w->freez) w->freez->setText(FreezeCaption(st_));
            break;
        case MainViewPart::Progress: {
            const auto& p = st_.measurement.Progress;
            QProgressBar* bar = ProgressBar(*w);
            // The maximum is set before the value because QProgressBar ignores a value outside its
            // current range.
            bar->setMaximum(p.Maximum);
            // With a maximum of 100, a value of 120 shows as 100 and -5 as 0. std::clamp requires
            // that Maximum is not negative.
            bar->setValue(std::clamp(p.Value, 0, p.Maximum));
            bar->setVisible(p.Visible);
            break;
        }
        case MainViewPart::SettingsMenus: UpdateSettingsMenus(st_); break;
        }
    }

    // Sets position and size only, with the height taken from the bar's own size hint. A bar made
    // here stays hidden until StateChanged applies Progress.Visible.
    void PlaceProgress(int top, int width) override {
        main1* w = Main(st_);
        if (!w) return;
        QProgressBar* bar = ProgressBar(*w);
        bar->setGeometry(0, top, width, bar->sizeHint().height());
    }

    // Returns whether the magnifier was visible before the flip, not after it; without a window or
    // magnifier the caller's own value comes back unchanged.
    bool ToggleMagnifier(bool otherwise) override {
        main1* w = Main(st_);
        QWidget* magnifier = w ? w->findChild<QWidget*>("magnify_") : nullptr;
        if (!magnifier) return otherwise;
        const bool wasShown = magnifier->isVisible();
        magnifier->setVisible(!wasShown);
        return wasShown;
    }

    bool MagnifierShown() const override {
        const main1* w = Main(st_);
        // isHidden() looks at the widget's own state, so a magnifier left on counts as shown even
        // while the main window itself is hidden. isVisible() would answer false then.
        return w && w->magnify_ && !w->magnify_->isHidden();
    }

    void ShowMagnifier(bool shown) override {
        main1* w = Main(st_);
        if (!w) return;
        for (const char* name : {"magnify_", "Labelx", "labely"})
            if (QWidget* c = w->findChild<QWidget*>(name)) c->setVisible(shown);
        // Showing it puts it back at the top left corner of its parent; hiding leaves its position
        // alone.
        if (QWidget* magnifier = w->findChild<QWidget*>("magnify_"); magnifier && shown)
            magnifier->move(0, 0);
    }

    void ClearFieldHighlight() override { ::ClearFieldHighlight(st_); }
    void PopupLaboratoryMenu(const QPoint& globalPos) override { ::PopupLaboratoryMenu(st_, globalPos); }
    void PopupOperationsMenu(const QPoint& globalPos) override { ::PopupOperationsMenu(st_, globalPos); }
    QMenu* FileMenu() const override {
        main1* w = Main(st_);
        return w ? w->findChild<QMenu*>("mnuFile") : nullptr;
    }
    QAction* ExitItem() const override { return MainMenuItem(st_, "mnuExit"); }

    bool SetClockRunning(bool running) override {
        main1* w = Main(st_);
        if (!w) return false;
        // Read before the timer is touched, so a caller can pass the returned value back later to
        // restore the earlier state. Starting a timer that already runs restarts its interval.
        const bool was = w->Timer4->isActive();
        if (running)
            w->Timer4->start();
        else
            w->Timer4->stop();
        return was;
    }

    void OnBlinkTick(QObject* receiver, std::function<void()> tick) override {
        // The receiver is the connection's context, so the ticks end when it is destroyed. Each
        // call adds another connection, and a call made without a main window is dropped, not
        // remembered for later.
        if (main1* w = Main(st_)) QObject::connect(w->Timer3, &QTimer::timeout, receiver, std::move(tick));
    }

private:
    Station& st_;
    bool busy_ = false;  // the busy pointer is shown
};

}  // namespace

std::unique_ptr<MainView> MakeMainWindowView(Station& st) { return std::make_unique<MainWindowView>(st); }

// Redraws the outlines and drawcir's part first, then asks for the repaint. Update() only
// schedules painting, so this returns before the screen changes.
void RedrawOverlay(Station& st) {
    RedrawPlanOutlines(st);
    drawcir(st);
    st.View().Update();
}

main1& GetMain1(Station& st) {
    if (main1* w = st.windows.Find<main1>()) return *w;
    main1& w = st.windows.Get<main1>(st);
    // Told only on the path that has just made the window; later calls return above with the one
    // found.
    Tell(st.events.MainWindowMade, w);
    return w;
}

bool GrabScreen(Station& st) {
    QClipboard* clip = QGuiApplication::clipboard();
    // Emptied first, so a failed grab leaves the clipboard empty instead of holding an older
    // picture.
    clip->clear();
    GetMain1(st).show();
    // Lets the window just shown be drawn before the screen is copied; otherwise the shot could
    // miss it.
    QCoreApplication::processEvents();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Window id 0 stands for the whole screen, so whatever else is on it is in the picture
        // too.
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull()) {
            clip->setPixmap(shot);
            return true;
        }
    }
    return false;
}
