#include <algorithm>
#include <cmath>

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
}  // namespace

WindowLayout ComputeWindowLayout(const QStringList& items, const QRect& available) {
    static const char* const Names[6] = {"main window",   "tool window",   "side panel",
                                         "bruting chart", "bruting panel", "entry window"};
    WindowLayout out;
    const QRect area = available.isValid() ? available : QRect(0, 0, 1024, 768);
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
        Fit(px[0], px[2], area.left(), area.left() + area.width(), MinimumWidth);
        Fit(px[1], px[3], area.top(), area.top() + area.height(), MinimumHeight);
        b.Usable = true;
        b.Rect = QRect(static_cast<int>(px[0]), static_cast<int>(px[1]), static_cast<int>(px[2]),
                       static_cast<int>(px[3]));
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
