// The heart: 100 vertices and 103 facets, four of which cover the table. The two lobes lie at
// negative construction z, the point at positive z; vertices 101 and 102 hold the centres of
// the lobe arc and of the side arc.
#include <cmath>

#include "mapping3d/shape_generators.h"

QString HeartRefusal(const clsPreDefObject& s) { return FancyRefusal(s, {0}); }

namespace {

// The centre of the side arc lies B along X from the centre line: the positive root of the
// quadratic that makes the side arc meet the lobe, or 0 when there is none.
double SideArcCentre(double L, double W) {
    const double v = W * W - 0.04 * L * L;
    const double b = 0.8 * L * v;
    const double a = 0.2 * L * L;
    const double D = b * b - 4 * a * (0.36 * L * L * W * W - v * v);
    return D > 0 ? (std::sqrt(D) - b) / (2 * a) : 0;
}

}  // namespace

void hearvect(ShapeFrame& f) {
    const double L = f.L, W = f.W, T = f.T, P = f.P, Q = f.Q;
    const double C = 0.3 * L;  // lobe radius
    const double B = SideArcCentre(L, W);
    const double r = std::sqrt(W * W + B * B);
    const double e = std::atan(C / (B + 0.2 * L));
    const double delta = B != 0 ? std::atan(W / B) - e : 0;
    const double phi0 = Global3D::DegToRad(42);
    const double K = (phi0 + 1.570796326794895 + e) / 8;

    // Arc centres.
    f.SetVertex(101, -0.2 * L, 0, -0.15 * L);
    f.SetVertex(102, B, 0, -0.45 * L);

    // Lower girdle outline: the lobe arc from the cleft, the side arc to the point, and their
    // mirror.
    auto outlineY = [&](int n) { return n % 2 == 1 ? T : T - 0.008 * L; };
    for (int n = 11; n <= 19; ++n) {
        const double phi = phi0 - K * (n - 11);
        f.SetVertex(n, f.X(101) + C * std::sin(phi), outlineY(n), f.Z(101) - C * std::cos(phi));
    }
    for (int n = 20; n <= 29; ++n) {
        const double psi = e + delta / 10 * (n - 19);
        f.SetVertex(n, f.X(102) - r * std::cos(psi), outlineY(n), f.Z(102) + r * std::sin(psi));
    }
    for (int n = 30; n <= 46; ++n) f.SetVertex(n, -f.X(58 - n), outlineY(n), f.Z(58 - n));
    // Upper girdle outline: the same points at the top of the band.
    for (int n = 47; n <= 82; ++n) f.SetVertex(n, f.X(n - 36), n % 2 == 1 ? 0 : 0.008 * L, f.Z(n - 36));

    // Culet and pavilion ring.
    f.SetVertex(1, 0, T + P, 0);
    const double y2 = T + 0.82 * P;
    f.SetVertex(2, 0, y2, 0.2 * f.Z(11));
    const int ring[4] = {15, 19, 23, 27};
    for (int i = 0; i < 4; ++i) f.SetVertex(3 + i, 0.2 * f.X(ring[i]), y2, 0.2 * f.Z(ring[i]));
    for (int n = 7; n <= 10; ++n) f.SetVertex(n, -f.X(13 - n), y2, f.Z(13 - n));

    // Table.
    const double t = (L - 2 * Q / ShapeFrame::TanDeg(f.Alpha)) / L;
    const int table[4] = {49, 53, 57, 61};
    for (int i = 0; i < 4; ++i) f.SetVertex(92 + i, t * f.X(table[i]), -Q, t * f.Z(table[i]));
    f.SetVertex(96, 0, -Q, t * f.Z(65));
    for (int n = 97; n <= 100; ++n) f.SetVertex(n, -f.X(192 - n), -Q, f.Z(192 - n));

    // Crown ring.
    f.SetVertex(83, 0, -0.7 * Q, (t + 0.26) * f.Z(47));
    f.SetVertex(84, (t + 0.2) * f.X(51), -0.75 * Q, (t + 0.2) * f.Z(51));
    f.SetVertex(85, (t + 0.18) * f.X(55), -0.75 * Q, (t + 0.18) * f.Z(55));
    f.SetVertex(86, (t + 0.2) * f.X(59), -0.5 * Q, (t + 0.2) * f.Z(59));
    f.SetVertex(87, (t + 0.14) * f.X(63), -0.7 * Q, (t + 0.26) * f.Z(63));
    for (int n = 88; n <= 91; ++n) f.SetVertex(n, -f.X(175 - n), f.Y(175 - n), f.Z(175 - n));

    f.HalfTurn(100);
    f.SetCircular(false);
    f.AddSkeletonPoints(1, 100);
    f.SetHeight(T + P + Q);
}

void hearv(ShapeFrame& f) {
    hearvect(f);

    for (int n = 1; n <= 9; ++n) f.SetFacet(n, n + 2, 4 * n + 9, n + 1, 1);
    f.SetFacet(9, 2, 45, 10, 1);
    for (int n = 10; n <= 27; ++n) f.SetFacet(n, 2 * n - 8, 2 * n - 9, 2 + (n - 9) / 2, 2 * n - 7);
    f.SetFacet(27, 46, 45, 2, 11);
    for (int n = 28; n <= 63; ++n) f.SetFacet(n, n - 17, n - 16, n + 20, n + 19);
    f.SetFacet(63, 46, 11, 47, 82);
    for (int n = 64; n <= 72; ++n) f.SetFacet(n, n + 19, 4 * n - 207, n + 20, n + 28);
    f.SetFacet(72, 91, 81, 83, 100);
    for (int n = 73; n <= 90; ++n) f.SetFacet(n, 2 * n - 97, 83 + (n - 72) / 2, 2 * n - 99, 2 * n - 98);
    f.SetFacet(90, 47, 83, 81, 82);
    for (int n = 91; n <= 99; ++n) f.SetFacet(n, n, n - 8, n + 1, n);
    f.SetFacet(91, 100, 83, 92, 100);
    f.SetFacet(100, 94, 95, 92, 93);
    f.SetFacet(101, 97, 98, 95, 96);
    f.SetFacet(102, 100, 92, 98, 99);
    f.SetFacet(103, 92, 95, 98, 98);

    for (int n = 1; n <= 103; ++n) f.AddFacet(n, 15);
    f.SetGirdlePoly({47, 49, 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, 71, 73, 75, 77, 79, 81});
}
