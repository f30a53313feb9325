// The heart's mesh: two round lobes toward -z with a cleft between them, and two side arcs that
// leave the lobes tangentially and meet in the point at +z; a 36-point girdle whose odd points dip,
// nine pavilion mains, eighteen lower-girdle facets, nine bezels, nine stars, eighteen
// upper-girdle facets and a nine-cornered table.
#include <cmath>

#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 102;
constexpr int QuadCount = 103;

constexpr int C = 1;
constexpr int P(int k) { return 2 + Wrap(k, 9); }
constexpr int L(int k) { return 11 + Wrap(k, 36); }
constexpr int U(int k) { return 47 + Wrap(k, 36); }
constexpr int S(int k) { return 83 + Wrap(k, 9); }
constexpr int T(int k) { return 92 + Wrap(k, 9); }
constexpr int LobeCentre = 101, ArcCentre = 102;

// Lobe angle at which the -x lobe meets the axis (0.3 sin(delta) is about 0.2).
constexpr double Delta = 41.81;

}  // namespace

void HeartVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const double L_ = m.L, Gd = m.Gd, Hc = m.Hc;
        const float CA = m.CA;
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        const double tanPA = TanDeg(m.PA);

        // The -x side arc: centred at (q, -0.45 W), through the point, touching the -x lobe.
        const double k2 = L_ * L_ - 0.04 * W * W;
        const double qa = 0.2 * W * W, qb = 0.8 * W * k2, qc = 0.36 * W * W * L_ * L_ - k2 * k2;
        const double disc = qb * qb - 4 * qa * qc;
        const double q = disc > 0 ? (-qb + std::sqrt(disc)) / (2 * qa) : 0;
        const double rho = std::sqrt(q * q + L_ * L_);
        const double beta = AtanDeg(0.3 * W / (0.2 * W + q));
        const double gamma = q != 0 ? AtanDeg(L_ / q) - beta : 0;
        const double lambda = (beta + 90 + Delta) / 8;
        const double kappa = (W - 2 * Hc / TanDeg(CA)) / W;

        SetVertex(w, C, 0, Gd + (W / 2) * tanPA, 0);

        // Girdle ring: along the -x lobe from the cleft, down the side arc to the point, and the
        // +x half as its mirror.
        for (int k = 0; k <= 8; ++k) {
            const double phi = Delta - k * lambda;
            SetVertex(w, L(k), -0.2 * W + 0.3 * W * SinDeg(phi), 0, -0.15 * W - 0.3 * W * CosDeg(phi));
        }
        for (int n = 1; n <= 10; ++n) {
            const double psi = beta + n * gamma / 10;
            SetVertex(w, L(8 + n), q - rho * CosDeg(psi), 0, -0.45 * W + rho * SinDeg(psi));
        }
        for (int n = 1; n <= 17; ++n) MirrorVertex(w, L(36 - n), L(n), -1, 1);
        for (int k = 0; k < 36; ++k) {
            const bool dips = k % 2 == 1;
            w.Y[L(k)] = dips ? Gd - 0.008 * W : Gd;
            SetVertex(w, U(k), w.X[L(k)], dips ? 0.008 * W : 0, w.Z[L(k)]);
        }

        // Pavilion points at a fifth of the ring points' distance from the axis.
        const double yP = Gd + 0.82 * (W / 2) * tanPA;
        SetVertex(w, P(0), 0, yP, 0.2 * w.Z[L(0)]);
        for (int k = 1; k <= 4; ++k) SetVertex(w, P(k), 0.2 * w.X[L(4 * k)], yP, 0.2 * w.Z[L(4 * k)]);
        for (int k = 5; k <= 8; ++k) MirrorVertex(w, P(k), P(9 - k), -1, 1);

        // Table corners: ring points scaled by kappa toward the axis.
        for (int k = 0; k <= 3; ++k)
            SetVertex(w, T(k), kappa * w.X[U(4 * k + 2)], -Hc, kappa * w.Z[U(4 * k + 2)]);
        SetVertex(w, T(4), 0, -Hc, kappa * w.Z[U(18)]);
        for (int k = 5; k <= 8; ++k) MirrorVertex(w, T(k), T(8 - k), -1, 1);

        // Crown points: ring points scaled by kappa plus a fraction.
        SetVertex(w, S(0), 0, -0.7 * Hc, (0.26 + kappa) * w.Z[U(0)]);
        struct Star {
            int ring;
            double fx, fz, y;
        };
        const Star stars[4] = {{4, 0.2, 0.2, -0.75 * Hc},
                               {8, 0.18, 0.18, -0.75 * Hc},
                               {12, 0.2, 0.2, -0.5 * Hc},
                               {16, 0.14, 0.26, -0.7 * Hc}};
        for (int k = 1; k <= 4; ++k) {
            const Star& s = stars[k - 1];
            SetVertex(w, S(k), (s.fx + kappa) * w.X[U(s.ring)], s.y, (s.fz + kappa) * w.Z[U(s.ring)]);
        }
        for (int k = 5; k <= 8; ++k) MirrorVertex(w, S(k), S(9 - k), -1, 1);

        // The -x lobe's and side arc's centres (x and z only; no facet uses them).
        w.X[LobeCentre] = -0.2 * W, w.Z[LobeCentre] = -0.15 * W;
        w.X[ArcCentre] = q, w.Z[ArcCentre] = -0.45 * W;
        SetMarkerVertices(st, W);
    });
}

void HeartFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    int q = 1;
    for (int k = 0; k < 9; ++k) SetQuad(w, q++, L(4 * k + 2), P(k), C, P(k + 1));  // pavilion mains
    for (int j = 0; j < 18; ++j) SetQuad(w, q++, L(2 * j + 2), L(2 * j + 1), L(2 * j), P((j + 1) / 2));
    for (int j = 0; j < 36; ++j) SetQuad(w, q++, L(j), L(j + 1), U(j + 1), U(j));     // girdle
    for (int k = 0; k < 9; ++k) SetQuad(w, q++, S(k), U(4 * k + 2), S(k + 1), T(k));  // bezels
    for (int j = 0; j < 18; ++j) SetQuad(w, q++, U(2 * j), U(2 * j + 1), U(2 * j + 2), S((j + 1) / 2));
    for (int k = 0; k < 9; ++k) SetQuad(w, q++, T(k - 1), S(k), T(k), T(k - 1));  // stars
    SetQuads(w, q,
             {{T(0), T(1), T(2), T(3)},
              {T(3), T(4), T(5), T(6)},
              {T(6), T(7), T(8), T(0)},
              {T(0), T(3), T(6), T(6)}});
    StoreTriangles(st);
}
