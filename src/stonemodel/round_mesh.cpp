// The round brilliant's mesh: 57 facets over a girdle that dips between the facet junctions.
// Model coordinates in view pixels, y toward the culet; a point at radius r and bearing b lies at
// x = -r cos b, z = -r sin b.
#include <cmath>

#include "base/numeric.h"
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

constexpr int RoundVertexCount = 186;
constexpr int RoundUsedVertices = 122;
constexpr int RoundQuadCount = 91;

// Entry numbers of the rings, their index taken round the ring.
int Wrap(int i, int n) { return ((i % n) + n) % n; }
constexpr int Culet = 1;
int P(int k) { return 2 + Wrap(k, 8); }     // lower-girdle tips
int B(int m) { return 10 + Wrap(m, 16); }   // pavilion-side girdle edge
int Ld(int n) { return 26 + Wrap(n, 32); }  // lower dip ring
int Ud(int n) { return 58 + Wrap(n, 32); }  // upper dip ring
int U(int m) { return 90 + Wrap(m, 16); }   // crown-side girdle edge
int S(int k) { return 106 + Wrap(k, 8); }   // star tips
int T(int k) { return 114 + Wrap(k, 8); }   // table corners

using planmesh::SetQuad;
using planmesh::SetVertex;
using planmesh::TanDeg;

// A point at radius r and bearing b (degrees).
void SetBearing(PlanMeshWorkLists& w, int i, double r, double b, double y) {
    SetVertex(w, i, -r * std::cos(b * num::DegreeFactor), y, -r * std::sin(b * num::DegreeFactor));
}

}  // namespace

void SetMarkerVertices(Station& st, double W) {
    const auto& sm = st.stonemodel;
    const int k = sm.PlanSlot;
    const double Gd = W * sm.Plans.Girdle[k] / 100;
    const double R = sm.Plans.AspectRatio[k];
    const double depth = (W / 2) * TanDeg(sm.Plans.BottomAngle[k]) + Gd;
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    SetVertex(w, 175, -W / 2, 0.4 * depth, 0);
    SetVertex(w, 176, -W / 2, -0.4 * depth, 0);
    SetVertex(w, 177, W / 2, 0.4 * depth, 0);
    SetVertex(w, 178, W / 2, -0.4 * depth, 0);
    SetVertex(w, 179, 0, 0.8 * depth, -(W / 2) * R);
    SetVertex(w, 180, 0, -0.8 * depth, -(W / 2) * R);
    SetVertex(w, 181, 0, 0.8 * depth, (W / 2) * R);
    SetVertex(w, 182, 0, -0.8 * depth, (W / 2) * R);
    SetVertex(w, 183, -0.1 * W, depth, 0);
    SetVertex(w, 184, 0.1 * W, depth, 0);
    SetVertex(w, 185, 0, depth, -0.1 * W);
    SetVertex(w, 186, 0, depth, 0.1 * W);
}

void RoundVertices(Station& st) {
    BuildPlanVertices(st, RoundVertexCount, [](Station& st, double W) {
        const auto& sm = st.stonemodel;
        const int k = sm.PlanSlot;
        const auto& p = sm.Plans;
        const double a = sm.CurrentGirdleAllowance;
        const double Gd = W * p.Girdle[k] / 100;
        const double Hc = W * p.CrownHeight[k] / 100;
        const double tanPA = TanDeg(p.BottomAngle[k]);
        const double tanCA = TanDeg(p.TopAngle[k]);
        const double rs = W / 2 - 0.6 * Hc / tanCA;
        const double rt = W / 2 - Hc / tanCA;
        const double t = TanDeg(22.5);
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;

        SetVertex(w, Culet, 0, Gd + 0.5 * W * tanPA, 0);
        for (int j = 0; j < 8; ++j) SetBearing(w, P(j), 0.1 * W, 22.5 + 45 * j, Gd + 0.4076 * W * tanPA);
        for (int m = 0; m < 16; ++m) SetBearing(w, B(m), W / 2, 22.5 * m, Gd);
        for (int n = 0; n < 32; ++n) {
            SetBearing(w, Ld(n), W / 2, 11.25 * n, W * (p.Girdle[k] - a / 200) / 100);
            SetBearing(w, Ud(n), W / 2, 11.25 * n, W * (a / 200) / 100);
        }
        for (int m = 0; m < 16; ++m) SetBearing(w, U(m), W / 2, 22.5 * m, 0);
        // Star tips on the bezels' planes at 60 per cent of the crown height.
        const double ys = -0.6 * Hc;
        const double starXZ[8][2] = {{-rs, -rs * t}, {-rs * t, -rs}, {rs * t, -rs}, {rs, -rs * t},
                                     {rs, rs * t},   {rs * t, rs},   {-rs * t, rs}, {-rs, rs * t}};
        for (int j = 0; j < 8; ++j) SetVertex(w, S(j), starXZ[j][0], ys, starXZ[j][1]);
        // Table corners; the diagonal ones take cos 45 for both coordinates.
        const double c45 = std::cos(45 * num::DegreeFactor);
        const double tableXZ[8][2] = {{-rt, 0}, {-rt * c45, -rt * c45}, {0, -rt}, {rt * c45, -rt * c45},
                                      {rt, 0},  {rt * c45, rt * c45},   {0, rt},  {-rt * c45, rt * c45}};
        for (int j = 0; j < 8; ++j) SetVertex(w, T(j), tableXZ[j][0], -Hc, tableXZ[j][1]);
        SetVertex(w, 122, 0, -Hc, 0);
        SetMarkerVertices(st, W);
    });
}

void RoundFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = RoundUsedVertices;
    w.WorkQuadCount = RoundQuadCount;
    int q = 0;
    for (int k = 0; k < 8; ++k) SetQuad(w, ++q, Culet, P(k + 1), B(2 * k + 2), P(k));        // pavilion mains
    for (int j = 0; j < 16; ++j) SetQuad(w, ++q, Ld(2 * j + 1), B(j), P(j / 2), B(j + 1));   // lower girdle
    for (int j = 0; j < 16; ++j) SetQuad(w, ++q, Ld(2 * j + 1), Ud(2 * j + 1), U(j), B(j));  // girdle
    for (int j = 0; j < 16; ++j) SetQuad(w, ++q, B(j + 1), U(j + 1), Ud(2 * j + 1), Ld(2 * j + 1));
    for (int j = 0; j < 16; ++j) SetQuad(w, ++q, Ud(2 * j + 1), U(j + 1), S(j / 2), U(j));  // upper girdle
    for (int k = 0; k < 8; ++k) SetQuad(w, ++q, U(2 * k), S(k), T(k), S(k - 1));            // bezels
    for (int k = 0; k < 8; ++k) SetQuad(w, ++q, T(k), S(k), T(k + 1), T(k));                // stars
    SetQuad(w, ++q, T(0), T(1), T(2), T(7));                                                // table
    SetQuad(w, ++q, T(3), T(4), T(5), T(6));
    SetQuad(w, ++q, T(2), T(3), T(6), T(7));
    StoreTriangles(st);
}
