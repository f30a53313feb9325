#include "mapping3d/silhouette_image.h"

#include <algorithm>
#include <climits>

#include "base/numeric.h"

namespace {

// Directions 1..8 (W, NW, N, NE, E, SE, S, SW) as (row change, column change).
constexpr int DRow[9] = {0, 0, -1, -1, -1, 0, 1, 1, 1};
constexpr int DCol[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};

int Wrap(int k) {
    k %= 8;
    return k <= 0 ? k + 8 : k;
}

}  // namespace

// ---- clsSlice ----

int32_t clsSlice::MinX() const {
    int32_t m = 9999999;
    for (const auto& p : points_) m = std::min(m, p.XInt());
    return m + AxisOffset;
}

int32_t clsSlice::MaxX() const {
    int32_t m = -1;
    for (const auto& p : points_) m = std::max(m, p.XInt());
    return m + AxisOffset;
}

int32_t clsSlice::MinY() const {
    int32_t m = 9999999;
    for (const auto& p : points_) m = std::min(m, p.YInt());
    return m;
}

int32_t clsSlice::MaxY() const {
    int32_t m = -9999;
    for (const auto& p : points_) m = std::max(m, p.YInt());
    return m;
}

namespace {

// The crossings of the corner chain (no pair from the last corner back to the first) at y.
template <class Keep>
void Crossings(const std::vector<clsEdgePoint>& pts, int y, Keep keep) {
    for (size_t i = 1; i < pts.size(); ++i) {
        const clsEdgePoint& p = pts[i - 1];
        const clsEdgePoint& q = pts[i];
        const int py = p.YInt(), qy = q.YInt();
        if ((y > py && y <= qy) || (y < py && y >= qy)) {
            const double x = p.X() + static_cast<double>(y - py) * (q.X() - p.X()) / (qy - py);
            keep(num::NearestInt(x));
        }
    }
}

}  // namespace

int16_t clsSlice::LeftX(int y) const {
    int least = 9999;
    Crossings(points_, y, [&](int x) { least = std::min(least, x); });
    return least > 0 && least < 9999 ? static_cast<int16_t>(least) : -1;
}

int16_t clsSlice::RightX(int y) const {
    int greatest = -1;
    Crossings(points_, y, [&](int x) { greatest = std::max(greatest, x); });
    return greatest > 0 ? static_cast<int16_t>(std::min(greatest, 32767)) : -1;
}

std::optional<clsSlice::Sides> clsSlice::SidesAt(double y) const {
    // The first point is where the walk set out, on the base row below the centre, stone or not:
    // the outline is the walk's corners after it.
    if (points_.size() < 2) return std::nullopt;
    double low = points_[1].Y(), high = low;
    for (size_t i = 2; i < points_.size(); ++i) {
        low = std::min<double>(low, points_[i].Y());
        high = std::max<double>(high, points_[i].Y());
    }
    const double h = y - 0.5;
    if (h < low - 0.5 || h > high + 0.5) return std::nullopt;
    const double at = std::clamp(h, low, high);
    double least = 1e9, greatest = -1e9;
    for (size_t i = 2; i < points_.size(); ++i) {
        const clsEdgePoint& p = points_[i - 1];
        const clsEdgePoint& q = points_[i];
        const double py = p.Y(), qy = q.Y();
        if (at < std::min(py, qy) || at > std::max(py, qy)) continue;
        if (py == qy) {
            least = std::min<double>({least, p.X(), q.X()});
            greatest = std::max<double>({greatest, p.X(), q.X()});
            continue;
        }
        const double x = p.X() + (at - py) * (q.X() - p.X()) / (qy - py);
        least = std::min(least, x);
        greatest = std::max(greatest, x);
    }
    if (least > greatest) return std::nullopt;
    return Sides{least - 1, greatest};
}

// ---- clsImage ----

