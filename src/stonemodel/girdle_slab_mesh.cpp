// The girdle band alone, as a box of width W, length L and the girdle's thickness. Nothing
// selects it.
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 8;
constexpr int QuadCount = 6;

}  // namespace

void GirdleSlabVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        // Both rings run through the corners in the same order, so vertex k + 4 lies straight
        // across the band from vertex k: 1 and 5 share x = -W/2, z = L/2.
        for (const int first : {1, 5}) {
            const double y = first == 1 ? m.Gd : 0;
            SetVertex(w, first, -W / 2, y, m.L / 2);
            SetVertex(w, first + 1, -W / 2, y, -m.L / 2);
            SetVertex(w, first + 2, W / 2, y, -m.L / 2);
            SetVertex(w, first + 3, W / 2, y, m.L / 2);
        }
    });
}

void GirdleSlabFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    // The winding is consistent: neighbouring quads run along their shared edge in opposite
    // directions, as 2 to 1 in the first and 1 to 2 in the third.
    SetQuads(w, 1, {{4, 3, 2, 1}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {8, 7, 3, 4}, {5, 8, 4, 1}});
    StoreTriangles(st);
}
