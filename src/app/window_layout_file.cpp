#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "app/window_layout.h"

namespace layout {

namespace {
// A whole item read as a number: blanks around it allowed, nothing else.
bool ItemNumber(const QString& item, double& value) {
    bool ok = false;
    value = item.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// Places [start, start + length) inside [low, high): the length first, then the start.
void Fit(double& start, double& length, int low, int high, int minimum) {
    const int room = std::max(1, high - low);
    length = std::clamp(length, static_cast<double>(std::min(minimum, room)), static_cast<double>(room));
    start = std::clamp(start, static_cast<double>(low), static_cast<double>(high) - length);
}

constexpr int Gap = 2;

// The nearest place for a window of the given outer size inside the area that covers none of
// the taken rectangles: at the area's edge or just right of and below a taken one.
std::optional<QPoint> FreePlace(const QSize& outer, const QPoint& near, const QRect& area,
                                const std::vector<QRect>& taken) {
    std::vector<int> xs{area.left()}, ys{area.top()};
    for (const QRect& t : taken) {
        xs.push_back(t.right() + 1 + Gap);
        ys.push_back(t.bottom() + 1 + Gap);
    }
    std::optional<QPoint> best;
    int bestDistance = 0;
    for (int x : xs) {
        for (int y : ys) {
            const QRect r(QPoint(x, y), outer);
            if (!area.contains(r)) continue;
            if (std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(r); }))
                continue;
            const int distance = std::abs(x - near.x()) + std::abs(y - near.y());
            if (!best || distance < bestDistance) best = QPoint(x, y), bestDistance = distance;
        }
    }
    return best;
}

// The outer size of a scrolling window given room: as large as wanted within the room. Where its
// controls fit across but not down, it is made a scroll bar wider where the room allows, so that
// they still fit across beside the bar (and the same the other way).
QSize ScrolledSize(const QSize& wanted, const QSize& room, const WindowNeeds& need) {
    QSize size = wanted.boundedTo(room);
    if (need.Content.isEmpty() || need.ScrollBar <= 0) return size;
    const QSize inside = size - need.Frame;
    const QSize content = need.Content;
    if (inside.height() < content.height() && inside.width() >= content.width())
        size.setWidth(std::min(room.width(), std::max(size.width(), content.width() + need.ScrollBar +
                                                                        need.Frame.width())));
    else if (inside.width() < content.width() && inside.height() >= content.height())
        size.setHeight(std::min(room.height(), std::max(size.height(), content.height() + need.ScrollBar +
                                                                           need.Frame.height())));
    return size;
}

// The free place that keeps most of a window's size: every rectangle between the area's edges
// and the taken rectangles that covers none of them, the window in its upper left corner.
std::optional<QRect> LargestFreePlace(const QRect& wanted, const QSize& smallest, const WindowNeeds& need,
                                      const QRect& area, const std::vector<QRect>& taken) {
    std::vector<int> lefts{area.left()}, tops{area.top()}, rights{area.right() + 1}, bottoms{area.bottom() + 1};
    for (const QRect& t : taken) {
        lefts.push_back(t.right() + 1 + Gap);
        tops.push_back(t.bottom() + 1 + Gap);
        rights.push_back(t.left() - Gap);
        bottoms.push_back(t.top() - Gap);
    }
    std::optional<QRect> best;
    long long bestKept = 0;
    int bestDistance = 0;
    for (int x : lefts)
        for (int y : tops)
            for (int r : rights)
                for (int b : bottoms) {
                    const QRect room(x, y, r - x, b - y);
                    if (room.isEmpty() || !area.contains(room)) continue;
                    if (std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(room); }))
                        continue;
                    const QSize size = ScrolledSize(wanted.size(), room.size(), need);
                    if (size.width() < smallest.width() || size.height() < smallest.height()) continue;
                    const long long kept = static_cast<long long>(std::min(size.width(), wanted.width())) *
                                           std::min(size.height(), wanted.height());
                    const int distance = std::abs(x - wanted.x()) + std::abs(y - wanted.y());
                    if (!best || kept > bestKept || (kept == bestKept && distance < bestDistance))
                        best = QRect(QPoint(x, y), size), bestKept = kept, bestDistance = distance;
                }
    return best;
}
// Its own place where it covers none of the taken rectangles, else the nearest free place of its
// size, else the free place that keeps most of its size; nothing where no place is free.
std::optional<QRect> AnyFreeWindowPlace(const QRect& wanted, const QSize& smallest, const WindowNeeds& needs,
                                        const QRect& area, const std::vector<QRect>& taken) {
    if (std::none_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(wanted); }))
        return wanted;
    if (const auto place = FreePlace(wanted.size(), wanted.topLeft(), area, taken))
        return QRect(*place, wanted.size());
    return LargestFreePlace(wanted, smallest, needs, area, taken);
}