namespace {

// A grey picture is read as it is, one byte a pixel; any other as 24-bit colour.
QImage TracedForm(const QImage& image) {
    const auto f = image.format();
    if (f == QImage::Format_Grayscale8 || f == QImage::Format_RGB888) return image;
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

clsImage::clsImage(const QImage& image) : image_(TracedForm(image)) {
    bits_ = image_.constBits();
    bpl_ = image_.bytesPerLine();
    width_ = image_.width();
    height_ = image_.height();
    pixelBytes_ = image_.format() == QImage::Format_Grayscale8 ? 1 : 3;
    endOffset_ = (height_ - 1) * bpl_ + pixelBytes_ * (static_cast<qsizetype>(width_) - 1);
}

// The walk position (c, r) reads the pixel one column left and one row up of the zero-based
// pixel (c, r); a byte outside the buffer is background.
bool clsImage::Background(int col, int row) const {
    const qsizetype off =
        pixelBytes_ * (static_cast<qsizetype>(col) - 1) + static_cast<qsizetype>(row - 1) * bpl_;
    if (!bits_ || off < 0 || off > endOffset_) return true;
    const uchar* p = bits_ + off;
    if (pixelBytes_ == 1) return p[0] >= activeLimit_;
    return p[0] >= activeLimit_ || p[1] >= activeLimit_ || p[2] >= activeLimit_;
}

int clsImage::StartDirection() const {
    const int a = num::NearestInt(col_ - width_ / 2.0);
    const int b = num::NearestInt(row_ - height_ / 2.0);
    const bool steep = std::abs(a) < std::abs(b);
    if (b < 0) return a <= 0 ? (steep ? 4 : 3) : (steep ? 5 : 6);
    return a <= 0 ? (steep ? 1 : 2) : (steep ? 8 : 7);
}

std::optional<clsImage::Step> clsImage::TraceEdgeStep(int start) {
    bool foundMark = false;
    Step point{0, 0, 0};
    for (int m = 1; m <= SHRT_MAX; ++m) {
        int turn = 0;
        std::optional<Step> lastStone;
        for (int i = 0; i < 8; ++i) {
            const int k = i == 0 ? start : Wrap(start + i * turn);
            const long long stride = static_cast<long long>(EdgePrecision) * m;
            long long pc = col_ + DCol[k] * stride, pr = row_ + DRow[k] * stride;
            bool pulled = false;
            if (pc < 0) pc = 0, pulled = true;
            if (pc > width_ - 1) pc = width_ - 1, pulled = true;
            if (pr < 0) pr = 0, pulled = true;
            if (pr >= base_) pr = base_, pulled = true;
            const bool bg = pulled || Background(static_cast<int>(pc), static_cast<int>(pr));
            const Step probe{static_cast<int>(pc), static_cast<int>(pr), k};
            if (i == 0) {
                turn = bg ? 1 : -1;
                if (!bg) lastStone = probe;
                continue;
            }
            if (turn < 0) {
                if (!bg) {
                    lastStone = probe;
                    continue;
                }
                point = *lastStone;
            } else {
                if (bg) continue;
                point = probe;
            }
            col_ = point.col;
            row_ = point.row;
            foundMark = true;
            break;
        }
        if (foundMark) {
            bool repeat = false;
            for (const auto& [c, r] : history_) repeat = repeat || (c == point.col && r == point.row);
            if (!repeat) {
                historyIndex_ = (historyIndex_ + 1) % 5;
                history_[historyIndex_] = {point.col, point.row};
                return point;
            }
        } else if (m >= 101) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<clsSlice> clsImage::CreateSlice(int* totalHeightPx) {
    // The walk reads the row above its position, so it may stand on the base row itself: it then
    // reads the stone's lowest row, and everything below counts as background.
    base_ = (BasePosition <= 0 ? height_ : BasePosition) + 1;
    activeLimit_ = LightBGLimit;
    clsSlice slice;
    auto height = [this](int row) { return static_cast<float>(num::Nearest(height_ / 2.0 - row)); };
    col_ = num::NearestInt(width_ / 2.0);
    row_ = base_ - 1;
    slice.EdgePoints().emplace_back(static_cast<float>(col_), height(row_));

    int start = 1;
    std::optional<Step> previous;
    const long long limit = 2LL * (height_ + width_);
    for (long long steps = 1;; ++steps) {
        const int e = start;
        const auto step = TraceEdgeStep(start);
        if (!step) break;  // nothing more to find: keep what was traced
        if (previous && step->dir != previous->dir)
            slice.EdgePoints().emplace_back(static_cast<float>(previous->col), height(previous->row));
        previous = step;
        start = StartDirection();
        if ((start == 1 && e == 8) || steps > limit) break;
    }
    if (previous) slice.EdgePoints().emplace_back(static_cast<float>(previous->col), height(previous->row));

    const int tall = slice.MaxY() - slice.MinY();
    if (!(tall > 0.01 * height_)) return std::nullopt;
    // The corners stand at the lower side of their rows: the stone is one row taller than they span.
    if (totalHeightPx && *totalHeightPx < tall + 1) *totalHeightPx = tall + 1;
    return slice;
}
