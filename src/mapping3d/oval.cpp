// The oval: 89 vertices, 88 facets and the table.
#include <cmath>

#include "base/numeric.h"
#include "mapping3d/shape_generators.h"

QString OvalRefusal(const clsPreDefObject& s) { return FancyRefusal(s, {0, 2, 5}); }

// Vertex table in construction coordinates, then the half turn, skeleton, height and roundness.
void ovalvect(ShapeFrame& f) {
    const double L = f.L, W = f.W, T = f.T, P = f.P, Q = f.Q;
    const double tan24 = ShapeFrame::TanDeg(24), tan20 = ShapeFrame::TanDeg(20);

    // Culet and pavilion ring.
    f.SetVertex(1, 0, T + P, 0);
    // At 0.1 L from the axis, a fifth of the half width, a straight line from outline to culet has
    // dropped 0.8 of P.
    const double y2 = T + 0.8 * P;
    f.SetVertex(2, -0.1 * L, y2, -0.1 * L * tan24);
    f.SetVertex(3, -0.1 * W * tan20, y2, -0.1 * W);
    f.SetVertex(4, -f.X(3), y2, f.Z(3));
    f.SetVertex(5, -f.X(2), y2, f.Z(2));
    f.SetVertex(6, -f.X(2), y2, -f.Z(2));
    f.SetVertex(7, -f.X(3), y2, -f.Z(3));
    f.SetVertex(8, f.X(3), y2, -f.Z(3));
    f.SetVertex(9, f.X(2), y2, -f.Z(2));

    // Lower girdle outline: a quarter 10-18, mirrored into the other three quarters.
    f.SetVertex(10, -0.5 * L, T, 0);
    // Fractions of L and W for vertices 11 to 17. They lie on the ellipse with half axes 0.5 L and
    // 0.5 W: for vertex 14, (2 x 0.3789)² + (2 x 0.3263)² is 1 within rounding.
    const double k[7] = {0.4943, 0.4737, 0.4368, 0.3789, 0.3091, 0.218, 0.114};
    const double m[7] = {0.075, 0.16, 0.2433, 0.3263, 0.393, 0.45, 0.4868};
    // Raises every second point of the lower edge. The upper edge dips by the same amounts, so at
    // vertices 11 and 43 the band is T - 0.016 L thick.
    const double scallop[7] = {0.008, 0, 0.007, 0, 0.006, 0, 0.005};
    for (int i = 0; i < 7; ++i) f.SetVertex(11 + i, -k[i] * L, T - scallop[i] * L, -m[i] * W);
    f.SetVertex(18, 0, T, -0.5 * W);
    // Copies 17 back to 10 with x negated; the next two loops negate both signs, then z alone. The
    // scallop heights come along with the copied y.
    for (int n = 19; n <= 26; ++n) f.SetVertex(n, -f.X(36 - n), f.Y(36 - n), f.Z(36 - n));
    for (int n = 27; n <= 33; ++n) f.SetVertex(n, -f.X(n - 16), f.Y(n - 16), -f.Z(n - 16));
    for (int n = 34; n <= 41; ++n) f.SetVertex(n, f.X(52 - n), f.Y(52 - n), -f.Z(52 - n));

    // Upper girdle outline: the same points at the top of the band, scalloped downwards.
    for (int n = 42; n <= 73; ++n) {
        double y = 0;
        switch (n) {
        case 43:
        case 57:
        case 59:
        case 73: y = 0.008 * L; break;
        case 45:
        case 55:
        case 61:
        case 71: y = 0.007 * L; break;
        case 47:
        case 53:
        case 63:
        case 69: y = 0.006 * L; break;
        case 49:
        case 51:
        case 65:
        case 67: y = 0.005 * L; break;
        default: break;
        }
        // Each upper vertex keeps the x and z of the lower one numbered 32 less.
        f.SetVertex(n, f.X(n - 32), y, f.Z(n - 32));
    }

    // Crown ring.
    const double tanA = ShapeFrame::TanDeg(f.Alpha), tanA2 = ShapeFrame::TanDeg(f.Alpha - 2),
                 tanA5 = ShapeFrame::TanDeg(f.Alpha - 5);
    // The inset for a rise of 0.7 Q at angle alpha; the ring's points near the W axis use alpha -
    // 2, a flatter slope and so a larger inset.
    const double x74 = -(0.5 * L - 0.7 * Q / tanA);
    f.SetVertex(74, x74, -0.7 * Q, x74 * tan24);
    const double u75 = 0.5 * W - 0.7 * Q / tanA2;
    f.SetVertex(75, -u75 * tan20, -0.7 * Q, -u75);
    f.SetVertex(76, -f.X(75), -0.7 * Q, f.Z(75));
    f.SetVertex(77, -f.X(74), -0.7 * Q, f.Z(74));
    f.SetVertex(78, -f.X(74), -0.7 * Q, -f.Z(74));
    f.SetVertex(79, -f.X(75), -0.7 * Q, -f.Z(75));
    f.SetVertex(80, f.X(75), -0.7 * Q, -f.Z(75));
    f.SetVertex(81, f.X(74), -0.7 * Q, -f.Z(74));

    // Table ring.
    f.SetVertex(82, -(0.5 * L - Q / tanA), -Q, 0);
    // The direction of outline vertex 46 from the axis, rounded to whole degrees. Both coordinates
    // are negative, so the quotient is positive; with L = W it is about 0.861, an angle of 40.7
    // that becomes 41.
    const double a = num::Nearest(Global3D::RadToDeg(static_cast<float>(std::atan(f.Z(46) / f.X(46)))));
    const double s = Q / tanA5;
    const double cosA = ShapeFrame::CosDeg(a), sinA = ShapeFrame::SinDeg(a);
    f.SetVertex(83, f.X(46) + s * cosA, -Q, f.Z(46) + s * cosA * sinA);
    f.SetVertex(84, 0, -Q, -(0.5 * W - Q / tanA2));
    f.SetVertex(85, -f.X(83), -Q, f.Z(83));
    f.SetVertex(86, -f.X(82), -Q, f.Z(82));
    f.SetVertex(87, -f.X(83), -Q, -f.Z(83));
    f.SetVertex(88, -f.X(84), -Q, -f.Z(84));
    f.SetVertex(89, f.X(83), -Q, -f.Z(83));

    // Must follow the last SetVertex, since the mirrored points are read from unturned ones.
    f.HalfTurn(89);
    // Only a ratio of exactly 1 counts as round.
    f.SetCircular(f.A == 1);
    f.AddSkeletonPoints(1, 89);
    f.SetHeight(T + P + Q);
}

