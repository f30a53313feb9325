// The fancy and step-cut plan meshes: vertices of the worked examples, their quad tables, closed
// and outward meshes over a range of proportions, the edge cases of each shape, and the radiant's
// refusal of a taper angle without a tangent.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "base/numeric.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

using namespace viewer3d;

namespace {

constexpr int StoreLast = 4000;

struct Generator {
    int shape;
    const char* name;
    void (*Facets)(Station&);
    void (*Vertices)(Station&);
    int vertices, quads;
};

const Generator Generators[] = {
    {Shapes::Marquise, "marquise", MarquiseFacets, MarquiseVertices, 151, 161},
    {Shapes::Pear, "pear", PearFacets, PearVertices, 151, 126},
    {Shapes::Oval, "oval", OvalFacets, OvalVertices, 89, 91},
    {Shapes::Heart, "heart", HeartFacets, HeartVertices, 102, 103},
    {Shapes::Princess, "princess", PrincessFacets, PrincessVertices, 41, 61},
    {Shapes::Baguette, "baguette", BaguetteFacets, BaguetteVertices, 30, 29},
    {Shapes::Emerald, "emerald", EmeraldFacets, EmeraldVertices, 58, 59},
    {Shapes::Radiant, "radiant", RadiantFacets, RadiantVertices, 47, 67},
};

const Generator& Of(int shape) {
    for (const Generator& g : Generators)
        if (g.shape == shape) return g;
    throw std::logic_error("no generator");
}

// Plan 0 of the worked example (girdle 4.2, pavilion 41.2, crown 35, crown height 14.4) at
// diameter 100 in the side view, with the pools holding another, larger mesh.
struct MeshStation {
    TestStation ts;
    Station& st = *ts;
    Scene& s = st.display.Scene;
    PlanParameters& p = st.stonemodel.Plans;

