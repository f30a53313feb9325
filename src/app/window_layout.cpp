#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMargins>
#include <QAbstractScrollArea>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QStandardPaths>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "bruting/auto_form1.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "records/auto_form7.h"
#include "records/records_services.h"
#include "app/window_layout.h"
#include "measurement/measurement_services.h"
#include "app/app_services.h"

namespace {

// The windows of the layout file's six blocks, in order; null where the window does not exist.
std::array<QWidget*, 6> LayoutWindows(Station& st) {
    std::array<QWidget*, 6> windows{};
    windows[layout::MainWindow] = st.windows.Find<main1>();
    windows[layout::CameraPanel] = st.windows.Find<Auto_Form1>();
    windows[layout::SidePanel] = st.windows.Find<Auto_Form3>();
    windows[layout::Chart] = st.windows.Find<Auto_form4>();
    windows[layout::BrutingPanel] = st.windows.Find<Auto_Form5>();
    windows[layout::EntryWindow] = st.windows.Find<Auto_Form7>();
    return windows;
}

QRect AvailableArea(const Station& st, QWidget* w) {
    if (st.seams.LayoutScreenArea.isValid()) return st.seams.LayoutScreenArea;
    QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The area of the screen a point lies on; the window's own screen's where it lies on none.
QRect AreaAt(const Station& st, QPoint at, QWidget* w) {
    if (st.seams.LayoutScreenArea.isValid()) {
        for (const QRect& other : st.seams.LayoutOtherScreenAreas)
            if (other.contains(at)) return other;
        return st.seams.LayoutScreenArea;
    }
    if (QScreen* screen = QGuiApplication::screenAt(at)) return screen->availableGeometry();
    return AvailableArea(st, w);
}

// The frame the window manager has drawn around a shown window, side by side; none (null) while
// it has drawn none.
QMargins DrawnMargins(const QWidget* w) {
    if (!w->isVisible()) return QMargins();
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}
QSize SizeOf(const QMargins& m) { return QSize(m.left() + m.right(), m.top() + m.bottom()); }

// The frame the window manager has drawn around a shown window; empty while it has drawn none.
QSize DrawnFrame(const QWidget* w) {
    const QMargins drawn = DrawnMargins(w);
    return drawn.isNull() ? QSize() : SizeOf(drawn);
}

// The frame (title bar and borders) around a window: the one drawn once the window manager has
// framed it, before that an assumed title bar and borders.
QSize FrameOf(const QWidget* w) {
    if (w->windowFlags() & Qt::FramelessWindowHint) return QSize(0, 0);
    const QSize drawn = DrawnFrame(w);
    return drawn.isValid() ? drawn : QSize(layout::AssumedFrameWidth, layout::AssumedFrameHeight);
}

// The frame a window about to show will have: a window shown the first time has none drawn yet,
// and the manager draws it as around the station's windows it has framed already.
QMargins FrameToCome(const QWidget* w) {
    if (w->windowFlags() & Qt::FramelessWindowHint) return QMargins();
    if (const QMargins drawn = DrawnMargins(w); !drawn.isNull()) return drawn;
    std::vector<QMargins> framed;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || other->windowType() == Qt::Popup || other->windowType() == Qt::ToolTip ||
            (other->windowFlags() & Qt::FramelessWindowHint))
            continue;
        if (const QMargins drawn = DrawnMargins(other); !drawn.isNull()) framed.push_back(drawn);
    }
    return layout::FrameEstimate(framed);
}

// A window placed before the window manager framed it lies where its frame was estimated. Once the
// frame is drawn and the window manager has put the window up (it shows on the screen: a move asked
// while the manager still places it is lost) and it reaches past the screen area, the window moves
// back onto it, made smaller where it is larger. A manager may have put the frame, not the inside,
// at the place asked for the inside, and keep that place as the window's: it would take a move to
// it for no move, so such a move back goes by a row beside it first. The watch ends there, or when
// the window is hidden first.
class FramedOnScreen : public QObject {
public:
    static constexpr const char* Name = "FramedOnScreen";

    FramedOnScreen(QWidget* w, const QRect& area, std::optional<QPoint> askedInside)
        : QObject(w), window_(w), area_(area), askedInside_(askedInside) {
        setObjectName(Name);
        w->installEventFilter(this);
        if (QWindow* handle = w->windowHandle()) {
            handle_ = handle;
            handle->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_ && watched != handle_) return false;
        switch (e->type()) {
        // The show itself comes before the window takes its framed place.
        case QEvent::Show: QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection); break;
        case QEvent::Move:
        case QEvent::Resize:
            if (window_->isVisible()) Check();
            break;
        case QEvent::Expose:
            QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection);
            break;
        case QEvent::Hide: Finish(); break;
        default: break;
        }
        return false;
    }