void ovalv(ShapeFrame& f) {
    ovalvect(f);

    // Closes the culet ring from 9 back to 2; the loop's pattern would name vertex 1 in place of
    // 9.
    f.SetFacet(1, 9, 10, 2, 1);
    for (int n = 2; n <= 8; ++n) f.SetFacet(n, n, 4 * n + 6, n + 1, 1);
    // The integer division gives each ring vertex two neighbouring facets: 9 and 10 both use
    // vertex 2, 11 and 12 use vertex 3.
    for (int n = 9; n <= 16; ++n) f.SetFacet(n, 2 * n - 7, 2 * n - 6, 2 + (n - 9) / 2, 2 * n - 8);
    for (int n = 17; n <= 23; ++n) f.SetFacet(n, 2 * n - 7, 2 * n - 6, 6 + (n - 17) / 2, 2 * n - 8);
    // Written apart because the pattern would run on to 42, an upper vertex, where the ring
    // returns to 10.
    f.SetFacet(24, 41, 10, 9, 40);
    // Band facets between the lower and upper edges; facet 56 closes the band from 41 and 73 to 10
    // and 42.
    for (int n = 25; n <= 55; ++n) f.SetFacet(n, n - 15, n + 17, n + 18, n - 14);
    f.SetFacet(56, 41, 73, 42, 10);
    f.SetFacet(57, 42, 81, 82, 74);
    for (int n = 58; n <= 64; ++n) f.SetFacet(n, 4 * n - 186, n + 16, n + 25, n + 17);
    // Triangles from two table corners down to one crown vertex, set with three vertices.
    for (int n = 65; n <= 71; ++n) f.SetFacet(n, n + 17, n + 18, n + 9);
    f.SetFacet(72, 89, 82, 81);
    for (int n = 73; n <= 80; ++n) f.SetFacet(n, 2 * n - 103, 2 * n - 104, 74 + (n - 73) / 2, 2 * n - 102);
    for (int n = 81; n <= 87; ++n) f.SetFacet(n, 2 * n - 103, 2 * n - 104, 78 + (n - 81) / 2, 2 * n - 102);
    // Closes the upper edge at 42, where the loop's pattern would give 74, a crown vertex.
    f.SetFacet(88, 73, 72, 81, 42);

    // Facets 65 to 72 are the ones set with three vertices, and they take 7 where the
    // four-cornered ones take 15. A change to the facet numbering must keep this range in step.
    for (int n = 1; n <= 88; ++n) f.AddFacet(n, n >= 65 && n <= 72 ? 7 : 15);
    f.AddVertexPolygon(89, 82);  // the table
    f.SetGirdlePoly(42, 73);
}
