// The fancy and step-cut plans on a started station: the shape keys build each shape's mesh and
// the 3D overlay draws it over the live image; Alt+Y reads a plan data file into plan 0.
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

constexpr QRgb Key = 0xFF00FF;

// The points of the view where the overlay draws, and how many of them the grab shows.
struct Drawn {
    std::set<std::pair<int, int>> points;
    int shown = 0;
};

Drawn DrawnOverlay(Station& st) {
    const QImage grab = st.View().GrabView();
    const QImage& overlay = st.display.Overlay.Image;
    Drawn d;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            if ((overlay.pixel(x, y) & 0xFFFFFF) != Key) {
                d.points.insert({x, y});
                d.shown += (grab.pixel(x, y) & 0xFFFFFF) == (overlay.pixel(x, y) & 0xFFFFFF);
            }
    return d;
}

}  // namespace

TEST(FancyPlans, ShapeKeysBuildEachShapesMeshOverTheStone) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));
    const auto& p = st.stonemodel.Plans;
    const auto& s = st.display.Scene;

    // Without the fancy setting F2 changes nothing.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(p.ShapeType[0], Shapes::Brilliant);
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] = 1;
    // A small stone: the overlay's camera stands 100 pixels from the axis and drops the faces that
    // reach past it, so a plan of several hundred pixels shows only in part.
    st.stonemodel.Plans.Diameter[0] = 160;

    // The 3D wireframe style (Ctrl+H goes round the styles), in the top view ("E"), where the
    // camera looks down the stone's axis and the whole girdle outline lies in its depth range.
    for (int i = 0; i < 5 && st.core.OverlayStyle != 0; ++i)
        QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(st.core.OverlayStyle, 0);
    ASSERT_NE(st.display.Overlay3D, 0);
    QTest::keyClick(&w, Qt::Key_E);
    ASSERT_EQ(st.core.ViewFlag, 0);
    RedrawPlanOutlines(st);
    std::vector<Drawn> pictures{DrawnOverlay(st)};  // the round brilliant

    struct Case {
        Qt::Key key;
        int shape, vertices, quads;
    };
    const Case cases[] = {
        {Qt::Key_F2, Shapes::Marquise, 151, 161}, {Qt::Key_F3, Shapes::Pear, 151, 126},
        {Qt::Key_F4, Shapes::Oval, 89, 91},       {Qt::Key_F5, Shapes::Heart, 102, 103},
        {Qt::Key_F6, Shapes::Princess, 41, 61},   {Qt::Key_F7, Shapes::Baguette, 30, 29},
        {Qt::Key_F8, Shapes::Emerald, 58, 59},    {Qt::Key_F10, Shapes::Radiant, 47, 67},
    };
    for (const Case& c : cases) {
        QTest::keyClick(&w, c.key);
        ASSERT_EQ(p.ShapeType[0], c.shape) << c.shape;
        // The pools hold the shape's mesh: its faces and vertices, nothing after them.
        const int faces = 2 * c.quads;
        EXPECT_NE(s.FacePool[faces].cornerB, 0) << c.shape;
        EXPECT_EQ(s.FacePool[faces + 1].cornerB, 0) << c.shape;
        EXPECT_TRUE(s.VertexPool[c.vertices].x != 0 || s.VertexPool[c.vertices].z != 0) << c.shape;
        for (int i = c.vertices + 1; i <= 186; ++i) ASSERT_EQ(s.VertexPool[i].y, 0) << c.shape << " " << i;
        // The grab of the measuring view shows the overlay where it draws, and the drawing is
        // this shape's: no other shape's (nor the round's) covers the same points.
        RedrawPlanOutlines(st);
        const Drawn d = DrawnOverlay(st);
        EXPECT_GT(d.points.size(), 200u) << c.shape;
        EXPECT_GT(d.shown, int(d.points.size()) * 9 / 10) << c.shape;
        for (const Drawn& other : pictures) EXPECT_NE(d.points, other.points) << c.shape;
        pictures.push_back(d);
    }
    for (const auto& asked : ts.Prompts().History)
        EXPECT_NE(asked.Title, "Radiant") << asked.Text.toStdString();
    UnloadMainWindow(st);
}

TEST(FancyPlans, AltYReadsThePlanDataFile) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));
    ts.WriteFile("diamread.txt", "oval.txt\r\n");
    ts.WriteFile("oval.txt",
                 "Shape, 4\r\nDiameter, 4.5\r\nLength, 6.3\r\nCrown angle, 33\r\nPavilion angle, 40.5\r\n"
                 "Crown height, 13.5\r\nGirdle, 3.2\r\nStar, 50\r\nLower girdle, 80\r\n");
    const double ppm = st.definitions.PixelsPerMm;
    QTest::keyClick(&w, Qt::Key_Y, Qt::AltModifier);
    const auto& p = st.stonemodel.Plans;
    EXPECT_EQ(st.stonemodel.PlanSlot, 0);
    EXPECT_EQ(p.ShapeType[0], Shapes::Oval);
    EXPECT_NEAR(p.Diameter[0], 4.5 * ppm, 1e-3);
    EXPECT_NEAR(p.AspectRatio[0], 1.4, 1e-6);
    EXPECT_EQ(p.TopAngle[0], 33.0f);
    EXPECT_NEAR(p.BottomAngle[0], 40.5, 1e-6);
    EXPECT_NEAR(p.CrownHeight[0], 13.5, 1e-6);
    EXPECT_NEAR(p.Girdle[0], 3.2, 1e-6);
    EXPECT_EQ(st.definitions.CurrentShapeName, "Oval");
    EXPECT_EQ(st.stonemodel.Panel.At("ScDia"), "4.500");
    UnloadMainWindow(st);
}
