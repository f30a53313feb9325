/*
 * Derives new facets from a polygon, checks one against a horizontal section, and puts its points
 * in angular order. Copies get point objects of their own, so the source stays as it was. The
 * ordering centre and the normal are kept from their first use and are not refreshed when the
 * points change.
 */
#include "mapping3d/polygon.h"

#include <algorithm>

#include "base/numeric.h"
#include "mapping3d/plane.h"

clsPolygon clsPolygon::Transformed(const clsTransformer& t) const {
    clsPolygon r;
    r.points_.reserve(points_.size());
    for (const auto& p : points_) r.points_.push_back(std::make_shared<clsPoint>(t.TransformedPoint(*p)));
    return r;
}

clsPolygon clsPolygon::Mirror(int axes) const {
    const float fx = (axes & 1) ? -1.0f : 1.0f, fy = (axes & 2) ? -1.0f : 1.0f,
                fz = (axes & 4) ? -1.0f : 1.0f;
    const int bits = ((axes & 1) ? 1 : 0) + ((axes & 2) ? 1 : 0) + ((axes & 4) ? 1 : 0);
    clsPolygon r;
    r.points_.reserve(points_.size());
    for (const auto& p : points_) r.points_.push_back(NewPoint(fx * p->X, fy * p->Y, fz * p->z));
    // Each negated axis flips the turning sense and two flips cancel: axes 5 negates X and z and
    // keeps the order, axes 1 reverses it.
    if (bits % 2 == 1) std::reverse(r.points_.begin(), r.points_.end());
    return r;
}

bool clsPolygon::IsInside(const clsPlane& plane) {
    for (const auto& p : points_) {
        if (!plane.IsInside(num::NearestInt(p->X), num::NearestInt(p->z))) {
            // Only a failure writes this, so it means something only after an answer of false.
            failPoint_ = p;
            return false;
        }
    }
    return true;
}

void clsPolygon::OrderPoints() {
    if (!centre_) {
        clsPoint c;
        if (!points_.empty()) {
            float sx = 0, sz = 0;
            for (const auto& p : points_) {
                sx += p->X;
                sz += p->z;
            }
            c.X = sx / static_cast<float>(points_.size());
            c.z = sz / static_cast<float>(points_.size());
        }
        centre_ = c;
    }
    angles_.clear();
    for (const auto& p : points_)
        angles_.push_back(Global3D::PairAngle(p->X - centre_->X, p->z - centre_->z));

    bool moved = true;
    while (moved) {
        moved = false;
        for (size_t i = 1; i < points_.size(); ++i) {
            // Strictly less, since swapping equal angles would never end. Each swap restarts the
            // scan: 3, 1, 2 becomes 1, 3, 2, then 1, 2, 3, and a last pass finds nothing to move.
            if (angles_[i] < angles_[i - 1]) {
                std::swap(angles_[i], angles_[i - 1]);
                std::swap(points_[i], points_[i - 1]);
                moved = true;
                break;
            }
            const clsPoint& a = *points_[i - 1];
            const clsPoint& b = *points_[i];
            if (angles_[i] == angles_[i - 1] && a.X == b.X && a.Y == b.Y && a.z == b.z) {
                angles_.erase(angles_.begin() + static_cast<std::ptrdiff_t>(i));
                points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(i));
                // Stepping back tests the point that has moved into this place against the same
                // predecessor.
                --i;
            }
        }
    }
}

const clsVector& clsPolygon::NormalVector() const {
    if (!normal_) {
        if (points_.size() < 3) {
            normal_ = clsVector{NewPoint(), NewPoint()};
        } else {
            const clsVector a{points_[1], points_[0]};
            const clsVector b{points_[1], points_[2]};
            normal_ = a.CrossProduct(b);
        }
    }
    return *normal_;
}
