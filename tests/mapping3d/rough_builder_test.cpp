#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>

#include "mapping3d/rough_builder.h"
#include "test_support.h"

namespace {

// 80 views, 640 x 480, stone black on white from row `top` to the row above `base`: in view n
// (n x 4.5 degrees) the stone covers the columns centre - w .. centre + w - 1 with
// w = halfWidth(angle in radians).
std::vector<QImage> Views(const std::function<double(double)>& halfWidth, double centre = 320, int top = 100,
                          int base = 400) {
    std::vector<QImage> v;
    for (int n = 0; n < 80; ++n) {
        QImage img(640, 480, QImage::Format_RGB888);
        img.fill(Qt::white);
        const double w = halfWidth(n * 4.5 * M_PI / 180);
        const int x0 = static_cast<int>(std::lround(centre - w)),
                  x1 = static_cast<int>(std::lround(centre + w)) - 1;
        for (int y = top; y < base; ++y)
            for (int x = x0; x <= x1; ++x) img.setPixel(x, y, 0);
        v.push_back(img);
    }
    return v;
}

double Cylinder(double) { return 100; }
double Prism(double a) { return 80 * (std::abs(std::cos(a)) + std::abs(std::sin(a))); }

RoughBuildSettings Settings(int baseRow = 400) {
    RoughBuildSettings s;
    s.BaseRow = baseRow;
    s.PlaneHeight = 5;
    return s;
}

}  // namespace

TEST(RoughBuild, UprightCylinder) {
    int calls = 0;
    RoughBuildHooks hooks;
    hooks.Progress = [&](int, int) { ++calls; };
    const RoughBuildResult r = buildObjectFromImages(Views(Cylinder), Settings(), hooks);
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    const clsObject& o = *r.Rough;
    // From the top of the silhouettes (row 101 read as row 100: Y 139) in steps of 5 down to
    // -156, then one more plane exactly at the base height -160.
    ASSERT_EQ(o.Planes().size(), 61u);
    EXPECT_EQ(o.MaxY(), 139);
    EXPECT_EQ(o.MinY(), -160);
    EXPECT_EQ(o.Planes()[59]->Y(), -156);
    EXPECT_EQ(o.Offset, 0);  // -0.5 to even
    const double disc = M_PI * 100 * 100;
    for (const auto& p : o.Planes()) EXPECT_NEAR(p->Area(), disc, 0.02 * disc) << p->Y();
    EXPECT_EQ(r.ImagesWithoutSlice, 0);
    EXPECT_EQ(r.TotalHeightPx, 139 - (240 - 399));
    EXPECT_GE(calls, 80 + 61);  // once per image and once per plane
}

TEST(RoughBuild, NoExtraPlaneWhenTheStepLandsOnTheBase) {
    // Base row 401: base height -161 = 139 - 60 x 5.
    const RoughBuildResult r = buildObjectFromImages(Views(Cylinder, 320, 100, 401), Settings(401));
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    EXPECT_EQ(r.Rough->Planes().size(), 61u);
    EXPECT_EQ(r.Rough->MinY(), -161);
    EXPECT_EQ(r.Rough->Planes()[59]->Y(), -156);
}

TEST(RoughBuild, SquarePrismAndItsAxisOffset) {
    for (const double shift : {0.0, 7.0}) {
        const RoughBuildResult r = buildObjectFromImages(Views(Prism, 320 + shift), Settings());
        ASSERT_TRUE(r.Rough) << r.Message.toStdString();
        EXPECT_EQ(r.Rough->Offset, shift == 0 ? 0 : -8) << shift;  // -7.5 to even
        for (const auto& p : r.Rough->Planes()) EXPECT_NEAR(p->Area(), 25600, 0.03 * 25600) << p->Y();
    }
}

TEST(RoughBuild, ImageZeroWithoutASlice) {
    std::vector<QImage> views = Views(Cylinder);
    views[0].fill(Qt::white);
    const RoughBuildResult r = buildObjectFromImages(views, Settings());
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    EXPECT_EQ(r.ImagesWithoutSlice, 1);
    const double disc = M_PI * 100 * 100;
    for (const auto& p : r.Rough->Planes()) EXPECT_NEAR(p->Area(), disc, 0.02 * disc) << p->Y();
}

TEST(RoughBuild, CancelAfterImageTenGivesNoRough) {
    int images = 0;
    RoughBuildHooks hooks;
    hooks.Progress = [&](int, int) { ++images; };
    hooks.CancelRequested = [&] { return images >= 10; };
    const RoughBuildResult r = buildObjectFromImages(Views(Cylinder), Settings(), hooks);
    EXPECT_FALSE(r.Rough);
    EXPECT_EQ(images, 10);
    EXPECT_FALSE(r.Message.isEmpty());
}

