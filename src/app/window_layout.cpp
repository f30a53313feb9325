#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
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
    // On the screen first, as large as it fits.
    QSize outer = (w->size() + need.Frame).boundedTo(area.size());
    const QPoint at(std::clamp(w->x(), area.left(), area.left() + area.width() - outer.width()),
                    std::clamp(w->y(), area.top(), area.top() + area.height() - outer.height()));
    std::vector<QRect> taken;
    for (QWidget* other : LayoutWindows(st))
        if (other && other != w && other->isVisible()) taken.push_back(WindowOuterRect(other));
    const QSize smallest(std::min(outer.width(), layout::MinimumWidth + need.Frame.width()), outer.height());
    const QRect r = layout::FreeWindowPlace(QRect(at, outer), smallest, need, area, taken);
    w->move(r.topLeft());
    w->resize(r.size() - need.Frame);
}

void MinimizeToolWindows(Station& st) {
    for (QWidget* tw : {static_cast<QWidget*>(st.windows.Find<Auto_Form3>()),
                        static_cast<QWidget*>(st.windows.Find<Auto_Form7>()),
                        static_cast<QWidget*>(st.windows.Find<Auto_Form5>())})
        if (tw && tw->isVisible()) tw->showMinimized();
}
