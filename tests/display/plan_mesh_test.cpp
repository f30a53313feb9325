// The plan mesh store and the round brilliant's mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "base/numeric.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "round_plan_fixture.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

constexpr int StoreLast = 4000;

// A station with the start-up scene and plan 0 a round of the given proportions; the pools hold
// an earlier, larger mesh and the faces carry their own colour and shade.
struct RoundStation {
    TestStation ts;
    Station& st = *ts;
    Scene& s = st.display.Scene;

    explicit RoundStation(double W = 100) {
        PrepareScene(st);
        st.stonemodel.PlanSlot = 0;
        SetWorkedRound(st, 0, W);
        st.core.ViewFlag = 1;
        for (int i = 1; i <= StoreLast; ++i) {
            s.VertexPool[i] = {7, 7, 7};
            s.FacePool[i].cornerA = s.FacePool[i].cornerB = s.FacePool[i].cornerC = 9;
            s.FacePool[i].color = {11, 22, 33};
            s.FacePool[i].shade = 0.25f;
        }
    }
    void Build() {
        RoundFacets(st);
        RoundVertices(st);
    }
    const Vector3& V(int i) const { return s.VertexPool[i]; }
    double Radius(int i) const { return std::hypot(V(i).x, V(i).z); }
};

using Face = std::array<int, 3>;
Face Corners(const MeshFace& f) { return {f.cornerA, f.cornerB, f.cornerC}; }
bool Proper(const Face& f) { return f[0] != f[1] && f[1] != f[2] && f[0] != f[2]; }

}  // namespace

TEST(PlanMeshStore, RoundBuildWritesItsRegionAndClearsTheRest) {
    RoundStation r;
    r.Build();
    for (int f = 1; f <= 182; ++f) EXPECT_NE(Corners(r.s.FacePool[f]), (Face{0, 0, 0})) << "face " << f;
    for (int f = 183; f <= StoreLast; ++f)
        ASSERT_EQ(Corners(r.s.FacePool[f]), (Face{0, 0, 0})) << "face " << f;
    for (int i = 187; i <= StoreLast; ++i) {
        ASSERT_EQ(r.V(i).x, 0) << i;
        ASSERT_EQ(r.V(i).y, 0) << i;
        ASSERT_EQ(r.V(i).z, 0) << i;
    }
    // Colour and shade are the viewer's: no build touches them.
    for (int f = 1; f <= StoreLast; ++f) {
        ASSERT_EQ(r.s.FacePool[f].color.r, 11);
        ASSERT_EQ(r.s.FacePool[f].color.b, 33);
        ASSERT_EQ(r.s.FacePool[f].shade, 0.25f);
    }
    // The pool beyond the store is another mesh's.
    EXPECT_EQ(r.s.FacePool[StoreLast + 1].cornerA, 0);
}

TEST(PlanMeshStore, QuadSplitFollowsTheShape) {
    struct Case {
        int shape;
        Face first, second;
    };
    const Face reversedFirst{8, 7, 5}, reversedSecond{7, 6, 5};
    const Face keptFirst{5, 6, 8}, keptSecond{6, 7, 8};
    const Case cases[] = {
        {Shapes::Brilliant, reversedFirst, reversedSecond}, {Shapes::Marquise, reversedFirst, reversedSecond},
        {Shapes::Pear, reversedFirst, reversedSecond},      {Shapes::Heart, reversedFirst, reversedSecond},
        {Shapes::Princess, reversedFirst, reversedSecond},  {Shapes::Oval, keptFirst, keptSecond},
        {Shapes::Baguette, keptFirst, keptSecond},          {Shapes::Emerald, keptFirst, keptSecond},
        {Shapes::Triangle, keptFirst, keptSecond},          {Shapes::Radiant, keptFirst, keptSecond},
        {Shapes::Trilliant, keptFirst, keptSecond},         {Shapes::SquareRadiant, keptFirst, keptSecond},
    };
    for (const Case& c : cases) {
        RoundStation r;
        r.st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(c.shape);
        PlanMeshWorkLists& w = r.st.stonemodel.PlanMeshWork;
        w.WorkQuadCount = 1;
        w.A[1] = 5, w.B[1] = 6, w.C[1] = 7, w.D[1] = 8;
        StoreTriangles(r.st);
        EXPECT_EQ(Corners(r.s.FacePool[1]), c.first) << "shape " << c.shape;
        EXPECT_EQ(Corners(r.s.FacePool[2]), c.second) << "shape " << c.shape;
        EXPECT_EQ(Corners(r.s.FacePool[3]), (Face{0, 0, 0}));
    }
}

