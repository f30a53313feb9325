// The marquise: 151 vertices, 158 facets and the table, 55 skeleton points. Computed in double
// precision from unrounded degrees; the tips lie on the construction z axis.
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "mapping3d/shape_generators.h"

namespace {
// The sixteen upper-outline vertices of the girdle polygon.
constexpr std::initializer_list<int> GirdleVertices = {72,  77,  81,  85,  88,  91,  95,  99,
                                                       104, 109, 113, 117, 120, 123, 127, 131};
}  // namespace

QString MarquiseRefusal(const clsPreDefObject& s) { return ExactAngleRefusal(s, {0, 2, 8}); }

// Works in construction coordinates: x runs across the stone (L), z along it (W), and y downwards
// from the top of the girdle band, so pavilion heights are positive and crown heights negative.
// The first points of each ring are computed and the others copied from them with changed signs,
// so a vertex must be set before a later line reads it back through f.X, f.Y or f.Z.
void marqvect(ShapeFrame& f) {
    const double L = f.L, A = f.A, W = f.W, T = f.T, Q = f.Q, alpha = f.Alpha;
    // The pavilion depth that gives slope Beta from the outline at x = -0.5 L down to the culet on
    // the axis.
    const double P = 0.5 * L * ShapeFrame::TanExact(f.Beta);
    auto cosd = ShapeFrame::CosExact;
    auto sind = ShapeFrame::SinExact;
    // The outline's two arcs: radius rho, half angle theta.
    const double rho = (L * L + W * W) / (4 * L);
    // The arc's centre lies at x = rho - 0.5 L, so the arc starts at (-0.5 L, 0) and reaches the
    // tip (0, -0.5 W) after theta degrees. With L = 1 and W = 2, rho is 1.25 and theta is atan(1 /
    // 0.75), about 53.13. L = W puts the centre on the axis; the quotient would then divide by
    // zero, and the arc is a plain quarter circle of 90 degrees.
    const double theta = rho - 0.5 * L == 0 ? 90 : std::atan(0.5 * W / (rho - 0.5 * L)) / num::DegreeFactor;

    // Culet and pavilion ring.
    f.SetVertex(1, 0, T + P, 0);
    // Keeps vertex 2 on the slope Beta: the height grows with the distance from the outline at 0.5
    // L in to 0.12 L cos 30.
    const double y2 = T + (0.5 * L - 0.12 * L * cosd(30)) * ShapeFrame::TanExact(f.Beta);
    f.SetVertex(2, -0.12 * L * cosd(30), y2, -0.12 * L * sind(30));
    f.SetVertex(3, 0, y2, -0.1 * W);
    f.SetVertex(4, -f.X(2), y2, f.Z(2));
    f.SetVertex(5, -f.X(2), y2, -f.Z(2));
    f.SetVertex(6, 0, y2, -f.Z(3));
    f.SetVertex(7, f.X(2), y2, -f.Z(2));

    // Lower girdle outline, at a height set by general setting 79.
    const double yLow = (100 - f.GeneralSetting(GeneralSlot::KoriC)) * 0.01 * T;
    // A setting of 0 puts the lower outline at T, and 10 raises it to 0.9 T, which thins the band.
    f.SetVertex(8, -0.5 * L, yLow, 0);
    // Fifteen inner points in steps of theta / 16; n = 8 would be angle 0 and n = 24 the full
    // theta, which are the two points set by hand.
    for (int n = 9; n <= 23; ++n) {
        const double phi = theta * (n - 8) / 16;
        f.SetVertex(n, (rho - 0.5 * L) - rho * cosd(phi), yLow, -rho * sind(phi));
    }
    f.SetVertex(24, 0, yLow, -0.5 * W);
    // Mirrors the quarter 8 to 24 into the other three: x negated here (25 copies 23, 40 copies
    // 8), then both signs, then z alone.
    for (int n = 25; n <= 40; ++n) f.SetVertex(n, -f.X(48 - n), yLow, f.Z(48 - n));
    for (int n = 41; n <= 56; ++n) f.SetVertex(n, -f.X(n - 32), yLow, -f.Z(n - 32));
    for (int n = 57; n <= 71; ++n) f.SetVertex(n, f.X(80 - n), yLow, -f.Z(80 - n));

    // Upper girdle outline.
    for (int n = 72; n <= 135; ++n) {
        // Positive y lies below the top of the band, so these amounts cut scallops into the upper
        // edge. Parity gives the first value, the switch corrects single vertices, and the loop
        // after it lifts the girdle polygon's vertices to 0 whatever came before.
        double y = n % 2 == 1 ? 0.008 * L : 0.004 * L;
        switch (n) {
        case 73:
        case 87:
        case 89:
        case 103:
        case 105:
        case 119:
        case 121:
        case 135: y = 0.004 * L; break;
        case 74:
        case 100:
        case 106:
        case 134: y = 0.008 * L; break;
        default: break;
        }
        for (int g : GirdleVertices)
            if (g == n) y = 0;
        // Each upper vertex stands straight above the lower one numbered 64 less, so 72 is over 8.
        f.SetVertex(n, f.X(n - 64), y, f.Z(n - 64));
    }

    // Crown ring.
    const double tanA = ShapeFrame::TanExact(alpha), tanA2 = ShapeFrame::TanExact(alpha - 2);
    // A point raised by 0.8 Q moves in by 0.8 Q / tan(alpha), which keeps it on the crown slope.
    f.SetVertex(136, -(0.5 * L - 0.8 * Q / tanA), -0.8 * Q, -(rho - 0.8 * Q / tanA) * sind(3.5 * theta / 16));
    const double r137 = rho - 0.5 * Q / tanA2;
    // The correction factors are all 1 at alpha = 34.5 and A = 2. At alpha = 36.5 the x factor is
    // 0.94 and the last z factor 1.016.
    f.SetVertex(137, -(r137 * cosd(13 * theta / 16) + 0.5 * L - rho) * (1 - 0.03 * (alpha - 34.5)), -0.75 * Q,
                -r137 * sind(13 * theta / 16) * (1 + 0.15 * (A - 2)) * (1 + 0.008 * (alpha - 34.5)));
    f.SetVertex(138, -f.X(137), f.Y(137), f.Z(137));
    f.SetVertex(139, -f.X(136), f.Y(136), f.Z(136));
    f.SetVertex(140, -f.X(136), f.Y(136), -f.Z(136));
    f.SetVertex(141, -f.X(137), f.Y(137), -f.Z(137));
    f.SetVertex(142, f.X(137), f.Y(137), -f.Z(137));
    f.SetVertex(143, f.X(136), f.Y(136), -f.Z(136));

    // Table.
    const double r145 = rho - Q / tanA2;
    // The table points use the full crown height Q, so their inset is Q over the tangent; vertex
    // 145 sits at half of theta on an arc concentric with the outline.
    f.SetVertex(144, -(0.5 * L - Q / tanA), -Q, 0);
    f.SetVertex(145, -(r145 * cosd(theta / 2) + 0.5 * L - rho), -Q, -r145 * sind(theta / 2));
    f.SetVertex(146, 0, -Q, -(0.5 * W - Q / ShapeFrame::TanExact(alpha - 8)));
    f.SetVertex(147, -f.X(145), -Q, f.Z(145));
    f.SetVertex(148, -f.X(144), -Q, f.Z(144));
    f.SetVertex(149, -f.X(145), -Q, -f.Z(145));
    f.SetVertex(150, f.X(146), -Q, -f.Z(146));
    f.SetVertex(151, f.X(145), -Q, -f.Z(145));

    // Comes after the last SetVertex, because the lines above read coordinates back in the
    // construction frame.
    f.HalfTurn(151);
    f.SetCircular(false);
    f.AddSkeletonPoints(1, 8);
    f.AddSkeletonPoints({13, 17, 21, 24, 27, 31, 35, 40, 45, 49, 53, 56, 59, 63, 67});
    f.AddSkeletonPoints(136, 151);
    f.SetGirdlePoly(GirdleVertices, true);
    // The distance from the table at -Q to the culet at T + P.
    f.SetHeight(T + P + Q);
}

