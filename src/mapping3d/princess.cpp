// The princess: 41 vertices and 61 facets on a square-based outline of L x W.
#include <cmath>

#include "mapping3d/shape_generators.h"

// Divides by t(a), t(a + 5), t(a - 5) and t(a + 10).
QString PrincessRefusal(const clsPreDefObject& s) { return FancyRefusal(s, {0, -5, 5, -10}); }

// Sets the 41 vertices with Y growing from the table at -Q through the girdle's upper edge at 0
// and lower edge at o to the culet at o + P. The crown insets divide by tangents without a test,
// so Alpha must not be, for instance, 0 or 5.
void prinvect(ShapeFrame& f) {
    const double L = f.L, W = f.W, o = f.T, Q = f.Q, beta = f.Beta;
    auto t = ShapeFrame::TanDeg;
    f.SetCircular(false);
    // Half the diagonal of an L by L square times the tangent: L 100 and Beta 41 give 61.5,
    // whatever W is.
    const double P = 0.5 * std::sqrt(2.0) * L * t(beta);
    // Two insets of the crown ring, the steeper angle giving the smaller: Q 10 and Alpha 35 give p
    // 5.9 and m 8.6. Each corner's two points use them with the axes exchanged, as mirror images
    // across its diagonal.
    const double a = 0.494975 * Q, p = a / t(f.Alpha + 5), m = a / t(f.Alpha - 5);
    const double e = Q / t(f.Alpha + 10), k = 0.707 * Q / t(f.Alpha);
    // At Beta 41 the last term is exactly 0.07 L, and each degree more adds a tenth of that: at 43
    // it is 0.084 L.
    const double y18 = o + 0.9 * P - 0.07 * L * (1 + 0.1 * (beta - 41));
    const double y22 = o + L * (0.2 * t(f.Shape.TaperAngle()) + 0.08);

    // Culet, the rhombus at 90 % of the depth, and the rhombus that follows the taper.
    f.SetVertex(1, 0, o + P, 0);
    // The factors 0.1 and 0.9 belong together: depth below o then follows P (1 - |x| / L - |z| /
    // W) at the culet, here and at the girdle corners, which keeps the four culet facets flat.
    f.SetVertex(2, -0.1 * L, o + 0.9 * P, 0);
    f.SetVertex(3, 0, o + 0.9 * P, -0.1 * W);
    f.SetVertex(4, 0.1 * L, o + 0.9 * P, 0);
    f.SetVertex(5, 0, o + 0.9 * P, 0.1 * W);
    // These points are 0.2 of the side in from the girdle edge, so this depth puts them on a plane
    // running from that edge at the taper angle.
    f.SetVertex(6, -0.3 * L, o + 0.2 * L * t(f.Shape.TaperAngle()), 0);
    f.SetVertex(7, 0, o + 0.2 * W * t(f.Shape.TaperAngle()), -0.3 * W);
    f.SetVertex(8, 0.3 * L, o + 0.2 * L * t(f.Shape.TaperAngle()), 0);
    f.SetVertex(9, 0, o + 0.2 * W * t(f.Shape.TaperAngle()), 0.3 * W);
    // Girdle corners, lower and upper edge.
    f.SetVertex(10, -0.5 * L, o, 0.5 * W);
    f.SetVertex(11, -0.5 * L, o, -0.5 * W);
    f.SetVertex(12, 0.5 * L, o, -0.5 * W);
    f.SetVertex(13, 0.5 * L, o, 0.5 * W);
    for (int n = 14; n <= 17; ++n) f.SetVertex(n, f.X(n - 4), 0, f.Z(n - 4));
    // Two more pavilion rhombi.
    f.SetVertex(18, -0.172 * L, y18, 0);
    f.SetVertex(19, 0, y18, -0.172 * W);
    f.SetVertex(20, 0.172 * L, y18, 0);
    f.SetVertex(21, 0, y18, 0.172 * W);
    f.SetVertex(22, -0.238 * L, y22, 0);
    f.SetVertex(23, 0, y22, -0.238 * W);
    f.SetVertex(24, 0.238 * L, y22, 0);
    f.SetVertex(25, 0, y22, 0.238 * W);
    // Crown ring: two points beside each corner.
    const double yc = -0.7 * Q;
    f.SetVertex(26, -(0.5 * L - p), yc, -(0.5 * W - m));
    f.SetVertex(27, -(0.5 * L - m), yc, -(0.5 * W - p));
    f.SetVertex(28, 0.5 * L - m, yc, -(0.5 * W - p));
    f.SetVertex(29, 0.5 * L - p, yc, -(0.5 * W - m));
    f.SetVertex(30, 0.5 * L - p, yc, 0.5 * W - m);
    f.SetVertex(31, 0.5 * L - m, yc, 0.5 * W - p);
    f.SetVertex(32, -(0.5 * L - m), yc, 0.5 * W - p);
    f.SetVertex(33, -(0.5 * L - p), yc, 0.5 * W - m);
    // Table.
    f.SetVertex(34, -(0.5 * L - e), -Q, 0);
    // With 0.707 in both directions, the inset along the diagonal comes to about Q / t(Alpha).
    f.SetVertex(35, -(0.5 * L - k), -Q, -(0.5 * W - k));
    f.SetVertex(36, 0, -Q, -(0.5 * W - e));
    f.SetVertex(37, 0.5 * L - k, -Q, -(0.5 * W - k));
    f.SetVertex(38, 0.5 * L - e, -Q, 0);
    f.SetVertex(39, 0.5 * L - k, -Q, 0.5 * W - k);
    f.SetVertex(40, 0, -Q, 0.5 * W - e);
    f.SetVertex(41, -(0.5 * L - k), -Q, 0.5 * W - k);

    f.HalfTurn(41);
    f.AddSkeletonPoints(1, 41);
    f.SetHeight(o + P + Q);
}

