#pragma once
// A section of the rough as a convex outline, and the rough between two sections.
//
// A rough built from silhouettes is convex in every section (each view bounds it by two
// parallel lines), and between two sections it holds their blend: at a fraction t of the way
// from section A to section B the outline (1 - t) A + t B, whose every edge is an edge of A or
// of B, scaled. So a point is in the rough at any height, not only at the heights of its
// sections.
#include <vector>

class clsPlane;

class ConvexOutline {
public:
    struct Corner {
        double X = 0, Z = 0;
    };

    ConvexOutline() = default;
    // The convex hull of the plane's outline points.
    static ConvexOutline Of(const clsPlane& plane);
    static ConvexOutline Of(std::vector<Corner> points);
    // (1 - t) a + t b, t from 0 (a) to 1 (b). Empty when either is.
    static ConvexOutline Blend(const ConvexOutline& a, const ConvexOutline& b, double t);

    // Corners counter-clockwise (X to the right, Z up), no three in a line.
    const std::vector<Corner>& Corners() const { return corners_; }
    double Area() const;
    // Whether (x, z) lies in the outline; a point on the outline is in. An outline of fewer than
    // three corners holds nothing.
    bool Contains(double x, double z) const;

private:
    std::vector<Corner> corners_;
};
