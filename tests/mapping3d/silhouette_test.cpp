#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "known_solids.h"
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
    // The 24-bit picture and the same picture in 8-bit grey, as the picture store keeps a
    // silhouette, trace alike.
    const QImage colour = Rectangle(200, 439, 100, 399);
    for (const QImage& picture : {colour, colour.convertToFormat(QImage::Format_Grayscale8)}) {
        SCOPED_TRACE(picture.format());
        clsImage im(picture);
        im.BasePosition = 400;
        int total = 0;
        const auto slice = im.CreateSlice(&total);
        ASSERT_TRUE(slice);
        const auto& pts = slice->EdgePoints();
        ASSERT_GE(pts.size(), 4u);
        // First point: the centre column on the base row, where the walk reads the lowest stone row.
        EXPECT_EQ(pts[0].XInt(), 320);
        EXPECT_EQ(pts[0].YInt(), 240 - 400);
        // Every position reads the pixel one column left and one row up.
        EXPECT_EQ(slice->MinX() - slice->AxisOffset, 201);
        EXPECT_EQ(slice->MaxX() - slice->AxisOffset, 440);
        EXPECT_EQ(slice->MaxY(), 240 - 101);
        EXPECT_EQ(slice->MinY(), 240 - 400);
        EXPECT_EQ(total, 300);  // rows 100..399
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

        // The stone's own sides: columns 200 and 440 bound pixels 200..439, from the base (height
        // -160) to the top of row 100 (height 140), and nothing beyond.
        for (const double y : {-160.0, -159.5, 0.0, 139.5, 140.0}) {
            const auto sides = slice->SidesAt(y);
            ASSERT_TRUE(sides) << y;
            EXPECT_DOUBLE_EQ(sides->Left, 200) << y;
            EXPECT_DOUBLE_EQ(sides->Right, 440) << y;
        }
        EXPECT_FALSE(slice->SidesAt(140.6));
        EXPECT_FALSE(slice->SidesAt(-160.6));
    }
}

TEST(Silhouette, TheSidesAreTheStonesOwnEdgesAtEveryHeight) {
    // A cone standing on the base row, its sides slanting half a pixel per row: a side a column
    // too far in, or read half a row too high, is off by more than the bound.
    struct Case {
        const char* what;
        knownsolids::Edges edges;
        double axis, offAxis;
        double bound;  // pixels
    } cases[] = {
        {"binary, centred", knownsolids::Edges::Binary, 320, 0, 0.6},
        {"binary, axis on a half pixel", knownsolids::Edges::Binary, 320.5, 0, 0.6},
        {"binary, 4 px off the axis", knownsolids::Edges::Binary, 320, 4, 0.6},
        // A grey pixel is stone from three quarters covered on (limit 64): a side may stand up to
        // three quarters of a pixel inside the true edge.
        {"grey, centred", knownsolids::Edges::Grey, 320, 0, 0.85},
        {"grey, 4 px off the axis", knownsolids::Edges::Grey, 320.3, 4, 0.85},
    };
    for (const Case& c : cases) {
        knownsolids::ImageFrame frame;
        frame.AxisColumn = c.axis;
        frame.EdgeKind = c.edges;
        const knownsolids::Solid solid = knownsolids::Cone(120, 250, c.offAxis);
        const QImage view = knownsolids::View(solid, frame, 0);
        clsImage im(view);
        im.BasePosition = frame.BaseRow;
        const auto slice = im.CreateSlice();
        ASSERT_TRUE(slice) << c.what;
        double worst = 0;
        for (double y = 0; y <= 245; y += 3.5) {
            const auto truth = solid.Silhouette(0, y);
            const auto sides = slice->SidesAt(knownsolids::BaseHeight(frame) + y);
            ASSERT_TRUE(truth && sides) << c.what << " at " << y;
            worst = std::max({worst, std::abs(sides->Left - (c.axis + truth->Lo)),
                              std::abs(sides->Right - (c.axis + truth->Hi))});
        }
        EXPECT_LE(worst, c.bound) << c.what;

        // The same view in 8-bit grey, as the picture store keeps it, walks the same corners.
        clsImage grey(view.convertToFormat(QImage::Format_Grayscale8));
        grey.BasePosition = frame.BaseRow;
        const auto greySlice = grey.CreateSlice();
        ASSERT_TRUE(greySlice) << c.what;
        const auto corners = [](const clsSlice& sl) {
            std::vector<std::pair<int, int>> xy;
            for (const auto& p : sl.EdgePoints()) xy.emplace_back(p.XInt(), p.YInt());
            return xy;
        };
        EXPECT_EQ(corners(*greySlice), corners(*slice)) << c.what;
    }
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
        EXPECT_EQ((240 - p.YInt() - 400) % 2, 0) << p.YInt();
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