private:
    void Check() {
        if (done_ || !window_->isVisible() || (handle_ && !handle_->isExposed())) return;
        const QSize frame = DrawnFrame(window_);
        if (!frame.isValid()) return;
        Finish();
        const QRect outer = window_->frameGeometry();
        const QRect on = layout::BackOnScreen(outer, area_);
        if (on == outer) return;
        if (on.size() != outer.size()) window_->resize(on.size() - frame);
        const QPoint inside = on.topLeft() + (window_->geometry().topLeft() - outer.topLeft());
        if (askedInside_ == inside) window_->move(on.topLeft() + QPoint(0, 1));
        window_->move(on.topLeft());
    }
    void Finish() {
        if (done_) return;
        done_ = true;
        window_->removeEventFilter(this);
        if (handle_) handle_->removeEventFilter(this);
        deleteLater();
    }

    QWidget* window_;
    QPointer<QWindow> handle_;
    QRect area_;
    // Where the window's inside was asked to go before it was framed, when it was.
    std::optional<QPoint> askedInside_;
    bool done_ = false;
};

std::array<layout::WindowNeeds, 6> NeedsOf(const std::array<QWidget*, 6>& windows) {
    std::array<layout::WindowNeeds, 6> needs;
    for (int block = 0; block < 6; ++block) {
        QWidget* w = windows[block];
        if (!w) continue;
        needs[block].Smallest = w->minimumSize().expandedTo(w->minimumSizeHint());
        needs[block].Frame = FrameOf(w);
        // A panel whose controls scroll on a page may be smaller than they need.
        if (auto* scroll = w->findChild<QScrollArea*>("PanelScroll", Qt::FindDirectChildrenOnly);
            scroll && scroll->widget()) {
            needs[block].Content = scroll->widget()->minimumSizeHint().expandedTo(scroll->widget()->minimumSize());
            needs[block].ScrollBar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        }
        // The camera panel and the Entry Window show only when the operator asks for them.
        needs[block].ShownAtStart = block != layout::CameraPanel && block != layout::EntryWindow;
    }
    return needs;
}

// The run keys of a shown window, on the screen: the controls that start, pause and stop a job
// (also one that shows only while a job runs).
void AddRunKeys(const QWidget& w, std::initializer_list<const QWidget*> controls,
                std::vector<layout::ShownWindow>& shown) {
    QRect keys;
    for (const QWidget* c : controls)
        if (c) keys |= QRect(c->mapTo(&w, QPoint(0, 0)), c->size());
    if (!keys.isEmpty()) shown.push_back({keys.translated(w.geometry().topLeft()), layout::JobNeed::RunKeys});
}

// The windows of the layout that show from start-up on (the main window, the side panel, the
// chart, the bruting panel) keep the places the layout gives them.
bool ShownAtStart(Station& st, const QWidget* w) {
    const auto windows = LayoutWindows(st);
    const auto at = std::find(windows.begin(), windows.end(), w);
    return at != windows.end() && at - windows.begin() != layout::CameraPanel &&
           at - windows.begin() != layout::EntryWindow;
}

// Whether the rule places a window as it shows: every window of the station's that shows after
// start-up, but those the layout places, those that stand where their code puts them, and menus,
// tips and the splash.
bool PlacedByTheRule(Station& st, const QWidget* w) {
    if (!w->isWindow() || !st.core.StartupDoneFlag || KeptWherePut(w) || ShownAtStart(st, w)) return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool: break;
    default: return false;
    }
    return true;
}

// Where the outer rectangle of a window shown went as it showed.
constexpr const char* PlacedOuterAt = "placedOuterAt";

// The place a window asks for as it shows: where it was put or last stood; a dialog put nowhere
// yet over the middle of its parent window (else of the active window), as it would show, on
// whatever screen that window stands; another window put nowhere yet in the middle of its screen.
QRect OwnPlace(const Station& st, QWidget* w, const QSize& outer) {
    if (w->testAttribute(Qt::WA_Moved)) return QRect(w->pos(), outer);
    const QWidget* over = nullptr;
    if (qobject_cast<const QDialog*>(w)) {
        over = w->parentWidget() ? w->parentWidget()->window() : QApplication::activeWindow();
        if (over == w || (over && !over->isVisible())) over = nullptr;
    }
    const QRect around = over ? over->frameGeometry() : AvailableArea(st, w);
    const QPoint middle((around.width() - outer.width()) / 2, (around.height() - outer.height()) / 2);
    return QRect(around.topLeft() + middle, outer);
}

