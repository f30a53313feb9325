#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "mapping3d/plane.h"
#include "mapping3d/polygon.h"
#include "mapping3d/silhouette_image.h"

namespace {

clsPlane PlaneOf(std::initializer_list<std::pair<int, int>> pts, int y = 0) {
    clsPlane p;
    p.SetY(y);
    for (const auto& [x, z] : pts) p.AddPoint(x, z);
    return p;
}

std::vector<std::pair<int, int>> PointsOf(const clsPlane& p) {
    std::vector<std::pair<int, int>> r;
    for (const auto& e : p.Points()) r.emplace_back(e->XInt(), e->YInt());
    return r;
}

// What the slice check reads of a traced silhouette.
struct FakeSlice {
    float angle;
    double left;
    float Angle() const { return angle; }
    std::optional<clsSlice::Sides> SidesAt(double) const { return clsSlice::Sides{left, left + 100}; }
};

}  // namespace

TEST(EdgePoint, StoresWholeNumbersHalvesToEven) {
    clsEdgePoint e(2.5f, -3.5f);
    EXPECT_EQ(e.XInt(), 2);
    EXPECT_EQ(e.YInt(), -4);
    e.SetX(3.5f);
    EXPECT_EQ(e.XInt(), 4);
    // The angle is taken on first read and kept.
    clsEdgePoint f(-1, 0);
    const float a = f.Angle();
    f.SetX(1);
    EXPECT_EQ(f.Angle(), a);
}

TEST(Plane, AddPointMergesNeighboursWithinOne) {
    clsPlane p;
    p.AddPoint(10, 10);
    p.AddPoint(11, 9);
    EXPECT_EQ(p.Count(), 1);
    p.AddPoint(12, 10);
    EXPECT_EQ(p.Count(), 2);
    p.AddPoint(9, 11);  // within 1 of the first
    EXPECT_EQ(p.Count(), 2);
}

TEST(Plane, SquareAreaCentroidAndRasterBoundary) {
    for (const bool clockwise : {false, true}) {
        clsPlane sq = clockwise ? PlaneOf({{0, 10}, {10, 10}, {10, 0}, {0, 0}})
                                : PlaneOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        EXPECT_FLOAT_EQ(sq.Area(), 100);
        EXPECT_EQ(sq.Centroid().XInt(), 5);
        EXPECT_EQ(sq.Centroid().YInt(), -5);  // the second coordinate is sign-reversed
        const struct {
            int x, z;
            bool in;
        } cases[] = {{0, 0, true},   {9, 9, true},   {10, 5, false}, {5, 10, false}, {5, 5, true},
                     {-1, 5, false}, {5, -1, false}, {0, 9, true},   {9, 0, true},   {10, 10, false}};
        for (const auto& c : cases) EXPECT_EQ(sq.IsInside(c.x, c.z), c.in) << c.x << "," << c.z;
    }
}

TEST(Plane, RegionUsesEveryPointOfALongOutline) {
    // 120 points round a circle of radius 100: the last 20 points close a part of the disc that
    // a region of the first 100 points would cut off with a chord.
    clsPlane p;
    for (int i = 0; i < 120; ++i) {
        const double a = 2 * M_PI * i / 120;
        p.AddPoint(static_cast<int>(std::lround(100 * std::cos(a))),
                   static_cast<int>(std::lround(100 * std::sin(a))));
    }
    ASSERT_EQ(p.Count(), 120);
    // Direction of points 110 (index 109): beyond the chord from point 100 to point 1.
    const double a = 2 * M_PI * 110 / 120;
    EXPECT_TRUE(p.IsInside(static_cast<int>(90 * std::cos(a)), static_cast<int>(90 * std::sin(a))));
    EXPECT_TRUE(p.IsInside(0, 0));
    EXPECT_FALSE(p.IsInside(static_cast<int>(110 * std::cos(a)), static_cast<int>(110 * std::sin(a))));
    EXPECT_NEAR(p.Area(), M_PI * 100 * 100, 0.01 * M_PI * 100 * 100);
}

