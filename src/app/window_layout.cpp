#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QStandardPaths>
#include <algorithm>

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
    QWidget* auto1 = st.windows.Find<Auto_Form1>();
    return {st.windows.Find<main1>(),      auto1,
            st.windows.Find<Auto_Form3>(), st.windows.Find<Auto_form4>(),
            st.windows.Find<Auto_Form5>(), st.windows.Find<Auto_Form7>()};
}

QRect AvailableArea(const Station& st, QWidget* w) {
    if (st.seams.LayoutScreenArea.isValid()) return st.seams.LayoutScreenArea;
    QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame the window manager puts around a window: measured once the window is framed,
// assumed (a title bar and borders) for a framed window that is not yet.
QSize FrameOf(const QWidget* w) {
    if (w->windowFlags() & Qt::FramelessWindowHint) return QSize(0, 0);
    const QSize measured = w->frameGeometry().size() - w->geometry().size();
    return QSize(std::max(measured.width(), layout::AssumedFrameWidth),
                 std::max(measured.height(), layout::AssumedFrameHeight));
}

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
        needs[block].ShownAtStart = block != 1 && block != 5;
    }
    return needs;
}

// The main window's run keys (START / PAUSE, STOP and the feed labels) repeat the bruting panel's
// machine keys: a window opened later keeps off them as off the panel.
void AddRunKeys(const main1& m, std::vector<layout::ShownWindow>& shown) {
    QRect keys;
    for (const QLabel* l : {m.Label9[0], m.Label9[1], m.label10[0], m.label10[1]})
        if (l) keys |= QRect(l->mapTo(&m, QPoint(0, 0)), l->size());
    if (!keys.isEmpty()) shown.push_back({keys.translated(m.geometry().topLeft()), layout::BlockJobNeed[4]});
}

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
    if (!w) return;
    const QRect area = AvailableArea(st, w);
    layout::WindowNeeds need;
    need.Frame = FrameOf(w);
    const QSize outer = w->size() + need.Frame;
    const auto windows = LayoutWindows(st);
    std::vector<layout::ShownWindow> shown;
    for (int block = 0; block < 6; ++block)
        if (QWidget* other = windows[block]; other && other != w && other->isVisible())
            shown.push_back({WindowOuterRect(other), layout::BlockJobNeed[block]});
    if (const main1* m = st.windows.Find<main1>(); m && m != w && m->isVisible()) AddRunKeys(*m, shown);
    // Narrower where it has to be, down to a usable width and never below its own least width.
    const int leastWidth = std::max(layout::MinimumWidth, w->minimumWidth()) + need.Frame.width();
    const QSize smallest(std::min(outer.width(), leastWidth), outer.height());
    const QRect r = layout::OpenedWindowPlace(QRect(w->pos(), outer), smallest, need, area, shown);
    w->move(r.topLeft());
    w->resize(r.size() - need.Frame);
}

void MinimizeToolWindows(Station& st) {
    for (QWidget* tw : {static_cast<QWidget*>(st.windows.Find<Auto_Form3>()),
                        static_cast<QWidget*>(st.windows.Find<Auto_Form7>()),
                        static_cast<QWidget*>(st.windows.Find<Auto_Form5>())})
        if (tw && tw->isVisible()) tw->showMinimized();
}
