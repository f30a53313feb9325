// A triangle's mesh: rings of three points, the corners of equilateral triangles about the axis,
// from the culet through two pavilion rings, the girdle band and three crown rings to the table.
// For this mesh the pavilion value is a depth in per cent of the diameter. Nothing selects it:
// the triangle shape is drawn from its model file.
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 22;
constexpr int QuadCount = 22;

// The ring of value a (negative) at height y, from entry `first` on.
void SetRing(PlanMeshWorkLists& w, int first, double a, double y) {
    SetVertex(w, first, a, y, a / TanDeg(30));
    SetVertex(w, first + 1, a, y, -a / TanDeg(30));
    SetVertex(w, first + 2, -a / SinDeg(30), y, 0);
}

}  // namespace

void TriangleVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const auto& p = st.stonemodel.Plans;
        const int k = st.stonemodel.PlanSlot;
        const double Pd = W * p.BottomAngle[k] / 100, Gd = m.Gd, Hc = m.Hc, L = m.L;
        const double P = 0.01 * W * (86.6 - 3 * p.CrownHeight[k] / TanDeg(m.CA));
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        SetVertex(w, 1, 0, Gd + Pd, 0);
        SetRing(w, 2, -0.107 * L, Gd + 0.708 * Pd);
        SetRing(w, 5, -0.208 * L, Gd + 0.388 * Pd);
        const double x8 = -0.289 * L;
        for (const int first : {8, 11}) {
            const double y = first == 8 ? Gd : 0;
            SetRing(w, first, x8, y);
            w.Z[first] = -0.5 * L;
            w.Z[first + 1] = 0.5 * L;
        }
        SetRing(w, 14, x8 + 0.105 * (W - P), -0.37 * Hc);
        SetRing(w, 17, x8 + 0.218 * (W - P), -0.695 * Hc);
        SetRing(w, 20, x8 + 0.334 * (W - P), -Hc);
    });
}

void TriangleFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    SetQuads(w, 1, {{1, 2, 3, 1},     {1, 3, 4, 1},     {1, 4, 2, 1},     {2, 5, 6, 3},     {3, 6, 7, 4},
                    {4, 7, 5, 2},     {5, 8, 9, 6},     {6, 9, 10, 7},    {7, 10, 8, 5},    {8, 11, 12, 9},
                    {9, 12, 13, 10},  {10, 13, 11, 8},  {11, 14, 15, 12}, {12, 15, 16, 13}, {13, 16, 14, 11},
                    {14, 17, 18, 15}, {15, 18, 19, 16}, {16, 19, 17, 14}, {17, 20, 21, 18}, {18, 21, 22, 19},
                    {19, 22, 20, 17}, {20, 22, 21, 20}});
    StoreTriangles(st);
}
