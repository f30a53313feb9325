// The plan mesh store: the generators' work lists copied into the viewer's pools, entries
// 1..4000 (the runs of mesh 1).
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "stonemodel/stonemodel_services.h"

namespace {

constexpr int StoreLast = 4000;

int16_t Corner(double number) { return static_cast<int16_t>(num::NearestInt(number)); }

// Shapes whose quads run round the stone in the other sense: their split reverses the corners.
bool ReversedSplit(int shape) {
    return shape == Shapes::Brilliant || shape == Shapes::Marquise || shape == Shapes::Pear ||
           shape == Shapes::Heart || shape == Shapes::Princess;
}

}  // namespace

void StoreVertices(Station& st) {
    const PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    auto& pool = st.display.Scene.VertexPool;
    const int count = std::clamp(w.WorkVertexCount, 0, StoreLast);
    for (int i = 1; i <= count; ++i)
        pool[i] = {static_cast<float>(w.X[i]), static_cast<float>(w.Y[i]), static_cast<float>(w.Z[i])};
    for (int i = count + 1; i <= StoreLast; ++i) pool[i] = {};
}

void StoreTriangles(Station& st) {
    const PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    auto& faces = st.display.Scene.FacePool;
    const auto& sm = st.stonemodel;
    const bool reversed = ReversedSplit(sm.Plans.ShapeType[sm.PlanSlot]);
    const int count = std::clamp(w.WorkQuadCount, 0, StoreLast / 2);
    auto set = [&faces](int f, int16_t a, int16_t b, int16_t c) {
        faces[f].cornerA = a;
        faces[f].cornerB = b;
        faces[f].cornerC = c;
    };
    for (int i = 1; i <= count; ++i) {
        const int16_t a = Corner(w.A[i]), b = Corner(w.B[i]), c = Corner(w.C[i]), d = w.D[i];
        if (reversed) {
            set(2 * i - 1, d, c, a);
            set(2 * i, c, b, a);
        } else {
            set(2 * i - 1, a, b, d);
            set(2 * i, b, c, d);
        }
    }
    for (int f = 2 * count + 1; f <= StoreLast; ++f) set(f, 0, 0, 0);
}

void BuildPlanVertices(Station& st, int count, const std::function<void(Station&, double W)>& shape) {
    const auto& sm = st.stonemodel;
    const double diameter = sm.Plans.Diameter[sm.PlanSlot];
    if (diameter == 0) return;
    // The top view's mesh is built in top-view pixels; the plan itself keeps its diameter.
    double W = diameter;
    if (st.core.ViewFlag == 0)
        W = diameter * st.definitions.SecondViewPixelsPerMm / st.definitions.PixelsPerMm;
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = std::clamp(count, 0, PlanMeshWorkLists::Capacity);
    shape(st, W);
    // A build without a value (a crown angle of 0, a view factor of 0) keeps the stored mesh, and
    // its work entries go back to 0 so that no later store can carry them.
    bool finite = true;
    for (int i = 1; i <= w.WorkVertexCount; ++i) {
        for (std::vector<double>* list : {&w.X, &w.Y, &w.Z}) {
            if (!std::isfinite((*list)[i])) {
                (*list)[i] = 0;
                finite = false;
            }
        }
    }
    if (finite) StoreVertices(st);
}
