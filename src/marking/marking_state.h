#pragma once
// Laser marking parameters and positions.
#include <array>

struct MarkingState {
    std::array<double, 3> Positions{};
    double MarkingAngle = 0;
    double FocusOffset = 0;
    std::array<int, 2> ScrollValues{};
    bool LaserOff = true;
};