// On a full screen: the place of the window's size that covers least of the windows needed
// soonest, then of the next, ...; of equal places the nearest. The area covered of a shown window
// is, across, zero, rising, level and falling, with its bends where an edge of the window meets
// an edge of the shown one (the window just left of it, edge on edge, right edge on right edge,
// just right of it), and the same down; the area's edges bound it. Between those bends the sums
// covered change linearly each way, so the least of them, level by level, lies on a bend: those
// places are the ones to weigh, and besides them the places beside a shown window with the gap
// that free places keep (a frame the window manager draws wider stays off it).
QRect LeastNeededPlace(const QRect& wanted, const QRect& area, const std::vector<ShownWindow>& shown) {
    const int w = wanted.width(), h = wanted.height();
    std::vector<int> xs{wanted.x(), area.left(), area.right() + 1 - w};
    std::vector<int> ys{wanted.y(), area.top(), area.bottom() + 1 - h};
    std::vector<JobNeed> needs;
    for (const ShownWindow& s : shown) {
        const QRect& o = s.Outer;
        xs.insert(xs.end(), {o.left() - Gap - w, o.left() - w, o.left(), o.right() + 1 - w, o.right() + 1,
                             o.right() + 1 + Gap});
        ys.insert(ys.end(), {o.top() - Gap - h, o.top() - h, o.top(), o.bottom() + 1 - h, o.bottom() + 1,
                             o.bottom() + 1 + Gap});
        needs.push_back(s.Need);
    }
    std::sort(needs.begin(), needs.end(), std::greater<>());
    needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
    // The pixels covered of the windows of each need, the soonest needed first.
    auto covered = [&](const QRect& r) {
        std::vector<long long> pixels(needs.size(), 0);
        for (const ShownWindow& s : shown) {
            const QRect over = s.Outer.intersected(r);
            const auto level = std::find(needs.begin(), needs.end(), s.Need) - needs.begin();
            if (!over.isEmpty()) pixels[level] += static_cast<long long>(over.width()) * over.height();
        }
        return pixels;
    };
    QRect best = wanted;
    std::vector<long long> bestCovered;
    int bestDistance = 0;
    for (int x : xs) {
        x = std::clamp(x, area.left(), area.left() + area.width() - w);
        for (int y : ys) {
            y = std::clamp(y, area.top(), area.top() + area.height() - h);
            const QRect r(x, y, w, h);
            const std::vector<long long> pixels = covered(r);
            const int distance = std::abs(x - wanted.x()) + std::abs(y - wanted.y());
            if (bestCovered.empty() || pixels < bestCovered ||
                (pixels == bestCovered && distance < bestDistance))
                best = r, bestCovered = pixels, bestDistance = distance;
        }
    }
    return best;
}
}  // namespace

QMargins FrameEstimate(const std::vector<QMargins>& drawn) {
    if (drawn.empty())
        return QMargins(AssumedFrameWidth / 2, AssumedFrameHeight - AssumedFrameWidth / 2, AssumedFrameWidth / 2, 0);
    QMargins largest = drawn.front();
    for (const QMargins& frame : drawn)
        largest = QMargins(std::max(largest.left(), frame.left()), std::max(largest.top(), frame.top()),
                           std::max(largest.right(), frame.right()), std::max(largest.bottom(), frame.bottom()));
    return largest;
}

QRect BackOnScreen(const QRect& outer, const QRect& area) {
    if (area.contains(outer)) return outer;
    const QSize size = outer.size().boundedTo(area.size());
    return QRect(QPoint(std::clamp(outer.x(), area.left(), area.left() + area.width() - size.width()),
                        std::clamp(outer.y(), area.top(), area.top() + area.height() - size.height())),
                 size);
}

QRect FreeWindowPlace(const QRect& wanted, const QSize& smallest, const WindowNeeds& needs, const QRect& area,
                      const std::vector<QRect>& taken) {
    return AnyFreeWindowPlace(wanted, smallest, needs, area, taken).value_or(wanted);
}

QRect OpenedWindowPlace(const QRect& wanted, const QSize& smallest, const WindowNeeds& needs,
                        const QRect& area, const std::vector<ShownWindow>& shown) {
    // On the screen first, as large as it fits.
    const QSize outer = wanted.size().boundedTo(area.size());
    const QRect onScreen(
        QPoint(std::clamp(wanted.x(), area.left(), area.left() + area.width() - outer.width()),
               std::clamp(wanted.y(), area.top(), area.top() + area.height() - outer.height())),
        outer);
    std::vector<QRect> taken;
    for (const ShownWindow& s : shown) taken.push_back(s.Outer);
    if (const auto place = AnyFreeWindowPlace(onScreen, smallest.boundedTo(outer), needs, area, taken))
        return *place;
    return LeastNeededPlace(onScreen, area, shown);
}

