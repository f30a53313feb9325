// The oval's mesh: an elliptical brilliant with a 32-point girdle whose odd points dip, eight
// pavilion mains, sixteen lower-girdle facets, eight bezels, eight stars, sixteen upper-girdle
// facets and an octagonal table. The length runs along z.
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 89;
constexpr int QuadCount = 91;

constexpr int C = 1;
constexpr int P(int k) { return 2 + Wrap(k, 8); }
constexpr int L(int k) { return 10 + Wrap(k, 32); }
constexpr int U(int k) { return 42 + Wrap(k, 32); }
constexpr int S(int k) { return 74 + Wrap(k, 8); }
constexpr int T(int k) { return 82 + Wrap(k, 8); }

// One quarter of the girdle outline, points 1..7 on the ellipse, as fractions of the width (x)
// and of the length (z).
constexpr double OvalOutlineTable[8][2] = {{0, 0},           {0.4943, 0.075},  {0.4737, 0.16},
                                           {0.4368, 0.2433}, {0.3789, 0.3263}, {0.3091, 0.393},
                                           {0.218, 0.45},    {0.114, 0.4868}};

// Dips of both girdle edges in thousandths of W: deepest next to the widest points.
constexpr int Dip[32] = {0, 8, 0, 7, 0, 6, 0, 5, 0, 5, 0, 6, 0, 7, 0, 8,
                         0, 8, 0, 7, 0, 6, 0, 5, 0, 5, 0, 6, 0, 7, 0, 8};

}  // namespace

void OvalVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const double L_ = m.L, Gd = m.Gd, Hc = m.Hc;
        const float CA = m.CA;
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        const double tanPA = TanDeg(m.PA);

        SetVertex(w, C, 0, Gd + (W / 2) * tanPA, 0);
        const double a = 0.1 * W, b = 0.1 * W * TanDeg(24), c = 0.1 * L_ * TanDeg(19.5), e = 0.1 * L_;
        const double yP = Gd + 0.8 * (W / 2) * tanPA;
        const double pavilion[8][2] = {{-a, -b}, {-c, -e}, {c, -e}, {a, -b},
                                       {a, b},   {c, e},   {-c, e}, {-a, b}};
        for (int k = 0; k < 8; ++k) SetVertex(w, P(k), pavilion[k][0], yP, pavilion[k][1]);

        SetVertex(w, L(0), -W / 2, 0, 0);
        for (int k = 1; k <= 7; ++k)
            SetVertex(w, L(k), -OvalOutlineTable[k][0] * W, 0, -OvalOutlineTable[k][1] * L_);
        SetVertex(w, L(8), 0, 0, -L_ / 2);
        for (int j = 1; j <= 8; ++j) MirrorVertex(w, L(8 + j), L(8 - j), -1, 1);
        for (int k = 1; k <= 7; ++k) MirrorVertex(w, L(16 + k), L(k), -1, -1);
        for (int j = 0; j <= 7; ++j) MirrorVertex(w, L(24 + j), L(8 - j), 1, -1);
        for (int k = 0; k < 32; ++k) {
            w.Y[L(k)] = Gd - W * Dip[k] / 1000;
            SetVertex(w, U(k), w.X[L(k)], W * Dip[k] / 1000, w.Z[L(k)]);
        }

        const double r = W / 2 - 0.7 * Hc / TanDeg(CA), s = L_ / 2 - 0.7 * Hc / TanDeg(CA - 2.0f);
        const double u = TanDeg(24), v = TanDeg(19.5);
        const double crown[8][2] = {{-r, -r * u}, {-s * v, -s}, {s * v, -s}, {r, -r * u},
                                    {r, r * u},   {s * v, s},   {-s * v, s}, {-r, r * u}};
        for (int k = 0; k < 8; ++k) SetVertex(w, S(k), crown[k][0], -0.7 * Hc, crown[k][1]);

        // Table corners. T(1) lies inward of ring point 4: x moves by dd cos(theta) along the
        // point's ray, z by dd sin(theta) cos(theta).
        const double rt = W / 2 - Hc / TanDeg(CA);
        SetVertex(w, T(0), -rt, -Hc, 0);
        SetVertex(w, T(4), rt, -Hc, 0);
        const double x4 = -OvalOutlineTable[4][0] * W, z4 = -OvalOutlineTable[4][1] * L_;
        const double theta = AtanDeg(z4 / x4), dd = Hc / TanDeg(CA - 5.0f);
        SetVertex(w, T(1), x4 + dd * CosDeg(theta), -Hc, z4 + dd * SinDeg(theta) * CosDeg(theta));
        SetVertex(w, T(2), 0, -Hc, -(L_ / 2 - Hc / TanDeg(CA - 2.0f)));
        MirrorVertex(w, T(6), T(2), 1, -1);
        MirrorVertex(w, T(3), T(1), -1, 1);
        MirrorVertex(w, T(5), T(1), -1, -1);
        MirrorVertex(w, T(7), T(1), 1, -1);
    });
}

void OvalFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    int q = 1;
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, P(k - 1), C, P(k), L(4 * k));  // mains
    for (int j = 0; j < 16; ++j)
        SetQuad(w, q++, L(2 * j + 1), L(2 * j), P(j / 2), L(2 * j + 2));           // lower girdle
    for (int j = 0; j < 32; ++j) SetQuad(w, q++, L(j), L(j + 1), U(j + 1), U(j));  // girdle
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, U(4 * k), S(k), T(k), S(k - 1));   // bezels
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, T(k), S(k), T(k + 1), T(k));       // stars
    for (int j = 0; j < 16; ++j)
        SetQuad(w, q++, U(2 * j + 1), U(2 * j + 2), S(j / 2), U(2 * j));  // upper girdle
    SetQuads(w, q, {{T(0), T(1), T(2), T(3)}, {T(3), T(4), T(7), T(0)}, {T(4), T(5), T(6), T(7)}});
    StoreTriangles(st);
}
