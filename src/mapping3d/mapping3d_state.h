#pragma once
// 3D mapping and shape fitting.
#include <QImage>
#include <array>
#include <vector>

struct Mapping3dState {
    bool ImageSetLoaded = false;
    std::vector<QImage> StoredFrames;
    std::array<double, 401> FitterDrawTable{};
};