TEST(PlanMeshStore, EveryPlanBuildsIntoTheSameEntries) {
    RoundStation r;
    r.Build();
    auto& p = r.st.stonemodel.Plans;
    p = PlanParameters{};
    SetWorkedRound(r.st, 2, 200);
    p.Girdle[2] = 3;
    p.BottomAngle[2] = 40;
    r.st.stonemodel.PlanSlot = 2;
    r.Build();
    // Plan 2's culet and girdle, at the entries plan 0's had.
    EXPECT_NEAR(r.V(1).y, 6 + 100 * std::tan(40 * num::DegreeFactor), 1e-3);
    EXPECT_NEAR(r.Radius(10), 100, 1e-3);
    EXPECT_EQ(Corners(r.s.FacePool[1]), (Face{2, 12, 1}));
    EXPECT_EQ(Corners(r.s.FacePool[183]), (Face{0, 0, 0}));
}

TEST(PlanMeshStore, VertexBuildsOfOneKindKeepOrSkipTheStore) {
    // Top view: the mesh is built in top-view pixels and the plan keeps its diameter.
    {
        RoundStation r(300);
        r.st.core.ViewFlag = 0;
        r.st.definitions.PixelsPerMm = 100;
        r.st.definitions.SecondViewPixelsPerMm = 200;
        r.Build();
        EXPECT_NEAR(r.Radius(10), 300, 1e-3);  // W / 2 with W = 600
        EXPECT_EQ(r.st.stonemodel.Plans.Diameter[0], 300);
    }
    // Diameter 0: no vertices; the faces are those the facet builder just stored.
    {
        RoundStation r(0);
        r.Build();
        EXPECT_EQ(r.V(1).x, 7);
        EXPECT_EQ(r.V(StoreLast).x, 7);
        EXPECT_EQ(Corners(r.s.FacePool[1]), (Face{2, 12, 1}));
    }
    // The vertex builder alone (as the shape fitter calls it) leaves the faces.
    {
        RoundStation r;
        RoundVertices(r.st);
        EXPECT_NEAR(r.V(1).y, 47.97, 0.005);
        EXPECT_EQ(Corners(r.s.FacePool[1]), (Face{9, 9, 9}));
    }
    // A crown angle of 0 (and a top-view factor of 0) gives no value: the previous mesh stays,
    // nothing that is not finite reaches the pool, and the diameter is the plan's.
    for (const bool topView : {false, true}) {
        RoundStation r;
        r.Build();
        const Vector3 culet = r.V(1);
        r.st.stonemodel.Plans.TopAngle[0] = 0;
        r.st.stonemodel.Plans.Diameter[0] = 150;
        if (topView) {
            r.st.core.ViewFlag = 0;
            r.st.definitions.SecondViewPixelsPerMm = 300;
        }
        RoundVertices(r.st);
        EXPECT_EQ(r.V(1).y, culet.y);
        EXPECT_EQ(r.st.stonemodel.Plans.Diameter[0], 150);
        for (int i = 1; i <= StoreLast; ++i)
            ASSERT_TRUE(std::isfinite(r.V(i).x) && std::isfinite(r.V(i).y) && std::isfinite(r.V(i).z)) << i;
        // The next good build stores a whole, finite mesh again.
        r.st.stonemodel.Plans.TopAngle[0] = 35;
        RoundVertices(r.st);
        for (int i = 1; i <= 186; ++i) ASSERT_TRUE(std::isfinite(r.V(i).y)) << i;
        EXPECT_NE(r.V(1).y, culet.y);
    }
}

TEST(RoundMesh, VerticesOfTheWorkedExample) {
    RoundStation r;
    r.Build();
    struct Ring {
        const char* name;
        int first, count;
        double y, radius;
    };
    const double rs = 37.66, rt = 29.435;
    const Ring rings[] = {
        {"culet", 1, 1, 47.97, 0},
        {"lower-girdle tips", 2, 8, 39.88, 10},
        {"pavilion girdle edge", 10, 16, 4.2, 50},
        {"lower dip ring", 26, 32, 3.55, 50},
        {"upper dip ring", 58, 32, 0.65, 50},
        {"crown girdle edge", 90, 16, 0, 50},
        {"star tips", 106, 8, -8.64, rs / std::cos(22.5 * num::DegreeFactor)},
        {"table corners", 114, 8, -14.4, rt},
        {"table centre", 122, 1, -14.4, 0},
    };
    for (const Ring& ring : rings) {
        for (int i = ring.first; i < ring.first + ring.count; ++i) {
            EXPECT_NEAR(r.V(i).y, ring.y, 0.005) << ring.name << " " << i;
            EXPECT_NEAR(r.Radius(i), ring.radius, 0.005) << ring.name << " " << i;
        }
    }
    // Bearings: B(0) on -x, B(4) on -z; S(0) at (-rs, -rs tan 22.5); T(1) on the diagonal.
    EXPECT_NEAR(r.V(10).x, -50, 1e-4);
    EXPECT_NEAR(r.V(14).z, -50, 1e-4);
    EXPECT_NEAR(r.V(106).x, -rs, 0.005);
    EXPECT_NEAR(r.V(106).z, -rs * std::tan(22.5 * num::DegreeFactor), 0.005);
    EXPECT_NEAR(r.V(115).x, -rt * std::cos(45 * num::DegreeFactor), 0.005);
    EXPECT_NEAR(r.V(115).z, r.V(115).x, 1e-4);
    // Markers: depth = 50 tan 41.2 + 4.2.
    const double depth = 50 * std::tan(41.2 * num::DegreeFactor) + 4.2;
    EXPECT_NEAR(r.V(175).x, -50, 1e-4);
    EXPECT_NEAR(r.V(175).y, 0.4 * depth, 1e-4);
    EXPECT_NEAR(r.V(180).y, -0.8 * depth, 1e-4);
    EXPECT_NEAR(r.V(180).z, -50, 1e-4);
    EXPECT_NEAR(r.V(186).z, 10, 1e-4);
}