TEST(Plane, CleanDropsShortEdgesAndBackwardAngles) {
    // Three points are left alone, however short their edges.
    clsPlane three = PlaneOf({{0, 0}, {3, 0}, {0, 3}});
    three.Clean();
    EXPECT_EQ(three.Count(), 3);

    // Four points, the first edge long, the edge from point 2 to point 3 5 pixels: point 3 goes.
    clsPlane four = PlaneOf({{20, -20}, {-20, -20}, {-20, -15}, {-20, 20}});
    four.Clean();
    EXPECT_EQ(PointsOf(four), (std::vector<std::pair<int, int>>{{20, -20}, {-20, -20}, {-20, 20}}));

    // A point that goes back in angle round the mean centre goes.
    clsPlane back = PlaneOf({{20, -20}, {-20, -20}, {-20, 20}, {20, -10}, {20, 20}});
    back.Clean();
    EXPECT_EQ(PointsOf(back), (std::vector<std::pair<int, int>>{{20, -20}, {-20, -20}, {-20, 20}, {20, 20}}));
    EXPECT_FLOAT_EQ(back.MeanCentreX(), 4);  // the mean of all five, not recomputed
    EXPECT_FLOAT_EQ(back.MeanCentreY(), -2);
}

TEST(Plane, CleanFollowsTheRingRoundFromWhereverItStartsAndAcrossALongSection) {
    // Outlines as the rough's build lists them: in the order of the views, which runs the angle
    // round the mean centre (taken from the mirrored X, as Clean takes it) upwards. Every point
    // is a true corner, so Clean keeps them all.
    auto ring = [](std::initializer_list<double> angles) {
        clsPlane p;
        for (const double a : angles)
            p.AddPoint(static_cast<int>(std::lround(-100 * std::cos(a))),
                       static_cast<int>(std::lround(100 * std::sin(a))));
        return p;
    };
    struct Case {
        const char* what;
        clsPlane plane;
    } cases[] = {
        // Three corners at one end, then three at the other: the step across is more than a
        // quarter turn, from below a quarter turn to past a half one.
        {"a long narrow section", ring({0.2, 0.7, 1.3, 0.2 + M_PI, 0.7 + M_PI, 1.3 + M_PI})},
        // Eight corners round a circle from 2 radians on: the last two lie past a full turn.
        {"a ring that starts at 2 radians",
         ring({2.0, 2.0 + M_PI / 4, 2.0 + M_PI / 2, 2.0 + 3 * M_PI / 4, 2.0 + M_PI, 2.0 + 5 * M_PI / 4,
               2.0 + 3 * M_PI / 2, 2.0 + 7 * M_PI / 4})},
    };
    for (Case& c : cases) {
        const auto before = PointsOf(c.plane);
        c.plane.Clean();
        EXPECT_EQ(PointsOf(c.plane), before) << c.what;
    }
}

TEST(Plane, SliceCheckDropsPointsOutsideTheNearestView) {
    clsPlane p = PlaneOf({{-70, 0}, {-60, 0}, {70, 0}, {-70, -2}}, 12);
    p.SetCentre(100, 0);
    // Slice 0 (direction of angle pi) sees a half-width of 100 - 40 = 60 (+5); no slice for
    // the direction of (70, 0).
    std::map<int, FakeSlice> slices{{0, FakeSlice{0, 40}}};
    p.SliceCheckCleanup(slices);
    // (-70, 0) lies beyond; (-60, 0) inside; (70, 0) has no slice; (-70, -2) points just short
    // of a full turn and is checked against image 0 as well.
    EXPECT_EQ(PointsOf(p), (std::vector<std::pair<int, int>>{{-60, 0}, {70, 0}}));
}

TEST(Plane, CloneSharesPointsVectorEdges) {
    clsPlane p = PlaneOf({{0, 0}, {10, 0}, {10, 10}}, 7);
    p.SetCentre(320.5f, 3);
    EXPECT_EQ(p.CentreX(), 320);  // halves to even
    const clsPlane c = p.Clone();
    EXPECT_EQ(c.Y(), 7);
    EXPECT_EQ(c.CentreX(), 320);
    EXPECT_EQ(c.Points()[1].get(), p.Points()[1].get());
    const auto last = p.Vector(3);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Point1->X, 10);
    EXPECT_EQ(last->Point1->Y, 7);
    EXPECT_EQ(last->Point1->z, 10);
    EXPECT_EQ(last->Point2->X, 0);  // back to point 1
    EXPECT_FALSE(p.Vector(0));
    EXPECT_FALSE(p.Vector(4));
}

