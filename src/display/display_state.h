#pragma once
// Overlay and 3D-viewer state.
#include <cstdint>

struct DisplayState {
    int16_t Overlay3D = 1;
    int16_t PlansHidden = 0;
    int16_t AllPlansShown = 0;
    int StoredImageCount = 80;
    int CurrentImageIndex = 79;
    int DrawStyle = 0;
    int RedrawCount = 0;  // how many times the plans were redrawn
    // Radius (pixels) of the widest circle of the centred fancy plan; 0 until a fancy plan is
    // centred.
    double FancyCircleRadius = 0;
};
