#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>

#include "known_solids.h"
#include "mapping3d/rough_builder.h"
#include "test_support.h"

namespace {

using knownsolids::Edges;
using knownsolids::ImageFrame;
using knownsolids::Solid;

// 640 x 480, base row 400, binary edges, turning axis at column 320.
ImageFrame Frame() {
    ImageFrame f;
    f.EdgeKind = Edges::Binary;
    return f;
}

// An upright cylinder of radius 100 on the base row: pixels 220..419 of rows 400 - height .. 399.
std::vector<QImage> CylinderViews(double height = 300) {
    return knownsolids::Views(knownsolids::Cylinder(100, height), Frame());
}

RoughBuildSettings Settings(const ImageFrame& f = Frame()) {
    RoughBuildSettings s;
    s.BaseRow = f.BaseRow;
    s.PlaneHeight = 5;
    return s;
}

// The diameter of the widest section, taken as that of the circle of its area: the greatest
// distance between two whole-pixel corners of a polygon drawn round a circle reads about a pixel
// wide even on an exact rough.
double WidestDiameter(const clsObject& o) {
    double area = 0;
    for (const auto& p : o.Planes()) area = std::max<double>(area, p->Area());
    return 2 * std::sqrt(area / M_PI);
}

}  // namespace

// ---- Solids of known size ----

namespace {

enum Placement { Centred, HalfPixel, OffAxis };
struct KnownSolidCase {
    const char* solid;
    Edges edges;
    Placement placement;
    int scale;  // 1: 640 x 480 and the solids at their own sizes; 2: 1280 x 1024, sizes doubled
};
const KnownSolidCase KnownSolidCases[] = {
    {"cylinder", Edges::Grey, Centred, 1},   {"cylinder", Edges::Binary, HalfPixel, 1},
    {"cylinder", Edges::Grey, OffAxis, 1},   {"sphere", Edges::Binary, Centred, 1},
    {"sphere", Edges::Grey, HalfPixel, 1},   {"sphere", Edges::Binary, OffAxis, 1},
    {"cone", Edges::Grey, Centred, 1},       {"cone", Edges::Binary, OffAxis, 1},
    {"cone", Edges::Grey, HalfPixel, 1},     {"brilliant", Edges::Binary, Centred, 1},
    {"brilliant", Edges::Grey, OffAxis, 1},  {"brilliant", Edges::Binary, HalfPixel, 1},
    {"cylinder", Edges::Binary, Centred, 2}, {"cylinder", Edges::Grey, HalfPixel, 2},
    {"sphere", Edges::Grey, OffAxis, 2},     {"sphere", Edges::Binary, HalfPixel, 2},
    {"cone", Edges::Binary, Centred, 2},     {"cone", Edges::Grey, OffAxis, 2},
    {"brilliant", Edges::Grey, Centred, 2},  {"brilliant", Edges::Binary, OffAxis, 2},
};

std::string Describe(const KnownSolidCase& c) {
    return std::string(c.solid) + (c.edges == Edges::Grey ? " grey" : " binary") +
           (c.placement == Centred     ? " centred"
            : c.placement == HalfPixel ? " on a half-pixel axis"
                                       : " off the axis") +
           (c.scale == 1 ? " 640 x 480" : " 1280 x 1024");
}

// A case's value in the test list: what it says.
void PrintTo(const KnownSolidCase& c, std::ostream* os) { *os << Describe(c); }

// Each solid a test of its own: its 80 views and a rough.
class RoughOfAKnownSolid : public ::testing::TestWithParam<KnownSolidCase> {};

}  // namespace

