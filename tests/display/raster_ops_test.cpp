// Raster operations drawn on the picture's own pixels: a fill and an outline each take a pixel
// once, and two triangles along one edge share none of its pixels, whichever way each outline
// runs along it.
#include <QImage>
#include <gtest/gtest.h>

#include "display/viewer3d/raster_ops.h"
#include "display/viewer3d/render.h"

using namespace viewer3d;

namespace {

QImage Black() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// The pixels that are no longer black.
std::vector<QPoint> Changed(const QImage& image) {
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0) points.emplace_back(x, y);
    return points;
}

// The rectangle from (2, 2) to (12, 7) as two triangles along its diagonal; each outline runs
// round its triangle the same way, so they run along the diagonal in opposite directions.
const QPoint Upper[3] = {{2, 2}, {12, 2}, {12, 7}};
const QPoint Lower[3] = {{2, 2}, {12, 7}, {2, 7}};

}  // namespace

TEST(RasterOps, AnOutlineTakesEachOfItsPixelsOnce) {
    QImage image = Black();
    RasterOpPainter painter(image, XorPen, 0xFFFFFF);
    const QPoint corner[3] = {{2, 2}, {10, 2}, {2, 10}};
    painter.Outline(corner);
    // Three edges of 9 pixels that share their 3 corners.
    EXPECT_EQ(Changed(image).size(), 24u);
    painter.Outline(corner);
    EXPECT_TRUE(Changed(image).empty());
}

TEST(RasterOps, TwoOutlinesAlongOneEdgeCancelOnIt) {
    QImage image = Black();
    RasterOpPainter painter(image, XorPen, 0xFFFFFF);
    painter.Outline(Upper);
    painter.Outline(Lower);
    // What is left is the rectangle's border, 30 pixels, less those of the diagonal, which both
    // outlines took: its two ends, and (11, 7), where it runs at y = 6.5 and is rounded down
    // into the bottom row.
    const std::vector<QPoint> changed = Changed(image);
    EXPECT_EQ(changed.size(), 27u);
    for (const QPoint& p : changed)
        EXPECT_TRUE(p.y() == 2 || p.y() == 7 || p.x() == 2 || p.x() == 12) << p.x() << "," << p.y();
}

TEST(RasterOps, TwoFillsAlongOneEdgeTakeEachPixelOnce) {
    QImage image = Black();
    RasterOpPainter painter(image, InvertDestination, 0);
    painter.Fill(Upper);
    painter.Fill(Lower);
    // Pixels whose centres lie in the rectangle: columns 2 to 11, rows 2 to 6.
    const std::vector<QPoint> changed = Changed(image);
    EXPECT_EQ(changed.size(), 50u);
    for (const QPoint& p : changed) EXPECT_TRUE(p.x() >= 2 && p.x() <= 11 && p.y() >= 2 && p.y() <= 6);
}

TEST(RasterOps, AnEdgeFarOutsideThePictureIsCutToIt) {
    QImage image = Black();
    RasterOpPainter painter(image, XorPen, 0xFFFFFF);
    const QPoint far[3] = {{-2000000000, 5}, {2000000000, 5}, {0, 2000000000}};
    painter.Outline(far);
    // Of the outline only the row 5 crosses the picture.
    const std::vector<QPoint> changed = Changed(image);
    ASSERT_EQ(changed.size(), 16u);
    for (const QPoint& p : changed) EXPECT_EQ(p.y(), 5);
}
