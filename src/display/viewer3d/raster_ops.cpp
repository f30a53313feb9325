#include "display/viewer3d/raster_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/viewer3d/render.h"

namespace viewer3d {

namespace {

QRgb Apply(int16_t mode, QRgb pen, QRgb destination) {
    QRgb out = destination;
    switch (mode) {
    case MergePen: out = pen | destination; break;
    case InvertDestination: out = ~destination; break;
    case NotXorPen: out = ~(pen ^ destination); break;
    case XorPen: out = pen ^ destination; break;
    default: out = pen; break;
    }
    return out | 0xFF000000u;  // RGB32 keeps its alpha byte at 255
}

// An edge reaching far outside the picture is cut to the picture (a pixel beyond it), so that
// its steps stay few. False when nothing of it is inside.
bool ClipFarEdge(const QSize& size, QPoint& from, QPoint& to) {
    constexpr int Far = 1 << 14;
    auto near = [&](const QPoint& p) {
        return p.x() > -Far && p.y() > -Far && p.x() < size.width() + Far && p.y() < size.height() + Far;
    };
    if (near(from) && near(to)) return true;
    // Liang-Barsky on the picture grown by one pixel.
    const double x0 = from.x(), y0 = from.y(), dx = to.x() - x0, dy = to.y() - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + 1, size.width() - x0, y0 + 1, size.height() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
    const QPoint start(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)));
    to = QPoint(int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)));
    from = start;
    return true;
}

}  // namespace

RasterOpPainter::RasterOpPainter(QImage& image, int16_t mode, QRgb color)
    : image_(image), mode_(mode), color_(color), width_(image.width()), height_(image.height()) {
    // One stamp a pixel, kept from picture to picture: each outline takes the next number, so
    // nothing is cleared until the numbers would run out.
    thread_local std::vector<uint32_t> stamps;
    thread_local uint32_t last = 0;
    const size_t pixels = size_t(width_) * size_t(height_);
    if (stamps.size() < pixels || last > 0xFFFF0000u) {
        stamps.assign(std::max(pixels, stamps.size()), 0);
        last = 0;
    }
    stamps_ = stamps.data();
    last_ = &last;
}

void RasterOpPainter::Fill(const QPoint (&corners)[3]) {
    QPoint p[3] = {corners[0], corners[1], corners[2]};
    std::sort(p, p + 3, [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
    if (p[0].y() == p[2].y()) return;
    // The x of an edge at height y, always from its upper end, so that both triangles along an
    // edge get the very same number.
    auto edgeX = [](const QPoint& a, const QPoint& b, double y) {
        return a.x() + (double(b.x()) - a.x()) * (y - a.y()) / (double(b.y()) - a.y());
    };
    const int top = std::max(p[0].y(), 0), bottom = std::min(p[2].y(), height_);
    for (int y = top; y < bottom; ++y) {
        const double centre = y + 0.5;
        const double longX = edgeX(p[0], p[2], centre);
        const double shortX = centre < p[1].y() ? edgeX(p[0], p[1], centre) : edgeX(p[1], p[2], centre);
        const double left = std::min(longX, shortX), right = std::max(longX, shortX);
        // Pixels whose centre x + 0.5 lies in (left, right].
        const int from = int(std::clamp(std::floor(left - 0.5) + 1, 0.0, double(width_)));
        const int to = int(std::clamp(std::floor(right - 0.5) + 1, 0.0, double(width_)));
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = from; x < to; ++x) row[x] = Apply(mode_, color_, row[x]);
    }
}

void RasterOpPainter::Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint32_t& stamp = stamps_[size_t(y) * size_t(width_) + size_t(x)];
    if (stamp == outline_) return;
    stamp = outline_;
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    row[x] = Apply(mode_, color_, row[x]);
}

void RasterOpPainter::Outline(const QPoint (&corners)[3]) {
    // The outline's pixels, each once even where its edges meet or lie on one another. An edge
    // is stepped from its upper (then left) end whichever way the outline runs along it, so the
    // neighbour that shares it steps the same pixels.
    outline_ = ++*last_;
    for (int e = 0; e < 3; ++e) {
        QPoint from = corners[e], to = corners[(e + 1) % 3];
        if (std::make_pair(to.y(), to.x()) < std::make_pair(from.y(), from.x())) std::swap(from, to);
        if (!ClipFarEdge(QSize(width_, height_), from, to)) continue;
        int x = from.x(), y = from.y();
        const int x1 = to.x(), y1 = to.y();
        const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
        const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Plot(x, y);
            if (x == x1 && y == y1) break;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x += sx;
            }
            if (twice <= dx) {
                error += dx;
                y += sy;
            }
        }
    }
}

}  // namespace viewer3d
