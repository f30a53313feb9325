#pragma once
// Overlay and 3D-viewer state.
#include <QPointF>
#include <array>
#include <cstdint>

#include "display/viewer3d/render.h"
#include "display/viewer3d/scene.h"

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
    // Photo mode's top view: the stored photograph as loaded (the hidden Picture2's role) and
    // the same turned by the view angle about the top-view centre (Picture3's).
    QImage RotationSource;
    QImage RotationTarget;
    // 1 when the centred fancy plan is turned side-on (its turn within 45 degrees of +-90).
    int16_t SideOnFlag = 0;

    // ---- The 2D overlay's shared outline values ----
    double OutlineTilt = 0;          // radians: the profile's girdle line in the view
    int16_t TiltWithoutTurn = 0;     // 1: the tilt ignores the plan's turn
    double StepCutWidthFactor = 1;   // the step-cut profile's width in diameters
    double ApparentLengthRatio = 1;  // of a turned fancy plan
    // Pixels along the princess diagonal: break point to culet, girdle to break point.
    std::array<double, 2> DiagonalPavilionDepth{};
    // Points that the turned elliptic arc records (at whole multiples of 45 degrees).
    std::array<QPointF, 9> ArcPoints{};
    int ArcPointCount = 0;

    // ---- Overlay picture and the 3D viewer ----
    // The overlay of the measuring view: drawn over the video wherever it is not the colour key.
    viewer3d::ScenePicture Overlay;
    double OverlayZoom = 1;  // factor on the renderer's screen coordinates (report pictures)
    viewer3d::Scene Scene;
    // The overlay with its key pixels made see-through, rebuilt when the overlay changes.
    QImage ComposedOverlay;
    qint64 ComposedKey = 0;
    uint32_t ComposedColorKey = 0;
    // The measuring view's picture, the frame and the overlay composed in one pass, kept between
    // frames and composed again when the frame, the overlay or the key changes.
    QImage ComposedView;
    qint64 ComposedViewFrame = 0;
    qint64 ComposedViewOverlay = 0;
    uint32_t ComposedViewColorKey = 0;
};