// The least width a window takes: what its layout keeps it at; a window whose controls scroll down
// as a whole keeps them whole across, beside a scroll bar; a window whose controls stand where its
// code put them (no layout) keeps its width, as a narrower one would cut them off.
int LeastWidth(const QWidget* w) {
    const QWidget* content = w;
    if (const auto* main = qobject_cast<const QMainWindow*>(w); main && main->centralWidget())
        content = main->centralWidget();
    if (const auto* scroll = qobject_cast<const QScrollArea*>(content); scroll && scroll->widget()) {
        const int across = scroll->widget()->minimumSizeHint().expandedTo(scroll->widget()->minimumSize()).width() +
                           scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll) +
                           std::max(0, w->width() - content->width());
        return std::min(w->width(), across);
    }
    if (!content->layout() && !qobject_cast<const QAbstractScrollArea*>(content)) return w->width();
    return std::max(layout::MinimumWidth, w->minimumWidth());
}

// The other windows on the screen as a window about to show sees them: the layout's windows by
// how soon a running job needs their keys, the run keys of the bruting panel and the main window
// above all, every other window shown with the chart; a window kept above the others, when the
// one that shows is not, with the machine keys (a window placed under it would be hidden).
std::vector<layout::ShownWindow> ShownWindows(Station& st, const QWidget* w) {
    const bool above = w->windowFlags() & Qt::WindowStaysOnTopHint;
    const auto windows = LayoutWindows(st);
    std::vector<layout::ShownWindow> shown;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || !other->isVisible() || other->isMinimized() || other->windowType() == Qt::Popup ||
            other->windowType() == Qt::ToolTip || other->windowType() == Qt::SplashScreen)
            continue;
        const auto at = std::find(windows.begin(), windows.end(), other);
        layout::JobNeed need = at != windows.end() ? layout::JobNeedOf(layout::LaidOutWindow(at - windows.begin()))
                                                   : layout::JobNeed::Chart;
        if (!above && (other->windowFlags() & Qt::WindowStaysOnTopHint)) need = layout::JobNeed::MachineKeys;
        shown.push_back({WindowOuterRect(other), need});
    }
    // The bruting panel's START, PAUSE and STOP with its state picture, and the main window's run
    // keys (START / PAUSE, STOP and the feed labels), which repeat them.
    if (const Auto_Form5* b = st.windows.Find<Auto_Form5>(); b && b != w && b->isVisible())
        AddRunKeys(*b, {b->BtnStart, b->BtnPause, b->BtnReset, b->Label9[0], b->Label9[1]}, shown);
    if (const main1* m = st.windows.Find<main1>(); m && m != w && m->isVisible())
        AddRunKeys(*m, {m->Label9[0], m->Label9[1], m->label10[0], m->label10[1]}, shown);
    return shown;
}

// Places a window as it shows (PlaceOpenedWindow); placed again, its outer rectangle stays where
// it went.
void PlaceWindow(Station& st, QWidget* w, std::optional<QPoint> outerAt);

// Every window of the station shown after start-up takes its place by the one rule as it shows:
// a watch on the application's show events, which come before the window manager maps a window.
// A window that lays itself out as it shows (a message box takes its size then) is placed again at
// the size it takes, still before it is mapped.
class ShownWindowPlacement : public QObject {
public:
    explicit ShownWindowPlacement(Station& st) : st_(st) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (placing_ || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        const bool shows = e->type() == QEvent::Show && !e->spontaneous();
        const bool showingResized = e->type() == QEvent::Resize && w->isWindow() && w->isVisible() &&
                                    w->windowHandle() && !w->windowHandle()->isVisible();
        if ((shows || showingResized) && PlacedByTheRule(st_, w)) {
            placing_ = true;
            const QVariant placed = w->property(PlacedOuterAt);
            const bool again = showingResized && placed.isValid();
            PlaceWindow(st_, w, again ? std::optional(placed.toPoint()) : std::nullopt);
            placing_ = false;
        }
        return false;
    }

private:
    Station& st_;
    bool placing_ = false;
};

}  // namespace

QRect WindowOuterRect(const QWidget* w) { return w ? QRect(w->pos(), w->size() + FrameOf(w)) : QRect(); }

