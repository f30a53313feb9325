// The princess's mesh: a rectangular girdle band (square at ratio 1), a crown with two break
// points near each corner and an eight-point table, and a pavilion built on the two axes from the
// culet and four rings of four points. The taper value is the slope of the pavilion tier next to
// the girdle, in degrees.
#include <cmath>

#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 41;
constexpr int QuadCount = 61;

}  // namespace

void PrincessVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures ms = MeasuresOf(st, W);
        const double L = ms.L, Gd = ms.Gd, Hc = ms.Hc, PA = ms.PA;
        const float CA = ms.CA;
        const double tau = st.stonemodel.Plans.TaperAngle[st.stonemodel.PlanSlot];
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        const double Hp = 0.5 * std::sqrt(2.0) * W * TanDeg(PA);
        const double tanTau = TanDeg(tau);
        const double y2 = Gd + 0.9 * Hp;
        const double y18 = Gd + 0.9 * Hp - 0.07 * W * (1 + 0.1 * (PA - 41));
        const double y22 = Gd + W * (0.2 * tanTau + 0.08);
        const double a = 0.494975 * Hc / TanDeg(CA + 5.0f), b = 0.494975 * Hc / TanDeg(CA - 5.0f);
        const double m = Hc / TanDeg(CA + 10.0f), k = 0.707 * Hc / TanDeg(CA);
        const double X = W / 2, Z = L / 2;
        const double v[VertexCount][3] = {
            {0, Gd + Hp, 0},  // culet
            {-0.1 * W, y2, 0},
            {0, y2, -0.1 * L},
            {0.1 * W, y2, 0},
            {0, y2, 0.1 * L},
            {-0.3 * W, Gd + 0.2 * W * tanTau, 0},  // outer pavilion points on the axes
            {0, Gd + 0.2 * L * tanTau, -0.3 * L},
            {0.3 * W, Gd + 0.2 * W * tanTau, 0},
            {0, Gd + 0.2 * L * tanTau, 0.3 * L},
            {-X, Gd, Z},  // girdle corners, pavilion side
            {-X, Gd, -Z},
            {X, Gd, -Z},
            {X, Gd, Z},
            {-X, 0, Z},  // girdle corners, crown side
            {-X, 0, -Z},
            {X, 0, -Z},
            {X, 0, Z},
            {-0.172 * W, y18, 0},  // second pavilion ring
            {0, y18, -0.172 * L},
            {0.172 * W, y18, 0},
            {0, y18, 0.172 * L},
            {-0.238 * W, y22, 0},  // third pavilion ring
            {0, y22, -0.238 * L},
            {0.238 * W, y22, 0},
            {0, y22, 0.238 * L},
            {-X + a, -0.7 * Hc, -Z + b},  // crown break points, two per corner
            {-X + b, -0.7 * Hc, -Z + a},
            {X - b, -0.7 * Hc, -Z + a},
            {X - a, -0.7 * Hc, -Z + b},
            {X - a, -0.7 * Hc, Z - b},
            {X - b, -0.7 * Hc, Z - a},
            {-X + b, -0.7 * Hc, Z - a},
            {-X + a, -0.7 * Hc, Z - b},
            {-X + m, -Hc, 0},  // table ring: edge points and corners
            {-X + k, -Hc, -Z + k},
            {0, -Hc, -Z + m},
            {X - k, -Hc, -Z + k},
            {X - m, -Hc, 0},
            {X - k, -Hc, Z - k},
            {0, -Hc, Z - m},
            {-X + k, -Hc, Z - k},
        };
        for (int i = 0; i < VertexCount; ++i) SetVertex(w, i + 1, v[i][0], v[i][1], v[i][2]);
    });
}

void PrincessFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    SetQuads(w, 1, {{1, 2, 11, 3},    {1, 3, 12, 4},    {1, 4, 13, 5},    {1, 5, 10, 2},    {6, 10, 11, 11},
                    {7, 11, 12, 12},  {8, 12, 13, 13},  {9, 13, 10, 10},  {10, 14, 15, 11}, {11, 15, 16, 12},
                    {12, 16, 17, 13}, {13, 17, 14, 10}, {33, 26, 15, 14}, {27, 28, 16, 15}, {29, 30, 17, 16},
                    {31, 32, 14, 17}, {2, 10, 18, 18},  {3, 11, 19, 19},  {4, 12, 20, 20},  {5, 13, 21, 21},
                    {18, 18, 11, 2},  {19, 19, 12, 3},  {20, 20, 13, 4},  {21, 21, 10, 5},  {18, 10, 22, 22},
                    {19, 11, 23, 23}, {20, 12, 24, 24}, {21, 13, 25, 25}, {22, 22, 11, 18}, {23, 23, 12, 19},
                    {24, 24, 13, 20}, {25, 25, 10, 21}, {22, 10, 6, 6},   {23, 11, 7, 7},   {24, 12, 8, 8},
                    {25, 13, 9, 9},   {6, 6, 11, 22},   {7, 7, 12, 23},   {8, 8, 13, 24},   {9, 9, 10, 25},
                    {15, 26, 35, 27}, {16, 28, 37, 29}, {17, 30, 39, 31}, {14, 32, 41, 33}, {27, 36, 28, 28},
                    {29, 38, 30, 30}, {31, 40, 32, 32}, {34, 26, 26, 33}, {35, 35, 36, 27}, {37, 37, 38, 29},
                    {39, 39, 40, 31}, {41, 41, 34, 33}, {35, 26, 26, 34}, {37, 28, 28, 36}, {39, 30, 30, 38},
                    {41, 32, 32, 40}, {37, 37, 36, 35}, {39, 39, 38, 37}, {41, 41, 40, 39}, {35, 35, 34, 41},
                    {41, 39, 37, 35}});
    StoreTriangles(st);
}
