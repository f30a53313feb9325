#pragma once
// Solids of known size and their 80 silhouettes, drawn here from the solids' own definitions
// (not by the rough builder nor by the simulated camera), to measure the rough and the fit
// against the truth.
//
// Frame: the solid turns about a vertical axis; u is the image column relative to that axis
// (continuous, pixel i covering [i, i + 1)), y the height above the base line. A point (X, z)
// of a section shows in the view at angle t at u = X cos t - z sin t: the frame of the rough's
// sections. The solid stands on the base row: its bottom is the top side of that row.
#include <QImage>
#include <functional>
#include <optional>
#include <vector>

#include "mapping3d/geometry.h"

namespace knownsolids {

struct Span {
    double Lo = 0, Hi = 0;
};

struct Solid {
    const char* Name = "";
    double Height = 0;          // from the base to the top
    double Volume = 0;          // cubic pixels
    double WidestDiameter = 0;  // of the widest section
    // The silhouette's columns at height y (0 .. Height) in the view at angle t (radians);
    // none where the solid has no section.
    std::function<std::optional<Span>(double t, double y)> Silhouette;
};

// Solids of revolution, their own axis (dx, dz) off the turning axis.
Solid Cylinder(double radius, double height, double dx = 0, double dz = 0);
Solid Sphere(double radius, double dx = 0, double dz = 0);
// Standing on its base, the point up.
Solid Cone(double radius, double height, double dx = 0, double dz = 0);
// A round brilliant of diameter d, table down on the base and the culet up: table 57 %, crown
// angle 34.5 degrees, girdle 3 %, pavilion angle 40.75 degrees, no facets (a solid of
// revolution, so that every view shows the same outline).
Solid Brilliant(double diameter, double dx = 0, double dz = 0);
// The convex hull of the points (X, Y = height above the base, z).
Solid ConvexHull(const char* name, const std::vector<clsPoint>& points);

enum class Edges { Grey, Binary };

struct ImageFrame {
    int Width = 640, HeightPx = 480;
    int BaseRow = 400;
    double AxisColumn = 320;  // the turning axis, a continuous column
    Edges EdgeKind = Edges::Grey;
};

// 80 views 4.5 degrees apart, dark stone on white, each row drawn as the silhouette at the height
// of its centre. Grey edges: a pixel's grey level is the share of its width the silhouette leaves
// open; binary edges: a pixel is stone when its centre lies strictly between Lo and Hi.
std::vector<QImage> Views(const Solid& s, const ImageFrame& c);
// View n alone (n x 4.5 degrees).
QImage View(const Solid& s, const ImageFrame& c, int n);

// The rough's height of the base line: half the image height minus the base row.
inline int BaseHeight(const ImageFrame& c) { return c.HeightPx / 2 - c.BaseRow; }

}  // namespace knownsolids