TEST(RoundMesh, QuadsAndTheirFaces) {
    RoundStation r;
    r.Build();
    const PlanMeshWorkLists& w = r.st.stonemodel.PlanMeshWork;
    EXPECT_EQ(w.WorkQuadCount, 91);
    EXPECT_EQ(w.WorkVertexCount, 186);
    auto quad = [&w](int i) {
        return std::array<int, 4>{int(w.A[i]), int(w.B[i]), int(w.C[i]), int(w.D[i])};
    };
    EXPECT_EQ(quad(1), (std::array<int, 4>{1, 3, 12, 2}));
    EXPECT_EQ(quad(88), (std::array<int, 4>{121, 113, 114, 121}));
    EXPECT_EQ(quad(91), (std::array<int, 4>{116, 117, 120, 121}));
    // Quad 88 gives one star facet and one face with two equal corners.
    EXPECT_EQ(Corners(r.s.FacePool[175]), (Face{121, 114, 121}));
    EXPECT_EQ(Corners(r.s.FacePool[176]), (Face{114, 113, 121}));
}

TEST(RoundMesh, ClosedWithInwardFacesAndUnusedEntries) {
    RoundStation r;
    r.Build();
    std::map<std::pair<int, int>, int> directed;
    std::set<int> used;
    int proper = 0;
    const Vector3 inside{0, 10, 0};
    for (int f = 1; f <= 182; ++f) {
        const Face c = Corners(r.s.FacePool[f]);
        if (!Proper(c)) continue;
        ++proper;
        for (int j = 0; j < 3; ++j) {
            ++directed[{c[j], c[(j + 1) % 3]}];
            used.insert(c[j]);
        }
        // (second - first) x (third - first) points into the stone.
        const Vector3 &a = r.V(c[0]), &b = r.V(c[1]), &d = r.V(c[2]);
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = d.x - a.x, vy = d.y - a.y, vz = d.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double cx = (a.x + b.x + d.x) / 3 - inside.x, cy = (a.y + b.y + d.y) / 3 - inside.y,
                     cz = (a.z + b.z + d.z) / 3 - inside.z;
        EXPECT_LT(nx * cx + ny * cy + nz * cz, 0) << "face " << f;
    }
    EXPECT_EQ(proper, 174);
    for (const auto& [edge, n] : directed) {
        EXPECT_EQ(n, 1) << edge.first << "-" << edge.second;
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    EXPECT_FALSE(used.count(122));
    for (int n = 0; n < 32; n += 2) {
        EXPECT_FALSE(used.count(26 + n)) << n;
        EXPECT_FALSE(used.count(58 + n)) << n;
    }
}

TEST(RoundMesh, AllowanceAndRatio) {
    // Allowance 0: the girdle is a plain band between y = 0 and y = Gd.
    {
        RoundStation r;
        r.st.stonemodel.CurrentGirdleAllowance = 0;
        r.Build();
        for (int n = 0; n < 32; ++n) {
            EXPECT_EQ(r.V(58 + n).y, 0) << n;
            EXPECT_NEAR(r.V(26 + n).y, 4.2, 1e-5) << n;
        }
    }
    // The L/W ratio moves only the markers 179..182.
    RoundStation a, b;
    b.st.stonemodel.Plans.AspectRatio[0] = 1.7;
    a.Build();
    b.Build();
    for (int i = 1; i <= 186; ++i) {
        const bool same = a.V(i).x == b.V(i).x && a.V(i).y == b.V(i).y && a.V(i).z == b.V(i).z;
        EXPECT_EQ(same, i < 179 || i > 182) << i;
    }
}