void marqv(ShapeFrame& f) {
    marqvect(f);

    const int c1[6] = {17, 31, 40, 49, 63, 8};
    // Six four-cornered facets around the culet, each between two neighbours of the ring 2 to 7;
    // the sixth closes the ring by going back to vertex 2.
    for (int n = 1; n <= 6; ++n) f.SetFacet(n, n == 6 ? 2 : n + 2, 1, n + 1, c1[n - 1]);
    const int fixed[][5] = {
        {7, 2, 8, 9, 13},     {8, 9, 10, 11, 13},   {9, 9, 10, 12, 13},   {10, 14, 17, 2, 13},
        {11, 17, 16, 15, 14}, {12, 18, 21, 3, 17},  {13, 18, 19, 20, 21}, {14, 3, 21, 22, 24},
        {15, 21, 22, 23, 24}, {16, 4, 35, 39, 40},  {17, 35, 36, 39, 40}, {18, 36, 37, 38, 39},
        {19, 4, 31, 34, 35},  {20, 31, 32, 33, 34}, {21, 3, 27, 30, 31},  {22, 27, 28, 29, 30},
        {23, 3, 24, 26, 27},  {24, 24, 25, 26, 27}, {25, 5, 40, 41, 45},  {26, 40, 41, 42, 43},
        {27, 40, 41, 44, 45}, {28, 5, 45, 46, 49},  {29, 46, 47, 48, 49}, {30, 53, 6, 49, 50},
        {31, 50, 51, 52, 53}, {32, 6, 53, 54, 56},  {33, 53, 54, 55, 56}, {34, 7, 67, 71, 8},
        {35, 67, 68, 69, 70}, {36, 67, 68, 70, 71}, {37, 67, 7, 63, 66},  {38, 63, 64, 65, 66},
        {39, 63, 6, 59, 62},  {40, 59, 60, 61, 62}, {41, 59, 6, 56, 59},  {42, 56, 57, 58, 59},
    };
    // Each row is a facet number followed by its four vertices; a triangle repeats one vertex, as
    // facet 41 does with 59.
    for (const auto& r : fixed) f.SetFacet(r[0], r[1], r[2], r[3], r[4]);
    // Band facets join an upper edge to the lower edge beneath it. The last pass gives facet 106
    // the vertices 136 and 72, which belong to other rings, so the next line must follow and
    // overwrite it with the edge from 135 back to 72.
    for (int n = 43; n <= 106; ++n) f.SetFacet(n, n + 29, n + 30, n - 34, n - 35);
    f.SetFacet(106, 135, 72, 8, 71);
    f.SetFacet(107, 72, 143, 144, 136);
    const int c108[7] = {81, 88, 95, 104, 113, 120, 127};
    for (int n = 108; n <= 114; ++n) f.SetFacet(n, n + 29, c108[n - 108], n + 28, n + 37);
    // Triangles between the crown ring and the table edges; facet 122, which closes the ring from
    // 151 to 144, comes from the table below.
    for (int n = 115; n <= 121; ++n) f.SetFacet(n, n + 29, n + 30, n + 21, n + 29);
    const int crown[][5] = {
        {122, 151, 144, 143, 151}, {123, 77, 73, 72, 136},    {124, 76, 75, 74, 73},
        {125, 73, 73, 77, 76},     {126, 81, 78, 77, 136},    {127, 81, 80, 79, 78},
        {128, 85, 82, 81, 137},    {129, 85, 84, 83, 82},     {130, 88, 86, 85, 137},
        {131, 88, 88, 87, 86},     {132, 104, 103, 99, 139},  {133, 103, 102, 101, 100},
        {134, 100, 99, 103, 103},  {135, 95, 139, 99, 98},    {136, 95, 98, 97, 96},
        {137, 91, 138, 95, 94},    {138, 91, 94, 93, 92},     {139, 88, 138, 91, 90},
        {140, 88, 90, 89, 88},     {141, 109, 105, 104, 140}, {142, 108, 107, 106, 105},
        {143, 105, 105, 109, 108}, {144, 113, 110, 109, 140}, {145, 113, 112, 111, 110},
        {146, 117, 114, 113, 141}, {147, 117, 116, 115, 114}, {148, 120, 118, 117, 141},
        {149, 120, 120, 119, 118}, {150, 131, 143, 72, 135},  {151, 135, 134, 133, 132},
        {152, 132, 131, 135, 135}, {153, 127, 143, 131, 130}, {154, 127, 130, 129, 128},
        {155, 123, 142, 127, 126}, {156, 123, 126, 125, 124}, {157, 120, 142, 123, 122},
        {158, 120, 122, 121, 120},
    };
    for (const auto& r : crown) f.SetFacet(r[0], r[1], r[2], r[3], r[4]);

    for (int n = 1; n <= 158; ++n) f.AddFacet(n, 15);
    f.AddVertexPolygon(151, 144);  // the table
}