TEST(Polygon, MirrorKeepsTheTurningSense) {
    clsPolygon tri;
    tri.AddPoint(NewPoint(1, 2, 3));  // A
    tri.AddPoint(NewPoint(4, 5, 6));  // B
    tri.AddPoint(NewPoint(7, 8, 9));  // C
    const struct {
        int axes;
        std::vector<std::array<float, 3>> want;
    } cases[] = {
        {1, {{-7, 8, 9}, {-4, 5, 6}, {-1, 2, 3}}},     // C', B', A'
        {5, {{-1, 2, -3}, {-4, 5, -6}, {-7, 8, -9}}},  // A', B', C'
        {2, {{7, -8, 9}, {4, -5, 6}, {1, -2, 3}}},
        {7, {{-7, -8, -9}, {-4, -5, -6}, {-1, -2, -3}}},
    };
    for (const auto& c : cases) {
        const clsPolygon m = tri.Mirror(c.axes);
        ASSERT_EQ(m.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.Points()[i]->X, c.want[i][0]) << c.axes;
            EXPECT_EQ(m.Points()[i]->Y, c.want[i][1]) << c.axes;
            EXPECT_EQ(m.Points()[i]->z, c.want[i][2]) << c.axes;
            EXPECT_NE(m.Points()[i].get(), tri.Points()[0].get());  // new points
        }
    }
    EXPECT_EQ(tri.Points()[0]->X, 1);  // the original is unchanged
}

TEST(Polygon, OrderPointsSortsByAngleAndDropsARepeatedPoint) {
    clsPolygon p;
    const PointRef a = NewPoint(10, 0, 0), b = NewPoint(0, 0, 10), c = NewPoint(-10, 0, 0),
                   d = NewPoint(0, 0, -10);
    for (const PointRef& q : {b, a, c, NewPoint(10, 0, 0), d}) p.AddPoint(q);
    p.OrderPoints();
    ASSERT_EQ(p.Count(), 4);
    // Ascending PairAngle round the centre: -pi/2 (d), 0 (a), pi/2 (b), pi (c).
    EXPECT_EQ(p.Points()[0].get(), d.get());
    EXPECT_EQ(p.Points()[1]->X, 10);
    EXPECT_EQ(p.Points()[2].get(), b.get());
    EXPECT_EQ(p.Points()[3].get(), c.get());
}

TEST(Polygon, NormalVectorAndTransformed) {
    clsPolygon two;
    two.AddPoint(NewPoint(1, 1, 1));
    two.AddPoint(NewPoint(2, 3, 4));
    const clsVector& zero = two.NormalVector();
    EXPECT_EQ(zero.Point2->X, 0);
    EXPECT_EQ(zero.Point2->Y, 0);
    EXPECT_EQ(zero.Point2->z, 0);

    clsPolygon tri;
    tri.AddPoint(NewPoint(1, 0, 0));  // P1
    tri.AddPoint(NewPoint(0, 0, 0));  // P2
    tri.AddPoint(NewPoint(0, 1, 0));  // P3
    // (P1 - P2) x (P3 - P2) = x cross y = z.
    const clsVector& n = tri.NormalVector();
    EXPECT_EQ(n.Point2->z, 1);
    EXPECT_EQ(n.Point2->X, 0);

    clsTransformer t;
    t.SetShiftX(5);
    const clsPolygon moved = tri.Transformed(t);
    EXPECT_EQ(moved.Points()[0]->X, 6);
    EXPECT_EQ(tri.Points()[0]->X, 1);
}

TEST(Polygon, IsInsideStopsAtTheFirstFailingPointAndNamesIt) {
    const clsPlane sq = PlaneOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    clsPolygon p;
    EXPECT_TRUE(p.IsInside(sq));  // empty
    EXPECT_EQ(p.FailPoint(), nullptr);
    p.AddPoint(NewPoint(1, 50, 1));               // Y plays no part
    p.AddPoint(NewPoint(8.6f, 0, 8.4f));          // rounds to (9, 8)
    const PointRef third = NewPoint(9.5f, 0, 2);  // rounds to (10, 2): outside
    p.AddPoint(third);
    p.AddPoint(NewPoint(-5, 0, -5));
    EXPECT_FALSE(p.IsInside(sq));
    EXPECT_EQ(p.FailPoint().get(), third.get());
}
