/*
 * Checks the mapping geometry against results worked out by hand: the transformer's order of
 * operations, a segment's point at a given height, lengths and cross products, angle helpers and
 * the folding of fitted rotations. Each test builds its own objects, so the tests can run in any
 * order. A tolerance of 0 or a plain equality is used where float arithmetic gives the value
 * exactly, and a small tolerance where sines and cosines round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mapping3d/fit_results.h"
#include "mapping3d/geometry.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// A tolerance of 0 demands exact equality; the default absorbs the rounding of the sine and cosine
// of 90 degrees.
void ExpectPoint(const clsPoint& p, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(p.X, x, tol);
    EXPECT_NEAR(p.Y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

}  // namespace

TEST(Transformer, EachPropertyAloneAndTheOrderOfAll) {
    const clsPoint p{1, 2, 3};
    clsTransformer fresh;
    ExpectPoint(fresh.TransformedPoint(p), 1, 2, 3, 0);

    clsTransformer scaled;
    scaled.SetScaling(2);
    ExpectPoint(scaled.TransformedPoint(p), 2, 4, 6, 0);

    clsTransformer shifted;
    shifted.SetShiftX(5);
    ExpectPoint(shifted.TransformedPoint(p), 6, 2, 3, 0);

    // Turned about Y first, then about Z: (1, 0, 0) -> (0, 0, 1) -> stays.
    clsTransformer turned;
    turned.SetRotationY(90);
    turned.SetRotationZ(90);
    // Shows the order: with Z first, (1, 0, 0) would go to (0, 1, 0), and Y would leave it there.
    ExpectPoint(turned.TransformedPoint({1, 0, 0}), 0, 0, 1);

    // Scale, then Y, then Z, then X, then the shift:
    // (1,0,0) x2 -> (2,0,0) -Y-> (0,0,2) -Z-> (0,0,2) -X-> (0,-2,0) + (1,2,3) = (1,0,3).
    clsTransformer all;
    all.SetScaling(2);
    all.SetRotationX(90);
    all.SetRotationY(90);
    all.SetRotationZ(90);
    all.SetShiftX(1);
    all.SetShiftY(2);
    all.SetShiftZ(3);
    // The setters run X, Y, Z but the expected point needs Y, Z, X, so the order belongs to the
    // transformer, not the caller. With X turned first the result would be (1, 2, 5).
    ExpectPoint(all.TransformedPoint({1, 0, 0}), 1, 0, 3);
    // About Z alone: (1, 0, 0) -> (0, 1, 0).
    clsTransformer aboutZ;
    aboutZ.SetRotationZ(90);
    ExpectPoint(aboutZ.TransformedPoint({1, 0, 0}), 0, 1, 0);
}

TEST(Transformer, WritingTheHeldValueLeavesTheMatrixBitIdentical) {
    clsTransformer t;
    t.SetScaling(1.37f);
    t.SetRotationX(-23);
    t.SetRotationY(151);
    t.SetRotationZ(7);
    t.SetShiftX(-4);
    t.SetShiftY(12);
    t.SetShiftZ(300);
    // This has to be a copy: a reference would compare the matrix with itself below.
    const clsTransformer::Matrix before = t.Forward();
    t.SetScaling(1.37f);
    t.SetRotationX(-23);
    t.SetRotationY(151);
    t.SetRotationZ(7);
    t.SetShiftX(-4);
    t.SetShiftY(12);
    t.SetShiftZ(300);
    // Comparing bytes catches even a last-bit change or a flipped sign of zero, which a tolerance
    // would hide.
    EXPECT_EQ(std::memcmp(&before, &t.Forward(), sizeof before), 0);
    // A real change does reach the matrix.
    t.SetRotationY(152);
    EXPECT_NE(std::memcmp(&before, &t.Forward(), sizeof before), 0);
}

TEST(Vector, YIntersectionIncludesOnlyTheHigherEnd) {
    const clsVector sloped{NewPoint(0, 0, 0), NewPoint(10, 20, 40)};
    EXPECT_EQ(sloped.YIntersection(0), nullptr);  // the lower end
    // The assertion ends the test on null, before the next line dereferences the result.
    ASSERT_NE(sloped.YIntersection(20), nullptr);
    ExpectPoint(*sloped.YIntersection(20), 10, 20, 40, 0);
    // Height 5 is a quarter of the way from 0 to 20, so X is 10 / 4 and z is 40 / 4.
    ExpectPoint(*sloped.YIntersection(5), 2.5f, 5, 10);
    EXPECT_EQ(sloped.YIntersection(21), nullptr);
    EXPECT_EQ(sloped.YIntersection(-1), nullptr);
    // The same segment the other way round: still the higher end only.
    const clsVector reversed{sloped.Point2, sloped.Point1};
    // The excluded end goes by height, not by position in the segment. Where one segment ends and
    // the next rises from the same point, that height is therefore met once, not twice.
    EXPECT_EQ(reversed.YIntersection(0), nullptr);
    ASSERT_NE(reversed.YIntersection(20), nullptr);

    // A level segment has no higher end, so it gives null even at its own height.
    const clsVector horizontal{NewPoint(0, 3, 0), NewPoint(10, 3, 0)};
    EXPECT_EQ(horizontal.YIntersection(3), nullptr);
}

TEST(Vector, LengthAndCrossProduct) {
    const clsVector a{NewPoint(1, 1, 1), NewPoint(4, 5, 1)};
    // The differences are (3, 4, 0), hence the length 5.
    EXPECT_FLOAT_EQ(a.Length(), 5);
    // x cross y = z, measured from each segment's own start.
    const clsVector x{NewPoint(2, 2, 2), NewPoint(3, 2, 2)};
    const clsVector y{NewPoint(-1, 0, 0), NewPoint(-1, 1, 0)};
    const clsVector c = x.CrossProduct(y);
    ExpectPoint(*c.Point1, 0, 0, 0, 0);
    ExpectPoint(*c.Point2, 0, 0, 1, 0);
    // Parallel segments cross to the zero vector.
    const clsVector p{NewPoint(0, 0, 0), NewPoint(2, 4, 6)};
    const clsVector q{NewPoint(1, 1, 1), NewPoint(2, 3, 4)};
    // The directions are (2, 4, 6) and (1, 2, 3), so the products in each component cancel
    // exactly, as in 4 x 3 - 6 x 2.
    ExpectPoint(*p.CrossProduct(q).Point2, 0, 0, 0, 0);
}

TEST(Global3D, PairAngleBranches) {
    struct Case {
        // The bounds are exclusive. The expected angles are those of atan2(q, p), except that (0,
        // 0) gives -Pi / 2 instead of 0.
        float p, q, lo, hi;
    } cases[] = {
        {-1, 0, Pi - 1e-6f, Pi + 1e-6f},           {-1, -0.5f, -Pi, -Pi / 2},
        {0, 0, -Pi / 2 - 1e-6f, -Pi / 2 + 1e-6f},  {0, -3, -Pi / 2 - 1e-6f, -Pi / 2 + 1e-6f},
        {0, 3, Pi / 2 - 1e-6f, Pi / 2 + 1e-6f},    {1, 1, Pi / 4 - 1e-6f, Pi / 4 + 1e-6f},
        {1, -1, -Pi / 4 - 1e-6f, -Pi / 4 + 1e-6f}, {-1, 1, 3 * Pi / 4 - 1e-6f, 3 * Pi / 4 + 1e-6f},
    };
    for (const Case& c : cases) {
        const float a = Global3D::PairAngle(c.p, c.q);
        EXPECT_TRUE(a > c.lo && a < c.hi) << c.p << ", " << c.q << " -> " << a;
    }
    // (-1, -0.5) lies strictly inside the third quadrant.
    const float a = Global3D::PairAngle(-1, -0.5f);
    EXPECT_GT(a, -Pi);
    EXPECT_LT(a, -Pi / 2);
}

TEST(Global3D, DegreeFactorsInSinglePrecision) {
    EXPECT_FLOAT_EQ(Global3D::DegToRad(180), Pi);
    // Exact on purpose: EXPECT_FLOAT_EQ would let the factor be a few units off in the last place.
    EXPECT_EQ(Global3D::DegToRad(1), 0.017453292f);
    EXPECT_FLOAT_EQ(Global3D::RadToDeg(Pi / 2), 90);
}

// A rotation beyond 180 either way is moved by 360 a single time, and 180 and -180 themselves
// stay. So 190 becomes -170, while 560 becomes 200 and is left outside the range.
TEST(FitResults, RotationsFoldOnceAndUnwrittenValuesReadZero) {
    clsFitResults r;
    EXPECT_EQ(r.Yield, 0);
    EXPECT_EQ(r.Enlargement, 0);
    EXPECT_EQ(r.RotationX(), 0);
    EXPECT_EQ(r.ShapeType, 0);
    const struct {
        int in, out;
    } cases[] = {{180, 180},  {-180, -180}, {181, -179}, {190, -170},
                 {-200, 160}, {400, 40},    {560, 200},  {0, 0}};
    for (const auto& c : cases) {
        r.SetRotationX(c.in);
        r.SetRotationY(c.in);
        r.SetRotationZ(c.in);
        EXPECT_EQ(r.RotationX(), c.out) << c.in;
        EXPECT_EQ(r.RotationY(), c.out) << c.in;
        EXPECT_EQ(r.RotationZ(), c.out) << c.in;
    }
}
