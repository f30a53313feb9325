// The radiant's mesh: a cut-cornered rectangular girdle, a pavilion with a culet ridge along z and
// two rings of pavilion points, a crown ring of eight points near the girdle and an eight-point
// table. For this shape the pavilion value is a depth in per cent of the diameter and the taper
// value the pavilion angle of the long sides in degrees (the ends take 5 degrees less).
#include <QString>
#include <cmath>

#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 47;
constexpr int QuadCount = 67;

// The pavilion's points lie at depth / tan(taper) off the girdle: a tangent of 0 (or none) places
// them nowhere. Such a taper angle builds nothing, so faces and vertices stay the last mesh's; the
// operator is told once for each refused value. A build that goes ahead ends the note.
bool TaperRefused(Station& st) {
    auto& sm = st.stonemodel;
    const double tau = sm.Plans.TaperAngle[sm.PlanSlot];
    double flat = 0;
    bool refused = false;
    for (const double angle : {tau, tau - 5}) {
        const double t = TanDeg(angle);
        if (!std::isfinite(t) || std::abs(t) < 1e-9) {
            refused = true;
            flat = angle;
            break;
        }
    }
    if (!refused) {
        sm.PlanMeshNote.clear();
        return false;
    }
    const QString note = QStringLiteral(
                             "The radiant cannot be drawn with a taper angle of %1: the tangent of %2 "
                             "degrees is 0. The plan's mesh stays as it was drawn last.")
                             .arg(num::GeneralText(tau), num::GeneralText(flat));
    if (sm.PlanMeshNote != note) {
        sm.PlanMeshNote = note;
        st.Ask().Message(note, QStringLiteral("Radiant"), PromptIcon::Warning);
    }
    return true;
}

}  // namespace

void RadiantVertices(Station& st) {
    if (TaperRefused(st)) return;
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures ms = MeasuresOf(st, W);
        const auto& p = st.stonemodel.Plans;
        const int slot = st.stonemodel.PlanSlot;
        const double L = ms.L, Gd = ms.Gd, Hc = ms.Hc;
        const double Hp = W * p.BottomAngle[slot] / 100;
        const double K = W * p.Corner[slot] / 100;
        const double tau = p.TaperAngle[slot];
        const double tanSide = TanDeg(tau), tanEnd = TanDeg(tau - 5);
        // A crown angle of 0 gives no table: T = 0, so s and m take 0.326 W and 0.5 W.
        const double T = ms.CA == 0 ? 0 : W - 2 * Hc / TanDeg(ms.CA);
        const double s = 0.326 * (W - T), m = 0.5 * (W - T);
        const double xa = 0.43 * (W / 2 - K), za = L / 2 - 0.31 * Hp / tanEnd;
        const double xb = W / 2 - 0.31 * Hp / tanSide, zb = 0.43 * (L / 2 - K);
        const double u = 0.348 * K, v = 0.125 * K;
        const double X = W / 2, Z = L / 2;
        const double y1 = Gd + 0.42 * Hp, y2 = Gd + 0.31 * Hp, yc = -0.695 * Hc;
        const double vertices[VertexCount][3] = {
            {0, Gd + Hp, 0},                 // culet
            {0, Gd + Hp - L / 23, -L / 10},  // ridge ends
            {0, Gd + Hp - L / 23, L / 10},
            {0, y1, -(Z - 0.42 * Hp / tanEnd)},  // first pavilion ring, on the axes
            {-(X - 0.42 * Hp / tanSide), y1, 0},
            {0, y1, Z - 0.42 * Hp / tanEnd},
            {X - 0.42 * Hp / tanSide, y1, 0},
            {-xa, y2, -za},  // second pavilion ring
            {-xb, y2, -zb},
            {-xb, y2, zb},
            {-xa, y2, za},
            {xa, y2, za},
            {xb, y2, zb},
            {xb, y2, -zb},
            {xa, y2, -za},
            {-(X - K), Gd, -Z},  // girdle octagon, pavilion side
            {-X, Gd, -(Z - K)},
            {-X, Gd, Z - K},
            {-(X - K), Gd, Z},
            {X - K, Gd, Z},
            {X, Gd, Z - K},
            {X, Gd, -(Z - K)},
            {X - K, Gd, -Z},
            {-(X - K), 0, -Z},  // girdle octagon, crown side
            {-X, 0, -(Z - K)},
            {-X, 0, Z - K},
            {-(X - K), 0, Z},
            {X - K, 0, Z},
            {X, 0, Z - K},
            {X, 0, -(Z - K)},
            {X - K, 0, -Z},
            {-X + s + u, yc, -Z + s},  // crown ring
            {-X + s, yc, -Z + s + u},
            {-X + s, yc, Z - s - u},
            {-X + s + u, yc, Z - s},
            {X - s - u, yc, Z - s},
            {X - s, yc, Z - s - u},
            {X - s, yc, -Z + s + u},
            {X - s - u, yc, -Z + s},
            {0, -Hc, -Z + m},  // table
            {-X + m + v, -Hc, -Z + m + v},
            {-X + m, -Hc, 0},
            {-X + m + v, -Hc, Z - m - v},
            {0, -Hc, Z - m},
            {X - m - v, -Hc, Z - m - v},
            {X - m, -Hc, 0},
            {X - m - v, -Hc, -Z + m + v},
        };
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
        for (int i = 0; i < VertexCount; ++i)
            SetVertex(w, i + 1, vertices[i][0], vertices[i][1], vertices[i][2]);
    });
}