WindowLayout ComputeWindowLayout(const QStringList& items, const QRect& available,
                                 const std::array<WindowNeeds, 6>& needs) {
    static const char* const Names[6] = {"main window",   "tool window",   "side panel",
                                         "bruting chart", "bruting panel", "entry window"};
    WindowLayout out;
    const QRect area = available.isValid() ? available : QRect(0, 0, 1024, 768);
    std::array<bool, 6> asWritten{};
    int i = 0;
    for (int block = 0; block < 6 && i + 5 <= items.size(); ++block, i += 5) {
        Block& b = out.Blocks[block];
        b.Present = true;
        double v[4];
        bool numbers = true;
        for (int k = 0; k < 4; ++k) numbers = ItemNumber(items[i + 1 + k], v[k]) && numbers;
        double px[4];
        bool absurd = false;
        for (int k = 0; numbers && k < 4; ++k) {
            px[k] = num::Nearest(v[k] / TwipsPerPixel);
            absurd = absurd || std::fabs(px[k]) > LargestPixels;
        }
        if (!numbers || absurd || px[2] <= 0 || px[3] <= 0) {
            out.Problems << QString("the %1 has %2; it takes the default layout")
                                .arg(Names[block], numbers ? "a place or size no screen has"
                                                           : "something that is not a number");
            for (int k = 0; k < 4; ++k) px[k] = num::Nearest(DefaultBlocks[block][k] / TwipsPerPixel);
        }
        // The window with its frame, never smaller than its controls need, on the screen.
        const WindowNeeds& need = needs[block];
        double placed[4] = {px[0], px[1], std::max(px[2], static_cast<double>(need.Smallest.width())),
                            std::max(px[3], static_cast<double>(need.Smallest.height()))};
        placed[2] += need.Frame.width();
        placed[3] += need.Frame.height();
        Fit(placed[0], placed[2], area.left(), area.left() + area.width(), MinimumWidth);
        Fit(placed[1], placed[3], area.top(), area.top() + area.height(), MinimumHeight);
        // Scrolling controls get their scroll bar beside them where the screen has room.
        const QSize scrolled = ScrolledSize(QSize(static_cast<int>(placed[2]), static_cast<int>(placed[3])),
                                            area.size(), need);
        placed[2] = scrolled.width(), placed[3] = scrolled.height();
        Fit(placed[0], placed[2], area.left(), area.left() + area.width(), MinimumWidth);
        Fit(placed[1], placed[3], area.top(), area.top() + area.height(), MinimumHeight);
        placed[2] = std::max(1.0, placed[2] - need.Frame.width());
        placed[3] = std::max(1.0, placed[3] - need.Frame.height());
        asWritten[block] = std::equal(placed, placed + 4, px);
        b.Usable = true;
        b.Rect = QRect(static_cast<int>(placed[0]), static_cast<int>(placed[1]), static_cast<int>(placed[2]),
                       static_cast<int>(placed[3]));
    }
    // A window that could not keep its written place must not cover another: the windows placed
    // as written stay, the others take the nearest free place, or one that keeps most of their
    // size where their controls scroll.
    auto outer = [&](int block) {
        return QRect(out.Blocks[block].Rect.topLeft(), out.Blocks[block].Rect.size() + needs[block].Frame);
    };
    std::vector<QRect> taken;
    std::vector<int> moved;
    for (int block = 0; block < 6; ++block) {
        if (!out.Blocks[block].Usable) continue;
        if (asWritten[block])
            taken.push_back(outer(block));
        else
            moved.push_back(block);
    }
    // The windows shown at start-up first, and of those the larger first: a smaller window fits
    // more of the places that are left.
    auto size = [&](int block) { return static_cast<long long>(outer(block).width()) * outer(block).height(); };
    std::stable_sort(moved.begin(), moved.end(), [&](int a, int b) {
        if (needs[a].ShownAtStart != needs[b].ShownAtStart) return needs[a].ShownAtStart;
        return size(a) > size(b);
    });
    for (int block : moved) {
        const QSize smallest = needs[block].Smallest.expandedTo(QSize(MinimumWidth, MinimumHeight)).boundedTo(
                                   area.size()) +
                               needs[block].Frame;
        const QRect r = FreeWindowPlace(outer(block), smallest, needs[block], area, taken);
        out.Blocks[block].Rect = QRect(r.topLeft(), r.size() - needs[block].Frame);
        taken.push_back(r);
    }
    if (items.size() >= 31) {
        out.HasOffsetX = true;
        // Read as a single-precision number, as the original did.
        const double x = static_cast<float>(num::ReadNumber(items[30]));
        if (std::isfinite(x) && std::fabs(x) <= LargestPixels) {
            out.VideoOffsetX = x;
        } else {
            out.Problems << "the video offset X is no offset a picture can have; 0 is in use";
        }
    }
    if (items.size() >= 32) {
        out.HasOffsetY = true;
        bool ok = false;
        const double y = static_cast<float>(num::ReadNumber(items[31]));
        const int16_t oy = std::isfinite(y) ? num::ToInt16(y, &ok) : 0;
        if (ok) {
            out.VideoOffsetY = oy;
        } else {
            out.Problems << "the video offset Y is no offset a picture can have; 0 is in use";
        }
    }
    return out;
}

}  // namespace layout
