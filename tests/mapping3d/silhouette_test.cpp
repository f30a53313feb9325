#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "mapping3d/silhouette_image.h"

namespace {

// White 640 x 480 with a black rectangle of zero-based columns x0..x1 and rows y0..y1.
QImage Rectangle(int x0, int x1, int y0, int y1, QRgb stone = qRgb(0, 0, 0)) {
    QImage img(640, 480, QImage::Format_RGB888);
    img.fill(Qt::white);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) img.setPixel(x, y, stone);
    return img;
}

}  // namespace

TEST(Silhouette, RectangleOnTheBaseRow) {
    clsImage im(Rectangle(200, 439, 100, 399));
    im.BasePosition = 400;
    int total = 0;
    const auto slice = im.CreateSlice(&total);
    ASSERT_TRUE(slice);
    const auto& pts = slice->EdgePoints();
    ASSERT_GE(pts.size(), 4u);
    // First point: the centre column, at the height of the row above the base.
    EXPECT_EQ(pts[0].XInt(), 320);
    EXPECT_EQ(pts[0].YInt(), 240 - 399);
    // Every position reads the pixel one column left and one row up.
    EXPECT_EQ(slice->MinX() - slice->AxisOffset, 201);
    EXPECT_EQ(slice->MaxX() - slice->AxisOffset, 440);
    EXPECT_EQ(slice->MaxY(), 240 - 101);
    EXPECT_EQ(total, slice->MaxY() - slice->MinY());
    // Clockwise on the screen: left along the base, up the left side, across the top.
    size_t leftTop = 0, rightTop = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (pts[i].XInt() == 201 && pts[i].YInt() == 139) leftTop = i;
        if (pts[i].XInt() == 440 && pts[i].YInt() == 139) rightTop = i;
    }
    EXPECT_GT(leftTop, 0u);
    EXPECT_GT(rightTop, leftTop);
    EXPECT_EQ(slice->LeftX(0), 201);
    EXPECT_EQ(slice->RightX(0), 440);
    EXPECT_EQ(slice->LeftX(200), -1);  // above the silhouette
    EXPECT_EQ(slice->RightX(200), -1);
}

TEST(Silhouette, AnyByteAtTheLimitIsBackground) {
    {
        clsImage im(Rectangle(200, 439, 100, 399, qRgb(63, 63, 63)));
        im.BasePosition = 400;
        EXPECT_TRUE(im.CreateSlice());
    }
    {
        clsImage im(Rectangle(200, 439, 100, 399, qRgb(10, 10, 64)));
        im.BasePosition = 400;
        EXPECT_FALSE(im.CreateSlice());
    }
}

TEST(Silhouette, PrecisionTwoWalksOnItsGrid) {
    clsImage im(Rectangle(200, 439, 100, 399));
    im.BasePosition = 400;
    im.EdgePrecision = 2;
    const auto slice = im.CreateSlice();
    ASSERT_TRUE(slice);
    for (const auto& p : slice->EdgePoints()) {
        EXPECT_EQ((p.XInt() - 320) % 2, 0) << p.XInt();
        EXPECT_EQ((240 - p.YInt() - 399) % 2, 0) << p.YInt();
    }
}

TEST(Silhouette, ASliceOfOnePercentOfTheHeightOrLessIsDropped) {
    // 4 rows of 480 is under 1 %; 6 rows is over.
    clsImage low(Rectangle(300, 340, 396, 399));
    low.BasePosition = 400;
    EXPECT_FALSE(low.CreateSlice());
    clsImage tall(Rectangle(300, 340, 392, 399));
    tall.BasePosition = 400;
    EXPECT_TRUE(tall.CreateSlice());
}