TEST(RoughBuild, SphereVolumeCountsOneSlabPerPlane) {
    // A sphere of radius 90 resting on the base row: every view is the same disc.
    std::vector<QImage> views;
    QImage img(640, 480, QImage::Format_RGB888);
    img.fill(Qt::white);
    const double c = 400 - 90;
    for (int y = 220; y < 400; ++y) {
        const double dy = y + 0.5 - c, w = std::sqrt(std::max(0.0, 90 * 90 - dy * dy));
        for (int x = static_cast<int>(std::lround(320 - w)); x < std::lround(320 + w); ++x)
            img.setPixel(x, y, 0);
    }
    views.assign(80, img);
    const RoughBuildResult r = buildObjectFromImages(views, Settings());
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    const double truth = 4.0 / 3 * M_PI * 90 * 90 * 90;
    // The plane areas times the plane height: n planes count n slabs; the planes above the
    // first one of three points carry its outline. Within 5 % of the true volume.
    EXPECT_NEAR(r.Rough->PixelVolume(), truth, 0.05 * truth);
}

TEST(RoughBuild, NoStoneGivesNoRoughAndSaysSo) {
    std::vector<QImage> views(80, QImage(640, 480, QImage::Format_RGB888));
    for (auto& v : views) v.fill(Qt::white);
    const RoughBuildResult r = buildObjectFromImages(views, Settings());
    EXPECT_FALSE(r.Rough);
    EXPECT_EQ(r.ImagesWithoutSlice, 80);
    EXPECT_FALSE(r.Message.isEmpty());
}

TEST(RoughBuild, NoSectionOfThreePointsStopsAtTheBase) {
    // A stone one pixel wide: every section collapses to a point, so the search for a first
    // plane of three points reaches the base height and ends there.
    const RoughBuildResult r = buildObjectFromImages(Views([](double) { return 0.5; }, 320.5), Settings());
    EXPECT_FALSE(r.Rough);
    EXPECT_EQ(r.ImagesWithoutSlice, 0);
    EXPECT_TRUE(r.Message.contains("three points")) << r.Message.toStdString();
}

TEST(RoughBuild, FromTheStationsImageSet) {
    TestStation ts;
    Station& st = *ts;
    EXPECT_FALSE(BuildRoughFromImageSet(st, {}).Rough);  // no set loaded
    st.mapping3d.StoredFrames = Views(Cylinder);
    st.mapping3d.StoredFrames.push_back(st.mapping3d.StoredFrames[0]);  // picture 80 repeats 0
    st.mapping3d.ImageSetLoaded = true;
    st.stonemodel.Plans.XLine[0] = 400.4f;
    st.core.AbortFlag = -1;  // an earlier Esc does not stop a new build
    const RoughBuildResult r = BuildRoughFromImageSet(st, {});
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    EXPECT_EQ(r.Rough->MinY(), -160);
    EXPECT_EQ(r.Rough->Planes().size(), 61u);
}

TEST(RoughBuild, NeighbouringViewsCrossAtWholeDegreesAndTheLastMeetsTheSecond) {
    std::vector<int> images;
    std::vector<float> angles;
    for (int n = 0; n < 80; ++n) {
        images.push_back(n);
        angles.push_back(static_cast<float>(n * 4.5));
    }
    const std::vector<SliceCrossing> c = SliceCrossings(images, angles);
    ASSERT_EQ(c.size(), 80u);
    // 4.5 -> 4, 13.5 -> 14, 22.5 -> 22: halves go to the even degree.
    const int16_t first[] = {0, 4, 9, 14, 18, 22, 27, 32, 36, 40};
    for (size_t i = 0; i + 1 < std::size(first); ++i) {
        EXPECT_EQ(c[i].Image1, static_cast<int>(i));
        EXPECT_EQ(c[i].Image2, static_cast<int>(i + 1));
        EXPECT_EQ(c[i].Degrees1, first[i]) << i;
        EXPECT_EQ(c[i].Degrees2, first[i + 1]) << i;
    }
    // Image 79 (355.5 degrees) pairs with image 1 at 4.5 degrees, not with image 0.
    EXPECT_EQ(c.back().Image1, 79);
    EXPECT_EQ(c.back().Degrees1, 356);
    EXPECT_EQ(c.back().Image2, 1);
    EXPECT_EQ(c.back().Degrees2, 4);

    // Without a slice of image 0 the set starts at image 1, and the last pairs with image 2.
    const std::vector<SliceCrossing> gap =
        SliceCrossings({images.begin() + 1, images.end()}, {angles.begin() + 1, angles.end()});
    ASSERT_EQ(gap.size(), 79u);
    EXPECT_EQ(gap.front().Image1, 1);
    EXPECT_EQ(gap.back().Image1, 79);
    EXPECT_EQ(gap.back().Image2, 2);
    EXPECT_EQ(gap.back().Degrees2, 9);
    // Two views of one whole-degree direction do not cross.
    EXPECT_EQ(SliceCrossings({0, 1, 2}, {0.f, 0.4f, 90.f}).size(), 2u);
    EXPECT_TRUE(SliceCrossings({0}, {0.f}).empty());
}
