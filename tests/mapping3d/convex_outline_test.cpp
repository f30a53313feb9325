// The rough between two of its sections: a section's convex outline and the blend of two.
#include <gtest/gtest.h>

#include "mapping3d/convex_outline.h"
#include "mapping3d/plane.h"

namespace {

ConvexOutline Square(double cx, double cz, double half) {
    return ConvexOutline::Of(
        {{cx - half, cz - half}, {cx + half, cz - half}, {cx + half, cz + half}, {cx - half, cz + half}});
}

}  // namespace

TEST(ConvexOutline, APlanesOutlineIsTheHullOfItsPoints) {
    clsPlane p;
    // A square listed clockwise, with a point inside, one on an edge and a dent.
    for (const auto& [x, z] :
         std::vector<std::pair<int, int>>{{0, 10}, {5, 10}, {10, 10}, {10, 0}, {5, 3}, {0, 0}, {4, 6}})
        p.AddPoint(x, z);
    const ConvexOutline o = ConvexOutline::Of(p);
    ASSERT_EQ(o.Corners().size(), 4u);
    EXPECT_DOUBLE_EQ(o.Area(), 100);  // counter-clockwise, so positive
    // On the outline is in; a pixel beyond is out.
    EXPECT_TRUE(o.Contains(0, 0));
    EXPECT_TRUE(o.Contains(10, 5));
    EXPECT_TRUE(o.Contains(5, 3));
    EXPECT_FALSE(o.Contains(11, 5));
    EXPECT_FALSE(o.Contains(5, -1));
    // Fewer than three corners hold nothing: a point or a line has no inside.
    EXPECT_FALSE(ConvexOutline::Of({{0, 0}}).Contains(0, 0));
    EXPECT_FALSE(ConvexOutline::Of({{0, 0}, {10, 0}}).Contains(5, 0));
    EXPECT_FALSE(ConvexOutline().Contains(0, 0));
}

TEST(ConvexOutline, TheBlendOfTwoSectionsIsTheSectionBetweenThem) {
    struct Case {
        const char* what;
        ConvexOutline a, b;
        double t;
        double area;                        // of the blend, worked out by hand
        std::pair<double, double> in, out;  // a point just inside and one just outside
    } cases[] = {
        // Squares of half-side 100 and 50, centres 40 apart: half way, half-side 75 at x 20.
        {"two squares", Square(0, 0, 100), Square(40, 0, 50), 0.5, 150.0 * 150, {94.9, 74.9}, {95.1, 0}},
        // A point and a square: a pyramid, a fifth of the way up from the square.
        {"a point over a square",
         Square(0, 0, 50),
         ConvexOutline::Of({{0, 0}}),
         0.2,
         80.0 * 80,
         {39.9, -39.9},
         {40.1, 0}},
        // A keel over a square: the keel's length shrinks and the square's width grows alike.
        // At t = 0.5: the segment 0.5 x 60 long swept by the square of half-side 25.
        {"a keel over a square",
         ConvexOutline::Of({{-30, 0}, {30, 0}}),
         Square(0, 0, 50),
         0.5,
         80.0 * 50,
         {39.9, 24.9},
         {40.1, 0}},
        {"the first section itself",
         Square(0, 0, 100),
         Square(0, 0, 10),
         0,
         200.0 * 200,
         {100, 100},
         {100.1, 0}},
        {"the second section itself",
         Square(0, 0, 100),
         Square(0, 0, 10),
         1,
         20.0 * 20,
         {10, -10},
         {10.1, 0}},
    };
    for (const Case& c : cases) {
        const ConvexOutline blend = ConvexOutline::Blend(c.a, c.b, c.t);
        EXPECT_NEAR(blend.Area(), c.area, 1e-6 * c.area) << c.what;
        EXPECT_TRUE(blend.Contains(c.in.first, c.in.second)) << c.what;
        EXPECT_FALSE(blend.Contains(c.out.first, c.out.second)) << c.what;
    }
    // Nothing blended with a section is nothing.
    EXPECT_TRUE(ConvexOutline::Blend(ConvexOutline(), Square(0, 0, 10), 0.5).Corners().empty());
}
