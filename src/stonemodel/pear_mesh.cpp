// The pear's mesh: a round end (a half circle of diameter W, toward -z) and a point formed by two
// arcs that leave the half circle tangentially, a 48-point girdle whose edges dip between the facet
// junctions, seven pavilion mains, eight bezels, eight stars and an octagonal table. Entries
// 121..151 are stored as the work list holds them: no facet uses them.
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 151;
constexpr int QuadCount = 126;

constexpr int C = 1;
constexpr int P(int k) { return 2 + Wrap(k, 7); }
constexpr int L(int k) { return 9 + Wrap(k, 48); }
constexpr int U(int k) { return 57 + Wrap(k, 48); }
constexpr int S(int k) { return 105 + Wrap(k, 8); }
constexpr int T(int k) { return 113 + Wrap(k, 8); }

// Dips of the girdle edges in thousandths of W; position 33 differs between the two sides.
constexpr int PavilionDip[48] = {0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 4, 8, 8, 4, 0, 4, 8,
                                 4, 0, 4, 8, 4, 0, 4, 4, 0, 4, 4, 0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 8, 8, 4};
constexpr int CrownDip[48] = {0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 4, 8, 8, 4, 0, 4, 8,
                              4, 0, 4, 8, 4, 0, 4, 4, 0, 8, 4, 0, 4, 8, 4, 0, 4, 8, 4, 0, 4, 8, 8, 4};

}  // namespace

void PearVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const double L_ = m.L, Gd = m.Gd, Hc = m.Hc, R = m.R;
        const float CA = m.CA;
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        const double tanPA = TanDeg(m.PA);

        // The pointed end's arcs, of radius Rp, centred on the x axis.
        const double Rp = W / 2 + L_ * L_ / W - L_;
        const double alpha = Rp - W / 2 == 0 ? 10 : AtanDeg((L_ - W / 2) / (Rp - W / 2));
        auto arcX = [&](double theta) { return (W / 2 - Rp) + Rp * CosDeg(theta); };
        auto arcZ = [&](double theta) { return Rp * SinDeg(theta); };

        SetVertex(w, C, 0, Gd + (W / 2) * tanPA, 0);
        const double a1 = 0.1 * W * CosDeg(22.5), b1 = 0.1 * W * SinDeg(22.5);
        const double a2 = 0.1 * W * CosDeg(67.5), b2 = 0.1 * W * SinDeg(67.5);
        const double a3 = 0.12 * W * CosDeg(30), b3 = 0.12 * W * SinDeg(30);
        const double yP = Gd + tanPA * (W / 2 - a1);
        const double pavilion[7][2] = {
            {-a1, -b1}, {-a2, -b2}, {a2, -b2}, {a1, -b1}, {a3, b3}, {0, 0.2 * (L_ - W / 2)}, {-a3, b3}};
        for (int k = 0; k < 7; ++k) SetVertex(w, P(k), pavilion[k][0], yP, pavilion[k][1]);

        // Girdle ring: the round end from -x to +x, the +x arc to the point, its mirror back.
        for (int k = 0; k <= 8; ++k)
            SetVertex(w, L(k), -(W / 2) * CosDeg(11.25 * k), 0, -(W / 2) * SinDeg(11.25 * k));
        for (int j = 1; j <= 8; ++j) MirrorVertex(w, L(8 + j), L(8 - j), -1, 1);
        for (int n = 1; n <= 15; ++n) SetVertex(w, L(16 + n), arcX(alpha * n / 16), 0, arcZ(alpha * n / 16));
        SetVertex(w, L(32), 0, 0, L_ - W / 2);
        for (int j = 1; j <= 15; ++j) MirrorVertex(w, L(32 + j), L(32 - j), -1, 1);
        for (int k = 0; k < 48; ++k) {
            w.Y[L(k)] = Gd - W * PavilionDip[k] / 1000;
            SetVertex(w, U(k), w.X[L(k)], W * CrownDip[k] / 1000, w.Z[L(k)]);
        }

        // Crown points: four stars of the round end, then the pointed end's, corrected for the
        // crown angle (f, g) and the length.
        const double tc = TanDeg(CA);
        const double r = W / 2 - 0.7 * Hc / tc, t = TanDeg(22.5);
        const double f = 1 - 0.03 * (CA - 34.5f), g = 1 + 0.008 * (CA - 34.5f);
        SetVertex(w, S(0), -r, -0.7 * Hc, -r * t);
        SetVertex(w, S(1), -r * t, -0.7 * Hc, -r);
        SetVertex(w, S(2), r * t, -0.7 * Hc, -r);
        SetVertex(w, S(3), r, -0.7 * Hc, -r * t);
        SetVertex(w, S(4), r, -0.6 * Hc, (Rp - 0.7 * Hc / tc) * SinDeg(5 * alpha / 16));
        const double Rq = Rp - 0.5 * Hc / tc, theta = 13 * alpha / 16;
        SetVertex(w, S(5), f * ((W / 2 - Rp) + Rq * CosDeg(theta)), -0.7 * Hc,
                  g * (1 + 0.15 * (R - 1.5)) * Rq * SinDeg(theta));
        MirrorVertex(w, S(6), S(5), -1, 1);
        MirrorVertex(w, S(7), S(4), -1, 1);

        // Table corners.
        const double rt = W / 2 - Hc / tc, c45 = CosDeg(45), s45 = SinDeg(45);
        SetVertex(w, T(0), -rt, -Hc, 0);
        SetVertex(w, T(1), -rt * c45, -Hc, -rt * s45);
        SetVertex(w, T(2), 0, -Hc, -rt);
        SetVertex(w, T(3), rt * c45, -Hc, -rt * s45);
        SetVertex(w, T(4), rt, -Hc, 0);
        const double Rr = Rp - Hc / TanDeg(CA - 2.0f);
        SetVertex(w, T(5), Rr * CosDeg(alpha / 2) + (W / 2 - Rp), -Hc, Rr * SinDeg(alpha / 2));
        SetVertex(w, T(6), 0, -Hc, (L_ - W / 2) - Hc / TanDeg(CA - 9.0f));
        MirrorVertex(w, T(7), T(5), -1, 1);
    });
}

void PearFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    int q = SetQuads(w, 1,
                     {{C, P(0), L(4), P(1)},
                      {C, P(1), L(8), P(2)},
                      {C, P(2), L(12), P(3)},
                      {C, P(3), L(16), P(4)},
                      {C, P(4), L(25), P(5)},
                      {C, P(5), L(39), P(6)}});
    for (int j = 0; j < 8; ++j) SetQuad(w, q++, L(2 * j), L(2 * j + 1), L(2 * j + 2), P(j / 2));
    q = SetQuads(w, q,
                 {{L(16), L(17), L(21), P(4)},
                  {L(17), L(18), L(19), L(20)},
                  {L(20), L(21), L(17), L(17)},
                  {L(21), L(22), L(25), P(4)},
                  {L(22), L(23), L(24), L(25)},
                  {L(25), L(26), L(29), P(5)},
                  {L(26), L(27), L(28), L(29)},
                  {L(29), L(30), L(32), P(5)},
                  {L(30), L(31), L(32), L(32)},
                  {L(43), L(47), L(0), P(6)},
                  {L(44), L(45), L(46), L(47)},
                  {L(47), L(47), L(43), L(44)},
                  {L(39), L(42), L(43), P(6)},
                  {L(39), L(40), L(41), L(42)},
                  {L(35), L(38), L(39), P(5)},
                  {L(35), L(36), L(37), L(38)},
                  {L(32), L(34), L(35), P(5)},
                  {L(32), L(32), L(33), L(34)}});
    for (int j = 0; j < 48; ++j) SetQuad(w, q++, U(j), U(j + 1), L(j + 1), L(j));  // girdle
    const int u[8] = {0, 4, 8, 12, 16, 25, 32, 39};
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, S(k - 1), T(k), S(k), U(u[k]));   // bezels
    for (int k = 0; k < 8; ++k) SetQuad(w, q++, T(k), T(k + 1), T(k + 1), S(k));  // stars
    for (int j = 0; j < 8; ++j) SetQuad(w, q++, U(2 * j + 2), U(2 * j + 1), U(2 * j), S(j / 2));
    SetQuads(w, q, {{U(21), U(17), U(16), S(4)},  {U(20), U(19), U(18), U(17)}, {U(17), U(17), U(21), U(20)},
                    {U(25), U(22), U(21), S(4)},  {U(25), U(24), U(23), U(22)}, {U(29), U(26), U(25), S(5)},
                    {U(29), U(28), U(27), U(26)}, {U(32), U(30), U(29), S(5)},  {U(32), U(32), U(31), U(30)},
                    {U(0), U(47), U(43), S(7)},   {U(47), U(46), U(45), U(44)}, {U(43), U(47), U(47), U(44)},
                    {U(43), U(42), U(39), S(7)},  {U(41), U(40), U(39), U(42)}, {U(39), U(38), U(35), S(6)},
                    {U(38), U(37), U(36), U(35)}, {U(35), U(34), U(32), S(6)},  {U(34), U(33), U(32), U(32)},
                    {T(7), T(2), T(1), T(0)},     {T(7), T(6), T(3), T(2)},     {T(6), T(5), T(4), T(3)},
                    {C, P(6), L(0), P(0)}});
    StoreTriangles(st);
}