TEST_P(RoughOfAKnownSolid, HasItsVolumeHeightAndWidestDiameter) {
    const KnownSolidCase& c = GetParam();
    const double k = c.scale;
    const double dx = c.placement == OffAxis ? 4 : 0;  // the stone's own axis off the turning axis
    const std::string solidName = c.solid;
    const Solid solid = solidName == "cylinder" ? knownsolids::Cylinder(100 * k, 250 * k, dx)
                        : solidName == "sphere" ? knownsolids::Sphere(120 * k, dx)
                        : solidName == "cone"   ? knownsolids::Cone(120 * k, 250 * k, dx)
                                                : knownsolids::Brilliant(300 * k, dx);
    ImageFrame frame;
    if (c.scale == 2) frame.Width = 1280, frame.HeightPx = 1024, frame.BaseRow = 850;
    frame.AxisColumn = frame.Width / 2 + (c.placement == HalfPixel ? 0.5 : 0);
    frame.EdgeKind = c.edges;
    const std::string what = Describe(c);

    const RoughBuildResult r = buildObjectFromImages(knownsolids::Views(solid, frame), Settings(frame));
    ASSERT_TRUE(r.Rough) << what << ": " << r.Message.toStdString();
    const clsObject& o = *r.Rough;

    const bool cone = solidName == "cone";
    const double volumeShare = c.scale == 1 ? (cone ? 0.025 : 0.01) : (cone ? 0.015 : 0.005);
    EXPECT_NEAR(o.PixelVolume(), solid.Volume, volumeShare * solid.Volume) << what;

    // The rough stands on the base and reaches the top: a flat or round top to the pixel, a
    // pointed one to the first row that shows it. A grey pixel is stone only from three
    // quarters covered on (the limit 64): a cone's tip rows narrower than that are not in the
    // picture at all.
    EXPECT_EQ(o.MinY(), knownsolids::BaseHeight(frame)) << what;
    const double heightBound = solidName == "cylinder" || solidName == "sphere" ? 0.5
                               : cone && c.edges == Edges::Grey                 ? 2
                                                                                : 1;
    EXPECT_NEAR(o.MaxY() - o.MinY(), solid.Height, heightBound) << what;
    EXPECT_NEAR(r.TotalHeightPx, solid.Height, heightBound) << what;

    // Half a pixel where both sides of the picture are within half a pixel of the true edge.
    // On the half-pixel axis a whole radius puts both edges on pixel centres, where the
    // picture is a pixel narrower or wider whatever the rule; and a grey side may stand up to
    // three quarters of a pixel inside.
    const double diameterBound = c.edges == Edges::Binary && c.placement != HalfPixel ? 0.5 : 1.2;
    EXPECT_NEAR(WidestDiameter(o), solid.WidestDiameter, diameterBound) << what;
}

INSTANTIATE_TEST_SUITE_P(RoughBuild, RoughOfAKnownSolid, ::testing::ValuesIn(KnownSolidCases),
                         [](const ::testing::TestParamInfo<KnownSolidCase>& info) {
                             return CaseName(Describe(info.param));
                         });

// ---- The build's steps ----

TEST(RoughBuild, UprightCylinder) {
    int calls = 0;
    RoughBuildHooks hooks;
    hooks.Progress = [&](int, int) { ++calls; };
    const RoughBuildResult r = buildObjectFromImages(CylinderViews(), Settings(), hooks);
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    const clsObject& o = *r.Rough;
    // From the top of row 100 (Y 140) in steps of 5 down to the base height -160, which the
    // steps reach.
    ASSERT_EQ(o.Planes().size(), 61u);
    EXPECT_EQ(o.MaxY(), 140);
    EXPECT_EQ(o.MinY(), -160);
    EXPECT_EQ(o.Planes()[59]->Y(), -155);
    EXPECT_EQ(o.Offset, 0);
    const double disc = M_PI * 100 * 100;
    for (const auto& p : o.Planes()) EXPECT_NEAR(p->Area(), disc, 0.005 * disc) << p->Y();
    EXPECT_EQ(r.ImagesWithoutSlice, 0);
    EXPECT_EQ(r.TotalHeightPx, 300);
    EXPECT_GE(calls, 80 + 61);  // once per image and once per plane
}

TEST(RoughBuild, TheBaseSectionIsReadFromTheLowestRowWhenTheStepsMissIt) {
    // A cylinder two rows lower: planes from Y 138 down to -157, then one at the base height,
    // read from the silhouettes like the others.
    const RoughBuildResult r = buildObjectFromImages(CylinderViews(298), Settings());
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    const auto& planes = r.Rough->Planes();
    ASSERT_EQ(planes.size(), 61u);
    EXPECT_EQ(r.Rough->MaxY(), 138);
    EXPECT_EQ(planes[59]->Y(), -157);
    EXPECT_EQ(planes[60]->Y(), -160);
    EXPECT_NE(planes[60]->Points(), planes[59]->Points());
    EXPECT_NEAR(planes[60]->Area(), M_PI * 100 * 100, 0.005 * M_PI * 100 * 100);
}

TEST(RoughBuild, AStoneClearOfTheBaseRowKeepsTheLastGoodSectionAtTheBase) {
    // The stone ends three rows above the base: no silhouette reaches the base height, whose
    // section copies the last one read.
    ImageFrame f = Frame();
    f.BaseRow = 403;
    const RoughBuildResult r = buildObjectFromImages(CylinderViews(), Settings(f));
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    const auto& planes = r.Rough->Planes();
    EXPECT_EQ(r.Rough->MinY(), 240 - 403);
    EXPECT_EQ(planes.back()->Points(), planes[planes.size() - 2]->Points());
}

