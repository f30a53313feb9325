#include <gtest/gtest.h>

#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <tuple>

#include "core/core_services.h"
#include "core/station.h"
#include "mapping3d/shape_generators.h"
#include "mapping3d/shape_object.h"
#include "test_support.h"
#include "core/commands/commands_services.h"

namespace {

// The proportions a shape key gives the current plan, handed to the shape as the fitting
// window hands a plan over.
void ApplyShapeKey(Station& st, int code, clsPreDefObject& s) {
    st.definitions.GeneralSettings[33] = 1;  // fancy keys allowed
    HandleShortcutKey(st, static_cast<int16_t>(code), 0, true);
    const auto& p = st.stonemodel.Plans;
    const auto k = static_cast<size_t>(st.stonemodel.PlanSlot);
    s.SetShapeType(p.ShapeType[k]);
    s.Setnnn1(static_cast<int16_t>(k));
    s.SetAspectRatio(static_cast<float>(p.AspectRatio[k]));
    s.SetTopAngle(p.TopAngle[k]);
    s.SetBottomAngle(static_cast<float>(p.BottomAngle[k]));
    s.SetGirdle(static_cast<float>(p.Girdle[k]));
    s.SetCrownHeight(static_cast<float>(p.CrownHeight[k]));
    s.SetTaperAngle(static_cast<float>(p.TaperAngle[k]));
    s.SetCorner(static_cast<float>(p.Corner[k]));
}

void SetProportions(clsPreDefObject& s, int type, float ratio, float crown = 34, float pavilion = 41,
                    float taper = 0, float corner = 0) {
    s.SetShapeType(static_cast<int16_t>(type));
    s.SetAspectRatio(ratio);
    s.SetTopAngle(crown);
    s.SetBottomAngle(pavilion);
    s.SetGirdle(3);
    s.SetCrownHeight(15);
    s.SetTaperAngle(taper);
    s.SetCorner(corner);
}

struct Counts {
    int Type, Key, Vertices, Facets, Polygons, Skeleton, Girdle;
    bool Circular;
};

// Facets are those the corner lists name; Polygons adds the table or the directly built ones.
const Counts CountTable[] = {
    {3, 114, 120, 123, 124, 120, 48, false}, {5, 116, 100, 103, 103, 100, 18, false},
    {2, 113, 151, 158, 159, 55, 16, false},  {6, 117, 41, 61, 61, 41, 4, false},
    {7, 118, 30, 29, 29, 30, 4, false},      {8, 119, 58, 59, 59, 58, 8, false},
    {10, 121, 47, 56, 61, 47, 8, false},     {12, 123, 32, 40, 40, 32, 4, true},
};

void ExpectSound(const clsPreDefObject& s, const Counts& c, const std::string& what) {
    EXPECT_EQ(s.Polygons().size(), static_cast<size_t>(c.Polygons)) << what;
    EXPECT_EQ(s.SkeletonPoints().size(), static_cast<size_t>(c.Skeleton)) << what;
    ASSERT_NE(s.GirdlePoly(), nullptr) << what;
    EXPECT_EQ(s.GirdlePoly()->Count(), c.Girdle) << what;
    EXPECT_EQ(s.Circular(), c.Circular) << what;
    const ShapeStores& st = s.Stores();
    int badCorners = 0, notFinite = 0;
    for (int n = 1; n <= c.Facets; ++n) {
        for (int v : {st.Corner1[n], st.Corner2[n], st.Corner3[n]}) badCorners += v < 1 || v > c.Vertices;
        badCorners += st.Corner4[n] < 0 || st.Corner4[n] > c.Vertices;
    }
    EXPECT_EQ(badCorners, 0) << what;
    // Nothing is named beyond the last facet.
    EXPECT_EQ(st.Corner1[c.Facets + 1], 0) << what;
    for (const clsPolygon& f : s.Polygons())
        for (const auto& p : f.Points())
            notFinite += !std::isfinite(p->X) || !std::isfinite(p->Y) || !std::isfinite(p->z);
    for (const auto& p : s.SkeletonPoints()) notFinite += !std::isfinite(p->X) || !std::isfinite(p->Y);
    for (int n = 1; n <= c.Vertices; ++n) notFinite += !std::isfinite(st.X[n]) || !std::isfinite(st.Y[n]);
    EXPECT_EQ(notFinite, 0) << what;
    EXPECT_TRUE(std::isfinite(s.Height())) << what;
}

// Edges of the facets that are not shared by exactly two facets; edges of a repeated point are
// not edges. 0 for a closed solid.
int OpenEdges(const clsPreDefObject& s) {
    using Corner = std::tuple<float, float, float>;
    std::map<std::pair<Corner, Corner>, int> edges;
    for (const clsPolygon& f : s.Polygons()) {
        const auto& pts = f.Points();
        for (size_t i = 0; i < pts.size(); ++i) {
            const auto& p = pts[i];
            const auto& q = pts[(i + 1) % pts.size()];
            Corner a{p->X, p->Y, p->z}, b{q->X, q->Y, q->z};
            if (a == b) continue;
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
    }
    int open = 0;
    for (const auto& e : edges) open += e.second != 2;
    return open;
}

bool SameStores(const ShapeStores& a, const ShapeStores& b) {
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Corner1 == b.Corner1 && a.Corner4 == b.Corner4;
}

}  // namespace

TEST(ShapeGenerators, CountsWithTheShapeKeysAndInRangeProportions) {
    for (const Counts& c : CountTable) {
        TestStation ts;
        clsPreDefObject s(&*ts);
        ApplyShapeKey(*ts, c.Key, s);
        ASSERT_EQ(s.ShapeType(), c.Type) << "key " << c.Key;
        ASSERT_TRUE(s.CreateShape()) << s.StatusText().toStdString();
        ExpectSound(s, c, "key " + std::to_string(c.Key));

        ts->stonemodel.Plans.TaperAngle.fill(20);  // the radiant's taper comes from its plan
        for (float ratio : {1.0f, 1.25f, 1.5f, 2.0f})
            for (float crown : {25.0f, 34.5f, 40.0f})
                for (float pavilion : {39.0f, 42.5f}) {
                    clsPreDefObject t(&*ts);
                    SetProportions(t, c.Type, ratio, crown, pavilion, 20, 10);
                    const std::string what = std::to_string(c.Type) + " " + std::to_string(ratio) + " " +
                                             std::to_string(crown) + " " + std::to_string(pavilion);
                    ASSERT_TRUE(t.CreateShape()) << what << t.StatusText().toStdString();
                    ExpectSound(t, c, what);
                }
    }
}

TEST(ShapeGenerators, FancyHeightIsGirdlePlusCuletDepthPlusTable) {
    // Ratio 1.3: L = 65. Girdle 3 % and crown 15 % of L are 1.95 + 9.75 = 11.7; the culet lies
    // 0.5 L tan(pavilion) below the girdle. The marquise takes 41.5 degrees as it is
    // (tan 41.5 = 0.8847253: 28.753571), the pear and heart round it to 42 (tan 42 = 0.9004040:
    // 29.263131).
    struct Case {
        int type;
        double height;
    } cases[] = {{2, 11.7 + 28.753571}, {3, 11.7 + 29.263131}, {5, 11.7 + 29.263131}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        clsPreDefObject s;
        SetProportions(s, c.type, 1.3f, 34, 41.5f);
        ASSERT_TRUE(s.CreateShape());
        ASSERT_EQ(s.MaxRadius(), 65);
        EXPECT_NEAR(s.Height(), c.height, 1e-4);
        // The culet lies that far below the table: 9.75 below the girdle's plane.
        EXPECT_NEAR(s.Stores().Y[1] + 9.75, c.height, 1e-4);
    }
}

TEST(Pear, RoundPearHasTenDegreePointArcs) {
    clsPreDefObject s;
    SetProportions(s, 3, 1);
    ASSERT_TRUE(s.CreateShape());
    // V = u = 25, U = 10: vertex 40 at d = 15 x 10 / 16 = 9.375 -> 9 degrees lies on the round
    // end's circle (turned half round).
    EXPECT_NEAR(s.Stores().X[40], -25 * std::cos(9 * M_PI / 180), 1e-4);
    EXPECT_EQ(s.Stores().Z[40], -static_cast<int>(std::nearbyint(25 * std::sin(9 * M_PI / 180))));
    // The tip at z = W - u = 25.
    EXPECT_EQ(s.Stores().Z[41], -25);
    EXPECT_NEAR(s.Stores().X[41], 0, 1e-9);
}

TEST(Pear, CrownAngleFactorIsUnroundedWhileTheTangentRounds) {
    clsPreDefObject a, b;
    SetProportions(a, 3, 1.5f, 34.5f);
    SetProportions(b, 3, 1.5f, 34);
    ASSERT_TRUE(a.CreateShape());
    ASSERT_TRUE(b.CreateShape());
    // tan 34.5 acts as tan 34: the crown and table points that use only tan a agree.
    for (int n : {105, 106, 113, 114}) EXPECT_EQ(a.Stores().X[n], b.Stores().X[n]) << n;
    // Vertex 110's factors (a - 34.5) are 0 at 34.5, not at 34.
    EXPECT_NE(a.Stores().X[110], b.Stores().X[110]);
    const double L = 75, W = 112.5, u = 37.5, V = W * W / L + u - W, Q = 0.15 * L;
    const double U = std::atan((W - u) / (V - u)) * 180 / M_PI;  // 53.13: 13 U / 16 -> 43
    ASSERT_EQ(std::nearbyint(13 * U / 16), 43);
    const double r = V - 0.5 * Q / std::tan(34 * M_PI / 180);
    EXPECT_NEAR(a.Stores().X[110], -(u - V + r * std::cos(43 * M_PI / 180)), 1e-4);
    // (A - 1.5) is 0 as well: z = r sin 43, stored whole, turned.
    EXPECT_EQ(a.Stores().Z[110], -static_cast<int>(std::nearbyint(r * std::sin(43 * M_PI / 180))));
}

TEST(Heart, RoundHeartCentresCleftAndSpans) {
    clsPreDefObject s;
    SetProportions(s, 5, 1);
    ASSERT_TRUE(s.CreateShape());
    const ShapeStores& v = s.Stores();
    EXPECT_NEAR(v.X[102], 31.42, 0.01);  // the side arc's centre B (not turned)
    EXPECT_NEAR(v.X[11], 0, 0.05);       // the cleft
    double minX = 1e9, maxX = -1e9;
    int minZ = 1 << 20, maxZ = -(1 << 20);
    for (int n = 11; n <= 46; ++n) {
        minX = std::min(minX, v.X[n]);
        maxX = std::max(maxX, v.X[n]);
        minZ = std::min<int>(minZ, v.Z[n]);
        maxZ = std::max<int>(maxZ, v.Z[n]);
    }
    EXPECT_NEAR(maxX - minX, 50, 0.01);
    // z is stored whole: the lobe and point centres at -7.5 and -22.5 round to -8 and -22.
    EXPECT_NEAR(maxZ - minZ, 50, 1);
    // The point lies on the centre line, at positive construction z (negative once turned).
    EXPECT_NEAR(v.X[29], 0, 1e-9);
    EXPECT_EQ(v.Z[29], minZ);
}

TEST(Heart, NoPositiveDiscriminantCollapsesTheSideArc) {
    for (float ratio : {0.3f, 0.5f}) {
        clsPreDefObject s;
        SetProportions(s, 5, ratio);
        ASSERT_TRUE(s.CreateShape());
        const ShapeStores& v = s.Stores();
        EXPECT_EQ(v.X[102], 0) << ratio;  // B = 0, and so delta = 0
        for (int n = 21; n <= 29; ++n) {
            EXPECT_EQ(v.X[n], v.X[20]) << ratio << " " << n;
            EXPECT_EQ(v.Z[n], v.Z[20]) << ratio << " " << n;
        }
        ExpectSound(s, CountTable[1], "heart " + std::to_string(ratio));
    }
}

TEST(Marquise, RoundMarquiseIsACircleAndSlot79LiftsTheBand) {
    TestStation ts;
    for (double slot79 : {0.0, 100.0}) {
        ts->definitions.GeneralSettings[79] = slot79;
        clsPreDefObject s(&*ts);
        SetProportions(s, 2, 1);
        ASSERT_TRUE(s.CreateShape());
        const ShapeStores& v = s.Stores();
        const double T = 0.01 * 3 * 50;
        for (int n = 8; n <= 71; ++n) {
            // rho = 25, theta = 90: every outline point lies on the circle of radius 25 (z whole).
            EXPECT_NEAR(std::hypot(v.X[n], v.Z[n]), 25, 0.5) << n;
            EXPECT_NEAR(v.Y[n], slot79 == 100 ? 0 : T, 1e-12) << n;
        }
        // The tips on the z axis.
        EXPECT_EQ(v.Z[24], 25);
        EXPECT_EQ(v.Z[56], -25);
    }
}

TEST(Marquise, SkeletonSharesTheGirdlePointsAndAnglesStayUnrounded) {
    clsPreDefObject a, b;
    SetProportions(a, 2, 2, 34.5f);
    SetProportions(b, 2, 2, 34);
    ASSERT_TRUE(a.CreateShape());
    ASSERT_TRUE(b.CreateShape());
    ASSERT_EQ(a.SkeletonPoints().size(), 55u);
    // The last sixteen skeleton points are the girdle polygon's own point objects.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.SkeletonPoints()[39 + i], a.GirdlePoly()->Points()[i]) << i;
    // The first skeleton points are vertices 1..8, then 13.
    EXPECT_FLOAT_EQ(a.SkeletonPoints()[8]->X, static_cast<float>(a.Stores().X[13]));
    // tan 34.5 is taken as it stands: the table edge differs from the 34-degree build.
    EXPECT_NE(a.Stores().X[144], b.Stores().X[144]);
    const double L = 100, Q = 0.15 * L;
    EXPECT_NEAR(a.Stores().X[144], 0.5 * L - Q / std::tan(34.5 * M_PI / 180), 1e-9);
}

TEST(ShapeGenerators, ProportionsTheFormulasCannotTakeAreRefusedAndTheLastSolidStays) {
    const struct {
        int type;
        float ratio, crown;
        bool ok;
    } cases[] = {
        // Pear divides by tan a, tan(a - 2) and tan(a - 9), each on whole degrees.
        {3, 0, 34, false},
        {3, -1, 34, false},
        {3, 1.5f, 0, false},
        {3, 1.5f, 2, false},
        {3, 1.5f, 9.4f, false},
        {3, 1.5f, 8.5f, false},
        {3, 1.5f, 189, false},
        {3, 1.5f, 5, true},
        // Heart only by tan a.
        {5, 0, 34, false},
        {5, 1, 0.4f, false},
        {5, 1, 2, true},
        {5, 1, 9, true},
        // Marquise by tan a, tan(a - 2), tan(a - 8), of unrounded degrees.
        {2, 0, 34, false},
        {2, 2, 0, false},
        {2, 2, 2, false},
        {2, 2, 8, false},
        {2, 2, 188, false},
        {2, 2, 0.4f, true},
        {2, 2, 8.5f, true},
        // Princess: t(a), t(a + 5), t(a - 5), t(a + 10).
        {6, 0, 34, false},
        {6, 1, 0, false},
        {6, 1, 5, false},
        {6, 1, -5, false},
        {6, 1, -10, false},
        {6, 1, 4.6f, false},
        {6, 1, 175, false},
        {6, 1, 34.5f, true},
        {6, 1, 10, true},
        // Baguette and emerald: t(a) only.
        {7, 0, 34, false},
        {7, 1.8f, 0, false},
        {7, 1.8f, 0.4f, false},
        {7, 1.8f, 5, true},
        {8, -0.5f, 34, false},
        {8, 1.5f, 0, false},
        {8, 1.5f, 180, false},
        {8, 1.5f, 5, true},
    };
    for (const auto& c : cases) {
        clsPreDefObject s;
        SetProportions(s, c.type, 1.5f);
        ASSERT_TRUE(s.CreateShape());
        const ShapeStores good = s.Stores();
        const size_t polygons = s.Polygons().size();
        const float height = s.Height();
        SetProportions(s, c.type, c.ratio, c.crown);
        const std::string what =
            std::to_string(c.type) + " " + std::to_string(c.ratio) + " " + std::to_string(c.crown);
        EXPECT_EQ(s.CreateShape(), c.ok) << what;
        if (!c.ok) {
            EXPECT_FALSE(s.StatusText().isEmpty()) << what;
            EXPECT_EQ(s.Polygons().size(), polygons) << what;
            EXPECT_EQ(s.Height(), height) << what;
            EXPECT_TRUE(SameStores(s.Stores(), good)) << what;
        } else {
            for (const auto& p : s.SkeletonPoints())
                EXPECT_TRUE(std::isfinite(p->X) && std::isfinite(p->Y)) << what;
        }
    }
}

TEST(ShapeGenerators, FacetTablesCloseTheSolid) {
    // A corner mistyped in a facet table leaves edges that only one facet has. The marquise's
    // table lets some of its lower crown and pavilion facets overlap, and the p001's pavilion
    // meets its girdle band along the arc at different points, so neither is closed.
    const struct {
        int type;
        float ratio, taper;
    } cases[] = {{3, 1.25f, 0}, {3, 1.5f, 0},  {3, 2, 0},      {5, 1, 0},     {5, 1.5f, 0},
                 {6, 1, 58},    {6, 1.3f, 40}, {7, 1.8f, 100}, {7, 1.8f, 60}, {8, 1.5f, 22.5f}};
    for (const auto& c : cases) {
        clsPreDefObject s;
        SetProportions(s, c.type, c.ratio, 34, 41, c.taper);
        ASSERT_TRUE(s.CreateShape());
        EXPECT_EQ(OpenEdges(s), 0) << c.type << " " << c.ratio << " " << c.taper;
    }
}

TEST(ShapeGenerators, WholeNumberZOnStoring) {
    clsPreDefObject s;
    ShapeFrame f(s);
    const struct {
        double z;
        int stored;
    } cases[] = {{17.5, 18}, {16.5, 16}, {-17.5, -18}, {-16.5, -16}, {16.49, 16}, {0.5, 0}};
    for (const auto& c : cases) {
        f.SetVertex(1, 0.25, -0.75, c.z);
        EXPECT_EQ(f.Z(1), c.stored) << c.z;
        EXPECT_EQ(f.X(1), 0.25);  // X and Y keep their fractions
        EXPECT_EQ(f.Y(1), -0.75);
    }
}

TEST(Princess, SquareGirdleTurnedAndItsHeight) {
    clsPreDefObject s;
    SetProportions(s, 6, 1, 34, 41, 58);
    ASSERT_TRUE(s.CreateShape());
    const ShapeStores& v = s.Stores();
    // Vertex 10 (-25, o, 25) before the negation.
    EXPECT_EQ(v.X[10], 25);
    EXPECT_EQ(v.Z[10], -25);
    EXPECT_EQ(v.Y[10], 1.5);
    for (const auto& p : s.GirdlePoly()->Points()) {
        EXPECT_EQ(std::abs(p->X), 25);
        EXPECT_EQ(std::abs(p->z), 25);
        EXPECT_EQ(p->Y, 0);
    }
    // The skeleton carries the negated vertices in order.
    for (int n = 1; n <= 41; ++n) {
        EXPECT_FLOAT_EQ(s.SkeletonPoints()[n - 1]->X, static_cast<float>(v.X[n])) << n;
        EXPECT_EQ(s.SkeletonPoints()[n - 1]->z, v.Z[n]) << n;
    }
    // o + P + Q with P = 0.5 sqrt 2 L tan 41.
    const double P = 0.5 * std::sqrt(2.0) * 50 * std::tan(41 * M_PI / 180);
    EXPECT_NEAR(P, 30.734, 1e-3);
    EXPECT_NEAR(s.Height(), 1.5 + P + 7.5, 1e-4);
    EXPECT_NEAR(v.Y[1] - v.Y[41], s.Height(), 1e-4);
}

TEST(StepCuts, CrownAngleGoesToWholeDegreesBeforeItsTangent) {
    for (int type : {6, 7, 8}) {
        clsPreDefObject a, b;
        SetProportions(a, type, 1.5f, 34.5f, 41, 20);
        SetProportions(b, type, 1.5f, 34, 41, 20);
        ASSERT_TRUE(a.CreateShape());
        ASSERT_TRUE(b.CreateShape());
        if (type == 6) {
            // The table corners use t(a) only; the crown ring uses t(a +- 5), where 39.5 and 29.5
            // go to 40 and 30.
            for (int n : {35, 37, 39, 41}) EXPECT_EQ(a.Stores().X[n], b.Stores().X[n]) << n;
            EXPECT_NE(a.Stores().X[26], b.Stores().X[26]);
        } else {
            EXPECT_TRUE(SameStores(a.Stores(), b.Stores())) << type;
        }
    }
    // The princess's y18 takes the pavilion angle as it stands, t(b) rounds it.
    clsPreDefObject p, q;
    SetProportions(p, 6, 1, 34, 41.4f, 58);
    SetProportions(q, 6, 1, 34, 41, 58);
    ASSERT_TRUE(p.CreateShape());
    ASSERT_TRUE(q.CreateShape());
    EXPECT_EQ(p.Stores().Y[1], q.Stores().Y[1]);
    EXPECT_NEAR(p.Stores().Y[18] - q.Stores().Y[18], -0.07 * 50 * 0.1 * 0.4, 1e-4);
}

TEST(Baguette, DepthTaperAndEnds) {
    // Pavilion depth 41.5 % goes to 42 %; taper 100 gives a rectangle with a level keel.
    clsPreDefObject s;
    SetProportions(s, 7, 1.8f, 40, 41.5f, 100);
    ASSERT_TRUE(s.CreateShape());
    const ShapeStores& v = s.Stores();
    const double L = 90, o = 0.03 * L, Q = 0.15 * L;
    EXPECT_NEAR(v.Y[1], o + 0.42 * L, 1e-9);
    EXPECT_EQ(v.Y[1], v.Y[2]);
    EXPECT_EQ(v.Z[1], 36);  // nint(-0.5 (W - L)), negated
    EXPECT_EQ(v.Z[2], -36);
    EXPECT_NEAR(s.Height(), o + 0.42 * L + Q, 1e-4);
    for (int n : {11, 12}) EXPECT_NEAR(v.X[n], 0.5 * L, 1e-9) << n;

    // Taper 20: the wide end 2 L / 1.2, the narrow one a fifth of it; the height is taken at the
    // narrow end, which is shallower.
    SetProportions(s, 7, 1.8f, 40, 41.5f, 20);
    ASSERT_TRUE(s.CreateShape());
    const double B = 2 * L / 1.2, D = B / 5;
    EXPECT_NEAR(2 * v.X[12], B, 1e-9);
    EXPECT_NEAR(2 * v.X[11], D, 1e-9);
    EXPECT_LT(v.Y[1], v.Y[2]);
    EXPECT_NEAR(s.Height(), v.Y[1] + Q, 1e-4);
    // A taper of -100 is refused and leaves the solid.
    const ShapeStores good = s.Stores();
    s.SetTaperAngle(-100);
    EXPECT_FALSE(s.CreateShape());
    EXPECT_FALSE(s.StatusText().isEmpty());
    EXPECT_TRUE(SameStores(s.Stores(), good));
    EXPECT_EQ(s.Polygons().size(), 29u);
}

TEST(Emerald, NoCornerCutGivesSquareCorners) {
    clsPreDefObject s;
    SetProportions(s, 8, 1.5f, 40, 49.5f, 0);
    ASSERT_TRUE(s.CreateShape());
    const ShapeStores& v = s.Stores();
    // Every ring's end and side point coincide, pairwise round the ring.
    for (int ring : {3, 11, 19, 27, 35, 43, 51})
        for (int i = 0; i < 8; i += 2) {
            EXPECT_EQ(v.X[ring + i], v.X[ring + i + 1]) << ring + i;
            EXPECT_EQ(v.Z[ring + i], v.Z[ring + i + 1]) << ring + i;
        }
    // Girdle corners at (+-L/2, +-W/2); the corner facets of the girdle band have no width.
    for (const auto& p : s.GirdlePoly()->Points()) {
        EXPECT_NEAR(std::abs(p->X), 37.5, 1e-6);
        EXPECT_EQ(std::abs(p->z), 56);  // nint(56.25)
    }
    const double L = 75;
    EXPECT_NEAR(s.Height(), 0.03 * L + 0.495 * L + 0.15 * L, 1e-4);
    // With a cut of 20 % the girdle's end point lies 0.2 L in from the corner.
    SetProportions(s, 8, 1.5f, 40, 49.5f, 20);
    ASSERT_TRUE(s.CreateShape());
    EXPECT_NEAR(v.X[27], 37.5 - 15, 1e-9);
    EXPECT_EQ(v.Z[28], -(-56 + 15));
}

namespace {

// A radiant of plan `plan` in a station whose four plans hold tapers 30, 30, 40, 30 and
// corners 7.
clsPreDefObject Radiant(Station& st, int plan, float ratio = 1.3f, float crown = 31, float corner = 15) {
    auto& p = st.stonemodel.Plans;
    for (int k = 0; k < PlanSlots; ++k) {
        p.TaperAngle[static_cast<size_t>(k)] = k == 2 ? 40 : 30;
        p.Corner[static_cast<size_t>(k)] = 7;
    }
    clsPreDefObject s(&st);
    SetProportions(s, 10, ratio, crown, 40, 0, corner);
    s.Setnnn1(static_cast<int16_t>(plan));
    return s;
}

}  // namespace

TEST(Radiant, StoresItsCornerInItsPlanAndReadsThatPlansTaper) {
    TestStation ts;
    auto& plans = ts->stonemodel.Plans;
    clsPreDefObject s = Radiant(*ts, 2);
    ASSERT_TRUE(s.CreateShape()) << s.StatusText().toStdString();
    for (int k = 0; k < PlanSlots; ++k) EXPECT_EQ(plans.Corner[static_cast<size_t>(k)], k == 2 ? 15 : 7) << k;
    EXPECT_FALSE(s.Circular());
    // Vertex 5 from the taper of plan 2 (40 degrees), z negated and X kept.
    const double L = 65, P = 0.4 * L;
    EXPECT_NEAR(s.Stores().X[5], -(0.5 * L - 0.42 * P / std::tan(40 * M_PI / 180)), 1e-9);
    EXPECT_EQ(s.Stores().Z[4],
              static_cast<int>(std::nearbyint(0.5 * 1.3 * L - 0.42 * P / std::tan(35 * M_PI / 180))));
    // Vertex 16 at (C - L/2, o, -W/2) with C = 0.15 L, z negated.
    EXPECT_NEAR(s.Stores().X[16], 0.15 * L - 0.5 * L, 1e-9);
    EXPECT_EQ(s.Stores().Z[16], 42);  // nint(42.25)
    EXPECT_NEAR(s.Height(), 0.03 * L + P + 0.15 * L, 1e-4);

    // A zero length stops after the corner is stored: no vertex, no skeleton, height kept.
    QTemporaryDir dir;
    const QString file = dir.filePath("flat.shp");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"S1\",10\r\n\"S2\",0,1.3,31,40,3,15,11\r\n");
    f.close();
    clsPreDefObject flat = Radiant(*ts, 1);
    const float height = flat.Height();
    ASSERT_TRUE(flat.LoadFromFile(file)) << flat.StatusText().toStdString();
    EXPECT_EQ(plans.Corner[1], 11);
    EXPECT_TRUE(flat.SkeletonPoints().empty());
    EXPECT_EQ(flat.Height(), height);
    EXPECT_EQ(flat.Polygons().size(), 61u);
}