void setwindowsize(Station& st) {
    main1* w = st.windows.Find<main1>();
    if (!w) return;
    w->layingOut_ = true;
    for (QWidget* tw : LayoutWindows(st))
        if (tw && tw->isMinimized()) tw->showNormal();
    // The layout loads the Entry Window, places it and hides it.
    GetAuto_Form7(st);
    const QString path = st.FilePath("winpos.txt");
    QStringList items;
    QString why;
    if (textfile::ReadItems(path, items, &why)) {
        const auto windows = LayoutWindows(st);
        const layout::WindowLayout l =
            layout::ComputeWindowLayout(items, AvailableArea(st, w), NeedsOf(windows));
        for (int block = 0; block < 6; ++block) {
            QWidget* tw = windows[block];
            if (!tw || !l.Blocks[block].Usable) continue;
            tw->move(l.Blocks[block].Rect.topLeft());
            tw->resize(l.Blocks[block].Rect.size());
        }
        if (l.HasOffsetX) st.measurement.VideoOffsetX = l.VideoOffsetX;
        if (l.HasOffsetY) st.measurement.VideoOffsetY = l.VideoOffsetY;
        // Start-up names the file; a later layout (resize, "&Set-Window") does it quietly.
        if (!l.Problems.isEmpty() && st.core.CollectingStartupProblems)
            ReportFileProblem(st, "\"" + FileLabel(st, path) + "\": " + l.Problems.join("; "), QString());
    } else if (QFileInfo::exists(path) && st.core.CollectingStartupProblems) {
        ReportFileProblem(st, "\"" + FileLabel(st, path) + "\": " + why + "; the windows keep their places",
                          QString());
    }
    if (Auto_Form7* entry = st.windows.Find<Auto_Form7>()) entry->hide();
    // The measuring view takes its place in the window before its extents are read.
    if (w->layout()) w->layout()->activate();
    if (w->piicture1) {
        st.measurement.ScaleWidth = static_cast<float>(w->piicture1->width());
        st.measurement.ScaleHeight = static_cast<float>(w->piicture1->height());
    }
    w->layingOut_ = false;
}

void PlaceOpenedWindow(Station& st, QWidget* w) {
    if (w) PlaceWindow(st, w, std::nullopt);
}

namespace {

void PlaceWindow(Station& st, QWidget* w, std::optional<QPoint> outerAt) {
    layout::WindowNeeds need;
    const QMargins frame = FrameToCome(w);
    need.Frame = SizeOf(frame);
    const QSize outer = w->size() + need.Frame;
    // On the screen of the place it asks for (placed again, where it was placed).
    const QRect own = outerAt ? QRect(*outerAt, outer) : OwnPlace(st, w, outer);
    const QRect area = AreaAt(st, own.center(), w);
    // Narrower where it has to be, down to a usable width and never below the least width of its
    // controls.
    const QSize smallest(std::min(outer.width(), LeastWidth(w) + need.Frame.width()), outer.height());
    const QRect r = layout::OpenedWindowPlace(own, smallest, need, area, ShownWindows(st, w));
    // A window made but not framed yet takes a move as the place of its inside (its frame's place
    // is not known), and the window manager draws the frame around that: it goes inside the place
    // by the frame to come. (A window not made yet takes it as its frame's place.)
    const bool insideMoves = w->testAttribute(Qt::WA_WState_Created) && w->frameGeometry() == w->geometry();
    const QPoint inside = r.topLeft() + QPoint(frame.left(), frame.top());
    w->move(insideMoves ? inside : r.topLeft());
    w->resize(r.size() - need.Frame);
    w->setProperty(PlacedOuterAt, r.topLeft());
    // Placed by an estimated frame: checked once the window manager has drawn it.
    if (!DrawnFrame(w).isValid()) {
        for (QObject* earlier : w->findChildren<QObject*>(FramedOnScreen::Name, Qt::FindDirectChildrenOnly))
            delete earlier;
        new FramedOnScreen(w, area, insideMoves ? std::optional(inside) : std::nullopt);
    }
}

}  // namespace

void PlaceShownWindows(Station& st) { st.windows.SetPlacement(std::make_unique<ShownWindowPlacement>(st)); }

void MinimizeToolWindows(Station& st) {
    for (QWidget* tw : {static_cast<QWidget*>(st.windows.Find<Auto_Form3>()),
                        static_cast<QWidget*>(st.windows.Find<Auto_Form7>()),
                        static_cast<QWidget*>(st.windows.Find<Auto_Form5>())})
        if (tw && tw->isVisible()) tw->showMinimized();
}
