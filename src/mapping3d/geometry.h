#pragma once
// Points, segments and the shape transformer of the 3D model, in single precision.
//
// Axes: X and z are horizontal, Y is vertical. In the rough model all three are pixels of the
// silhouette images, Y growing upwards from the middle row of the image. A horizontal section
// keeps its outline points in its own X and Y fields, the Y field carrying the model's z.
#include <array>
#include <cstdint>
#include <memory>

struct clsPoint {
    float X = 0;
    float Y = 0;
    float z = 0;
};

// Points are shared: a polygon, a vector or a collection holds the point object itself.
using PointRef = std::shared_ptr<clsPoint>;

inline PointRef NewPoint(float x = 0, float y = 0, float z = 0) {
    return std::make_shared<clsPoint>(clsPoint{x, y, z});
}

// A segment between two shared points.
struct clsVector {
    PointRef Point1;
    PointRef Point2;

    // Euclidean length over all three coordinates.
    float Length() const;
    // A vector from a new origin point to a new point holding (this) x (other), each taken as
    // Point2 - Point1.
    clsVector CrossProduct(const clsVector& other) const;
    // The point of the segment at height y, or null. The end with the larger Y belongs to the
    // segment, the end with the smaller Y does not; a horizontal segment has none.
    PointRef YIntersection(float y) const;
};

// Degree and radian conversion and the angle of a coordinate pair.
namespace Global3D {
// degrees x pi/180, the factor held in single precision.
float DegToRad(int16_t degrees);
// radians x 180/pi, the factor held in single precision.
float RadToDeg(float radians);
// The angle in radians of the direction (p, q), in (-pi, pi]; (0, q) gives -pi/2 for q <= 0 and
// +pi/2 for q > 0, so (0, 0) gives -pi/2.
float PairAngle(float p, float q);
}  // namespace Global3D

// A uniform scale, three whole-degree rotations and a shift, composed into one matrix
// M = T * Rx * Rz * Ry * S: a point is scaled, turned about Y, then Z, then X, and last shifted.
// A write of the value a property already holds changes nothing.
class clsTransformer {
public:
    using Matrix = std::array<std::array<float, 4>, 4>;

    clsTransformer();

    float Scaling() const { return scaling_; }
    int16_t RotationX() const { return rotX_; }
    int16_t RotationY() const { return rotY_; }
    int16_t RotationZ() const { return rotZ_; }
    int16_t ShiftX() const { return shiftX_; }
    int16_t ShiftY() const { return shiftY_; }
    int16_t ShiftZ() const { return shiftZ_; }

    void SetScaling(float v);
    void SetRotationX(int16_t degrees);
    void SetRotationY(int16_t degrees);
    void SetRotationZ(int16_t degrees);
    void SetShiftX(int16_t v);
    void SetShiftY(int16_t v);
    void SetShiftZ(int16_t v);

    // M . [X, Y, z, 1], accumulated in single precision.
    clsPoint TransformedPoint(const clsPoint& p) const;
    const Matrix& Forward() const { return m_; }

private:
    void Rebuild();

    float scaling_ = 1;
    int16_t rotX_ = 0, rotY_ = 0, rotZ_ = 0;
    int16_t shiftX_ = 0, shiftY_ = 0, shiftZ_ = 0;
    Matrix s_{}, rx_{}, ry_{}, rz_{}, t_{}, m_{};
};
