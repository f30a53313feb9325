#pragma once
// The value record of one stored fit or one stored shape set: the shape's parameters, its pose
// and size in the rough, and the yield. A new record holds zeros.
#include <cstdint>

class clsFitResults {
public:
    float Yield = 0;  // shape weight / rough weight, a fraction
    float CrownHeight = 0;
    float Corner = 0;
    float Taper = 0;
    int16_t nnn1 = 0;
    float AspectRatio = 0;
    float Girdle = 0;
    float BottomAngle = 0;
    float TopAngle = 0;
    int16_t ShiftZ = 0;
    int16_t ShiftY = 0;
    int16_t ShiftX = 0;
    float Enlargement = 0;
    int16_t ShapeType = 0;

    // Rotations are folded once on writing: beyond +-180 they move 360 towards 0.
    int16_t RotationX() const { return rotX_; }
    int16_t RotationY() const { return rotY_; }
    int16_t RotationZ() const { return rotZ_; }
    void SetRotationX(int v) { rotX_ = Fold(v); }
    void SetRotationY(int v) { rotY_ = Fold(v); }
    void SetRotationZ(int v) { rotZ_ = Fold(v); }

    static int16_t Fold(int v) {
        if (v > 180)
            v -= 360;
        else if (v < -180)
            v += 360;
        return static_cast<int16_t>(v);
    }

private:
    int16_t rotZ_ = 0, rotY_ = 0, rotX_ = 0;
};
