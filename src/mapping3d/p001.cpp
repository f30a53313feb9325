// The p001: a quarter disc of 32 vertices and 40 facets, two straight sides at a right angle
// (corner vertex 3) and an arc of radius L. Square-based whatever the ratio, built at the top
// view's scale when the top view is shown; angles are used unrounded and nothing is turned.
#include <cmath>

#include "core/station.h"
#include "mapping3d/shape_generators.h"

QString P001Refusal(const clsPreDefObject& s) {
    // Written as a negated comparison so that a ratio that is not a number is refused too.
    if (!(s.AspectRatio() > 0))
        return QStringLiteral("A length-to-width ratio of %1 cannot make this shape: it must be above 0.")
            .arg(static_cast<double>(s.AspectRatio()));
    // The two scales matter only while the top view is shown, when p001vect divides one by the
    // other. Without an owner station no scaling takes place, so there is nothing to test.
    const Station* st = s.OwnerStation();
    if (st && st->core.ViewFlag == 0 &&
        !(st->definitions.PixelsPerMm > 0 && st->definitions.SecondViewPixelsPerMm > 0))
        return QStringLiteral("A view has no calibration: the shape cannot be scaled to the top view.");
    return {};
}

void p001vect(ShapeFrame& f) {
    // Set before the early return, so it holds even for a size of 0, which leaves the vertices
    // unset.
    f.SetCircular(true);
    // The table percentage below divides by L.
    if (f.L == 0) return;
    const Station* st = f.Owner();
    // With 50 pixels per mm in the second view and 100 in the first, a size of 300 is built as
    // 150. All later lengths follow from this L, so the whole shape scales together.
    const double L = st && st->core.ViewFlag == 0
                         ? f.L * st->definitions.SecondViewPixelsPerMm / st->definitions.PixelsPerMm
                         : f.L;
    // Beta serves here as a percentage of L, not as an angle: 43 gives a depth of 0.43 L. The two
    // lines below treat girdle and crown the same way.
    const double P = 0.01 * f.Beta * L;
    const double o = 0.01 * f.Shape.GirdleThickness() * L;
    const double Q = 0.01 * f.Shape.CrownDepth() * L;
    // An alpha of 0 would divide by a zero tangent, so the table is then 0. With L = 100, Q = 10
    // and alpha = 45 the result is 80, and T is 80 as well.
    const double F = f.Alpha == 0 ? 0 : 100 * (L - 2 * Q / ShapeFrame::TanExact(f.Alpha)) / L;  // table %
    const double T = F * L / 100;

    f.SetVertex(1, 0, o + P, 0);
    f.SetVertex(2, -0.5 * L, o, -0.5 * L);
    f.SetVertex(3, -0.5 * L, o, 0.5 * L);
    f.SetVertex(4, 0.5 * L, o, 0.5 * L);
    // The arc points lie at distance L from corner vertex 3. This one is 0.707 L away along both
    // axes, the middle of the arc at 45 degrees.
    f.SetVertex(5, 0.207 * L, o, -0.207 * L);
    f.SetVertex(6, 0, o + 0.905 * P, -0.1 * L);
    // The inner points step outwards along two lines, 7, 11, 15, 18 towards one straight side and
    // 8, 12, 16, 19 towards the other, and rise from 0.905 P to 0.5 P.
    f.SetVertex(7, -0.1 * L, f.Y(6), 0);
    f.SetVertex(8, 0, f.Y(6), 0.1 * L);
    f.SetVertex(9, 0.1 * L, f.Y(6), 0);
    f.SetVertex(10, -0.117 * L, o, -0.424 * L);
    f.SetVertex(11, -0.19 * L, o + 0.765 * P, 0);
    f.SetVertex(12, 0, f.Y(11), 0.19 * L);
    f.SetVertex(13, 0.424 * L, o, 0.117 * L);
    f.SetVertex(14, 0.056 * L, o - 0.015 * L, -0.331 * L);
    f.SetVertex(15, -0.28 * L, o + 0.625 * P, 0);
    f.SetVertex(16, 0, f.Y(15), 0.28 * L);
    f.SetVertex(17, 0.331 * L, o - 0.015 * L, -0.056 * L);
    f.SetVertex(18, -0.37 * L, o + 0.5 * P, 0);
    f.SetVertex(19, 0, f.Y(18), 0.37 * L);
    f.SetVertex(20, -0.5 * L, 0, -0.5 * L);
    // Table corner directly above corner 3, so the crown does not slope in along the two straight
    // sides.
    f.SetVertex(21, -0.5 * L, -Q, 0.5 * L);
    f.SetVertex(22, 0.5 * L, 0, 0.5 * L);
    f.SetVertex(23, 0.424 * L, 0, 0.117 * L);
    f.SetVertex(24, 0.207 * L, 0, -0.207 * L);
    f.SetVertex(25, -0.117 * L, 0, -0.424 * L);
    f.SetVertex(26, F * L / 217 - 0.039 * L, -0.7 * Q, 0.308 * L - F * L / 522);
    // Mirror image of vertex 26 across the diagonal through the corner: x and z change places with
    // their signs reversed.
    f.SetVertex(27, -f.Z(26), -0.7 * Q, -f.X(26));
    f.SetVertex(28, T - 0.5 * L, -Q, 0.5 * L);
    // Dividing by 141 takes T / 1.41 along each axis, which puts this point about T from the
    // corner, as far as 28 and 30. The table is thus a smaller quarter disc.
    f.SetVertex(29, F * L / 141 - 0.5 * L, -Q, 0.5 * L - F * L / 141);
    f.SetVertex(30, -0.5 * L, -Q, 0.5 * L - T);
    f.SetVertex(31, -0.305 * L, o - 0.015 * L, -0.481 * L);
    f.SetVertex(32, 0.481 * L, o - 0.015 * L, 0.305 * L);

    f.AddSkeletonPoints(1, 32);
    // From the culet at o + P to the table at -Q, that is o + P + Q.
    f.SetHeight(std::abs(f.Y(1) - f.Y(21)));
}