TEST(Radiant, TableCornerAndUnroundedCrownAngle) {
    TestStation ts;
    // Crown angle 0: no table width, the table collapses to +-0.125 C about the centre line.
    clsPreDefObject flat = Radiant(*ts, 0, 1.3f, 0);
    ASSERT_TRUE(flat.CreateShape());
    EXPECT_EQ(flat.Stores().X[42], 0);
    EXPECT_EQ(flat.Stores().X[46], 0);
    EXPECT_NEAR(flat.Stores().X[41], 0.125 * 0.15 * 65, 1e-9);
    // Ratio 1 and corner 0: a square girdle whose corner vertices 16 and 17 coincide.
    clsPreDefObject square = Radiant(*ts, 0, 1, 31, 0);
    ASSERT_TRUE(square.CreateShape());
    EXPECT_EQ(square.Stores().X[16], square.Stores().X[17]);
    EXPECT_EQ(square.Stores().Z[16], square.Stores().Z[17]);
    // 34.5 degrees is taken as it stands.
    clsPreDefObject a = Radiant(*ts, 0, 1.3f, 34.5f);
    ASSERT_TRUE(a.CreateShape());
    const double L = 65, Q = 0.15 * L;
    EXPECT_NEAR(a.Stores().X[42], -0.5 * (L - 2 * Q / std::tan(34.5 * M_PI / 180)), 1e-9);
}

