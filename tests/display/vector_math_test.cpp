// The viewer's vector and matrix library: row vectors, the rotation conventions and the inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "display/viewer3d/vector_math.h"

using namespace viewer3d;

namespace {

// Checks the vector and matrix functions against results worked out by hand and against round
// trips, where a matrix and its inverse, or a direction and its angles, must give back the start.
// Points are multiplied from the left as row vectors, which fixes both the sign of a turn and the
// order of a product. Angles are in radians. Degenerate input such as a zero vector, a singular
// matrix or a NaN is expected to give zeros, not an error.
constexpr float Eps = 1e-5f;

// An eps of 0 asks for exact equality, used where the result should carry no rounding.
void ExpectNear(const Vector3& v, float x, float y, float z, float eps = Eps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

}  // namespace

TEST(VectorMath, RotationsTurnPointsAsRowVectors) {
    const double h = Pi / 2;
    // Positive turns run x to y, y to z and z to x. The cases going the other way, such as y to
    // -x, would catch a transposed matrix.
    struct Case {
        int16_t axis;
        Vector3 p, expected;
    } cases[] = {
        {3, {1, 0, 0}, {0, 1, 0}},                              // axis 3 turns x into y
        {3, {0, 1, 0}, {-1, 0, 0}}, {1, {0, 1, 0}, {0, 0, 1}},  // axis 1 turns y into z
        {2, {0, 0, 1}, {1, 0, 0}},                              // axis 2 turns z into x
        {2, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        const Vector3 r = MatrixTransformPoint(c.p, RotationMatrix(c.axis, h));
        ExpectNear(r, c.expected.x, c.expected.y, c.expected.z);
    }
    // An axis other than 1, 2, 3 gives the zero matrix.
    for (int16_t axis : {0, 4, -1}) EXPECT_TRUE(IsZeroMatrix(RotationMatrix(axis, 0.3))) << axis;
}

TEST(VectorMath, ProductsApplyLeftToRight) {
    const Matrix4 s = ScaleMatrix({2, 2, 2}), t = TranslationMatrix({1, 0, 0});
    // x is 1 x 2 + 1 = 3 here, and (1 + 1) x 2 = 4 in the other order.
    ExpectNear(MatrixTransformPoint({1, 1, 1}, MultiplyMatrix(s, t)), 3, 2, 2);  // scale, then move
    ExpectNear(MatrixTransformPoint({1, 1, 1}, MultiplyMatrix(t, s)), 4, 2, 2);  // move, then scale
}

TEST(VectorMath, InverseUndoesACameraPlacement) {
    const Matrix4 m = MultiplyMatrix(TranslationMatrix({5, 0, 0}), RotationMatrix(2, 0.3));
    const Matrix4 product = MultiplyMatrix(InvertMatrix(m), m);
    const Matrix4 id = IdentityMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], id.m[i][j], 1e-6) << i << "," << j;
    // A full placement (three turns and a translation) too.
    Matrix4 p = MultiplyMatrix(RotationMatrix(3, 0.7), RotationMatrix(1, -1.1));
    p = MultiplyMatrix(MultiplyMatrix(p, RotationMatrix(2, 2.5)), TranslationMatrix({3, -40, 100}));
    // The tolerance is wider because the translation reaches 100, and float rounding grows with
    // the size of the coordinates.
    ExpectNear(MatrixTransformPoint(MatrixTransformPoint({7, 8, 9}, p), InvertMatrix(p)), 7, 8, 9, 1e-4f);
}

TEST(VectorMath, SingularMatricesInvertToZero) {
    // The scale flattens y, and axis 4 already yields the zero matrix, so neither has an inverse.
    for (const Matrix4& m : {ZeroMatrix(), ScaleMatrix({1, 0, 1}), RotationMatrix(4, 1.0)})
        EXPECT_TRUE(IsZeroMatrix(InvertMatrix(m)));
    Matrix4 nan = IdentityMatrix();
    // Comparisons with NaN are false, so a plain test for a determinant equal to 0 would not catch
    // this matrix.
    nan.m[0][0] = std::nanf("");
    EXPECT_TRUE(IsZeroMatrix(InvertMatrix(nan)));
}

TEST(VectorMath, ZeroVectorsAndReflection) {
    EXPECT_EQ(CosAngle3({0, 0, 0}, {1, 0, 0}), 0);
    ExpectNear(NormaliseVector3({0, 0, 0}), 0, 0, 0, 0);
    ExpectNear(NormaliseVector3({3, 0, 4}), 0.6f, 0, 0.8f);
    // The part along the normal is -1 and is turned round: (1, -1, 0) + 2 x (0, 1, 0) = (1, 1, 0).
    ExpectNear(ReflectVector3({1, -1, 0}, {0, 1, 0}), 1, 1, 0);
    ExpectNear(ReflectVector3({1, 1, 0}, {0, 1, 0}), 0, 0, 0, 0);  // not running against the normal
    ExpectNear(CrossVector3({1, 0, 0}, {0, 1, 0}), 0, 0, 1, 0);
}

TEST(VectorMath, AnglesAndDirections) {
    struct {
        double x;
        float expected;
    } arcs[] = {{1, 0}, {-1, float(Pi)}, {1.5, 0}, {-2, 0}, {0, float(Pi / 2)}, {0.5, float(Pi / 3)}};
    // Input outside -1 to 1 gives 0 on both sides. It is not clamped, or -2 would give Pi.
    for (const auto& c : arcs) EXPECT_NEAR(ArcCosine(c.x), c.expected, 1e-6) << c.x;
    EXPECT_EQ(ArcCosine(std::nan("")), 0);

    const AngleTriple ahead = DirectionToAngles({0, 0, 1});
    EXPECT_EQ(ahead.rotationX, 0);
    EXPECT_EQ(ahead.rotationY, 0);
    const AngleTriple right = DirectionToAngles({1, 0, 0});
    // Agrees with axis 2 turning z into x: a quarter turn about y takes the zero direction +z to
    // +x.
    EXPECT_NEAR(right.rotationY, Pi / 2, 1e-6);
    EXPECT_EQ(right.rotationX, 0);
    // Back and forth: the angles of a direction point along it.
    for (const Vector3& d : {Vector3{1, 2, 3}, Vector3{-1, 0.5f, -2}, Vector3{0.2f, -3, 1}}) {
        // Angles carry no length, so the way back gives a unit vector and is compared with the
        // normalised direction.
        const Vector3 back = AnglesToDirection(DirectionToAngles(d));
        const Vector3 n = NormaliseVector3(d);
        ExpectNear(back, n.x, n.y, n.z);
    }
}
