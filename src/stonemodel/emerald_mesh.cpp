// The emerald's mesh: a step cut on a cut-cornered rectangle, a keel along z, three pavilion
// steps, the girdle band, three crown steps and a flat table. Every step edge is an octagon like
// the girdle outline, its length exceeding its breadth by L - W. For this shape the pavilion
// value is a depth and the taper value the corner size, both in per cent of the diameter; the
// step angles and heights are the emerald parameters ("emr.txt").
#include "stonemodel/plan_mesh_work.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace planmesh;

constexpr int VertexCount = 58;
constexpr int QuadCount = 59;

// Run of a step of height h at angle a (degrees); a step angle of 0 has no run.
double StepRun(double h, double a) { return a == 0 ? 0 : h / TanDeg(a); }

}  // namespace

void EmeraldVertices(Station& st) {
    BuildPlanVertices(st, VertexCount, [](Station& st, double W) {
        const PlanMeasures m = MeasuresOf(st, W);
        const auto& p = st.stonemodel.Plans;
        const int k = st.stonemodel.PlanSlot;
        const EmeraldStepValues& v = st.stonemodel.EmeraldParameters;
        const double Gd = m.Gd, Hc = m.Hc;
        const double e = (m.L - W) / 2;
        const double Hp = W * p.BottomAngle[k] / 100;
        const double K = W * p.TaperAngle[k] / 100;
        const double T = m.CA == 0 ? 0 : W - 2 * Hc / TanDeg(m.CA);
        const double r1 = StepRun(Hp * v.P1 / 100, v.B1);
        const double r2 = StepRun(Hp * v.P3 / 100, v.B3);
        const double r3 = StepRun(Hc * v.C1 / 100, v.T1);
        const double r4 = StepRun(Hc * v.C3 / 100, v.T3);
        PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;

        // The step-edge octagon of breadth Q at height y, from entry `first` on.
        auto octagon = [&](int first, double Q, double y) {
            const double hq = Q / 2, hl = e + Q / 2, cx = (W - 2 * K) * Q / (2 * W), cz = e + cx;
            const double xz[8][2] = {{-cx, -hl}, {-hq, -cz}, {-hq, cz}, {-cx, hl},
                                     {cx, hl},   {hq, cz},   {hq, -cz}, {cx, -hl}};
            for (int i = 0; i < 8; ++i) SetVertex(w, first + i, xz[i][0], y, xz[i][1]);
        };
        SetVertex(w, 1, 0, Gd + Hp, -e);
        SetVertex(w, 2, 0, Gd + Hp, e);
        octagon(3, 2 * r1, Gd + Hp * (1 - v.P1 / 100));
        octagon(11, W - 2 * r2, Gd + Hp * v.P3 / 100);
        octagon(19, W, Gd);
        octagon(27, W, 0);
        octagon(35, W - 2 * r4, -Hc * v.C3 / 100);
        octagon(43, T + 2 * r3, -Hc * (1 - v.C1 / 100));
        octagon(51, T, -Hc);
    });
}

void EmeraldFacets(Station& st) {
    PlanMeshWorkLists& w = st.stonemodel.PlanMeshWork;
    w.WorkVertexCount = VertexCount;
    w.WorkQuadCount = QuadCount;
    SetQuads(w, 1, {{1, 3, 4, 1},     {1, 4, 5, 2},     {2, 5, 6, 2},     {2, 6, 7, 2},     {2, 7, 8, 2},
                    {2, 8, 9, 1},     {1, 9, 10, 1},    {1, 10, 3, 1},    {4, 3, 11, 12},   {4, 12, 13, 5},
                    {5, 13, 14, 6},   {6, 14, 15, 7},   {7, 15, 16, 8},   {8, 16, 17, 9},   {9, 17, 18, 10},
                    {10, 18, 11, 3},  {11, 19, 20, 12}, {12, 20, 21, 13}, {13, 21, 22, 14}, {14, 22, 23, 15},
                    {15, 23, 24, 16}, {16, 24, 25, 17}, {17, 25, 26, 18}, {18, 26, 19, 11}, {20, 19, 27, 28},
                    {21, 20, 28, 29}, {22, 21, 29, 30}, {23, 22, 30, 31}, {24, 23, 31, 32}, {25, 24, 32, 33},
                    {26, 25, 33, 34}, {19, 26, 34, 27}, {28, 27, 35, 36}, {29, 28, 36, 37}, {30, 29, 37, 38},
                    {31, 30, 38, 39}, {32, 31, 39, 40}, {33, 32, 40, 41}, {34, 33, 41, 42}, {27, 34, 42, 35},
                    {36, 35, 43, 44}, {37, 36, 44, 45}, {38, 37, 45, 46}, {39, 38, 46, 47}, {40, 39, 47, 48},
                    {41, 40, 48, 49}, {42, 41, 49, 50}, {35, 42, 50, 43}, {44, 43, 51, 52}, {45, 44, 52, 53},
                    {46, 45, 53, 54}, {47, 46, 54, 55}, {48, 47, 55, 56}, {49, 48, 56, 57}, {50, 49, 57, 58},
                    {43, 50, 58, 51}, {52, 51, 58, 57}, {53, 52, 57, 56}, {54, 53, 56, 55}});
    StoreTriangles(st);
}