void prinv(ShapeFrame& f) {
    prinvect(f);
    // Triangles repeat a corner to fill the fourth entry. The last five lists together make up the
    // table.
    f.SetFacets(1,
                {
                    {3, 1, 2, 11},    {4, 1, 3, 12},    {5, 1, 4, 13},    {5, 10, 2, 1},    {6, 10, 11, 11},
                    {7, 11, 12, 12},  {8, 12, 13, 13},  {9, 13, 10, 10},  {10, 14, 15, 11}, {11, 15, 16, 12},
                    {12, 16, 17, 13}, {13, 17, 14, 10}, {33, 26, 15, 14}, {27, 28, 16, 15}, {29, 30, 17, 16},
                    {31, 32, 14, 17}, {2, 10, 18, 18},  {3, 11, 19, 19},  {4, 12, 20, 20},  {5, 13, 21, 21},
                    {18, 11, 2, 18},  {19, 12, 3, 19},  {20, 13, 4, 20},  {21, 10, 5, 21},  {18, 10, 22, 22},
                    {19, 11, 23, 23}, {20, 12, 24, 24}, {21, 13, 25, 25}, {22, 11, 18, 22}, {23, 12, 19, 23},
                    {24, 13, 20, 24}, {25, 10, 21, 25}, {22, 10, 6, 6},   {23, 11, 7, 7},   {24, 12, 8, 8},
                    {25, 13, 9, 9},   {11, 22, 6, 6},   {12, 23, 7, 7},   {13, 24, 8, 8},   {10, 25, 9, 9},
                    {27, 15, 26, 35}, {29, 16, 28, 37}, {31, 17, 30, 39}, {14, 32, 41, 33}, {27, 36, 28, 28},
                    {29, 38, 30, 30}, {31, 40, 32, 32}, {33, 34, 26, 26}, {36, 27, 35, 35}, {38, 29, 37, 37},
                    {40, 31, 39, 39}, {41, 34, 33, 41}, {26, 34, 35, 26}, {28, 36, 37, 28}, {30, 38, 39, 30},
                    {32, 40, 41, 32}, {36, 35, 37, 37}, {38, 37, 39, 39}, {40, 39, 41, 41}, {34, 41, 35, 35},
                    {41, 39, 37, 35},
                });
    for (int n = 1; n <= 61; ++n) f.AddFacet(n, 15);
    f.SetGirdlePoly(14, 17);
}