TEST(RoughBuild, SquarePrismAndItsAxisOffset) {
    // A square prism of half-side 80, 300 high, turning about column 320 or 327.
    std::vector<clsPoint> corners;
    for (const double y : {0.0, 300.0})
        for (const double x : {-80.0, 80.0})
            for (const double z : {-80.0, 80.0}) corners.push_back({float(x), float(y), float(z)});
    const Solid prism = knownsolids::ConvexHull("prism", corners);
    for (const double axis : {320.0, 327.0}) {
        ImageFrame f = Frame();
        f.AxisColumn = axis;
        const RoughBuildResult r = buildObjectFromImages(knownsolids::Views(prism, f), Settings(f));
        ASSERT_TRUE(r.Rough) << r.Message.toStdString();
        EXPECT_EQ(r.Rough->Offset, 320 - axis) << axis;
        for (const auto& p : r.Rough->Planes()) EXPECT_NEAR(p->Area(), 25600, 0.01 * 25600) << p->Y();
    }
}

TEST(RoughBuild, ImageZeroWithoutASlice) {
    std::vector<QImage> views = CylinderViews();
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
    const RoughBuildResult r = buildObjectFromImages(CylinderViews(), Settings(), hooks);
    EXPECT_FALSE(r.Rough);
    EXPECT_EQ(images, 10);
    EXPECT_FALSE(r.Message.isEmpty());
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
    ImageFrame f = Frame();
    f.AxisColumn = 320.5;
    const RoughBuildResult r =
        buildObjectFromImages(knownsolids::Views(knownsolids::Cylinder(0.5, 300), f), Settings(f));
    EXPECT_FALSE(r.Rough);
    EXPECT_EQ(r.ImagesWithoutSlice, 0);
    EXPECT_TRUE(r.Message.contains("three points")) << r.Message.toStdString();
}

TEST(RoughBuild, FromTheStationsImageSet) {
    TestStation ts;
    Station& st = *ts;
    EXPECT_FALSE(BuildRoughFromImageSet(st, {}).Rough);  // no set loaded
    st.mapping3d.StoredFrames = CylinderViews();
    st.mapping3d.StoredFrames.push_back(st.mapping3d.StoredFrames[0]);  // picture 80 repeats 0
    st.mapping3d.ImageSetLoaded = true;
    st.stonemodel.Plans.XLine[0] = 400.4f;
    st.core.AbortFlag = -1;  // an earlier Esc does not stop a new build
    const RoughBuildResult r = BuildRoughFromImageSet(st, {});
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    EXPECT_EQ(r.Rough->MinY(), -160);
    EXPECT_EQ(r.Rough->Planes().size(), 61u);
}

TEST(RoughBuild, NeighbouringViewsCrossAtTheirOwnAnglesAndTheLastMeetsTheSecond) {
    std::vector<int> images;
    std::vector<float> angles;
    for (int n = 0; n < 80; ++n) {
        images.push_back(n);
        angles.push_back(static_cast<float>(n * 4.5));
    }
    const std::vector<SliceCrossing> c = SliceCrossings(images, angles);
    ASSERT_EQ(c.size(), 80u);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        EXPECT_EQ(c[i].Image1, static_cast<int>(i));
        EXPECT_EQ(c[i].Image2, static_cast<int>(i + 1));
        // The odd views stand at a half degree, and are taken there.
        EXPECT_FLOAT_EQ(c[i].Angle1, 4.5f * static_cast<float>(i)) << i;
    }
    // Image 79 (355.5 degrees) pairs with image 1 at 4.5 degrees, not with image 0.
    EXPECT_EQ(c.back().Image1, 79);
    EXPECT_FLOAT_EQ(c.back().Angle1, 355.5f);
    EXPECT_EQ(c.back().Image2, 1);
    EXPECT_FLOAT_EQ(c.back().Angle2, 4.5f);

    // Without a slice of image 0 the set starts at image 1, and the last pairs with image 2.
    const std::vector<SliceCrossing> gap =
        SliceCrossings({images.begin() + 1, images.end()}, {angles.begin() + 1, angles.end()});
    ASSERT_EQ(gap.size(), 79u);
    EXPECT_EQ(gap.front().Image1, 1);
    EXPECT_EQ(gap.back().Image1, 79);
    EXPECT_EQ(gap.back().Image2, 2);
    // Two views of one direction, or of opposite ones, do not cross.
    EXPECT_EQ(SliceCrossings({0, 1, 2}, {0.f, 180.f, 90.f}).size(), 2u);
    EXPECT_TRUE(SliceCrossings({0}, {0.f}).empty());
}
