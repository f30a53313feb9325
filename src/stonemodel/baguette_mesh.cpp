// The baguette's mesh: a step cut on a trapezoid girdle (narrow end toward -z, wide end toward
// +z, the mean width the plan's diameter), a pavilion of three steps on every side down to a keel
// along z, and a crown of three steps up to a flat table. For this shape the pavilion value is a
// depth in per cent of the width and the taper value the narrow end's width in per cent of the
// wide end's. The plain baguette, a rectangle whose pavilion depth follows from the pavilion
// angle, shares its vertex pattern and its quads; nothing selects it.
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 30;
constexpr int QuadCount = 29;

// What places the thirty vertices: end widths, keel ends and their depths, crown insets.
struct StepCutFrame {
    double En, Ew;  // widths of the narrow and the wide end
    double z1, z2;  // keel ends
    double h1, h2;  // pavilion depth at the keel ends
    double cn, cw;  // crown inset at the narrow and the wide end
    double L, Gd, Hc;
};

void SetStepCutVertices(PlanMeshWorkLists& w, const StepCutFrame& f) {
    const double En = f.En, Ew = f.Ew, z1 = f.z1, z2 = f.z2, h1 = f.h1, h2 = f.h2, Gd = f.Gd;
    SetVertex(w, 1, 0, Gd + h1, z1);
    SetVertex(w, 2, 0, Gd + h2, z2);
    // Two pavilion steps, each a ring of four points moved off the keel ends.
    struct Step {
        int first;
        double offset, depth;
    };
    for (const Step s : {Step{3, 0.185, 0.708}, Step{7, 0.36, 0.388}}) {
        SetVertex(w, s.first, -s.offset * En, Gd + s.depth * h1, z1 - s.offset * En);
        SetVertex(w, s.first + 1, -s.offset * Ew, Gd + s.depth * h2, z2 + s.offset * Ew);
        SetVertex(w, s.first + 2, s.offset * Ew, Gd + s.depth * h2, z2 + s.offset * Ew);
        SetVertex(w, s.first + 3, s.offset * En, Gd + s.depth * h1, z1 - s.offset * En);
    }
    // Girdle corners on both sides of the band.
    for (const double y : {Gd, 0.0}) {
        const int first = y == 0 ? 15 : 11;
        SetVertex(w, first, -En / 2, y, -f.L / 2);
        SetVertex(w, first + 1, -Ew / 2, y, f.L / 2);
        SetVertex(w, first + 2, Ew / 2, y, f.L / 2);
        SetVertex(w, first + 3, En / 2, y, -f.L / 2);
    }
    // Crown steps and the table: each corner moves inward along its diagonal.
    struct Ring {
        int first;
        double factor, height;
    };
    for (const Ring r : {Ring{19, 0.314, 0.37}, Ring{23, 0.652, 0.695}, Ring{27, 1, 1}}) {
        const double y = -r.height * f.Hc, n = r.factor * f.cn, c = r.factor * f.cw;
        SetVertex(w, r.first, -En / 2 + n, y, -f.L / 2 + n);
        SetVertex(w, r.first + 1, -Ew / 2 + c, y, f.L / 2 - c);
        SetVertex(w, r.first + 2, Ew / 2 - c, y, f.L / 2 - c);
        SetVertex(w, r.first + 3, En / 2 - n, y, -f.L / 2 + n);
    }
}

void SetStepCutQuads(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    SetQuads(w, 1, {{3, 4, 2, 1},     {7, 8, 4, 3},     {11, 12, 8, 7},   {1, 2, 5, 6},     {9, 10, 6, 5},
                    {13, 14, 10, 9},  {1, 6, 3, 1},     {3, 6, 10, 7},    {7, 10, 14, 11},  {2, 4, 5, 5},
                    {8, 9, 5, 4},     {12, 13, 9, 8},   {27, 28, 24, 23}, {23, 24, 20, 19}, {19, 20, 16, 15},
                    {28, 29, 25, 24}, {24, 25, 21, 20}, {20, 21, 17, 16}, {29, 30, 26, 25}, {25, 26, 22, 21},
                    {21, 22, 18, 17}, {30, 27, 23, 26}, {26, 23, 19, 22}, {22, 19, 15, 18}, {15, 16, 12, 11},
                    {16, 17, 13, 12}, {17, 18, 14, 13}, {18, 15, 11, 14}, {30, 29, 28, 27}});
    StoreTriangles(st);
}

}  // namespace

void BaguetteVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const auto& p = st.stonemodel.Plans;
        const int k = st.stonemodel.PlanSlot;
        const double P = p.BottomAngle[k], tau = p.TaperAngle[k];
        StepCutFrame f{};
        f.L = m.L, f.Gd = m.Gd, f.Hc = m.Hc;
        f.Ew = 2 * W / (1 + tau / 100);
        f.En = f.Ew * tau / 100;
        f.z1 = -(m.L - f.En) / 2;
        f.z2 = (m.L - f.Ew) / 2;
        const double w1 = f.En + 0.5 * f.En * (f.Ew - f.En) / m.L;
        const double w2 = f.Ew - 0.5 * f.Ew * (f.Ew - f.En) / m.L;
        f.h1 = w1 * P / 100;
        f.h2 = w2 * P / 100;
        const double tanCA = TanDeg(m.CA);
        f.cn = f.En * m.Hc / (W * tanCA);
        f.cw = f.Ew * m.Hc / (W * tanCA);
        SetStepCutVertices(st.stonemodel.PlanMeshWork, f);
    });
}

void BaguetteFacets(Station& st) { SetStepCutQuads(st); }

void PlainBaguetteVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        // The crown insets are fractions of W - T, the table width T being 0 for a crown angle of 0.
        const double T = m.CA == 0 ? 0 : W - 2 * m.Hc / TanDeg(m.CA);
        const double Hp = 0.5 * W * TanDeg(m.PA);
        StepCutFrame f{};
        f.L = m.L, f.Gd = m.Gd, f.Hc = m.Hc;
        f.En = f.Ew = W;
        f.z1 = -(m.L - W) / 2;
        f.z2 = (m.L - W) / 2;
        f.h1 = f.h2 = Hp;
        f.cn = f.cw = (W - T) / 2;
        SetStepCutVertices(st.stonemodel.PlanMeshWork, f);
    });
}

void PlainBaguetteFacets(Station& st) { SetStepCutQuads(st); }
