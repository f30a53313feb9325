// The marquise's mesh: a girdle outline of two circular arcs meeting in the two points, a
// 64-point girdle whose edges dip between the facet junctions, six pavilion mains, eight bezels,
// eight stars and an octagonal table. The length runs along z.
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 151;
constexpr int QuadCount = 161;

// Entry numbers: culet, pavilion points, the two girdle rings, crown points, table corners.
constexpr int C = 1;
constexpr int P(int k) { return 2 + k; }
constexpr int L(int k) { return 8 + Wrap(k, 64); }
constexpr int U(int k) { return 72 + Wrap(k, 64); }
constexpr int S(int k) { return 136 + Wrap(k, 8); }
constexpr int T(int k) { return 144 + Wrap(k, 8); }

// Dips of the girdle edges in thousandths of W: the pavilion side's first quarter (the other
// quarters copy it), and the crown side whole; its positions 28..31 are not the mirror of 1..4.
constexpr int PavilionDip[17] = {0, 4, 8, 8, 4, 0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 4, 0};
constexpr int CrownDip[64] = {0, 4, 8, 8, 4, 0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 4, 0, 4, 4, 0, 4, 8,
                              4, 0, 4, 8, 4, 0, 8, 8, 4, 4, 0, 4, 8, 8, 4, 0, 4, 8, 4, 0, 4, 8,
                              4, 0, 4, 4, 0, 4, 4, 0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 8, 8, 4};

int PavilionDipAt(int k) {
    if (k <= 16) return PavilionDip[k];
    if (k <= 32) return PavilionDip[32 - k];
    if (k <= 48) return PavilionDip[k - 32];
    return PavilionDip[64 - k];
}

}  // namespace

void MarquiseVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const double L_ = m.L, Gd = m.Gd, Hc = m.Hc, R = m.R;
        const float CA = m.CA;
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        const double tanPA = TanDeg(m.PA);

        // The outline: arcs of radius Ra through the widest points and both points.
        const double Ra = (W * W + L_ * L_) / (4 * W);
        const double offset = Ra - W / 2;
        const double alpha = offset == 0 ? 90 : AtanDeg((L_ / 2) / offset);

        SetVertex(w, C, 0, Gd + (W / 2) * tanPA, 0);
        const double p = 0.12 * W * CosDeg(30), q = 0.12 * W * SinDeg(30);
        const double yP = Gd + tanPA * (W / 2 - p);
        const double pavilion[6][2] = {{-p, -q}, {0, -0.1 * L_}, {p, -q}, {p, q}, {0, 0.1 * L_}, {-p, q}};
        for (int k = 0; k < 6; ++k) SetVertex(w, P(k), pavilion[k][0], yP, pavilion[k][1]);

        // Girdle ring, first quarter from the widest point at -x to the point at -z, then copies.
        SetVertex(w, L(0), -W / 2, 0, 0);
        for (int k = 1; k <= 15; ++k) {
            const double theta = alpha * k / 16;
            SetVertex(w, L(k), offset - Ra * CosDeg(theta), 0, -Ra * SinDeg(theta));
        }
        SetVertex(w, L(16), 0, 0, -L_ / 2);
        for (int j = 1; j <= 16; ++j) MirrorVertex(w, L(16 + j), L(16 - j), -1, 1);
        for (int k = 1; k <= 16; ++k) MirrorVertex(w, L(32 + k), L(k), -1, -1);
        for (int j = 1; j <= 15; ++j) MirrorVertex(w, L(48 + j), L(16 - j), 1, -1);
        for (int k = 0; k < 64; ++k) {
            w.Y[L(k)] = Gd - W * PavilionDipAt(k) / 1000;
            SetVertex(w, U(k), w.X[L(k)], W * CrownDip[k] / 1000, w.Z[L(k)]);
        }

        // Crown points, with the crown-angle corrections f and g.
        const double tc = TanDeg(CA), tc2 = TanDeg(CA - 2.0f);
        const double f = 1 - 0.03 * (CA - 34.5f), g = 1 + 0.008 * (CA - 34.5f);
        SetVertex(w, S(0), 0.8 * Hc / tc - W / 2, -0.8 * Hc, (0.8 * Hc / tc - Ra) * SinDeg(3.5 * alpha / 16));
        const double Rb = Ra - 0.5 * Hc / tc2, theta = 13 * alpha / 16;
        SetVertex(w, S(1), f * (offset - Rb * CosDeg(theta)), -0.75 * Hc,
                  g * (1 + 0.15 * (R - 2)) * (-Rb * SinDeg(theta)));
        MirrorVertex(w, S(2), S(1), -1, 1);
        MirrorVertex(w, S(3), S(0), -1, 1);
        MirrorVertex(w, S(4), S(0), -1, -1);
        MirrorVertex(w, S(5), S(1), -1, -1);
        MirrorVertex(w, S(6), S(1), 1, -1);
        MirrorVertex(w, S(7), S(0), 1, -1);

        // Table corners.
        const double Rc = Ra - Hc / tc2;
        SetVertex(w, T(0), Hc / tc - W / 2, -Hc, 0);
        SetVertex(w, T(1), offset - Rc * CosDeg(alpha / 2), -Hc, -Rc * SinDeg(alpha / 2));
        SetVertex(w, T(2), 0, -Hc, Hc / TanDeg(CA - 8.0f) - L_ / 2);
        MirrorVertex(w, T(3), T(1), -1, 1);
        MirrorVertex(w, T(4), T(0), -1, 1);
        MirrorVertex(w, T(5), T(1), -1, -1);
        MirrorVertex(w, T(6), T(2), 1, -1);
        MirrorVertex(w, T(7), T(1), 1, -1);
        SetMarkerVertices(st, W);
    });
}

void MarquiseFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    // Pavilion mains, then the lower-girdle facets of the four quarters: a facet triangle to a
    // pavilion point and fill quads over the ring points between.
    int q = SetQuads(
        w, 1, {{C, P(0), L(9), P(1)},        {C, P(1), L(23), P(2)},       {C, P(2), L(32), P(3)},
               {C, P(3), L(41), P(4)},       {C, P(4), L(55), P(5)},       {C, P(5), L(0), P(0)},
               {L(0), L(1), L(5), P(0)},     {L(1), L(2), L(3), L(5)},     {L(1), L(2), L(4), L(5)},
               {L(5), L(6), L(9), P(0)},     {L(9), L(8), L(7), L(6)},     {L(9), L(10), L(13), P(1)},
               {L(10), L(11), L(12), L(13)}, {L(13), L(14), L(16), P(1)},  {L(13), L(14), L(15), L(16)},
               {L(27), L(31), L(32), P(2)},  {L(27), L(28), L(31), L(32)}, {L(28), L(29), L(30), L(31)},
               {L(23), L(26), L(27), P(2)},  {L(23), L(24), L(25), L(26)}, {L(19), L(22), L(23), P(1)},
               {L(19), L(20), L(21), L(22)}, {L(16), L(18), L(19), P(1)},  {L(16), L(17), L(18), L(19)},
               {L(32), L(33), L(37), P(3)},  {L(32), L(33), L(34), L(35)}, {L(32), L(33), L(36), L(37)},
               {L(37), L(38), L(41), P(3)},  {L(38), L(39), L(40), L(41)}, {L(41), L(42), L(45), P(4)},
               {L(42), L(43), L(44), L(45)}, {L(45), L(46), L(48), P(4)},  {L(45), L(46), L(47), L(48)},
               {L(59), L(63), L(0), P(5)},   {L(59), L(60), L(61), L(62)}, {L(59), L(60), L(62), L(63)},
               {L(55), L(58), L(59), P(5)},  {L(55), L(56), L(57), L(58)}, {L(51), L(54), L(55), P(4)},
               {L(51), L(52), L(53), L(54)}, {L(48), L(51), L(51), P(4)},  {L(48), L(49), L(50), L(51)}});
    for (int j = 0; j < 64; ++j) SetQuad(w, q++, U(j), U(j + 1), L(j + 1), L(j));  // girdle
    const int u[8] = {0, 9, 16, 23, 32, 41, 48, 55};
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, S(k - 1), T(k), S(k), U(u[k]));  // bezels
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, T(k), T(k), T(k + 1), S(k));     // stars
    // Upper-girdle facets of the four quarters, then the table.
    SetQuads(w, q, {{U(5), U(1), U(0), S(0)},     {U(4), U(3), U(2), U(1)},     {U(1), U(1), U(5), U(4)},
                    {U(9), U(6), U(5), S(0)},     {U(9), U(8), U(7), U(6)},     {U(13), U(10), U(9), S(1)},
                    {U(13), U(12), U(11), U(10)}, {U(16), U(14), U(13), S(1)},  {U(16), U(16), U(15), U(14)},
                    {U(32), U(31), U(27), S(3)},  {U(31), U(30), U(29), U(28)}, {U(28), U(27), U(31), U(31)},
                    {U(23), S(3), U(27), U(26)},  {U(23), U(26), U(25), U(24)}, {U(19), S(2), U(23), U(22)},
                    {U(19), U(22), U(21), U(20)}, {U(16), S(2), U(19), U(18)},  {U(16), U(18), U(17), U(16)},
                    {U(37), U(33), U(32), S(4)},  {U(36), U(35), U(34), U(33)}, {U(33), U(33), U(37), U(36)},
                    {U(41), U(38), U(37), S(4)},  {U(41), U(40), U(39), U(38)}, {U(45), U(42), U(41), S(5)},
                    {U(45), U(44), U(43), U(42)}, {U(48), U(46), U(45), S(5)},  {U(48), U(48), U(47), U(46)},
                    {U(59), S(7), U(0), U(63)},   {U(63), U(62), U(61), U(60)}, {U(60), U(59), U(63), U(63)},
                    {U(55), S(7), U(59), U(58)},  {U(55), U(58), U(57), U(56)}, {U(51), S(6), U(55), U(54)},
                    {U(51), U(54), U(53), U(52)}, {U(48), S(6), U(51), U(50)},  {U(48), U(50), U(49), U(48)},
                    {T(3), T(2), T(1), T(0)},     {T(7), T(6), T(5), T(4)},     {T(0), T(7), T(4), T(3)}});
    StoreTriangles(st);
}