TEST(Radiant, RefusesWhatWouldDivideByZeroOrWriteOutsideThePlans) {
    TestStation ts;
    auto& plans = ts->stonemodel.Plans;
    const struct {
        int plan;
        double taper;
        float ratio;
    } cases[] = {{4, 30, 1.3f},  {-1, 30, 1.3f}, {0, 0, 1.3f}, {0, 5, 1.3f},
                 {0, 180, 1.3f}, {0, 185, 1.3f}, {0, 30, 0}};
    for (const auto& c : cases) {
        clsPreDefObject s = Radiant(*ts, 0);
        ASSERT_TRUE(s.CreateShape());
        const ShapeStores good = s.Stores();
        const auto corners = plans.Corner;
        const auto tapers = plans.TaperAngle;
        plans.TaperAngle[0] = c.taper;
        s.SetAspectRatio(c.ratio);
        s.Setnnn1(static_cast<int16_t>(c.plan));
        s.SetCorner(33);
        EXPECT_FALSE(s.CreateShape()) << c.plan << " " << c.taper << " " << c.ratio;
        EXPECT_FALSE(s.StatusText().isEmpty());
        EXPECT_TRUE(SameStores(s.Stores(), good));
        EXPECT_EQ(s.Polygons().size(), 61u);
        EXPECT_EQ(plans.Corner, corners);
        plans.TaperAngle[0] = tapers[0];
        EXPECT_EQ(plans.TaperAngle, tapers);
    }
    // A radiant belongs to a plan: without a station it is refused.
    clsPreDefObject loose;
    SetProportions(loose, 10, 1.3f);
    EXPECT_FALSE(loose.CreateShape());
}

