#pragma once
// Vectors and matrices of the 3D viewer. Row vectors: a point p is transformed as
// (p.x, p.y, p.z, 1) x M, so identity x S x R x T scales first and translates last.
// Arithmetic runs in double and every result is stored in single precision. Axis numbers:
// 1 = x, 2 = y, 3 = z; angles in radians.
#include <cstdint>

namespace viewer3d {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct Matrix4 {
    float m[4][4] = {};  // m[row][column]
};

// The rotation triple of the scene records, in their order: about z, about x, about y.
struct AngleTriple {
    float rotationZ = 0, rotationX = 0, rotationY = 0;
};

Matrix4 IdentityMatrix();
Matrix4 ZeroMatrix();
Matrix4 MatrixFromRows(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3);
Matrix4 ScaleMatrix(const Vector3& s);
Matrix4 TranslationMatrix(const Vector3& t);
// An axis number other than 1, 2, 3 gives the zero matrix.
Matrix4 RotationMatrix(int16_t axis, double angle);
Matrix4 TransposeMatrix(const Matrix4& m);
Matrix4 MultiplyMatrix(const Matrix4& a, const Matrix4& b);
Matrix4 MatrixTimesScalar(const Matrix4& m, double f);
// Inverse by cofactors; a singular (or not finite) matrix gives the zero matrix.
Matrix4 InvertMatrix(const Matrix4& m);
float MatrixDeterminant(const Matrix4& m);
float Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i);
float Determinant2(double p, double q, double r, double s);
int16_t EqualMatrix(const Matrix4& a, const Matrix4& b);  // -1 equal, 0 not
bool IsZeroMatrix(const Matrix4& m);
Vector3 MatrixTransformPoint(const Vector3& p, const Matrix4& m);
Vector4 MatrixTransformPointHomogeneous(const Vector3& p, const Matrix4& m);

Vector3 MakeVector3(double x, double y, double z);
Vector3 ZeroVector3();
Vector3 OnesVector3();
Vector3 AddVector3(const Vector3& p, const Vector3& q);
Vector3 SubtractVector3(const Vector3& p, const Vector3& q);
Vector3 ScaleVector3(const Vector3& p, double f);
float DotVector3(const Vector3& p, const Vector3& q);
Vector3 CrossVector3(const Vector3& p, const Vector3& q);
float LengthVector3(const Vector3& p);
float DistanceVector3(const Vector3& p, const Vector3& q);
Vector3 NormaliseVector3(const Vector3& p);
// 0 when either vector is exactly (0, 0, 0).
float CosAngle3(const Vector3& p, const Vector3& q);
Vector3 ProjectVector3(const Vector3& p, const Vector3& q);
// p mirrored at the plane of normal q when p runs against q; (0, 0, 0) otherwise.
Vector3 ReflectVector3(const Vector3& p, const Vector3& q);
bool IsFiniteVector3(const Vector3& p);

Vector4 MakeVector4(double x, double y, double z, double w);
float DotVector4(const Vector4& p, const Vector4& q);
Vector4 ScaleVector4(const Vector4& p, double f);
bool EqualVector4(const Vector4& p, const Vector4& q);
Vector4 PointToVector4(const Vector3& p);
Vector3 Vector4ToVector3(const Vector4& p);

constexpr double Pi = 3.14159265358979;
float DegreesToRadians(double d);
// Direction of the z axis after the triple's x and y rotations (the z rotation is ignored).
Vector3 AnglesToDirection(const AngleTriple& a);
AngleTriple DirectionToAngles(const Vector3& d);
// 0 for 1, pi for -1, 0 outside -1..1.
float ArcCosine(double x);

}  // namespace viewer3d
