/*
 * Measures segments of shared points, converts angles, and moves points through one composed 4x4
 * matrix. A transformer keeps scale, rotations and shift as separate factor matrices; a setter
 * that gets a new value rewrites its own factor and then rebuilds the product. Transforming a
 * point reads just that product, so a factor changed without a rebuild would have no effect.
 * Setters may be called in any order, because the order of the product is fixed.
 */
#include "mapping3d/geometry.h"

#include <cmath>

#include "base/numeric.h"
namespace {

constexpr double Pi = 3.14159265358979;
const float DegFactor = static_cast<float>(num::DegreeFactor);
const float RadFactor = static_cast<float>(180 / Pi);

clsTransformer::Matrix Identity() {
    clsTransformer::Matrix m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
    return m;
}

clsTransformer::Matrix Product(const clsTransformer::Matrix& p, const clsTransformer::Matrix& q) {
    clsTransformer::Matrix r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += p[row][k] * q[k][col];
            r[row][col] = sum;
        }
    return r;
}

// cos and sin of whole degrees, through the single-precision radian factor.
void CosSin(int16_t degrees, float& c, float& s) {
    const double a = Global3D::DegToRad(degrees);
    c = static_cast<float>(std::cos(a));
    s = static_cast<float>(std::sin(a));
}

}  // namespace

// ---- clsVector ----

float clsVector::Length() const {
    const float dx = Point2->X - Point1->X, dy = Point2->Y - Point1->Y, dz = Point2->z - Point1->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

clsVector clsVector::CrossProduct(const clsVector& other) const {
    const float ax = Point2->X - Point1->X, ay = Point2->Y - Point1->Y, az = Point2->z - Point1->z;
    const float bx = other.Point2->X - other.Point1->X, by = other.Point2->Y - other.Point1->Y,
                bz = other.Point2->z - other.Point1->z;
    // Both ends are newly allocated, so the result shares no point with either operand and can be
    // moved freely.
    return clsVector{NewPoint(), NewPoint(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx)};
}

PointRef clsVector::YIntersection(float y) const {
    const clsPoint& a = *Point1;
    const clsPoint& b = *Point2;
    if (a.Y == b.Y) return nullptr;
    // The half-open test makes two segments that meet at a vertex and run on in the same vertical
    // direction give one crossing there, not two.
    if (!((a.Y >= y && y > b.Y) || (a.Y < y && y <= b.Y))) return nullptr;
    // The fraction runs from Point1, whichever end is higher: Y from 10 to 0 at y = 4 gives -6 /
    // -10 = 0.6.
    const float f = (y - a.Y) / (b.Y - a.Y);
    return NewPoint(f * (b.X - a.X) + a.X, y, f * (b.z - a.z) + a.z);
}

// ---- Global3D ----

namespace Global3D {

float DegToRad(int16_t degrees) { return static_cast<float>(degrees) * DegFactor; }

float RadToDeg(float radians) { return radians * RadFactor; }

float PairAngle(float p, float q) {
    if (p == 0) return q > 0 ? static_cast<float>(Pi / 2) : static_cast<float>(-Pi / 2);
    double a = std::atan(static_cast<double>(q) / p);
    // atan covers just the right half-plane, so a negative p needs half a turn more: (-1, 1) gives
    // -pi/4 + pi = 3pi/4, and (-1, -1) gives pi/4 - pi = -3pi/4.
    if (p < 0) a += q >= 0 ? Pi : -Pi;
    return static_cast<float>(a);
}

}  // namespace Global3D

// ---- clsTransformer ----

clsTransformer::clsTransformer()
    : s_(Identity()), rx_(Identity()), ry_(Identity()), rz_(Identity()), t_(Identity()), m_(Identity()) {}

void clsTransformer::SetScaling(float v) {
    // Skipping is sound from the start, since the identity factors match the initial scaling of 1
    // and the zero rotations and shifts.
    if (v == scaling_) return;
    scaling_ = v;
    s_[0][0] = s_[1][1] = s_[2][2] = v;
    Rebuild();
}

namespace {

// The four cells of a rotation in the plane of axes i and j: [i][i] = c, [i][j] = -s,
// [j][i] = s, [j][j] = c.
void SetRotationCells(clsTransformer::Matrix& m, int i, int j, int16_t degrees) {
    float c, s;
    CosSin(degrees, c, s);
    // The cells are set from the absolute angle, not turned further, so repeated changes add up no
    // rounding error.
    m[i][i] = c;
    m[i][j] = -s;
    m[j][i] = s;
    m[j][j] = c;
}

}  // namespace

void clsTransformer::SetRotationX(int16_t degrees) {
    if (degrees == rotX_) return;
    rotX_ = degrees;
    SetRotationCells(rx_, 1, 2, degrees);
    Rebuild();
}

void clsTransformer::SetRotationY(int16_t degrees) {
    if (degrees == rotY_) return;
    rotY_ = degrees;
    // With this axis order a turn of +90 carries +X to +z.
    SetRotationCells(ry_, 0, 2, degrees);
    Rebuild();
}

void clsTransformer::SetRotationZ(int16_t degrees) {
    if (degrees == rotZ_) return;
    rotZ_ = degrees;
    SetRotationCells(rz_, 0, 1, degrees);
    Rebuild();
}

void clsTransformer::SetShiftX(int16_t v) {
    if (v == shiftX_) return;
    shiftX_ = v;
    t_[0][3] = v;
    Rebuild();
}

void clsTransformer::SetShiftY(int16_t v) {
    if (v == shiftY_) return;
    shiftY_ = v;
    t_[1][3] = v;
    Rebuild();
}

void clsTransformer::SetShiftZ(int16_t v) {
    if (v == shiftZ_) return;
    shiftZ_ = v;
    t_[2][3] = v;
    Rebuild();
}

// The rightmost factor acts first, so the shift is not scaled: X = 3 with scaling 2 and shift 5
// gives 11, not 16.
void clsTransformer::Rebuild() { m_ = Product(Product(Product(Product(t_, rx_), rz_), ry_), s_); }

clsPoint clsTransformer::TransformedPoint(const clsPoint& p) const {
    const float v[4] = {p.X, p.Y, p.z, 1};
    float out[3];
    // Three rows are enough: the bottom row stays 0, 0, 0, 1 in every factor and so in the
    // product.
    for (int i = 0; i < 3; ++i) {
        float sum = 0;
        for (int j = 0; j < 4; ++j) sum += m_[i][j] * v[j];
        out[i] = sum;
    }
    return clsPoint{out[0], out[1], out[2]};
}