    MeshStation() : ts(false) { PrepareScene(st); }
    MeshStation(int shape, double ratio) : MeshStation() { Reset(shape, ratio); }
    // A new plan; the pools hold another, larger mesh again.
    MeshStation& Reset(int shape, double ratio) {
        st.core.ViewFlag = 1;
        st.stonemodel.PlanSlot = 0;
        p = PlanParameters{};
        p.ShapeType[0] = static_cast<int16_t>(shape);
        p.Diameter[0] = 100;
        p.AspectRatio[0] = ratio;
        p.Girdle[0] = 4.2;
        p.BottomAngle[0] = 41.2;
        p.TopAngle[0] = 35;
        p.CrownHeight[0] = 14.4;
        p.TaperAngle[0] = 55;
        p.Corner[0] = 15;
        st.stonemodel.CurrentGirdleAllowance = 130;
        for (int i = 1; i <= StoreLast; ++i) {
            s.VertexPool[i] = {7, 7, 7};
            s.FacePool[i].cornerA = s.FacePool[i].cornerB = s.FacePool[i].cornerC = 9;
        }
        return *this;
    }
    void Build() {
        const Generator& g = Of(p.ShapeType[0]);
        g.Facets(st);
        g.Vertices(st);
    }
    const Vector3& V(int i) const { return s.VertexPool[i]; }
};

struct Xyz {
    double x, y, z;
};

using Face = std::array<int, 3>;
Face Corners(const MeshFace& f) { return {f.cornerA, f.cornerB, f.cornerC}; }
bool Proper(const Face& f) { return f[0] != f[1] && f[1] != f[2] && f[0] != f[2]; }

// The right-hand normal (second - first) x (third - first) of a face.
Xyz Normal(const Scene& s, const Face& f) {
    const Vector3 &a = s.VertexPool[f[0]], &b = s.VertexPool[f[1]], &c = s.VertexPool[f[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// Directed edges of the proper faces that are not matched by one edge the other way.
std::vector<std::pair<int, int>> UnpairedEdges(const Scene& s, int faces) {
    std::map<std::pair<int, int>, int> directed;
    for (int f = 1; f <= faces; ++f) {
        const Face c = Corners(s.FacePool[f]);
        if (!Proper(c)) continue;
        for (int j = 0; j < 3; ++j) ++directed[{c[j], c[(j + 1) % 3]}];
    }
    std::vector<std::pair<int, int>> unpaired;
    for (const auto& [edge, n] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (n != 1 || back == directed.end() || back->second != 1) unpaired.push_back(edge);
    }
    return unpaired;
}

// Six times the signed volume enclosed by the proper faces: positive when they face outward.
double SignedVolume(const Scene& s, int faces) {
    double v = 0;
    for (int f = 1; f <= faces; ++f) {
        const Face c = Corners(s.FacePool[f]);
        if (!Proper(c)) continue;
        const Vector3 &a = s.VertexPool[c[0]], &b = s.VertexPool[c[1]], &d = s.VertexPool[c[2]];
        v += a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x);
    }
    return v;
}

// Proper faces whose normal points toward the stone's axis, judged by the normal's component
// along the direction from the axis to the face. Table and culet faces point along the axis. A
// sliver over three neighbouring points of a girdle ring (no higher than a twentieth of its
// longest side, every corner within the girdle band) may point either way.
std::vector<int> InwardFaces(const Scene& s, int faces, double girdle) {
    std::vector<int> inward;
    for (int f = 1; f <= faces; ++f) {
        const Face c = Corners(s.FacePool[f]);
        if (!Proper(c)) continue;
        const Xyz n = Normal(s, c);
        const double twiceArea = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        double longest = 0, cx = 0, cz = 0;
        bool inBand = true;
        for (int j = 0; j < 3; ++j) {
            const Vector3 &a = s.VertexPool[c[j]], &b = s.VertexPool[c[(j + 1) % 3]];
            longest = std::max(longest, std::hypot(double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)));
            cx += a.x / 3, cz += a.z / 3;
            inBand = inBand && a.y >= -1e-4 && a.y <= girdle + 1e-4;
        }
        if (inBand && twiceArea / longest < longest / 20) continue;
        if (n.x * cx + n.z * cz < -1e-6 * twiceArea) inward.push_back(f);
    }
    return inward;
}

}  // namespace

TEST(FancyMeshes, VerticesOfTheWorkedExamples) {
    struct Golden {
        int shape;
        double ratio;
        int entry;
        const char* name;
        Xyz at;
    };
    const Golden cases[] = {
        {Shapes::Marquise, 2, 1, "C", {0, 47.972, 0}},
        {Shapes::Marquise, 2, 2, "P(0)", {-10.392, 38.874, -6.0}},
        {Shapes::Marquise, 2, 3, "P(1)", {0, 38.874, -20}},
        {Shapes::Marquise, 2, 9, "L(1)", {-49.790, 3.8, -7.240}},
        {Shapes::Marquise, 2, 24, "L(16)", {0, 4.2, -100}},
        {Shapes::Marquise, 2, 136, "S(0)", {-33.548, -11.52, -21.868}},
        {Shapes::Marquise, 2, 137, "S(1)", {-7.961, -10.8, -78.244}},
        {Shapes::Marquise, 2, 144, "T(0)", {-29.435, -14.4, 0}},
        {Shapes::Marquise, 2, 145, "T(1)", {-16.970, -14.4, -45.985}},
        {Shapes::Marquise, 2, 146, "T(2)", {0, -14.4, -71.738}},
        {Shapes::Pear, 1.5, 1, "C", {0, 47.972, 0}},
        {Shapes::Pear, 1.5, 2, "P(0)", {-9.239, 39.884, -3.827}},
        {Shapes::Pear, 1.5, 7, "P(5)", {0, 39.884, 20}},
        {Shapes::Pear, 1.5, 13, "L(4)", {-35.355, 4.2, -35.355}},
        {Shapes::Pear, 1.5, 17, "L(8)", {0, 4.2, -50}},
        {Shapes::Pear, 1.5, 26, "L(17)", {49.790, 3.8, 7.240}},
        {Shapes::Pear, 1.5, 41, "L(32)", {0, 4.2, 100}},
        {Shapes::Pear, 1.5, 105, "S(0)", {-35.604, -10.08, -14.748}},
        {Shapes::Pear, 1.5, 109, "S(4)", {35.604, -8.64, 31.604}},
        {Shapes::Pear, 1.5, 110, "S(5)", {8.539, -10.08, 78.797}},
        {Shapes::Pear, 1.5, 118, "T(5)", {16.970, -14.4, 45.985}},
        {Shapes::Pear, 1.5, 119, "T(6)", {0, -14.4, 70.4756}},
        {Shapes::Oval, 1.35, 1, "C", {0, 47.972, 0}},
        {Shapes::Oval, 1.35, 2, "P(0)", {-10, 39.217, -4.452}},
        {Shapes::Oval, 1.35, 3, "P(1)", {-4.781, 39.217, -13.5}},
        {Shapes::Oval, 1.35, 11, "L(1)", {-49.43, 3.4, -10.125}},
        {Shapes::Oval, 1.35, 14, "L(4)", {-37.89, 4.2, -44.0505}},  // -0.3263 x 135
        {Shapes::Oval, 1.35, 18, "L(8)", {0, 4.2, -67.5}},
        {Shapes::Oval, 1.35, 74, "S(0)", {-35.604, -10.08, -15.852}},
        {Shapes::Oval, 1.35, 75, "S(1)", {-18.406, -10.08, -51.978}},
        {Shapes::Oval, 1.35, 82, "T(0)", {-29.435, -14.4, 0}},
        {Shapes::Oval, 1.35, 83, "T(1)", {-21.626, -14.4, -31.720}},  // not -25.142
        {Shapes::Oval, 1.35, 84, "T(2)", {0, -14.4, -45.326}},
        {Shapes::Heart, 1, 1, "C", {0, 47.972, 0}},
        {Shapes::Heart, 1, 2, "P(0)", {0, 40.093, -7.472}},
        {Shapes::Heart, 1, 11, "L(0)", {0, 4.2, -37.361}},
        {Shapes::Heart, 1, 12, "L(1)", {-8.353, 3.4, -42.647}},
        {Shapes::Heart, 1, 19, "L(8)", {-48.207, 4.2, -4.785}},
        {Shapes::Heart, 1, 29, "L(18)", {0, 4.2, 55}},
        {Shapes::Heart, 1, 83, "S(0)", {0, -10.08, -31.708}},
        {Shapes::Heart, 1, 84, "S(1)", {-29.021, -10.8, -31.435}},
        {Shapes::Heart, 1, 92, "T(0)", {-10.579, -14.4, -26.451}},
        {Shapes::Heart, 1, 96, "T(4)", {0, -14.4, 32.378}},
    };
    MeshStation m;
    for (const Golden& c : cases) {
        m.Reset(c.shape, c.ratio);
        m.Build();
        const Vector3& v = m.V(c.entry);
        const std::string where = std::string(Of(c.shape).name) + " " + c.name;
        EXPECT_NEAR(v.x, c.at.x, 1e-3) << where;
        EXPECT_NEAR(v.y, c.at.y, 1e-3) << where;
        EXPECT_NEAR(v.z, c.at.z, 1e-3) << where;
    }
}

TEST(FancyMeshes, OutlineMeasuresOfTheWorkedExamples) {
    auto radius = [](const Vector3& v, double cx) { return std::hypot(v.x - cx, v.z); };
    auto degrees = [](double y, double x) { return std::atan2(y, x) / num::DegreeFactor; };
    // Marquise R 2: the -x arc has radius Ra = 125 about (75, 0) and half angle 53.1301; the
    // ring points 0..16 lie at equal steps of alpha / 16 on it.
    {
        MeshStation m(Shapes::Marquise, 2);
        m.Build();
        for (int k = 0; k <= 16; ++k) {
            EXPECT_NEAR(radius(m.V(8 + k), 75), 125, 1e-3) << k;
            EXPECT_NEAR(degrees(-m.V(8 + k).z, 75 - m.V(8 + k).x), 53.1301 * k / 16, 1e-3) << k;
        }
    }
    // Pear R 1.5: the +x arc has radius Rp = 125 about (-75, 0) and sweeps 53.1301 to the point.
    {
        MeshStation m(Shapes::Pear, 1.5);
        m.Build();
        for (int k = 16; k <= 32; ++k) EXPECT_NEAR(radius(m.V(9 + k), -75), 125, 1e-3) << k;
        EXPECT_NEAR(degrees(m.V(41).z, m.V(41).x + 75), 53.1301, 1e-3);
    }
    // Heart R 1: q 62.841 (the side arc's centre), rho 118.106, beta 19.907 where the arc leaves
    // the lobe (L(8)), gamma 37.947 the arc's sweep to the point, kappa 0.58869 the table's scale.
    {
        MeshStation m(Shapes::Heart, 1);
        m.Build();
        const PlanMeshWorkLists& w = m.st.stonemodel.PlanMeshWork;
        const double q = w.X[102];
        EXPECT_NEAR(q, 62.841, 1e-3);
        EXPECT_NEAR(w.Z[102], -45, 1e-9);
        const Vector3 &touch = m.V(19), &point = m.V(29);
        EXPECT_NEAR(std::hypot(point.x - q, point.z + 45), 118.106, 1e-3);
        EXPECT_NEAR(std::hypot(touch.x - q, touch.z + 45), 118.106, 1e-3);
        const double beta = degrees(touch.z + 45, q - touch.x), end = degrees(point.z + 45, q - point.x);
        EXPECT_NEAR(beta, 19.907, 1e-3);
        EXPECT_NEAR(end - beta, 37.947, 1e-3);
        EXPECT_NEAR(m.V(96).z / m.V(47 + 18).z, 0.58869, 1e-5);
    }
}

TEST(FancyMeshes, MarkersOfMarquiseAndHeartAreTheRoundsOfTheSamePlan) {
    MeshStation m, round;
    for (const int shape : {Shapes::Marquise, Shapes::Heart}) {
        m.Reset(shape, 1.6);
        m.Build();
        round.Reset(Shapes::Brilliant, 1.6);
        RoundFacets(round.st);
        RoundVertices(round.st);
        const PlanMeshWorkLists& w = m.st.stonemodel.PlanMeshWork;
        for (int i = 175; i <= 186; ++i) {
            EXPECT_EQ(static_cast<float>(w.X[i]), round.V(i).x) << Of(shape).name << " " << i;
            EXPECT_EQ(static_cast<float>(w.Y[i]), round.V(i).y) << Of(shape).name << " " << i;
            EXPECT_EQ(static_cast<float>(w.Z[i]), round.V(i).z) << Of(shape).name << " " << i;
        }
        // The count leaves them out of the store.
        EXPECT_EQ(m.V(175).x, 0);
    }
}

TEST(FancyMeshes, QuadTablesCountsAndStore) {
    struct Spot {
        int shape, quad;
        std::array<int, 4> corners;
    };
    const Spot spots[] = {
        {Shapes::Marquise, 1, {1, 2, 17, 3}},     {Shapes::Pear, 1, {1, 2, 13, 3}},
        {Shapes::Pear, 126, {1, 8, 9, 2}},        {Shapes::Oval, 1, {9, 1, 2, 10}},
        {Shapes::Heart, 1, {13, 2, 1, 3}},        {Shapes::Princess, 61, {41, 39, 37, 35}},
        {Shapes::Baguette, 29, {30, 29, 28, 27}}, {Shapes::Emerald, 59, {54, 53, 56, 55}},
        {Shapes::Radiant, 67, {21, 22, 14, 21}},
    };
    MeshStation m;
    for (const Spot& sp : spots) {
        m.Reset(sp.shape, 1.5);
        m.Build();
        const PlanMeshWorkLists& w = m.st.stonemodel.PlanMeshWork;
        const std::array<int, 4> got{int(w.A[sp.quad]), int(w.B[sp.quad]), int(w.C[sp.quad]),
                                     int(w.D[sp.quad])};
        EXPECT_EQ(got, sp.corners) << Of(sp.shape).name << " quad " << sp.quad;
    }
    for (const Generator& g : Generators) {
        m.Reset(g.shape, 1.5);
        m.Build();
        const PlanMeshWorkLists& w = m.st.stonemodel.PlanMeshWork;
        EXPECT_EQ(w.WorkVertexCount, g.vertices) << g.name;
        EXPECT_EQ(w.WorkQuadCount, g.quads) << g.name;
        // Every corner of a stored face is a stored vertex; the faces beyond are cleared, and so
        // are the vertices beyond the count.
        for (int f = 1; f <= 2 * g.quads; ++f)
            for (const int c : Corners(m.s.FacePool[f]))
                ASSERT_TRUE(c >= 1 && c <= g.vertices) << g.name << " face " << f;
        for (int f = 2 * g.quads + 1; f <= StoreLast; ++f)
            ASSERT_EQ(Corners(m.s.FacePool[f]), (Face{0, 0, 0})) << g.name << " face " << f;
        for (int i = g.vertices + 1; i <= StoreLast; ++i) ASSERT_EQ(m.V(i).y, 0) << g.name << " " << i;
    }
}

TEST(FancyMeshes, ClosedAndOutwardOverTheirRanges) {
    struct Proportions {
        double ratio, pavilion, crown, crownHeight, girdle, taper, corner;
    };
    // Brilliant-style shapes take the pavilion angle, the step cuts a pavilion depth in per cent;
    // the taper is the princess's tier slope, the baguette's narrow end and the radiant's angle.
    struct Range {
        int shape;
        std::vector<Proportions> rows;
    };
    const Range ranges[] = {
        {Shapes::Pear,
         {{1.2, 41.2, 35, 14.4, 4.2, 0, 0}, {1.7, 38, 30, 12, 2, 0, 0}, {2, 44, 40, 16, 6, 0, 0}}},
        {Shapes::Oval,
         {{1.35, 41.2, 35, 14.4, 4.2, 0, 0}, {1.1, 38, 30, 12, 2, 0, 0}, {1.8, 44, 40, 16, 6, 0, 0}}},
        {Shapes::Heart,
         {{1, 41.2, 35, 14.4, 4.2, 0, 0}, {0.75, 38, 30, 12, 2, 0, 0}, {1.4, 44, 40, 16, 6, 0, 0}}},
        {Shapes::Princess,
         {{1, 41, 18, 8, 2.5, 58, 0}, {1.3, 38, 25, 10, 2, 45, 0}, {1.1, 44, 35, 14, 4, 65, 0}}},
        {Shapes::Baguette,
         {{1.8, 45.3, 40, 13, 2, 100, 0}, {2.5, 40, 35, 10, 2, 70, 0}, {1.3, 50, 45, 15, 3, 85, 0}}},
        {Shapes::Emerald,
         {{1.5, 49.5, 40, 14.3, 2, 22.5, 0}, {1.2, 45, 35, 12, 2, 10, 0}, {2, 55, 45, 16, 3, 30, 0}}},
        {Shapes::Radiant,
         {{1.3, 40, 31, 10.9, 2.5, 55, 15}, {1, 45, 35, 12, 2, 50, 10}, {1.6, 50, 40, 14, 3, 60, 20}}},
    };
    MeshStation m;
    for (const Range& r : ranges) {
        for (const Proportions& pr : r.rows) {
            m.Reset(r.shape, pr.ratio);
            m.p.BottomAngle[0] = pr.pavilion;
            m.p.TopAngle[0] = static_cast<float>(pr.crown);
            m.p.CrownHeight[0] = pr.crownHeight;
            m.p.Girdle[0] = pr.girdle;
            m.p.TaperAngle[0] = pr.taper;
            m.p.Corner[0] = pr.corner;
            m.st.stonemodel.EmeraldParameters = {40, 30, 50, 40, 35, 25, 45, 40};
            m.Build();
            const int faces = 2 * Of(r.shape).quads;
            const std::string where = std::string(Of(r.shape).name) + " ratio " + std::to_string(pr.ratio);
            const auto unpaired = UnpairedEdges(m.s, faces);
            EXPECT_TRUE(unpaired.empty())
                << where << ": edge " << unpaired.front().first << "-" << unpaired.front().second << " and "
                << unpaired.size() - 1 << " more";
            EXPECT_GT(SignedVolume(m.s, faces), 0) << where;
            const auto inward = InwardFaces(m.s, faces, 0.01 * pr.girdle * 100);
            EXPECT_TRUE(inward.empty())
                << where << ": face " << inward.front() << " and " << inward.size() - 1 << " more";
        }
    }
}

TEST(FancyMeshes, MarquiseIndicesAndNormalsApartFromItsSlivers) {
    MeshStation m;
    for (const double ratio : {1.5, 2.0, 2.4}) {
        m.Reset(Shapes::Marquise, ratio);
        m.Build();
        EXPECT_GT(SignedVolume(m.s, 2 * 161), 0) << ratio;
        const auto inward = InwardFaces(m.s, 2 * 161, 4.2);
        EXPECT_TRUE(inward.empty()) << ratio << ": face " << inward.front();
    }
}
TEST(FancyMeshes, EdgeCasesOfTheStepCutsAndThePrincess) {
    MeshStation m;
    auto near = [](const Vector3& v, Xyz at) {
        return std::abs(v.x - at.x) < 1e-3 && std::abs(v.y - at.y) < 1e-3 && std::abs(v.z - at.z) < 1e-3;
    };
    // Princess at ratio 1: a quarter turn about the axis, (x, z) to (-z, x), maps the mesh onto
    // itself.
    m.Reset(Shapes::Princess, 1).Build();
    for (int i = 1; i <= 41; ++i) {
        bool found = false;
        for (int j = 1; j <= 41 && !found; ++j) found = near(m.V(j), {-m.V(i).z, m.V(i).y, m.V(i).x});
        EXPECT_TRUE(found) << "vertex " << i;
    }
    // Baguette, taper 100, W 100, ratio 1.8, girdle 2, depth 45.3 %, crown 40, crown height 13:
    // a rectangle, the keel at 2 + 45.3 from z = -40 to 40, the table inset by 13 / tan 40 =
    // 15.4928 at every corner.
    m.Reset(Shapes::Baguette, 1.8);
    m.p.TaperAngle[0] = 100, m.p.Girdle[0] = 2, m.p.BottomAngle[0] = 45.3, m.p.TopAngle[0] = 40;
    m.p.CrownHeight[0] = 13;
    m.Build();
    EXPECT_TRUE(near(m.V(1), {0, 47.3, -40}));
    EXPECT_TRUE(near(m.V(2), {0, 47.3, 40}));
    EXPECT_TRUE(near(m.V(11), {-50, 2, -90}));
    EXPECT_TRUE(near(m.V(13), {50, 2, 90}));
    EXPECT_TRUE(near(m.V(27), {-34.5072, -13, -74.5072}));
    EXPECT_TRUE(near(m.V(29), {34.5072, -13, 74.5072}));
    // Taper 0: the narrow end is a point, every vertex of it on the plane x = 0.
    m.p.TaperAngle[0] = 0;
    m.Build();
    for (const int i : {3, 6, 7, 10, 11, 14, 15, 18, 19, 22, 23, 26, 27, 30}) EXPECT_EQ(m.V(i).x, 0) << i;
    EXPECT_NEAR(m.V(12).x, -100, 1e-4);  // the wide end is 2 W

    // Emerald, W 100, ratio 1.5 (e 25), girdle 2, depth 49.5 %: B1 0 folds the octagon next to
    // the keel onto the points (0, y, -25) and (0, y, 25) at y = 2 + 49.5 x (1 - 30 / 100).
    m.Reset(Shapes::Emerald, 1.5);
    m.p.Girdle[0] = 2, m.p.BottomAngle[0] = 49.5, m.p.TaperAngle[0] = 22.5;
    m.st.stonemodel.EmeraldParameters = {0, 30, 50, 40, 35, 25, 45, 40};
    m.Build();
    const double back[8] = {-25, -25, 25, 25, 25, 25, -25, -25};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(near(m.V(3 + i), {0, 36.65, back[i]})) << 3 + i;
    // Crown angle 0: no table, its octagon folds onto (0, -14.4, -25) and (0, -14.4, 25).
    m.p.TopAngle[0] = 0;
    m.Build();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(near(m.V(51 + i), {0, -14.4, back[i]})) << 51 + i;
    // Corner 0: a plain rectangle, each octagon's corner points coincide in pairs.
    m.p.TopAngle[0] = 40, m.p.TaperAngle[0] = 0;
    m.Build();
    for (int first = 3; first <= 51; first += 8)
        for (const auto [a, b] : {std::pair{0, 1}, std::pair{2, 3}, std::pair{4, 5}, std::pair{6, 7}})
            EXPECT_TRUE(near(m.V(first + a), {m.V(first + b).x, m.V(first + b).y, m.V(first + b).z}))
                << first + a;

    // Radiant: crown angle 0 puts the table's edge points 42 and 46 at the centre; corner 0
    // makes the girdle and crown octagons' corner points coincide in pairs.
    m.Reset(Shapes::Radiant, 1.3);
    m.p.TopAngle[0] = 0;
    m.Build();
    EXPECT_TRUE(near(m.V(42), {0, -14.4, 0}));
    EXPECT_TRUE(near(m.V(46), {0, -14.4, 0}));
    m.p.TopAngle[0] = 35, m.p.Corner[0] = 0;
    m.Build();
    for (int first = 16; first <= 38; first += 2)
        EXPECT_TRUE(near(m.V(first), {m.V(first + 1).x, m.V(first + 1).y, m.V(first + 1).z})) << first;
}

TEST(FancyMeshes, DiameterZeroLeavesTheVertexStore) {
    MeshStation m;
    for (const Generator& g : Generators) {
        m.Reset(g.shape, 1.5);
        m.p.Diameter[0] = 0;
        PlanMeshWorkLists& w = m.st.stonemodel.PlanMeshWork;
        w.WorkVertexCount = 5;
        w.X[1] = 3;
        g.Vertices(m.st);
        EXPECT_EQ(w.WorkVertexCount, 5) << g.name;
        EXPECT_EQ(w.X[1], 3) << g.name;
        for (int i = 1; i <= StoreLast; ++i) ASSERT_EQ(m.V(i).x, 7) << g.name << " " << i;
    }
}

TEST(RadiantMesh, TaperWithoutATangentKeepsTheLastMesh) {
    MeshStation m(Shapes::Brilliant, 1);
    RoundFacets(m.st);
    RoundVertices(m.st);
    std::vector<Vector3> vertices(StoreLast + 1);
    for (int i = 1; i <= StoreLast; ++i) vertices[i] = m.V(i);
    std::vector<Face> faces;
    for (int f = 1; f <= StoreLast; ++f) faces.push_back(Corners(m.s.FacePool[f]));
    auto unchanged = [&] {
        for (int i = 1; i <= StoreLast; ++i)
            if (m.V(i).x != vertices[i].x || m.V(i).y != vertices[i].y || m.V(i).z != vertices[i].z)
                return false;
        for (int f = 1; f <= StoreLast; ++f)
            if (Corners(m.s.FacePool[f]) != faces[f - 1]) return false;
        return true;
    };
    const auto& told = m.ts.Prompts().History;
    m.p.ShapeType[0] = Shapes::Radiant;
    m.p.BottomAngle[0] = 40;
    for (const double taper : {5.0, 0.0, 185.0}) {
        m.p.TaperAngle[0] = taper;
        for (int redraw = 0; redraw < 2; ++redraw) {
            RadiantFacets(m.st);
            RadiantVertices(m.st);
            EXPECT_TRUE(unchanged()) << taper;
        }
    }
    for (int i = 1; i <= StoreLast; ++i)
        ASSERT_TRUE(std::isfinite(m.V(i).x) && std::isfinite(m.V(i).y) && std::isfinite(m.V(i).z));
    // One note for each refused value, however often the overlay asks again.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[0].Text.contains("taper angle of 5")) << told[0].Text.toStdString();
    EXPECT_TRUE(told[1].Text.contains("taper angle of 0")) << told[1].Text.toStdString();
    // A taper that has tangents builds the radiant; a refusal after it is told again.
    m.p.TaperAngle[0] = 55;
    RadiantFacets(m.st);
    RadiantVertices(m.st);
    EXPECT_FALSE(unchanged());
    EXPECT_EQ(UnpairedEdges(m.s, 2 * 67).size(), 0u);
    m.p.TaperAngle[0] = 5;
    RadiantVertices(m.st);
    EXPECT_EQ(told.size(), 4u);
}

TEST(UnusedMeshes, TriangleSlabAndPlainBaguette) {
    struct Case {
        const char* name;
        int shape;
        void (*Facets)(Station&);
        void (*Vertices)(Station&);
        int vertices, quads;
    };
    const Case cases[] = {
        {"triangle", Shapes::Triangle, TriangleFacets, TriangleVertices, 22, 22},
        {"girdle slab", Shapes::Baguette, GirdleSlabFacets, GirdleSlabVertices, 8, 6},
        {"plain baguette", Shapes::Baguette, PlainBaguetteFacets, PlainBaguetteVertices, 30, 29},
    };
    MeshStation m;
    for (const Case& c : cases) {
        m.Reset(c.shape, 1.2);
        m.p.BottomAngle[0] = 45;
        c.Facets(m.st);
        c.Vertices(m.st);
        const PlanMeshWorkLists& w = m.st.stonemodel.PlanMeshWork;
        EXPECT_EQ(w.WorkVertexCount, c.vertices) << c.name;
        EXPECT_EQ(w.WorkQuadCount, c.quads) << c.name;
        EXPECT_TRUE(UnpairedEdges(m.s, 2 * c.quads).empty()) << c.name;
        EXPECT_NE(SignedVolume(m.s, 2 * c.quads), 0) << c.name;
    }
    // The plain baguette: the baguette's quads over a rectangle whose keel lies 0.5 W tan(45)
    // = 50 below the girdle at both ends; the crown steps' insets are 0.157, 0.326 and 0.5 of
    // 2 x 14.4 / tan 35 = 41.1306.
    m.Reset(Shapes::Baguette, 1.2);
    m.p.BottomAngle[0] = 45;
    PlainBaguetteFacets(m.st);
    PlainBaguetteVertices(m.st);
    std::vector<Face> plain;
    for (int f = 1; f <= 58; ++f) plain.push_back(Corners(m.s.FacePool[f]));
    EXPECT_NEAR(m.V(1).y, 54.2, 1e-4);
    EXPECT_NEAR(m.V(2).y, 54.2, 1e-4);
    EXPECT_NEAR(m.V(1).z, -10, 1e-4);
    EXPECT_NEAR(m.V(19).x, -50 + 0.157 * 41.1306, 1e-3);
    EXPECT_NEAR(m.V(23).x, -50 + 0.326 * 41.1306, 1e-3);
    EXPECT_NEAR(m.V(27).x, -50 + 0.5 * 41.1306, 1e-3);
    BaguetteFacets(m.st);
    for (int f = 1; f <= 58; ++f) EXPECT_EQ(Corners(m.s.FacePool[f]), plain[f - 1]) << f;
}
