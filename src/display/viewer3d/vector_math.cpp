/*
 * Provides the vector, matrix and angle arithmetic of the viewer. Points are row vectors
 * multiplied from the left, so translation sits in the last matrix row and in a product the left
 * matrix acts first. Sums are formed in double and narrowed to float when stored or returned.
 * Cases without a proper answer, such as a singular matrix or the direction of a zero vector,
 * yield zeros instead of NaN, and other functions here build on that.
 */
#include "display/viewer3d/vector_math.h"

#include <cmath>

#include "base/numeric.h"
namespace viewer3d {

namespace {
inline float F(double v) { return static_cast<float>(v); }
// Widens to double, so products of elements are not rounded to float before they are summed.
inline double At(const Matrix4& m, int r, int c) { return m.m[r][c]; }
inline Vector4 Row(const Matrix4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }
}  // namespace

// Only the diagonal is written; the other zeros come from the initial state of Matrix4.
Matrix4 IdentityMatrix() {
    Matrix4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

Matrix4 ZeroMatrix() { return Matrix4{}; }

Matrix4 MatrixFromRows(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3) {
    Matrix4 r;
    const Vector4* rows[4] = {&r0, &r1, &r2, &r3};
    for (int i = 0; i < 4; ++i) {
        r.m[i][0] = rows[i]->x;
        r.m[i][1] = rows[i]->y;
        r.m[i][2] = rows[i]->z;
        r.m[i][3] = rows[i]->w;
    }
    return r;
}

Matrix4 ScaleMatrix(const Vector3& s) {
    Matrix4 r = IdentityMatrix();
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

// The offsets go into the last row, where a point's w of 1 picks them up.
Matrix4 TranslationMatrix(const Vector3& t) {
    Matrix4 r = IdentityMatrix();
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

// Takes radians and axis 1 for x, 2 for y, 3 for z. A positive quarter turn about z takes (1, 0,
// 0) to (0, 1, 0). Another axis number gives the zero matrix, not the identity, so a product with
// it is zero too.
Matrix4 RotationMatrix(int16_t axis, double angle) {
    const float c = F(std::cos(angle)), s = F(std::sin(angle));
    switch (axis) {
    case 1: return MatrixFromRows({1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
    case 2: return MatrixFromRows({c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1});
    case 3: return MatrixFromRows({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    default: return ZeroMatrix();
    }
}

Matrix4 TransposeMatrix(const Matrix4& m) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

// The result applies a first, then b. Scaling by 2 and then moving by 3 takes x = 1 to 5, while
// the opposite order gives 8.
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += At(a, i, k) * At(b, k, j);
            r.m[i][j] = F(sum);
        }
    return r;
}

Matrix4 MatrixTimesScalar(const Matrix4& m, double f) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = F(At(m, i, j) * f);
    return r;
}

float Determinant2(double p, double q, double r, double s) { return F(p * s - q * r); }

// Expands along the first row; the arguments are the elements row by row, the order in which Minor
// collects them.
float Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return F(a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g));
}

namespace {
// The 3x3 minor left when row `row` and column `col` are struck out.
float Minor(const Matrix4& m, int row, int col) {
    double v[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0; j < 4; ++j)
            if (j != col) v[n++] = At(m, i, j);
    }
    return Determinant3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}
}  // namespace

// Expands along the first row with signs alternating from plus.
float MatrixDeterminant(const Matrix4& m) {
    const double d11 = Minor(m, 0, 0), d12 = Minor(m, 0, 1), d13 = Minor(m, 0, 2), d14 = Minor(m, 0, 3);
    return F(At(m, 0, 0) * d11 - At(m, 0, 1) * d12 + At(m, 0, 2) * d13 - At(m, 0, 3) * d14);
}

// Divides the transposed cofactors by the determinant. For a diagonal of 2, 4, 5, 1 the
// determinant is 40 and the first cofactor 20, which gives 0.5.
Matrix4 InvertMatrix(const Matrix4& m) {
    const float det = MatrixDeterminant(m);
    // Only an exact 0 counts as singular, so a nearly singular matrix is still inverted. The zero
    // matrix returned here can be recognised with IsZeroMatrix.
    if (det == 0 || !std::isfinite(det)) return ZeroMatrix();
    Matrix4 cof;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) cof.m[i][j] = F(((i + j) % 2 ? -1.0 : 1.0) * Minor(m, i, j));
    return TransposeMatrix(MatrixTimesScalar(cof, 1.0 / det));
}

// Returns the scene's flag values, -1 for equal and 0 for not. The comparison is exact, with no
// tolerance, and a NaN element makes the matrices unequal.
int16_t EqualMatrix(const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 4; ++i)
        if (!EqualVector4(Row(a, i), Row(b, i))) return 0;
    return -1;
}

bool IsZeroMatrix(const Matrix4& m) { return EqualMatrix(m, ZeroMatrix()) == -1; }

// The w part is returned undivided, so a caller using a perspective matrix has to divide by it.
Vector4 MatrixTransformPointHomogeneous(const Vector3& p, const Matrix4& m) {
    const double v[4] = {p.x, p.y, p.z, 1};
    double r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = v[0] * At(m, 0, j) + v[1] * At(m, 1, j) + v[2] * At(m, 2, j) + v[3] * At(m, 3, j);
    return {F(r[0]), F(r[1]), F(r[2]), F(r[3])};
}

// Drops w without dividing, which suits matrices whose last column is 0, 0, 0, 1.
Vector3 MatrixTransformPoint(const Vector3& p, const Matrix4& m) {
    return Vector4ToVector3(MatrixTransformPointHomogeneous(p, m));
}

