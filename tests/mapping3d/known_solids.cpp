/*
 * Describes each test solid by a function that gives its silhouette's column span for a view angle
 * and a height, and paints that function into images. Solids of revolution share one builder that
 * takes a radius profile and a closed-form volume; a convex hull instead projects its points for
 * each angle and intersects the outline with the row. The painter asks for one span per image row
 * and shades the pixels it touches, so it needs to know nothing about the kind of solid.
 */
#include "known_solids.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace knownsolids {

namespace {

constexpr double Degree = M_PI / 180;

// A solid of revolution of radius profile(y) for 0 <= y <= height.
Solid Revolution(const char* name, double height, double volume, double widest,
                 std::function<double(double)> profile, double dx, double dz) {
    Solid s;
    s.Name = name;
    s.Height = height;
    s.Volume = volume;
    s.WidestDiameter = widest;
    // Captures by value, because the function outlives this call inside the returned solid.
    s.Silhouette = [=](double t, double y) -> std::optional<Span> {
        if (y < 0 || y > height) return std::nullopt;
        const double r = profile(y);
        // A radius of 0, as at a cone's tip, counts as no section, so no empty span comes out.
        if (r <= 0) return std::nullopt;
        // Turning moves only the centre, never the radius: with dx = 10 and dz = 0 it lies at 10
        // in the first view and at -10 half a turn on.
        const double c = dx * std::cos(t) - dz * std::sin(t);
        return Span{c - r, c + r};
    };
    return s;
}

struct P2 {
    double u, y;
};

// Twice the signed area of the triangle o, a, b: positive for a left turn, 0 for points in line.
double Cross(const P2& o, const P2& a, const P2& b) {
    return (a.u - o.u) * (b.y - o.y) - (a.y - o.y) * (b.u - o.u);
}

// Andrew's monotone chain, counter-clockwise.
std::vector<P2> Hull(std::vector<P2> p) {
    // The chain relies on this order by u, with ties broken by y.
    std::sort(p.begin(), p.end(),
              [](const P2& a, const P2& b) { return a.u < b.u || (a.u == b.u && a.y < b.y); });
    if (p.size() < 3) return p;
    std::vector<P2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // The way back adds the upper chain. The limit t keeps it from removing points of the finished
    // lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The way back ends on the starting point again, so the last entry is dropped; users of the
    // hull close the ring themselves.
    h.resize(k - 1);
    return h;
}

}  // namespace

Solid Cylinder(double radius, double height, double dx, double dz) {
    return Revolution(
        "cylinder", height, M_PI * radius * radius * height, 2 * radius, [radius](double) { return radius; },
        dx, dz);
}

Solid Sphere(double radius, double dx, double dz) {
    return Revolution(
        "sphere", 2 * radius, 4.0 / 3 * M_PI * radius * radius * radius, 2 * radius,
        [radius](double y) {
            // Rounding near a pole can push the difference just below 0. The root would then be
            // NaN, which passes the r <= 0 test.
            return std::sqrt(std::max(0.0, radius * radius - (y - radius) * (y - radius)));
        },
        dx, dz);
}

Solid Cone(double radius, double height, double dx, double dz) {
    return Revolution(
        "cone", height, M_PI * radius * radius * height / 3, 2 * radius,
        [=](double y) { return radius * (1 - y / height); }, dx, dz);
}

Solid Brilliant(double diameter, double dx, double dz) {
    // For a diameter of 100 the table radius is 28.5, the crown about 14.8 high, the girdle 3 and
    // the pavilion about 43.1.
    const double R = diameter / 2, table = 0.57 * R;
    const double crown = (R - table) * std::tan(34.5 * Degree), girdle = 0.03 * diameter,
                 pavilion = R * std::tan(40.75 * Degree);
    // A truncated cone, a cylinder and a cone, matching the three pieces of the profile below.
    const double volume = M_PI * crown / 3 * (table * table + table * R + R * R) + M_PI * R * R * girdle +
                          M_PI * R * R * pavilion / 3;
    return Revolution(
        "brilliant", crown + girdle + pavilion, volume, diameter,
        [=](double y) {
            if (y <= crown) return table + (R - table) * y / crown;
            if (y <= crown + girdle) return R;
            return R * (1 - (y - crown - girdle) / pavilion);
        },
        dx, dz);
}

