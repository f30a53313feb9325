// The tapered baguette: 30 vertices and 29 facets on a trapezoid, one end wide and one narrow,
// with the pavilion's keel along z.
#include "mapping3d/shape_generators.h"

QString BaguetteRefusal(const clsPreDefObject& s) {
    // Exactly -100 makes r equal to -1 in Buckvect, where 2 * L / (1 + r) would divide by zero;
    // other limits are left to FancyRefusal.
    if (s.TaperAngle() == -100)
        return QStringLiteral("A taper of -100 cannot make a baguette: the ends would have no width.");
    return FancyRefusal(s, {0});
}

void Buckvect(ShapeFrame& f) {
    const double L = f.L, W = f.W, o = f.T, Q = f.Q;
    f.SetCircular(false);
    const double r = f.Shape.TaperAngle() / 100.0;
    // The ends are chosen so that their mean is L and D is r times B: L = 300 with a taper of 50
    // gives B = 400 and D = 200.
    const double B = 2 * L / (1 + r), D = r * B;  // wide and narrow end
    const double P = 0.01 * ShapeFrame::WholeDegrees(f.Beta) * L;
    // Each keel end's depth follows the width of the trapezoid there, half an end's width in from
    // that end. With the numbers above and W = 600 the widths are 233.3 and 333.3, so H1 is 0.78 P
    // and H2 is 1.11 P.
    const double H1 = P * (D + 0.5 * D * (B - D) / W) / L;
    const double H2 = P * (B - 0.5 * B * (B - D) / W) / L;
    const double inset = 2 * Q / ShapeFrame::TanDeg(f.Alpha);
    // The inset is shared between the ends by their widths: with 200 and 400 the narrow end takes
    // a third, the wide end two thirds.
    const double Rn = D * inset / (B + D), Rw = B * inset / (B + D);
    // Reads the vertex numbered by its second argument, so that one must be set before its mirror
    // image.
    auto mirrorX = [&f](int n, int of) { f.SetVertex(n, -f.X(of), f.Y(of), f.Z(of)); };

    // Pavilion: the keel, then the hip lines towards the girdle corners.
    f.SetVertex(1, 0, o + H1, -0.5 * (W - D));
    f.SetVertex(2, 0, o + H2, 0.5 * (W - B));
    f.SetVertex(3, -0.185 * D, o + 0.708 * H1, f.Z(1) - 0.185 * D);
    f.SetVertex(4, -0.185 * B, o + 0.708 * H2, f.Z(2) + 0.185 * B);
    mirrorX(5, 4);
    mirrorX(6, 3);
    f.SetVertex(7, -0.36 * D, o + 0.388 * H1, f.Z(1) - 0.36 * D);
    f.SetVertex(8, -0.36 * B, o + 0.388 * H2, f.Z(2) + 0.36 * B);
    mirrorX(9, 8);
    mirrorX(10, 7);
    // Girdle corners, lower and upper edge.
    f.SetVertex(11, -0.5 * D, o, -0.5 * W);
    f.SetVertex(12, -0.5 * B, o, 0.5 * W);
    mirrorX(13, 12);
    mirrorX(14, 11);
    for (int n = 15; n <= 18; ++n) f.SetVertex(n, f.X(n - 4), 0, f.Z(n - 4));
    // Crown: two steps and the table.
    const struct {
        int n;
        double share, y;
    } steps[] = {{19, 0.314, -0.37 * Q}, {23, 0.652, -0.695 * Q}, {27, 1, -Q}};
    for (const auto& s : steps) {
        f.SetVertex(s.n, f.X(15) + s.share * Rn, s.y, f.Z(15) + s.share * Rn);
        f.SetVertex(s.n + 1, f.X(16) + s.share * Rw, s.y, f.Z(16) - s.share * Rw);
        mirrorX(s.n + 2, s.n + 1);
        mirrorX(s.n + 3, s.n);
    }

    f.HalfTurn(30);
    f.AddSkeletonPoints(1, 30);
    f.SetHeight(o + H1 + Q);
}

void buckv(ShapeFrame& f) {
    Buckvect(f);
    f.SetFacets(1,
                {
                    {3, 1, 2, 4},     {7, 3, 4, 8},     {11, 7, 8, 12},   {1, 6, 5, 2},     {9, 5, 6, 10},
                    {13, 9, 10, 14},  {3, 6, 1, 0},     {3, 7, 10, 6},    {7, 11, 14, 10},  {5, 4, 2, 0},
                    {8, 4, 5, 9},     {12, 8, 9, 13},   {27, 23, 24, 28}, {23, 19, 20, 24}, {19, 15, 16, 20},
                    {28, 24, 25, 29}, {24, 20, 21, 25}, {20, 16, 17, 21}, {29, 25, 26, 30}, {25, 21, 22, 26},
                    {21, 17, 18, 22}, {30, 26, 23, 27}, {26, 22, 19, 23}, {22, 18, 15, 19}, {15, 11, 12, 16},
                    {16, 12, 13, 17}, {17, 13, 14, 18}, {18, 14, 11, 15}, {30, 27, 28, 29},
                });
    // Facets 7 and 10 are the triangles, whose fourth corner is the 0 in the table; they get 7,
    // the four-corner facets 15.
    for (int n = 1; n <= 29; ++n) f.AddFacet(n, n == 7 || n == 10 ? 7 : 15);
    f.SetGirdlePoly(15, 18);
}
