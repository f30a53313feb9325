#pragma once
// Tracing the silhouette of one image of a rotation set: an 8-neighbour walk clockwise round
// the dark stone, read straight from the pixel buffer (8-bit grey or 24-bit), kept as its corner
// points.
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapping3d/plane.h"

// The outline of one image: corners in walk order, X the column, Y the height (half the image
// height minus the row).
class clsSlice {
public:
    // The view angle in degrees: image number x 4.5.
    float Angle() const { return angle_; }
    void SetAngle(float a) { angle_ = a; }
    int16_t AxisOffset = 0;

    std::vector<clsEdgePoint>& EdgePoints() { return points_; }
    const std::vector<clsEdgePoint>& EdgePoints() const { return points_; }

    // Least and greatest X (plus AxisOffset) and Y of the corners.
    int32_t MinX() const;
    int32_t MaxX() const;
    int32_t MinY() const;
    int32_t MaxY() const;
    // The left and right silhouette column at height y; -1 when there is none.
    int16_t LeftX(int y) const;
    int16_t RightX(int y) const;

    // The silhouette's left and right side at height y of the stone, in continuous columns (pixel
    // c covering c .. c + 1). The walk stands on the lower right corner of the pixel it reads, so
    // the corners run through the lower right corners of the outline's stone pixels: the right
    // side is a corner's column, the left side one column less, and a row shows the stone at the
    // middle of its height, half a pixel above its corners. Between the middles of two rows the
    // sides run straight; the top and the bottom row hold over their whole height. None above
    // the top row and below the bottom row.
    struct Sides {
        double Left = 0, Right = 0;
    };
    std::optional<Sides> SidesAt(double y) const;

private:
    float angle_ = 0;
    std::vector<clsEdgePoint> points_;
};

class clsImage {
public:
    // An 8-bit grey image is read as it is; any other as 24-bit pixels, where the byte order does
    // not matter to the test "any byte at or above the limit".
    explicit clsImage(const QImage& image);

    int BasePosition = 0;  // the base row; 0 or less means the image height
    int EdgePrecision = 1;
    int LightBGLimit = 64;
    int DarkBGLimit = 32;

    // The outline, or none when it is 1 % of the image height tall or less. totalHeightPx, when
    // given, is raised to the stone's height in rows.
    std::optional<clsSlice> CreateSlice(int* totalHeightPx = nullptr);

private:
    struct Step {
        int col, row, dir;
    };
    bool Background(int col, int row) const;
    std::optional<Step> TraceEdgeStep(int start);
    int StartDirection() const;

    QImage image_;
    const uchar* bits_ = nullptr;
    qsizetype bpl_ = 0, endOffset_ = 0, pixelBytes_ = 3;
    int width_ = 0, height_ = 0, base_ = 0;
    int col_ = 0, row_ = 0;
    int activeLimit_ = 64;
    std::array<std::pair<int, int>, 5> history_{};
    std::array<bool, 5> historyUsed_{};
    int historyIndex_ = 0;
};