Vector3 MakeVector3(double x, double y, double z) { return {F(x), F(y), F(z)}; }
Vector3 ZeroVector3() { return {}; }
Vector3 OnesVector3() { return {1, 1, 1}; }

Vector3 AddVector3(const Vector3& p, const Vector3& q) {
    return MakeVector3(double(p.x) + q.x, double(p.y) + q.y, double(p.z) + q.z);
}

Vector3 SubtractVector3(const Vector3& p, const Vector3& q) {
    return MakeVector3(double(p.x) - q.x, double(p.y) - q.y, double(p.z) - q.z);
}

Vector3 ScaleVector3(const Vector3& p, double f) { return MakeVector3(p.x * f, p.y * f, p.z * f); }

float DotVector3(const Vector3& p, const Vector3& q) {
    return F(double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z);
}

// Order matters: x cross y gives +z, and swapping the arguments flips the sign.
Vector3 CrossVector3(const Vector3& p, const Vector3& q) {
    return MakeVector3(double(p.y) * q.z - double(p.z) * q.y, -(double(p.x) * q.z - double(p.z) * q.x),
                       double(p.x) * q.y - double(p.y) * q.x);
}

// The squares are summed in double, so large float components do not overflow before the root is
// taken.
float LengthVector3(const Vector3& p) {
    return F(std::pow(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z, 0.5));
}

float DistanceVector3(const Vector3& p, const Vector3& q) { return LengthVector3(SubtractVector3(p, q)); }

namespace {
bool IsZero(const Vector3& p) { return p.x == 0 && p.y == 0 && p.z == 0; }
}  // namespace

Vector3 NormaliseVector3(const Vector3& p) {
    // A zero vector has no direction; returning it unchanged avoids dividing by 0.
    if (IsZero(p)) return p;
    const double len = LengthVector3(p);
    return MakeVector3(p.x / len, p.y / len, p.z / len);
}

// A zero vector on either side gives 0, as if the two were perpendicular. Rounding can put the
// result slightly outside -1..1.
float CosAngle3(const Vector3& p, const Vector3& q) {
    if (IsZero(p) || IsZero(q)) return 0;
    return DotVector3(NormaliseVector3(p), NormaliseVector3(q));
}

// The part of p along q; the length of q has no effect, and a zero q gives the zero vector. For p
// = (3, 4, 0) and q = (2, 0, 0) it is (3, 0, 0).
Vector3 ProjectVector3(const Vector3& p, const Vector3& q) {
    const Vector3 u = NormaliseVector3(q);
    return ScaleVector3(u, DotVector3(p, u));
}

// Mirrors p at the surface with normal q, but only when p runs against q; otherwise the result is
// the zero vector. For p = (1, -1, 0) and q = (0, 1, 0), taking away twice (0, -1, 0) gives (1, 1,
// 0).
Vector3 ReflectVector3(const Vector3& p, const Vector3& q) {
    if (CosAngle3(p, q) < 0) return SubtractVector3(p, ScaleVector3(ProjectVector3(p, q), 2));
    return ZeroVector3();
}

bool IsFiniteVector3(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

Vector4 MakeVector4(double x, double y, double z, double w) { return {F(x), F(y), F(z), F(w)}; }

float DotVector4(const Vector4& p, const Vector4& q) {
    return F(double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z + double(p.w) * q.w);
}

Vector4 ScaleVector4(const Vector4& p, double f) { return MakeVector4(p.x * f, p.y * f, p.z * f, p.w * f); }

bool EqualVector4(const Vector4& p, const Vector4& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w;
}

Vector4 PointToVector4(const Vector3& p) { return {p.x, p.y, p.z, 1}; }
Vector3 Vector4ToVector3(const Vector4& p) { return {p.x, p.y, p.z}; }

float DegreesToRadians(double d) { return F(d * num::DegreeFactor); }

// Turns the +z axis about x first and then about y, giving (cos X sin Y, -sin X, cos X cos Y). The
// z rotation is left out because it would not move a vector on the z axis.
Vector3 AnglesToDirection(const AngleTriple& a) {
    const Matrix4 m = MultiplyMatrix(RotationMatrix(1, a.rotationX), RotationMatrix(2, a.rotationY));
    return MatrixTransformPoint({0, 0, 1}, m);
}

// The inverse of AnglesToDirection, apart from length and the z rotation, which is set to 0. For a
// vertical d the flat part is zero and yaw comes out as a quarter turn, which does no harm because
// yaw does not move a vertical direction.
AngleTriple DirectionToAngles(const Vector3& d) {
    const Vector3 flat{d.x, 0, d.z};
    double yaw = ArcCosine(CosAngle3(flat, {0, 0, 1}));
    double pitch = ArcCosine(CosAngle3(d, flat));
    // An arc cosine has no sign, so the sides are restored here. A positive turn about x tips +z
    // towards -y, hence the negative pitch for an upward direction.
    if (d.x < 0) yaw = -yaw;
    if (d.y > 0) pitch = -pitch;
    return {0, F(pitch), F(yaw)};
}

// Uses acos x = atan(-x / sqrt(1 - x * x)) + pi / 2; for x = 0.5 that is -30 + 90 = 60 degrees,
// returned in radians. The values 1 and -1 are handled first because the root would be 0. A cosine
// that rounding has pushed just above 1 gives 0.
float ArcCosine(double x) {
    if (x == 1) return 0;
    if (x == -1) return F(4 * std::atan(1.0));
    if (x > -1 && x < 1) return F(std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0));
    return 0;
}

}  // namespace viewer3d