void p001v(ShapeFrame& f) {
    p001vect(f);
    // Facets are numbered from 1 in list order, so the list must keep the 40 entries that the loop
    // below adds. Triangles repeat their last vertex, and the table is an ordinary entry, {21, 30,
    // 29, 28}.
    f.SetFacets(1,
                {
                    {1, 6, 2, 7},     {1, 7, 3, 8},     {1, 8, 4, 9},     {1, 9, 5, 6},     {7, 2, 11, 11},
                    {11, 2, 15, 15},  {15, 2, 18, 18},  {7, 11, 3, 3},    {11, 15, 3, 3},   {15, 18, 3, 3},
                    {2, 3, 18, 18},   {8, 3, 12, 12},   {12, 3, 16, 16},  {16, 3, 19, 19},  {8, 12, 4, 4},
                    {12, 16, 4, 4},   {16, 19, 4, 4},   {3, 4, 19, 19},   {4, 32, 13, 9},   {13, 17, 5, 9},
                    {5, 14, 10, 6},   {10, 31, 2, 6},   {21, 30, 29, 28}, {20, 25, 27, 27}, {20, 27, 30, 30},
                    {25, 24, 27, 27}, {27, 29, 30, 30}, {24, 26, 29, 27}, {24, 23, 26, 26}, {23, 22, 26, 26},
                    {28, 29, 26, 26}, {22, 28, 26, 26}, {2, 10, 25, 20},  {10, 5, 24, 25},  {5, 13, 23, 24},
                    {13, 4, 22, 23},  {30, 21, 3, 2},   {21, 28, 4, 3},   {20, 30, 2, 2},   {28, 22, 4, 4},
                });
    for (int n = 1; n <= 40; ++n) f.AddFacet(n, 15);
    f.SetGirdlePoly(1, 4);
}
