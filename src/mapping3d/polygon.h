#pragma once
// A facet or cross-section polygon of a polished shape, made of shared points.
#include <optional>
#include <vector>

#include "mapping3d/geometry.h"

class clsPlane;

class clsPolygon {
public:
    std::vector<PointRef>& Points() { return points_; }
    const std::vector<PointRef>& Points() const { return points_; }
    int Count() const { return static_cast<int>(points_.size()); }
    void AddPoint(PointRef p) { points_.push_back(std::move(p)); }

    // A new polygon of the transformed points, in order.
    clsPolygon Transformed(const clsTransformer& t) const;
    // A new polygon of new points, each coordinate negated whose bit is set (1 X, 2 Y, 4 z);
    // an odd number of set bits reverses the order, so the facet keeps its turning sense.
    clsPolygon Mirror(int axes) const;
    // True when every point, rounded to whole (X, z), lies inside the plane; at the first point
    // that does not, FailPoint names it and the answer is false. An empty polygon is inside.
    bool IsInside(const clsPlane& plane);
    const PointRef& FailPoint() const { return failPoint_; }
    // Sorts the points by angle round the mean of their X and z; a repeated point is dropped.
    void OrderPoints();
    // (P1 - P2) x (P3 - P2), computed on the first read and kept; zero with fewer than 3 points.
    const clsVector& NormalVector() const;

private:
    std::vector<PointRef> points_;
    std::optional<clsPoint> centre_;
    std::vector<float> angles_;
    PointRef failPoint_;
    mutable std::optional<clsVector> normal_;
};
