#include "mapping3d/convex_outline.h"

#include <algorithm>

#include "mapping3d/plane.h"

namespace {

using Corner = ConvexOutline::Corner;

double Cross(const Corner& o, const Corner& a, const Corner& b) {
    return (a.X - o.X) * (b.Z - o.Z) - (a.Z - o.Z) * (b.X - o.X);
}

double Cross(double ax, double az, double bx, double bz) { return ax * bz - az * bx; }

// A point this close to the outline (in square pixels of the cross product) counts as on it.
constexpr double OnOutline = 1e-9;

// Rotates the corners so that the lowest (then leftmost) comes first.
void StartLowest(std::vector<Corner>& c) {
    const auto lowest = std::min_element(c.begin(), c.end(), [](const Corner& a, const Corner& b) {
        return a.Z < b.Z || (a.Z == b.Z && a.X < b.X);
    });
    std::rotate(c.begin(), lowest, c.end());
}

}  // namespace

ConvexOutline ConvexOutline::Of(const clsPlane& plane) {
    std::vector<Corner> p;
    p.reserve(plane.Points().size());
    for (const auto& e : plane.Points()) p.push_back({e->X(), e->Y()});
    return Of(std::move(p));
}

ConvexOutline ConvexOutline::Of(std::vector<Corner> p) {
    ConvexOutline o;
    std::sort(p.begin(), p.end(),
              [](const Corner& a, const Corner& b) { return a.X < b.X || (a.X == b.X && a.Z < b.Z); });
    p.erase(std::unique(p.begin(), p.end(),
                        [](const Corner& a, const Corner& b) { return a.X == b.X && a.Z == b.Z; }),
            p.end());
    if (p.size() < 3) {
        o.corners_ = std::move(p);
        return o;
    }
    // Andrew's monotone chain: the lower hull left to right, then the upper hull back.
    std::vector<Corner> h(2 * p.size());
    size_t k = 0;
    for (const Corner& c : p) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], c) <= 0) --k;
        h[k++] = c;
    }
    for (size_t i = p.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    o.corners_ = std::move(h);
    return o;
}

ConvexOutline ConvexOutline::Blend(const ConvexOutline& a, const ConvexOutline& b, double t) {
    if (a.corners_.empty() || b.corners_.empty()) return {};
    if (t <= 0) return a;
    if (t >= 1) return b;
    // The Minkowski sum of the two scaled outlines: their edges merged in the order of their
    // directions, from the sum of their lowest corners.
    std::vector<Corner> p = a.corners_, q = b.corners_;
    for (Corner& c : p) c = {(1 - t) * c.X, (1 - t) * c.Z};
    for (Corner& c : q) c = {t * c.X, t * c.Z};
    StartLowest(p);
    StartLowest(q);
    const size_t n = p.size(), m = q.size();
    std::vector<Corner> sum;
    sum.reserve(n + m);
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        sum.push_back({p[i % n].X + q[j % m].X, p[i % n].Z + q[j % m].Z});
        // One corner has no edge to walk; two corners walk there and back.
        const bool pEdges = n > 1 && i<n, qEdges = m> 1 && j < m;
        if (!pEdges && !qEdges) break;
        double turn = 0;
        if (pEdges && qEdges) {
            const Corner& p0 = p[i % n];
            const Corner& p1 = p[(i + 1) % n];
            const Corner& q0 = q[j % m];
            const Corner& q1 = q[(j + 1) % m];
            turn = Cross(p1.X - p0.X, p1.Z - p0.Z, q1.X - q0.X, q1.Z - q0.Z);
        }
        if (!qEdges || (pEdges && turn > 0)) {
            ++i;
        } else if (!pEdges || turn < 0) {
            ++j;
        } else {
            ++i;
            ++j;
        }
        if (i >= n && j >= m) break;
    }
    return Of(std::move(sum));
}

double ConvexOutline::Area() const {
    double s = 0;
    for (size_t i = 0; i < corners_.size(); ++i) {
        const Corner& a = corners_[i];
        const Corner& b = corners_[(i + 1) % corners_.size()];
        s += a.X * b.Z - b.X * a.Z;
    }
    return s / 2;
}

bool ConvexOutline::Contains(double x, double z) const {
    const size_t n = corners_.size();
    if (n < 3) return false;
    const Corner p{x, z};
    const Corner& o = corners_[0];
    // The fan from the first corner: find the wedge the point lies in, then its far edge.
    if (Cross(o, corners_[1], p) < -OnOutline || Cross(o, corners_[n - 1], p) > OnOutline) return false;
    size_t lo = 1, hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (Cross(o, corners_[mid], p) >= 0)
            lo = mid;
        else
            hi = mid;
    }
    return Cross(corners_[lo], corners_[hi], p) >= -OnOutline;
}
