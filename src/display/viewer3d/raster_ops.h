#pragma once
// Triangles drawn with a raster operation straight on an RGB32 picture's pixels: each pixel of
// the fill, and then each pixel of the outline, takes the operation exactly once. Sharing an
// edge, two XOR outlines cancel on it.
#include <QImage>
#include <QPoint>
#include <cstdint>

namespace viewer3d {

// The pixels of a fill: pixel (x, y) when its centre (x + 0.5, y + 0.5) lies inside the
// triangle, or on a right edge (as QPainter fills), so triangles that share an edge share no
// pixel. The pixels of an outline: the Bresenham pixels of its three edges, each pixel once; an
// edge has the same pixels in the triangles on both sides of it.
class RasterOpPainter {
public:
    // mode: one of the picture's raster operations (MergePen, InvertDestination, NotXorPen,
    // XorPen); color: the pen colour. The image is RGB32.
    RasterOpPainter(QImage& image, int16_t mode, QRgb color);
    void Fill(const QPoint (&corners)[3]);
    void Outline(const QPoint (&corners)[3]);

private:
    void Plot(int x, int y);
    QImage& image_;
    int16_t mode_;
    QRgb color_;
    int width_, height_;
    // Which outline last took each pixel, so that none takes one twice.
    uint32_t* stamps_;
    uint32_t* last_;
    uint32_t outline_ = 0;
};
}  // namespace viewer3d