TEST(P001, ScaleFollowsTheViewAndTheSecondCalibration) {
    TestStation ts;
    Station& st = *ts;
    auto build = [&st](int16_t view, double second, float ratio = 1, float crown = 34) {
        st.core.ViewFlag = view;
        st.definitions.PixelsPerMm = 100;
        st.definitions.SecondViewPixelsPerMm = second;
        clsPreDefObject s(&st);
        SetProportions(s, 12, ratio, crown, 40);
        EXPECT_TRUE(s.CreateShape()) << s.StatusText().toStdString();
        return s;
    };
    const clsPreDefObject side = build(1, 200);
    EXPECT_TRUE(side.Circular());
    EXPECT_TRUE(SameStores(build(0, 100).Stores(), side.Stores()));
    const clsPreDefObject top = build(0, 200);
    EXPECT_EQ(top.MaxRadius(), side.MaxRadius());
    for (int n = 1; n <= 32; ++n) {
        EXPECT_NEAR(top.Stores().X[n], 2 * side.Stores().X[n], 1e-9) << n;
        EXPECT_NEAR(top.Stores().Y[n], 2 * side.Stores().Y[n], 1e-9) << n;
        EXPECT_LE(std::abs(top.Stores().Z[n] - 2 * side.Stores().Z[n]), 1) << n;  // z is rounded once
    }
    EXPECT_NEAR(top.Height(), 2 * side.Height(), 1e-4);
    EXPECT_NEAR(side.Height(), 0.03 * 50 + 0.4 * 50 + 0.15 * 50, 1e-4);
    // Ratio 2: still square-based, twice as large.
    const clsPreDefObject big = build(1, 100, 2);
    for (int n : {2, 3, 4, 10, 13}) {
        EXPECT_NEAR(big.Stores().X[n], 2 * side.Stores().X[n], 1e-9) << n;
        EXPECT_LE(std::abs(big.Stores().Z[n] - 2 * side.Stores().Z[n]), 1) << n;
    }
    // Crown angle 0: the table's four points meet at (-L/2, -Q, nint(L/2)).
    const clsPreDefObject flat = build(1, 100, 1, 0);
    for (int n : {21, 28, 29, 30}) {
        EXPECT_EQ(flat.Stores().X[n], -25) << n;
        EXPECT_EQ(flat.Stores().Y[n], -7.5) << n;
        EXPECT_EQ(flat.Stores().Z[n], 25) << n;
    }
    // The girdle polygon is the centre and the corners 2, 3, 4.
    ASSERT_EQ(side.GirdlePoly()->Count(), 4);
    EXPECT_EQ(side.GirdlePoly()->Points()[2]->X, -25);
    EXPECT_EQ(side.GirdlePoly()->Points()[2]->z, 25);
    // A view without calibration cannot scale the shape to the top view (the scale would be
    // infinite, or 0 and the table share undefined).
    for (const auto& [side, second] : {std::pair{0.0, 100.0}, std::pair{100.0, 0.0}}) {
        st.definitions.PixelsPerMm = side;
        st.definitions.SecondViewPixelsPerMm = second;
        st.core.ViewFlag = 0;
        clsPreDefObject s(&st);
        SetProportions(s, 12, 1);
        EXPECT_FALSE(s.CreateShape()) << side << " " << second;
        EXPECT_FALSE(s.StatusText().isEmpty());
        st.core.ViewFlag = 1;  // the side view does not scale
        EXPECT_TRUE(s.CreateShape());
    }
}
