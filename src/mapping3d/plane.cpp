/*
 * Turns a ring of whole-pixel edge points into a usable horizontal outline and answers questions
 * about it. Points are collected first, then cleaned by edge length and by angle round their mean,
 * and after that read through the pixel test, the area and the centroid. These last results are
 * built on the first request and kept in mutable fields that nothing here resets, so the ring must
 * be final before the first of those calls.
 */
#include "mapping3d/plane.h"

#include <cstdlib>

namespace {
constexpr float HalfPi = 1.5707964f;
constexpr float ThreeHalfPi = 4.712389f;
constexpr float TwoPi = 6.28318530717958f;
constexpr float Pi = 3.14159265358979f;
constexpr float ShortEdge = 6;
}  // namespace

float clsEdgePoint::Angle() const {
    if (!angle_) angle_ = Global3D::PairAngle(X(), Y());
    return *angle_;
}

void clsPlane::AddPoint(int x, int z) {
    for (const auto& p : points_)
        if (std::abs(x - p->XInt()) <= 1 && std::abs(z - p->YInt()) <= 1) return;
    points_.push_back(std::make_shared<clsEdgePoint>(static_cast<float>(x), static_cast<float>(z)));
}

void clsPlane::SetCentre(float x, int16_t y) {
    centreX_ = static_cast<int16_t>(num::NearestInt(x));
    centreY_ = y;
}

void clsPlane::Clean() {
    float sx = 0, sy = 0;
    for (const auto& p : points_) {
        sx += p->X();
        sy += p->Y();
    }
    if (!points_.empty()) {
        meanX_ = sx / static_cast<float>(points_.size());
        meanY_ = sy / static_cast<float>(points_.size());
    }
    if (points_.size() < 4) return;

    float previous = 0;
    int k = 0;
    while (k < Count()) {
        ++k;
        const auto edge = Vector(k);
        if (edge->Length() < ShortEdge) {
            // The last point's successor is point 1. A lone point is its own successor, with an
            // edge of length 0, so a ring of points all close together ends up empty.
            const int successor = k < Count() ? k + 1 : 1;
            points_.erase(points_.begin() + (successor - 1));
            --k;
            continue;
        }
        const float a = RunOn(AngleRound(Point(k)), previous);
        // A point goes when it lies behind the previous one, and when it jumps more than a
        // quarter turn ahead and the point after it lies behind it again.
        bool back = k > 1 && previous > a;
        // With previous 1.0, this angle 3.0 and the next 1.2, the jump is 2.0 and the next lies
        // behind, so this point is the stray; with 3.2 next it stays.
        if (!back && k > 1 && k < Count() && a - previous > HalfPi)
            back = RunOn(AngleRound(Point(k + 1)), a) < a;
        if (back) {
            points_.erase(points_.begin() + (k - 1));
            --k;
        } else {
            previous = a;
        }
    }
}

float clsPlane::AngleRound(const clsEdgePoint& p) const {
    if (p.X() != meanX_) return Global3D::PairAngle(meanX_ - p.X(), p.Y() - meanY_);
    return p.Y() > meanY_ ? HalfPi : ThreeHalfPi;
}

float clsPlane::RunOn(float a, float previous) {
    // The angles run on round the ring from wherever it starts: an angle more than half a turn
    // behind the previous one has come round once more.
    while (a < previous - Pi) a += TwoPi;
    // After 6.0 an angle of 0.2 becomes 6.48, while 2.5 after 3.0 is left alone and so counts as
    // going back.
    return a;
}

bool clsPlane::IsInside(int x, int z) const {
    if (!regionBuilt_) {
        region_.clear();
        const size_t n = points_.size();
        for (size_t i = 0; i < n; ++i) {
            const clsEdgePoint& a = *points_[i];
            const clsEdgePoint& b = *points_[(i + 1) % n];
            if (a.YInt() == b.YInt()) continue;  // a horizontal edge is never crossed
            region_.push_back(Edge{a.Y(), b.Y(), a.X(), (b.X() - a.X()) / (b.Y() - a.Y())});
        }
        regionBuilt_ = true;
    }
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(z) + 0.5f;
    bool inside = false;
    for (const Edge& e : region_) {
        // Corners have whole coordinates and py ends in a half, so the ray never meets a corner
        // and no crossing counts twice.
        if ((e.y1 > py) != (e.y2 > py) && px < e.x1 + (py - e.y1) * e.slope) inside = !inside;
    }
    return inside;
}

void clsPlane::ComputeAreaAndCentroid() const {
    areaDone_ = true;
    float s = 0, sx = 0, sy = 0;
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        const clsEdgePoint& a = *points_[i];
        const clsEdgePoint& b = *points_[(i + 1) % n];
        const float p1 = a.X() * b.Y(), p2 = b.X() * a.Y();
        const float c = p1 - p2;
        s += c;
        sx += (a.X() + b.X()) * c;
        sy += (a.Y() + b.Y()) * c;
    }
    area_ = std::abs(s) / 2;
    // A ring without area leaves the centroid at (0, 0). The sign cancels the ring's direction:
    // the square (0,0), (10,0), (10,10), (0,10) gives s 200, area 100 and centroid (5, -5).
    if (area_ > 0) {
        const float sign = s > 0 ? 1.0f : -1.0f;
        centroid_.SetX(sx / (6 * area_ * sign));
        centroid_.SetY(-sy / (6 * area_ * sign));
    }
}

float clsPlane::Area() const {
    if (!areaDone_) ComputeAreaAndCentroid();
    return area_;
}

const clsEdgePoint& clsPlane::Centroid() const {
    if (!areaDone_) ComputeAreaAndCentroid();
    return centroid_;
}

// The means and the kept results start afresh in the copy.
clsPlane clsPlane::Clone() const {
    clsPlane c;
    c.y_ = y_;
    c.centreX_ = centreX_;
    c.centreY_ = centreY_;
    c.points_ = points_;
    return c;
}

std::optional<clsVector> clsPlane::Vector(int n) const {
    if (n < 1 || n > Count()) return std::nullopt;
    const clsEdgePoint& a = Point(n);
    const clsEdgePoint& b = Point(n < Count() ? n + 1 : 1);
    const float y = static_cast<float>(y_);
    return clsVector{NewPoint(a.X(), y, a.Y()), NewPoint(b.X(), y, b.Y())};
}