void RadiantFacets(Station& st) {
    if (TaperRefused(st)) return;
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    SetQuads(w, 1, {{1, 22, 2, 1},    {2, 22, 23, 2},   {2, 23, 15, 2},   {2, 15, 4, 2},    {2, 4, 8, 2},
                    {2, 8, 16, 2},    {2, 16, 17, 2},   {1, 2, 17, 1},    {1, 17, 9, 1},    {1, 9, 5, 1},
                    {1, 5, 10, 1},    {1, 10, 18, 1},   {1, 18, 3, 1},    {3, 18, 19, 3},   {3, 19, 11, 3},
                    {3, 11, 6, 3},    {3, 6, 12, 3},    {3, 12, 20, 3},   {3, 20, 21, 3},   {1, 3, 21, 1},
                    {1, 21, 13, 1},   {1, 13, 7, 1},    {1, 7, 14, 1},    {1, 14, 22, 1},   {31, 24, 16, 23},
                    {24, 25, 17, 16}, {25, 26, 18, 17}, {26, 27, 19, 18}, {27, 28, 20, 19}, {28, 29, 21, 20},
                    {29, 30, 22, 21}, {30, 31, 23, 22}, {39, 32, 24, 31}, {32, 33, 25, 24}, {33, 34, 26, 25},
                    {34, 35, 27, 26}, {35, 36, 28, 27}, {36, 37, 29, 28}, {37, 38, 30, 29}, {38, 39, 31, 30},
                    {32, 39, 40, 32}, {33, 41, 42, 33}, {34, 42, 43, 34}, {35, 43, 44, 35}, {36, 44, 45, 36},
                    {37, 45, 46, 37}, {38, 46, 47, 38}, {32, 40, 41, 32}, {32, 41, 33, 32}, {33, 42, 34, 33},
                    {34, 43, 35, 34}, {35, 44, 36, 35}, {36, 45, 37, 36}, {37, 46, 38, 37}, {38, 47, 39, 38},
                    {39, 47, 40, 39}, {43, 42, 41, 40}, {46, 45, 44, 43}, {47, 46, 43, 40}, {8, 4, 15, 23},
                    {23, 16, 8, 23},  {10, 5, 9, 17},   {17, 18, 10, 17}, {12, 6, 11, 19},  {19, 20, 12, 19},
                    {14, 7, 13, 21},  {21, 22, 14, 21}});
    StoreTriangles(st);
}