// Fills in the height only; Volume and WidestDiameter stay 0. Rows are looked up by the points'
// own Y, so the lowest point belongs at Y = 0.
Solid ConvexHull(const char* name, const std::vector<clsPoint>& points) {
    Solid s;
    s.Name = name;
    double lo = 1e30, hi = -1e30;
    for (const clsPoint& p : points) lo = std::min<double>(lo, p.Y), hi = std::max<double>(hi, p.Y);
    s.Height = hi - lo;
    // The views' hull of the latest angle, kept for the rows of one view.
    struct Cache {
        // NaN differs from every angle, so the first call builds the hull.
        double t = NAN;
        std::vector<P2> hull;
    };
    // Held by pointer because the lambda's own captures are const; copies of the solid share this
    // one cache.
    auto cache = std::make_shared<Cache>();
    s.Silhouette = [points, cache](double t, double y) -> std::optional<Span> {
        if (t != cache->t) {
            std::vector<P2> p;
            for (const clsPoint& q : points) p.push_back({q.X * std::cos(t) - q.z * std::sin(t), q.Y});
            cache->hull = Hull(p);
            cache->t = t;
        }
        const auto& h = cache->hull;
        double a = 1e30, b = -1e30;
        for (size_t i = 0; i < h.size(); ++i) {
            const P2& p = h[i];
            const P2& q = h[(i + 1) % h.size()];
            // Both ends count, so a row through a corner meets two edges there, which harmlessly
            // give the same column.
            if ((p.y <= y && y <= q.y) || (q.y <= y && y <= p.y)) {
                const double u =
                    p.y == q.y ? std::min(p.u, q.u) : p.u + (y - p.y) * (q.u - p.u) / (q.y - p.y);
                const double v = p.y == q.y ? std::max(p.u, q.u) : u;
                a = std::min(a, u), b = std::max(b, v);
            }
        }
        // Holds when no edge was met, since a is still 1e30, and when the row only touches a
        // single corner.
        if (a >= b) return std::nullopt;
        return Span{a, b};
    };
    return s;
}

QImage View(const Solid& s, const ImageFrame& c, int n) {
    QImage img(c.Width, c.HeightPx, QImage::Format_RGB888);
    img.fill(Qt::white);
    const double t = n * 4.5 * Degree;
    for (int row = 0; row < c.BaseRow; ++row) {
        // With base row 400, row 399 is sampled at height 0.5. The base row and those below it
        // stay white.
        const auto span = s.Silhouette(t, c.BaseRow - row - 0.5);
        if (!span) continue;
        const double lo = c.AxisColumn + span->Lo, hi = c.AxisColumn + span->Hi;
        uchar* line = img.scanLine(row);
        // Clamped to the image, so a stone that reaches past the edge is cut off there.
        const int first = std::max(0, static_cast<int>(std::floor(lo))),
                  last = std::min(c.Width - 1, static_cast<int>(std::floor(hi)));
        for (int x = first; x <= last; ++x) {
            int level;
            if (c.EdgeKind == Edges::Binary) {
                const double centre = x + 0.5;
                level = centre > lo && centre < hi ? 0 : 255;
            } else {
                // With lo = 310.25, pixel 310 is covered by 0.75 and gets level 64.
                const double cover = std::max(0.0, std::min<double>(x + 1, hi) - std::max<double>(x, lo));
                level = static_cast<int>(std::lround(255 * (1 - cover)));
            }
            line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = static_cast<uchar>(level);
        }
    }
    return img;
}

std::vector<QImage> Views(const Solid& s, const ImageFrame& c) {
    std::vector<QImage> views;
    // Stops at 79, or 355.5 degrees, because view 80 would repeat view 0.
    for (int n = 0; n < 80; ++n) views.push_back(View(s, c, n));
    return views;
}

}  // namespace knownsolids
