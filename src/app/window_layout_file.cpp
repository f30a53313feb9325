#include <algorithm>
#include <cmath>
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

// The nearest place for a window of the given outer size inside the area that covers none of
// the taken rectangles: at the area's edge or just right of and below a taken one.
std::optional<QPoint> FreePlace(const QSize& outer, const QPoint& near, const QRect& area,
                                const std::vector<QRect>& taken) {
    constexpr int Gap = 2;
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
}  // namespace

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
        placed[2] = std::max(1.0, placed[2] - need.Frame.width());
        placed[3] = std::max(1.0, placed[3] - need.Frame.height());
        asWritten[block] = std::equal(placed, placed + 4, px);
        b.Usable = true;
        b.Rect = QRect(static_cast<int>(placed[0]), static_cast<int>(placed[1]), static_cast<int>(placed[2]),
                       static_cast<int>(placed[3]));
    }
    // A window that could not keep its written place must not cover another: the windows placed
    // as written stay, the others (those shown at start-up first) take the nearest free place.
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
    std::stable_sort(moved.begin(), moved.end(),
                     [&](int a, int b) { return needs[a].ShownAtStart && !needs[b].ShownAtStart; });
    for (int block : moved) {
        QRect r = outer(block);
        const bool covers =
            std::any_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.intersects(r); });
        if (covers) {
            if (const auto place = FreePlace(r.size(), r.topLeft(), area, taken)) {
                out.Blocks[block].Rect.moveTopLeft(*place);
                r.moveTopLeft(*place);
            }
        }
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
