// The simulated camera draws the stone where its geometry says, with edges whose grey ramp gives
// the true sub-pixel position back.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include "platform/sim/sim_camera.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
const int kBackG = qGreen(SimulatedCamera::Backlight);     // 220
const int kStoneG = qGreen(SimulatedCamera::StoneColour);  // 15

double Cover(const QImage& img, int x, int y) {
    return double(kBackG - qGreen(img.pixel(x, y))) / (kBackG - kStoneG);
}

// The sub-pixel edges of a row read back from the grey ramp: the covered length between the last
// background pixel and the first fully dark one, taken off that dark pixel's outer side.
struct Edges {
    bool Found = false;
    double Left = 0, Right = 0;
};
Edges ReadEdges(const QImage& img, int y) {
    Edges e;
    const int w = img.width();
    int i0 = 0;
    while (i0 < w && qGreen(img.pixel(i0, y)) >= kBackG) ++i0;
    if (i0 == w) return e;
    int full = i0;
    while (full < w && qGreen(img.pixel(full, y)) > kStoneG) ++full;
    if (full == w) return e;
    double sum = 0;
    for (int i = i0; i < full; ++i) sum += Cover(img, i, y);
    e.Left = full - 0.5 - sum;

    int i1 = w - 1;
    while (qGreen(img.pixel(i1, y)) >= kBackG) --i1;
    int fullR = i1;
    while (qGreen(img.pixel(fullR, y)) > kStoneG) --fullR;
    sum = 0;
    for (int i = fullR + 1; i <= i1; ++i) sum += Cover(img, i, y);
    e.Right = fullR + 0.5 + sum;
    e.Found = true;
    return e;
}

SimStone Brilliant() {
    SimStone s;  // 400 px, table 57 %, crown 34 deg, girdle 3 %, pavilion 41 deg
    return s;
}

SimStone OvalOffAxis() {
    SimStone s;
    s.Diameter = 400;
    s.SecondDiameter = 300;
    s.OffsetX = 30;
    s.OffsetY = -20;
    return s;
}

// Heights by hand for the default brilliant.
const double kCrown = 86 * std::tan(34 * kDeg);  // (200 - 114) tan 34
const double kGirdle = 12;
const double kPavilion = 200 * std::tan(41 * kDeg);

}  // namespace

TEST(SimCameraGeometry, HeightsFollowFromAnglesOrAreGiven) {
    const SimStoneHeights h = StoneHeights(Brilliant());
    EXPECT_NEAR(h.Crown, kCrown, 1e-9);
    EXPECT_NEAR(h.Girdle, kGirdle, 1e-9);
    EXPECT_NEAR(h.Pavilion, kPavilion, 1e-9);
    EXPECT_NEAR(h.Total, kCrown + kGirdle + kPavilion, 1e-9);

    SimStone given = Brilliant();
    given.CrownHeightPercent = 15;
    EXPECT_NEAR(StoneHeights(given).Crown, 60, 1e-9);
}

