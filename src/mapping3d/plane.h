#pragma once
// Horizontal sections of the rough: outlines of whole-pixel edge points with the clean-ups that
// make them usable, the region test, area and centroid.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/numeric.h"
#include "mapping3d/geometry.h"

// A two-coordinate point stored in whole numbers (halves to even).
class clsEdgePoint {
public:
    clsEdgePoint() = default;
    clsEdgePoint(float x, float y) { SetX(x), SetY(y); }

    float X() const { return static_cast<float>(x_); }
    float Y() const { return static_cast<float>(y_); }
    int32_t XInt() const { return x_; }
    int32_t YInt() const { return y_; }
    void SetX(float v) { x_ = num::NearestInt(v); }
    void SetY(float v) { y_ = num::NearestInt(v); }
    // PairAngle(X, Y), computed on the first read and kept.
    float Angle() const;

private:
    int32_t x_ = 0, y_ = 0;
    mutable std::optional<float> angle_;
};

using EdgePointRef = std::shared_ptr<clsEdgePoint>;

// One horizontal section at height Y. The outline is a closed ring in collection order; its X
// is the model's X and its Y the model's z, both pixels relative to the rotation axis. The region,
// area and centroid are computed on first use and kept: a plane is filled, cleaned, then read.
class clsPlane {
public:
    int32_t Y() const { return y_; }
    void SetY(int32_t y) { y_ = y; }

    std::vector<EdgePointRef>& Points() { return points_; }
    const std::vector<EdgePointRef>& Points() const { return points_; }
    // 1-based, as the outline's numbering.
    const clsEdgePoint& Point(int n) const { return *points_[n - 1]; }
    int Count() const { return static_cast<int>(points_.size()); }

    // Appends (x, z) unless a point lies within 1 of it in both coordinates.
    void AddPoint(int x, int z);
    void SetCentre(float x, int16_t y);
    int16_t CentreX() const { return centreX_; }
    int16_t CentreY() const { return centreY_; }

    // Removes the end point of every edge shorter than 6 pixels and every point that goes back
    // in angle round the mean centre of the points.
    void Clean();
    // Drops the points that stand outside the silhouette of the image nearest their direction.
    // slices: image number -> slice, the slice giving its Angle() in degrees and the silhouette's
    // sides at a height, SidesAt(y); a slice without a side at this height keeps the point.
    template <class Slices>
    void SliceCheckCleanup(const Slices& slices);

    // Whether the pixel (x, z) lies in the outline, filled as a raster polygon with the even-odd
    // rule: a pixel is in when its centre (x + 0.5, z + 0.5) is. So the square (0,0), (10,0),
    // (10,10), (0,10) holds (0, 0) and (9, 9) but not (10, 5) or (5, 10).
    bool IsInside(int x, int z) const;
    float Area() const;
    // The area centroid; its second coordinate is sign-reversed.
    const clsEdgePoint& Centroid() const;
    // A plane with the same Y and centre sharing the same point objects.
    clsPlane Clone() const;
    // The edge from point n to its successor as new 3D points (X, plane Y, point Y); none when n
    // is outside 1..count.
    std::optional<clsVector> Vector(int n) const;
    int16_t CrossesForFailedPoint() const { return 0; }
    float MeanCentreX() const { return meanX_; }
    float MeanCentreY() const { return meanY_; }

private:
    struct Edge {
        float y1, y2, x1, slope;
    };
    void ComputeAreaAndCentroid() const;
    // The angle of a point round the mean centre, as Clean orders the ring by it.
    float AngleRound(const clsEdgePoint& p) const;
    // The angle a taken on by whole turns to run on from the previous one.
    static float RunOn(float a, float previous);

    int32_t y_ = 0;
    std::vector<EdgePointRef> points_;
    int16_t centreX_ = 0, centreY_ = 0;
    float meanX_ = 0, meanY_ = 0;
    mutable bool areaDone_ = false;
    mutable float area_ = 0;
    mutable clsEdgePoint centroid_;
    mutable bool regionBuilt_ = false;
    mutable std::vector<Edge> region_;
};

using PlaneRef = std::shared_ptr<clsPlane>;

template <class Slices>
void clsPlane::SliceCheckCleanup(const Slices& slices) {
    constexpr float Pi = 3.14159265358979f;
    for (size_t i = 0; i < points_.size();) {
        const clsEdgePoint& p = *points_[i];
        const float d = 180 * (1 - p.Angle() / Pi);
        int m = static_cast<int>(num::Floor(d / 4.5f + 0.5f));
        if (m < 0) m += 80;
        // A direction just short of a full turn is nearest the first image again.
        if (m >= 80) m -= 80;
        const auto it = slices.find(m);
        if (it != slices.end()) {
            const auto& slice = it->second;
            const float r = std::sqrt(p.X() * p.X() + p.Y() * p.Y());
            const auto sides = slice.SidesAt(y_);
            const float g = sides ? static_cast<float>(centreX_ - sides->Left + 5) : 0;
            if (sides && r > g) {
                const float h = Global3D::DegToRad(static_cast<int16_t>(num::NearestInt(slice.Angle() - d)));
                if (r * std::cos(h) > g) {
                    points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
            }
        }
        ++i;
    }
}
