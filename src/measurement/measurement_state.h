#pragma once
// Image acquisition and measuring state.
#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>

struct ProportionStatistics {
    double Bot_Min = 41, Bot_Max = 41;          // pavilion angle
    double Top_Min = 34, Top_Max = 34;          // crown angle
    double Crn_Hgt_Min = 15, Crn_Hgt_Max = 15;  // crown height
    double Pav_Hgt_Min = 45, Pav_Hgt_Max = 45;  // pavilion height
    double Tbl_Min = 60, Tbl_Max = 50;          // table
    double Grd_Min = 4, Grd_Max = 4;            // girdle
    std::array<double, 3> Further{};
};

// How the measuring view is mixed over the video (the main window's layering).
struct WindowTransparency {
    uint32_t ColorKey = 0xFF00FF;  // RGB with red in the low byte, as stored
    int Alpha = 150;
    int Flags = 1;  // 1 colour key only, 2 alpha only
};

// Brightness, contrast and saturation, 0..255.
struct VideoValueSet {
    int16_t Brightness = 128;
    int16_t Contrast = 128;
    int16_t Saturation = 128;
};

// One overlay object: "Diamond 3D", "Rough 3D", "Dia-Line", "X - Line", "[ = Brut Line",
// "] = Adj Line".
struct OverlayColor {
    uint32_t Color = 0;  // RGB, red in the low byte
    int Red = 0, Green = 0, Blue = 0;
    int16_t Opacity = 0;  // 0..100
    int16_t Fill = 0;
};

struct MeasurementState {
    int16_t FrozenFlag = 0;
    int16_t PhotoMode = 0;
    ProportionStatistics Stats;

    // Live video and grabbing.
    WindowTransparency MainTransparency;
    bool CameraOk = false;
    double VideoOffsetX = 0;
    int16_t VideoOffsetY = 0;
    float ScaleWidth = 768, ScaleHeight = 576;  // measuring view extents in pixels
    QImage MeasuringPicture;  // Picture2: the last grabbed frame, where the tracer reads
    int GrabCount = 0;        // frames grabbed since start
    QPoint ZoomPoint;
    bool ZoomActive = false;  // the bruting panel's zoom button reads "ZOOM"
    QImage ZoomPicture;       // the zoom box's enlarged picture
    int ZoomOffsetDigit = 0;
    QString ClockText;
    std::array<OverlayColor, 6> OverlayColorTable{};
};