TEST(SimCameraGeometry, SilhouetteRowsOfKnownStones) {
    const SimPlacement place;  // X-line 400, axis 384
    const double crownMid = 400 - kCrown / 2;
    const double girdleMid = 400 - kCrown - kGirdle / 2;
    const double pavMid = 400 - kCrown - kGirdle - kPavilion / 2;
    const double culet = 400 - kCrown - kGirdle - kPavilion;
    const double ovalHalf45 = std::sqrt((200.0 * 200 + 150.0 * 150) / 2);
    const double ovalCentre45 = 384 + (30 + 20) * std::sqrt(0.5);
    struct Case {
        const char* what;
        SimStone stone;
        double angle, row, centre, half;
    } cases[] = {
        {"table plane", Brilliant(), 0, 400, 384, 114},
        {"crown middle", Brilliant(), 0, crownMid, 384, 157},
        {"girdle", Brilliant(), 123, girdleMid, 384, 200},
        {"pavilion middle", Brilliant(), 0, pavMid, 384, 100},
        {"culet", Brilliant(), 0, culet, 384, 0},
        {"oval girdle at 0", OvalOffAxis(), 0, girdleMid, 414, 200},
        {"oval girdle at 90", OvalOffAxis(), 90, girdleMid, 404, 150},
        {"oval girdle at 45", OvalOffAxis(), 45, girdleMid, ovalCentre45, ovalHalf45},
        {"oval pavilion at 45", OvalOffAxis(), 45, pavMid, ovalCentre45, ovalHalf45 / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto span = SilhouetteAt(c.stone, place, c.angle, c.row);
        ASSERT_TRUE(span.has_value());
        EXPECT_NEAR(span->Left, c.centre - c.half, 1e-9);
        EXPECT_NEAR(span->Right, c.centre + c.half, 1e-9);
    }
    EXPECT_FALSE(SilhouetteAt(Brilliant(), place, 0, culet - 0.01));
    EXPECT_FALSE(SilhouetteAt(Brilliant(), place, 0, 400.01));
}

// A round stone leaning in the picture plane shows its side profile turned by the tilt.
TEST(SimCameraGeometry, TiltedStoneShowsTheTurnedProfile) {
    const double tilt = 6;
    const double c = std::cos(tilt * kDeg), s = std::sin(tilt * kDeg);
    const double top = kCrown + kGirdle;
    const std::vector<std::pair<double, double>> profile = {
        {-114, 0}, {114, 0}, {200, kCrown}, {200, top}, {0, top + kPavilion}, {-200, top}, {-200, kCrown}};
    // lean: +1 towards +x, -1 towards -x
    auto expected = [&](double lean, double z, double& left, double& right) {
        left = 1e9, right = -1e9;
        for (size_t k = 0; k < profile.size(); ++k) {
            auto [x1, h1] = profile[k];
            auto [x2, h2] = profile[(k + 1) % profile.size()];
            const double X1 = x1 * c + lean * h1 * s, Z1 = -lean * x1 * s + h1 * c;
            const double X2 = x2 * c + lean * h2 * s, Z2 = -lean * x2 * s + h2 * c;
            if ((z - Z1) * (z - Z2) > 0 || Z1 == Z2) continue;
            const double x = X1 + (X2 - X1) * (z - Z1) / (Z2 - Z1);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    };
    struct Case {
        double angle, direction, lean;
    } cases[] = {{0, 0, 1}, {180, 0, -1}, {90, -90, 1}, {30, -30, 1}, {200, 160, 1}};
    const SimPlacement place;
    for (const Case& k : cases) {
        SimStone stone = Brilliant();
        stone.TiltDeg = tilt;
        stone.TiltDirectionDeg = k.direction;
        for (double z : {3.0, kCrown / 2, kCrown + 5, top + 40, top + kPavilion - 20}) {
            SCOPED_TRACE(testing::Message() << "angle " << k.angle << " z " << z);
            double left, right;
            expected(k.lean, z, left, right);
            const auto span = SilhouetteAt(stone, place, k.angle, 400 - z);
            ASSERT_TRUE(span.has_value());
            EXPECT_NEAR(span->Left, 384 + left, 1e-6);
            EXPECT_NEAR(span->Right, 384 + right, 1e-6);
        }
    }
}

TEST(SimCameraRender, RampedEdgesGiveTheGeometryBack) {
    SimStone tilted = OvalOffAxis();
    tilted.TiltDeg = 4;
    tilted.TiltDirectionDeg = 20;
    struct Case {
        const char* what;
        SimStone stone;
        double angle;
    } cases[] = {
        {"round at 0", Brilliant(), 0},
        {"oval off axis at 0", OvalOffAxis(), 0},
        {"oval off axis at 45", OvalOffAxis(), 45},
        {"oval off axis tilted at 30", tilted, 30},
    };
    const SimPlacement place;
    // Rows inside the crown, the girdle and the pavilion, away from their corners (and from the
    // table of the tilted stone, whose rim shows as a curve).
    const int rows[] = {385, 370, 352, 336, 320, 280, 230, 180};
    for (const Case& c : cases) {
        SimulatedCamera cam;
        cam.SetStone(c.stone);
        const QImage img = cam.Render(c.angle);
        ASSERT_EQ(img.size(), QSize(768, 576));
        for (int row : rows) {
            SCOPED_TRACE(testing::Message() << c.what << " row " << row);
            const auto span = SilhouetteAt(c.stone, place, c.angle, row);
            ASSERT_TRUE(span.has_value());
            const Edges e = ReadEdges(img, row);
            ASSERT_TRUE(e.Found);
            EXPECT_NEAR(e.Left, span->Left, 0.05);
            EXPECT_NEAR(e.Right, span->Right, 0.05);
        }
    }
}

TEST(SimCameraRender, TableOnTheXLineAndCuletWhereTheGeometrySays) {
    for (double xline : {400.0, 455.0}) {
        SCOPED_TRACE(xline);
        SimulatedCamera cam;
        SimPlacement place;
        place.XLineRow = xline;
        cam.SetPlacement(place);
        const QImage img = cam.Render(0);
        const int x = 384;
        // Down the axis column the stone covers everything above the table plane.
        double covered = 0;
        for (int y = int(xline) - 5; y <= int(xline) + 5; ++y) covered += Cover(img, x, y);
        EXPECT_NEAR(xline - 5.5 + covered, xline, 0.01);
        for (int i = 0; i < img.width(); ++i) ASSERT_EQ(qGreen(img.pixel(i, int(xline) + 1)), kBackG);

        // The pavilion edges, read from the picture, meet at the culet.
        const double culet = xline - kCrown - kGirdle - kPavilion;
        const int y1 = int(culet) + 30, y2 = int(culet) + 130;
        const Edges a = ReadEdges(img, y1), b = ReadEdges(img, y2);
        ASSERT_TRUE(a.Found && b.Found);
        const double widthPerRow = ((b.Right - b.Left) - (a.Right - a.Left)) / (y2 - y1);
        const double meet = y1 - (a.Right - a.Left) / widthPerRow;
        EXPECT_NEAR(meet, culet, 0.1);
        EXPECT_NEAR(widthPerRow, 2 / std::tan(41 * kDeg), 0.002);
        for (int i = 0; i < img.width(); ++i) ASSERT_EQ(qGreen(img.pixel(i, int(culet) - 1)), kBackG);
    }
}

TEST(SimCameraRender, StonesFrom60To740PixelsWithTheTableBetweenTwoRows) {
    for (double d : {60.0, 740.0}) {
        SCOPED_TRACE(d);
        SimulatedCamera cam;
        SimStone stone;
        stone.Diameter = d;
        cam.SetStone(stone);
        SimPlacement place;
        place.XLineRow = 519.5;  // the boundary between rows 519 and 520
        cam.SetPlacement(place);
        const QImage img = cam.Render(0);
        // Row 519 lies wholly on the stone side of the table plane, row 520 wholly beyond it.
        EXPECT_DOUBLE_EQ(Cover(img, 384, 519), 1);
        for (int i = 0; i < img.width(); ++i) ASSERT_EQ(qGreen(img.pixel(i, 520)), kBackG);
        // A row inside the girdle spans the whole diameter.
        const SimStoneHeights h = StoneHeights(stone);
        const int girdleRow = int(std::lround(place.XLineRow - h.Crown - h.Girdle / 2));
        ASSERT_LE(girdleRow + 0.5, place.XLineRow - h.Crown);
        ASSERT_GE(girdleRow - 0.5, place.XLineRow - h.Crown - h.Girdle);
        const Edges e = ReadEdges(img, girdleRow);
        ASSERT_TRUE(e.Found);
        EXPECT_NEAR(e.Left, 384 - d / 2, 0.05);
        EXPECT_NEAR(e.Right, 384 + d / 2, 0.05);
    }
}

TEST(SimCameraRender, TurnsWithItsAngleSource) {
    SimulatedCamera cam;
    cam.SetStone(OvalOffAxis());
    double angle = 0;
    cam.SetAngleSource([&] { return angle; });
    const int girdleRow = int(400 - kCrown - kGirdle / 2);
    const Edges at0 = ReadEdges(cam.LiveFrame(), girdleRow);
    angle = 90;
    const Edges at90 = ReadEdges(cam.LiveFrame(), girdleRow);
    EXPECT_NEAR(at0.Right - at0.Left, 400, 0.05);
    EXPECT_NEAR(at90.Right - at90.Left, 300, 0.05);
    EXPECT_NEAR((at0.Left + at0.Right) / 2, 414, 0.05);
    EXPECT_NEAR((at90.Left + at90.Right) / 2, 404, 0.05);

    StillCapture still;
    ASSERT_TRUE(cam.CaptureStill(still));
    EXPECT_NEAR(ReadEdges(still.Image, girdleRow).Right, at90.Right, 1e-9);
    EXPECT_EQ(cam.Captures, 1);
}

TEST(SimCameraRender, VideoValuesChangeThePicture) {
    const QPoint background(5, 5);
    const QPoint stone(384, 390);
    struct Case {
        VideoValues values;
        int backG, stoneG;
    } cases[] = {
        {{128, 128, 128}, 220, 15}, {{148, 128, 128}, 240, 35},
        {{60, 128, 128}, 152, 0},   {{128, 64, 128}, 174, 72},  // halfway to mid-grey; 71.5 rounds to even
        {{128, 255, 128}, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.Brightness << "/" << c.values.Contrast);
        SimulatedCamera cam;
        cam.SetVideoValues(c.values);
        EXPECT_EQ(cam.GetVideoValues(), c.values);
        const QImage img = cam.LiveFrame();
        EXPECT_EQ(qGreen(img.pixel(background)), c.backG);
        EXPECT_EQ(qGreen(img.pixel(stone)), c.stoneG);
    }
    // Saturation: the slightly blue backlight turns grey at 0 and bluer above 128.
    SimulatedCamera cam;
    EXPECT_EQ(cam.LiveFrame().pixel(background), SimulatedCamera::Backlight);
    cam.SetVideoValues({128, 128, 0});
    const QRgb grey = cam.LiveFrame().pixel(background);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qBlue(grey), qGreen(grey));
    cam.SetVideoValues({128, 128, 255});
    const QRgb vivid = cam.LiveFrame().pixel(background);
    EXPECT_GT(qBlue(vivid) - qRed(vivid),
              qBlue(SimulatedCamera::Backlight) - qRed(SimulatedCamera::Backlight));
}

TEST(SimCameraFaults, CaptureFailsAndBlankFrames) {
    SimulatedCamera cam;
    SimCameraFaults f;
    f.CaptureFails = true;
    cam.SetFaults(f);
    StillCapture still;
    still.Bmp = "old";
    EXPECT_FALSE(cam.CaptureStill(still));
    EXPECT_TRUE(still.Image.isNull());
    EXPECT_TRUE(still.Bmp.isEmpty());
    EXPECT_EQ(cam.Captures, 0);

    f = {};
    f.BlankFrame = SimCameraFaults::Blank::Background;
    cam.SetFaults(f);
    ASSERT_TRUE(cam.CaptureStill(still));
    const QImage bg = still.Image;
    for (int y = 0; y < bg.height(); y += 7)
        for (int x = 0; x < bg.width(); x += 7) ASSERT_EQ(bg.pixel(x, y), SimulatedCamera::Backlight);

    f.BlankFrame = SimCameraFaults::Blank::Black;
    cam.SetFaults(f);
    const QImage black = cam.LiveFrame();
    EXPECT_EQ(black.pixel(384, 300), qRgb(0, 0, 0));
    EXPECT_EQ(black.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(SimCameraFaults, DustSpikeBorderAndLowBluePalette) {
    const SimPlacement place;
    {
        SimulatedCamera cam;
        SimCameraFaults f;
        f.DustSpikeLength = 31;
        f.DustRowsAboveGirdle = 40;
        cam.SetFaults(f);
        const QImage img = cam.Render(0);
        const double dustRow = 400 - kCrown - kGirdle - 40;
        int spiked = 0;
        for (int y = int(dustRow) - 3; y <= int(dustRow) + 3; ++y) {
            const double edge = SilhouetteAt(cam.Stone(), place, 0, y)->Left;
            const double read = ReadEdges(img, y).Left;
            if (edge - read >= 30)
                ++spiked;
            else
                EXPECT_NEAR(read, edge, 0.05) << "row " << y;
        }
        EXPECT_EQ(spiked, 2);
    }
    {
        SimulatedCamera cam;
        SimCameraFaults f;
        f.TouchBorder = true;
        cam.SetFaults(f);
        const QImage img = cam.Render(0);
        int leftmost = img.width();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < leftmost; ++x)
                if (qGreen(img.pixel(x, y)) < kBackG) leftmost = x;
        EXPECT_GE(leftmost, 1);
        EXPECT_LT(leftmost, 10);
    }
    {
        SimulatedCamera cam;
        SimCameraFaults f;
        f.LowBluePalette = true;
        cam.SetFaults(f);
        const QImage img = cam.Render(0);
        EXPECT_EQ(img.pixel(384, 390), qRgb(8, 8, 8));
        EXPECT_EQ(img.pixel(385, 390), qRgb(30, 30, 10));
        EXPECT_EQ(img.pixel(384, 391), qRgb(30, 30, 10));
        EXPECT_EQ(img.pixel(5, 5), SimulatedCamera::Backlight);
    }
}

TEST(SimCameraProperties, AreRecordedInOrder) {
    SimulatedCamera cam;
    cam.SetProperty(7, 12);
    cam.SetProperty(101, 0.5);
    ASSERT_EQ(cam.PropertiesSet.size(), 2u);
    EXPECT_EQ(cam.PropertiesSet[0].Number, 7);
    EXPECT_EQ(cam.PropertiesSet[1].Value, 0.5);
}
