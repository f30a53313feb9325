// The radiant: 47 vertices, 56 facets from the corner lists and five built directly, on an
// L x W rectangle with cut corners. It stores the shape's corner size in its plan and takes the
// plan's taper; angles are used unrounded.
#include <cmath>

#include "core/station.h"
#include "mapping3d/shape_generators.h"

namespace {

// Works on the degrees, since the computed tangent of pi is not exactly 0; 0, 180 and -180 are all
// caught.
bool TangentIsZero(double degrees) { return std::fmod(degrees, 180.0) == 0; }

}  // namespace

QString RadiantRefusal(const clsPreDefObject& s) {
    const Station* st = s.OwnerStation();
    if (!st) return QStringLiteral("A radiant is built for a plan: this shape belongs to none.");
    if (s.nnn1() < 0 || s.nnn1() >= PlanSlots)
        return QStringLiteral("Plan %1 does not exist: a radiant is built for plans 0 to %2.")
            .arg(s.nnn1())
            .arg(PlanSlots - 1);
    // Written as a negation so that a ratio that is not a number is refused too.
    if (!(s.AspectRatio() > 0))
        return QStringLiteral("A length-to-width ratio of %1 cannot make this shape: it must be above 0.")
            .arg(static_cast<double>(s.AspectRatio()));
    const double taper = st->stonemodel.Plans.TaperAngle[static_cast<size_t>(s.nnn1())];
    // Both tangents are divisors in radivect, so tapers of 0, 5, 180 and 185 are refused.
    if (TangentIsZero(taper) || TangentIsZero(taper - 5))
        return QStringLiteral("A taper of %1 degrees cannot make a radiant.").arg(taper);
    return {};
}

// Lays out the 47 vertices. It uses the owner and the plan slot directly, so it needs a shape that
// RadiantRefusal answers with an empty text.
void radivect(ShapeFrame& f) {
    auto& plans = f.Owner()->stonemodel.Plans;
    const auto k = static_cast<size_t>(f.Shape.nnn1());
    plans.Corner[k] = f.Shape.CornerSize();
    f.SetCircular(false);
    const double L = f.L;
    if (L == 0) return;

    // Beta is a percentage of L here, not an angle: L 200 and Beta 45 give P 90.
    const double W = f.W, o = f.T, Q = f.Q, P = 0.01 * f.Beta * L;
    const double table = f.Alpha == 0 ? 0 : L - 2 * Q / ShapeFrame::TanExact(f.Alpha);  // across X
    const double C = 0.01 * plans.Corner[k] * L;                                        // the corner cut
    const double phi = plans.TaperAngle[k];
    const double u = ShapeFrame::TanExact(phi), v = ShapeFrame::TanExact(phi - 5);
    // The source vertex must already be set, and copies may be copied again: 8 gives 11, which
    // gives 12. The numbers therefore run once round each ring.
    auto flipZ = [&f](int n, int of) { f.SetVertex(n, f.X(of), f.Y(of), -f.Z(of)); };
    auto flipX = [&f](int n, int of) { f.SetVertex(n, -f.X(of), f.Y(of), f.Z(of)); };

    // Pavilion: culet, keel points, the four-point and the eight-point ring.
    f.SetVertex(1, 0, o + P, 0);
    f.SetVertex(2, 0, f.Y(1) - W / 23, -W / 10);
    f.SetVertex(3, 0, f.Y(2), W / 10);
    // Insets are depth over tangent, so the points at 0.42 P and 0.31 P on one side lie in the
    // plane that starts at that girdle edge, with taper phi on the X sides and phi - 5 on the Z
    // sides. The five-cornered facets are flat only because of this.
    f.SetVertex(4, 0, o + 0.42 * P, -(0.5 * W - 0.42 * P / v));
    f.SetVertex(5, -(0.5 * L - 0.42 * P / u), f.Y(4), 0);
    flipZ(6, 4);
    flipX(7, 5);
    f.SetVertex(8, 0.43 * (C - 0.5 * L), o + 0.31 * P, -(0.5 * W - 0.31 * P / v));
    f.SetVertex(9, -(0.5 * L - 0.31 * P / u), f.Y(8), 0.43 * (C - 0.5 * W));
    flipZ(10, 9);
    flipZ(11, 8);
    flipX(12, 11);
    flipX(13, 10);
    flipZ(14, 13);
    flipX(15, 8);
    // Girdle: the cut-corner rectangle, lower and upper edge.
    f.SetVertex(16, C - 0.5 * L, o, -0.5 * W);
    // Taking C off both coordinates cuts the corner at 45 degrees: L and W 200 with C 30 give
    // (-70, -100) and (-100, -70) in X and Z.
    f.SetVertex(17, -0.5 * L, o, C - 0.5 * W);
    flipZ(18, 17);
    flipZ(19, 16);
    flipX(20, 19);
    flipX(21, 18);
    flipZ(22, 21);
    flipZ(23, 20);
    for (int n = 24; n <= 31; ++n) f.SetVertex(n, f.X(n - 8), 0, f.Z(n - 8));
    // Crown ring and table.
    const double x33 = -0.5 * L + 0.326 * (L - table);
    // The ring lies slightly outside the straight line from girdle to table: with L - table at 60
    // it is 19.6 in, where the line at 0.695 Q would be 20.9 in.
    f.SetVertex(32, x33 + 0.348 * C, -0.695 * Q, f.Z(23) + 0.326 * (L - table));
    f.SetVertex(33, x33, -0.695 * Q, f.Z(32) + 0.348 * C);
    flipZ(34, 33);
    flipZ(35, 32);
    flipX(36, 35);
    flipX(37, 34);
    flipX(38, 33);
    flipX(39, 32);
    // The inset comes from L in both directions, so the table measures W - (L - table) across Z.
    f.SetVertex(40, 0, -Q, f.Z(24) + 0.5 * (L - table));
    f.SetVertex(41, -0.5 * table + 0.125 * C, -Q, f.Z(24) + 0.5 * (L - table) + 0.125 * C);
    f.SetVertex(42, -0.5 * table, -Q, 0);
    flipZ(43, 41);
    flipZ(44, 40);
    flipX(45, 43);
    flipX(46, 42);
    flipX(47, 41);

    // Has to follow the mirroring above, which reads Z with its sign not yet changed.
    f.NegateZ(47);
    f.AddSkeletonPoints(1, 47);
    f.SetHeight(f.Y(1) - f.Y(47));
}

