// The pear: 120 vertices, 123 facets and the table. The round end lies at negative
// construction z, the point at positive z.
#include <cmath>

#include "mapping3d/shape_generators.h"

QString PearRefusal(const clsPreDefObject& s) { return FancyRefusal(s, {0, 2, 9}); }

// The round end is a half circle of radius u about the axis, and the tip lies at z = W - u. Points
// with negative x or on the axis are mostly computed first or mirrored from the other side, so the
// order of the SetVertex calls matters wherever f.X, f.Y or f.Z is read.
void pearvect(ShapeFrame& f) {
    const double L = f.L, A = f.A, W = f.W, T = f.T, P = f.P, Q = f.Q, alpha = f.Alpha;
    auto cosd = ShapeFrame::CosDeg;
    auto sind = ShapeFrame::SinDeg;
    // The two arcs that form the point have radius V; U is their angle.
    const double u = 0.5 * L;
    // The radius for which an arc leaves the round end at (u, 0) and reaches the tip (0, W - u),
    // with its centre on the x axis. L = 1 and W = 1.5 give V = 1.25 and U = atan(1 / 0.75), about
    // 53.13 degrees.
    const double V = W * W / L + u - W;
    // For W = L, V equals u and the quotient would divide by zero, so a fixed 10 stands in.
    const double U = V - u == 0 ? 10 : Global3D::RadToDeg(static_cast<float>(std::atan((W - u) / (V - u))));

    // Culet and pavilion ring.
    f.SetVertex(1, 0, T + P, 0);
    // Puts the ring on the slope Beta, measured in from the outline at u to 0.1 L cos 22.
    const double y2 = T + (u - 0.1 * L * cosd(22)) * ShapeFrame::TanDeg(f.Beta);
    f.SetVertex(2, -0.1 * L * cosd(22), y2, -0.1 * L * sind(22));
    f.SetVertex(3, -0.1 * L * cosd(68), y2, -0.1 * L * sind(68));
    f.SetVertex(4, -f.X(3), y2, f.Z(3));
    f.SetVertex(5, -f.X(2), y2, f.Z(2));
    f.SetVertex(6, 0.12 * L * cosd(30), y2, 0.12 * L * sind(30));
    f.SetVertex(7, 0, y2, 0.2 * (W - u));
    f.SetVertex(8, -f.X(6), y2, f.Z(6));

    // Lower girdle outline: the round end, the two point arcs and the tip.
    for (int n = 9; n <= 17; ++n) {
        // Steps of 11.25 degrees: vertex 9 is at 0, 13 at 45 and 17 at 90, the far end of the
        // round side. The next loop mirrors 16 back to 9.
        const double c = 11.25 * (n - 9);
        f.SetVertex(n, -u * cosd(c), n % 2 == 1 ? T : T - 0.008 * L, -u * sind(c));
    }
    for (int n = 18; n <= 25; ++n) f.SetVertex(n, -f.X(34 - n), f.Y(34 - n), f.Z(34 - n));
    for (int n = 26; n <= 40; ++n) {
        // Sixteenths of U; the sixteenth step would be the tip, which is set by itself as vertex
        // 41.
        const double d = (n - 25) * U / 16;
        double y = T - 0.004 * L;
        switch (n) {
        case 27:
        case 28:
        case 32:
        case 36: y = T - 0.008 * L; break;
        case 30:
        case 34:
        case 38: y = T; break;
        default: break;
        }
        f.SetVertex(n, u - V + V * cosd(d), y, V * sind(d));
    }
    f.SetVertex(41, 0, T, W - u);
    // The second point arc is the first one mirrored in x, from 40 back to 26.
    for (int n = 42; n <= 56; ++n) f.SetVertex(n, -f.X(82 - n), f.Y(82 - n), f.Z(82 - n));

    // Upper girdle outline.
    for (int n = 57; n <= 104; ++n) {
        // Parity gives a first scallop depth below the top of the band, and the switch replaces it
        // where the pattern breaks. Depth 0 marks points on the top edge: odd vertices up to 73 on
        // the round end and seven listed ones along the point.
        double y = n % 2 == 0 ? 0.008 * L : 0.004 * L;
        switch (n) {
        case 75:
        case 103: y = 0.008 * L; break;
        case 74:
        case 88:
        case 104: y = 0.004 * L; break;
        case 78:
        case 82:
        case 86:
        case 89:
        case 92:
        case 96:
        case 100: y = 0; break;
        default:
            if (n % 2 == 1 && n <= 73) y = 0;
            break;
        }
        // Each upper vertex takes x and z from the lower one numbered 48 less, so the tip 89
        // stands over 41.
        f.SetVertex(n, f.X(n - 48), y, f.Z(n - 48));
    }

    // Crown ring.
    const double tanA = ShapeFrame::TanDeg(alpha);
    // The half width left after rising 0.7 Q at angle alpha.
    const double e = u - 0.7 * Q / tanA;
    const double tan22 = ShapeFrame::TanDeg(22);
    f.SetVertex(105, -e, -0.7 * Q, -e * tan22);
    f.SetVertex(106, -e * tan22, -0.7 * Q, -e);
    f.SetVertex(107, -f.X(106), -0.7 * Q, f.Z(106));
    f.SetVertex(108, -f.X(105), -0.7 * Q, f.Z(105));
    f.SetVertex(109, -f.X(105), -0.6 * Q, (V - 0.7 * Q / tanA) * sind(5 * U / 16));
    const double r110 = V - 0.5 * Q / tanA;
    // The correction factors are all 1 at alpha = 34.5 and A = 1.5; with A = 1.7 the first z
    // factor becomes 1.03.
    f.SetVertex(110, (u - V + r110 * cosd(13 * U / 16)) * (1 - 0.03 * (alpha - 34.5)), -0.7 * Q,
                r110 * sind(13 * U / 16) * (1 + 0.15 * (A - 1.5)) * (1 + 0.008 * (alpha - 34.5)));
    f.SetVertex(111, -f.X(110), f.Y(110), f.Z(110));
    f.SetVertex(112, -f.X(109), f.Y(109), f.Z(109));

    // Table.
    const double h = u - Q / tanA;
    // An arc concentric with the point arc, drawn in by the full crown height at the flatter angle
    // alpha - 2. The table corner at the tip uses alpha - 9, which draws it in further still.
    const double r118 = V - Q / ShapeFrame::TanDeg(alpha - 2);
    f.SetVertex(113, -h, -Q, 0);
    f.SetVertex(114, -h * cosd(45), -Q, -h * sind(45));
    f.SetVertex(115, 0, -Q, -h);
    f.SetVertex(116, -f.X(114), -Q, f.Z(114));
    f.SetVertex(117, h, -Q, 0);
    f.SetVertex(118, u - V + r118 * cosd(U / 2), -Q, r118 * sind(U / 2));
    f.SetVertex(119, 0, -Q, W - u - Q / ShapeFrame::TanDeg(alpha - 9));
    f.SetVertex(120, -f.X(118), -Q, f.Z(118));

    // Stands after the last vertex, because the mirrored ones are read in construction
    // coordinates.
    f.HalfTurn(120);
    f.SetCircular(false);
    f.AddSkeletonPoints(1, 120);
    f.SetHeight(T + P + Q);
}

