// The emerald: 58 vertices and 59 facets on an L x W rectangle whose corners are cut at 45
// degrees; every vertex but the two keel ends belongs to a ring of eight.
#include "mapping3d/shape_generators.h"

QString EmeraldRefusal(const clsPreDefObject& s) { return FancyRefusal(s, {0}); }

namespace {

// A ring at height y from its end point e (vertex n) and side point s (vertex n + 1), both near
// the corner of negative X and negative z, mirrored into the other three corners.
void Ring(ShapeFrame& f, int n, double y) {
    f.SetVertex(n + 2, f.X(n + 1), y, -f.Z(n + 1));
    f.SetVertex(n + 3, f.X(n), y, -f.Z(n));
    f.SetVertex(n + 4, -f.X(n), y, -f.Z(n));
    f.SetVertex(n + 5, -f.X(n + 1), y, -f.Z(n + 1));
    f.SetVertex(n + 6, -f.X(n + 1), y, f.Z(n + 1));
    f.SetVertex(n + 7, -f.X(n), y, f.Z(n));
}

}  // namespace

void emravect(ShapeFrame& f) {
    const double L = f.L, W = f.W, o = f.T, Q = f.Q;
    f.SetCircular(false);
    const double P = 0.01 * f.Beta * L;
    const double G = 0.01 * f.Shape.TaperAngle() * L;  // the corner cut at the girdle
    const double S = 2 * Q / ShapeFrame::TanDeg(f.Alpha);

    // The keel.
    f.SetVertex(1, 0, o + P, -0.5 * (W - L));
    f.SetVertex(2, 0, o + P, 0.5 * (W - L));
    // Pavilion rings and the girdle's lower edge.
    const struct {
        int n;
        double y, inset, cut;
    } pavilion[] = {{3, o + 0.708 * P, 0.185, 0.37}, {11, o + 0.388 * P, 0.36, 0.72}};
    for (const auto& r : pavilion) {
        f.SetVertex(r.n, -r.inset * L + r.cut * G, r.y, f.Z(1) - r.inset * L);
        f.SetVertex(r.n + 1, -r.inset * L, r.y, f.Z(r.n) + r.cut * G);
        Ring(f, r.n, r.y);
    }
    f.SetVertex(19, -0.5 * L + G, o, -0.5 * W);
    f.SetVertex(20, -0.5 * L, o, f.Z(19) + G);
    Ring(f, 19, o);
    for (int n = 27; n <= 34; ++n) f.SetVertex(n, f.X(n - 8), 0, f.Z(n - 8));
    // Crown steps and the table.
    const double Z0 = f.Z(27);
    const struct {
        int n;
        double y, cut, inset;
    } crown[] = {{35, -0.37 * Q, 0.75, 0.157}, {43, -0.695 * Q, 0.55, 0.326}, {51, -Q, 0.35, 0.5}};
    for (const auto& r : crown) {
        const double sx = -0.5 * L + r.inset * S;
        f.SetVertex(r.n, sx + r.cut * G, r.y, Z0 + r.inset * S);
        f.SetVertex(r.n + 1, sx, r.y, f.Z(r.n) + r.cut * G);
        Ring(f, r.n, r.y);
    }

    f.HalfTurn(58);
    f.AddSkeletonPoints(1, 58);
    f.SetHeight(o + P + Q);
}

void emrav(ShapeFrame& f) {
    emravect(f);
    f.SetFacet(1, 1, 4, 3);
    f.SetFacet(2, 1, 2, 5, 4);
    f.SetFacet(3, 2, 6, 5);
    f.SetFacet(4, 2, 7, 6);
    f.SetFacet(5, 2, 8, 7);
    f.SetFacet(6, 2, 1, 9, 8);
    f.SetFacet(7, 1, 10, 9);
    f.SetFacet(8, 1, 3, 10);
    // Pavilion steps, the girdle band and the crown steps, facets 9 to 56.
    f.SetFacets(9,
                {
                    {4, 12, 11, 3},   {4, 5, 13, 12},   {5, 6, 14, 13},   {6, 7, 15, 14},   {7, 8, 16, 15},
                    {8, 9, 17, 16},   {9, 10, 18, 17},  {10, 3, 11, 18},  {11, 12, 20, 19}, {12, 13, 21, 20},
                    {13, 14, 22, 21}, {14, 15, 23, 22}, {15, 16, 24, 23}, {16, 17, 25, 24}, {17, 18, 26, 25},
                    {18, 11, 19, 26}, {20, 28, 27, 19}, {21, 29, 28, 20}, {22, 30, 29, 21}, {23, 31, 30, 22},
                    {24, 32, 31, 23}, {25, 33, 32, 24}, {26, 34, 33, 25}, {19, 27, 34, 26}, {28, 36, 35, 27},
                    {29, 37, 36, 28}, {30, 38, 37, 29}, {31, 39, 38, 30}, {32, 40, 39, 31}, {33, 41, 40, 32},
                    {34, 42, 41, 33}, {27, 35, 42, 34}, {36, 44, 43, 35}, {37, 45, 44, 36}, {38, 46, 45, 37},
                    {39, 47, 46, 38}, {40, 48, 47, 39}, {41, 49, 48, 40}, {42, 50, 49, 41}, {35, 43, 50, 42},
                    {44, 52, 51, 43}, {45, 53, 52, 44}, {46, 54, 53, 45}, {47, 55, 54, 46}, {48, 56, 55, 47},
                    {49, 57, 56, 48}, {50, 58, 57, 49}, {43, 51, 58, 50},
                });
    f.SetFacet(57, 52, 57, 58, 51);
    f.SetFacet(58, 53, 56, 57, 52);
    f.SetFacet(59, 54, 55, 56, 53);
    for (int n = 1; n <= 59; ++n) f.AddFacet(n, n == 1 || (n >= 3 && n <= 5) || n == 7 || n == 8 ? 7 : 15);
    f.SetGirdlePoly(27, 34);
}