void radiv(ShapeFrame& f) {
    radivect(f);
    f.SetFacets(1,
                {
                    {1, 22, 2, 0},    {2, 22, 23, 0},   {2, 23, 15, 0},   {2, 15, 4, 0},    {2, 4, 8, 0},
                    {2, 8, 16, 0},    {2, 16, 17, 0},   {1, 2, 17, 0},    {1, 17, 9, 0},    {1, 9, 5, 0},
                    {1, 5, 10, 0},    {1, 10, 18, 0},   {1, 18, 3, 0},    {3, 18, 19, 0},   {3, 19, 11, 0},
                    {3, 11, 6, 0},    {3, 6, 12, 0},    {3, 12, 20, 0},   {3, 20, 21, 0},   {1, 3, 21, 0},
                    {1, 21, 13, 0},   {1, 13, 7, 0},    {1, 7, 14, 0},    {1, 14, 22, 0},   {31, 24, 16, 23},
                    {24, 25, 17, 16}, {25, 26, 18, 17}, {26, 27, 19, 18}, {27, 28, 20, 19}, {28, 29, 21, 20},
                    {29, 30, 22, 21}, {30, 31, 23, 22}, {39, 32, 24, 31}, {32, 33, 25, 24}, {33, 34, 26, 25},
                    {34, 35, 27, 26}, {35, 36, 28, 27}, {36, 37, 29, 28}, {37, 38, 30, 29}, {38, 39, 31, 30},
                    {32, 39, 40, 0},  {33, 41, 42, 0},  {34, 42, 43, 0},  {35, 43, 44, 0},  {36, 44, 45, 0},
                    {37, 45, 46, 0},  {38, 46, 47, 0},  {32, 40, 41, 0},  {32, 41, 33, 0},  {33, 42, 34, 0},
                    {34, 43, 35, 0},  {35, 44, 36, 0},  {36, 45, 37, 0},  {37, 46, 38, 0},  {38, 47, 39, 0},
                    {39, 47, 40, 0},
                });
    // Rows 25 to 40 are the four-cornered girdle and crown facets; the others are triangles whose
    // fourth entry is 0.
    for (int n = 1; n <= 56; ++n) f.AddFacet(n, n >= 25 && n <= 40 ? 15 : 7);
    // The table and the four large pavilion facets.
    f.AddVertexPolygon(47, 40);
    f.AddVertexPolygon({17, 18, 10, 5, 9});
    f.AddVertexPolygon({19, 20, 12, 6, 11});
    f.AddVertexPolygon({21, 22, 14, 7, 13});
    f.AddVertexPolygon({23, 16, 8, 4, 15});
    f.SetGirdlePoly(24, 31);
}