void pearv(ShapeFrame& f) {
    pearvect(f);

    // The pattern of four outline vertices per facet fits the round end only. Facets 5 and 6 come
    // out with vertices 29 and 33 and are overwritten by the next two lines, which must stay after
    // the loop; facet 123 closes the ring from 8 to 2.
    for (int n = 1; n <= 6; ++n) f.SetFacet(n, n + 1, 4 * n + 9, n + 2, 1);
    f.SetFacet(5, 6, 34, 7, 1);
    f.SetFacet(6, 7, 48, 8, 1);
    // Two facets per ring vertex through the integer division: 7 and 8 share vertex 2, 13 and 14
    // share vertex 5.
    for (int n = 7; n <= 14; ++n) f.SetFacet(n, 2 + (n - 7) / 2, 2 * n - 5, 2 * n - 4, 2 * n - 3);
    f.SetFacet(15, 6, 25, 26, 30);
    f.SetFacet(16, 26, 27, 28, 29);
    f.SetFacet(17, 29, 30, 26, 26);
    f.SetFacet(18, 31, 34, 6, 30);
    f.SetFacet(19, 31, 32, 33, 34);
    f.SetFacet(20, 38, 7, 34, 35);
    f.SetFacet(21, 35, 36, 37, 38);
    f.SetFacet(22, 41, 7, 38, 39);
    f.SetFacet(23, 39, 40, 41, 41);
    f.SetFacet(24, 9, 8, 52, 56);
    f.SetFacet(25, 53, 54, 55, 56);
    f.SetFacet(26, 56, 56, 52, 53);
    f.SetFacet(27, 52, 8, 48, 51);
    f.SetFacet(28, 48, 49, 50, 51);
    f.SetFacet(29, 48, 7, 44, 47);
    f.SetFacet(30, 44, 45, 46, 47);
    f.SetFacet(31, 44, 7, 41, 43);
    f.SetFacet(32, 41, 41, 42, 43);
    for (int n = 33; n <= 79; ++n) f.SetFacet(n, n + 24, n + 25, n - 23, n - 24);
    // Closes the band from 104 and 56 back to 57 and 9, which the loop's pattern would miss.
    f.SetFacet(80, 104, 57, 9, 56);
    const int c81[8] = {57, 61, 65, 69, 73, 82, 89, 96};
    // The first facet names 112 by hand, since n + 23 would be 104, a vertex of the outline and
    // not of the crown ring.
    for (int n = 81; n <= 88; ++n) f.SetFacet(n, c81[n - 81], n == 81 ? 112 : n + 23, n + 32, n + 24);
    // Triangles on the table edges with the last vertex repeated; facet 96 closes the ring from
    // 120 to 113.
    for (int n = 89; n <= 95; ++n) f.SetFacet(n, n + 16, n + 24, n + 25, n + 25);
    f.SetFacet(96, 112, 120, 113, 113);
    // Upper facets of the round end, two to each crown vertex 105 to 108; those along the point
    // are irregular and set one by one.
    for (int n = 97; n <= 104; ++n) f.SetFacet(n, 2 * n - 137, 105 + (n - 97) / 2, 2 * n - 135, 2 * n - 136);
    f.SetFacet(105, 73, 109, 78, 74);
    f.SetFacet(106, 77, 76, 75, 74);
    f.SetFacet(107, 78, 77, 74, 74);
    f.SetFacet(108, 78, 109, 82, 79);
    f.SetFacet(109, 82, 81, 80, 79);
    f.SetFacet(110, 82, 110, 86, 83);
    f.SetFacet(111, 86, 85, 84, 83);
    f.SetFacet(112, 86, 110, 89, 87);
    f.SetFacet(113, 89, 89, 88, 87);
    f.SetFacet(114, 100, 112, 57, 104);
    f.SetFacet(115, 104, 103, 102, 101);
    f.SetFacet(116, 100, 104, 104, 101);
    f.SetFacet(117, 96, 112, 100, 99);
    f.SetFacet(118, 98, 97, 96, 99);
    f.SetFacet(119, 92, 111, 96, 95);
    f.SetFacet(120, 95, 94, 93, 92);
    f.SetFacet(121, 89, 111, 92, 91);
    f.SetFacet(122, 91, 90, 89, 89);
    f.SetFacet(123, 1, 8, 9, 2);

    // Triangles repeat a vertex and so fill four places, which lets every facet take the same 15.
    for (int n = 1; n <= 123; ++n) f.AddFacet(n, 15);
    f.AddVertexPolygon(120, 113);  // the table
    f.SetGirdlePoly(57, 104);
}
