// The 3D scene of a started station, drawn into the overlay of the measuring view.
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "display/viewer3d/render.h"
#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/shading.h"
#include "definitions/definitions_services.h"
#include "platform/sim/sim_camera.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"
#include "app/app_services.h"

using namespace viewer3d;

namespace {

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The extreme rows and columns of a figure: its leftmost and rightmost column over all rows, its
// top and bottom row within the middle half of its width (the 2D profile's girdle-end lines reach
// above and below the stone).
struct Extremes {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
template <typename Inside>
Extremes ExtremesOf(const QImage& image, Inside inside) {
    Extremes e;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inside(image.pixel(x, y))) e.left = std::min(e.left, x), e.right = std::max(e.right, x);
    const int quarter = (e.right - e.left) / 4;
    for (int y = 0; y < image.height(); ++y)
        for (int x = e.left + quarter; x <= e.right - quarter; ++x)
            if (inside(image.pixel(x, y))) e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    return e;
}

}  // namespace

TEST(OverlayView, AfterCtrlJEveryStyleDrawsPlanZeroOverTheSilhouette) {
    // The simulated stone stands on the X-line, its table down. On a new folder the operator
    // answers the start-up note, measures the view with Ctrl+S and presses Ctrl+J, which stands
    // plan 0 up and fits it. Ctrl+S leaves a crown height measured short of the stone's and the
    // start-up plan's thicker girdle: the auto-plan alone fits a plan narrower than the stone,
    // and the tilted-profile check widens and places it. With the stone's own proportions in
    // plan 0 the auto-plan fits it alone. Every overlay style (1 the 2D profile; 0, 2, 3, 4 the
    // mesh) then draws plan 0 on the silhouette: the same extreme rows and columns within 2
    // pixels, at two sizes of the stone.
    struct Case {
        double diameter;
        bool measuredByCtrlS;
    } cases[] = {{400, true}, {220, true}, {400, false}, {220, false}};
    for (const Case& c : cases) {
        const std::string sequence = std::string("stone ") + std::to_string(int(c.diameter)) +
                                     (c.measuredByCtrlS ? ", Ctrl+S" : ", the stone's proportions");
        SCOPED_TRACE(sequence);
        TestStation ts;
        Station& st = *ts;
        ASSERT_TRUE(LoadMainWindow(st));
        // The new folder has no planning export: start-up ends with its note, answered OK.
        const auto& asked = ts.Prompts().History;
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().Title, "Settings");
        EXPECT_TRUE(asked.back().Text.contains("Test.txt is absent")) << asked.back().Text.toStdString();
        st.core.DelayNanosPerCount = 0;
        SimStone stone = st.platform.SimCamera->Stone();
        stone.Diameter = c.diameter;
        st.platform.SimCamera->SetStone(stone);
        const SimStoneHeights h = StoneHeights(stone);
        auto& p = st.stonemodel.Plans;
        // Only the plan is drawn: no guide lines, no position line, the crosshair in the colour
        // key; the mesh and the profile in green, which no raster operation on the key colour
        // loses.
        auto& general = st.definitions.GeneralSettings;
        general[SlotIndex(GeneralSlot::YLine)] = 0;
        general[SlotIndex(GeneralSlot::XLineColour)] = 0;
        general[SlotIndex(GeneralSlot::LevelLines)] = 0;
        general[SlotIndex(GeneralSlot::CrossColour)] = 13;
        general[SlotIndex(GeneralSlot::PositionLineColour)] = 0;
        general[SlotIndex(GeneralSlot::FirstPassColour)] = 10;
        general[SlotIndex(GeneralSlot::FirstPlanColour)] = 10;
        for (int k = 2; k <= 5; ++k) st.measurement.OverlayColorTable[k].Opacity = 0;
        OverlayColor& pen = st.measurement.OverlayColorTable[0];
        pen.Red = 0, pen.Green = 220, pen.Blue = 0;
        ColorMesh(st.display.Scene, 1, ColorFromLong(0x00DC00), 0.5f);
        main1& w = GetMain1(st);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        if (c.measuredByCtrlS) {
            const double startUpGirdle = p.Girdle[0];
            QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
            ProcessEventsFor(200);
            // Measured: the diameter of the view; the girdle stays the start-up plan's.
            ASSERT_NEAR(p.Diameter[0], c.diameter, 2);
            ASSERT_EQ(p.Girdle[0], startUpGirdle);
            ASSERT_GT(p.Girdle[0], stone.GirdlePercent);
        } else {
            p.CrownHeight[0] = h.Crown * 100 / stone.Diameter;
            p.Girdle[0] = stone.GirdlePercent;
            p.BottomAngle[0] = stone.PavilionAngle;
            p.TopAngle[0] = static_cast<float>(stone.CrownAngle);
            RefreshProportions(st);
        }
        QTest::keyClick(&w, Qt::Key_J, Qt::ControlModifier);
        ProcessEventsFor(200);
        ASSERT_EQ(p.Obj_Rot_z[0], 0);
        // Plan 0 alone (the new station shows every plan), without its number.
        ASSERT_EQ(st.stonemodel.PlanSlot, 0);
        st.display.AllPlansShown = 0;
        st.reports.ReportPictureFlag = 1;

        const Extremes silhouette =
            ExtremesOf(st.measurement.MeasuringPicture, [](QRgb colour) { return qGreen(colour) < 128; });
        ASSERT_GT(silhouette.right - silhouette.left, c.diameter - 4);
        for (const int style : {1, 0, 2, 3, 4}) {
            st.display.Overlay3D = style == 1 ? 0 : 1;
            st.display.DrawStyle = style;
            RedrawPlanOutlines(st);
            const Extremes plan = ExtremesOf(st.display.Overlay.Image,
                                             [](QRgb colour) { return (colour & 0xFFFFFF) != 0xFF00FF; });
            const std::string at = "style " + std::to_string(style);
            EXPECT_NEAR(plan.left, silhouette.left, 2) << at;
            EXPECT_NEAR(plan.right, silhouette.right, 2) << at;
            // The inverted outline inverts a pixel once for each edge through it: at the culet,
            // where the pavilion's edges meet, its last rows can come back to the key colour.
            EXPECT_NEAR(plan.top, silhouette.top, style == InvertedOutline ? 4 : 2) << at;
            EXPECT_NEAR(plan.bottom, silhouette.bottom, 2) << at;
        }
        UnloadMainWindow(st);
    }
}

TEST(OverlayView, StartUpSceneAndAMeshOverTheLiveStone) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    Scene& s = st.display.Scene;

    // The start-up scene: one orthographic camera, one light, mesh 1 for the plan meshes.
    ASSERT_EQ(s.Counts.cameraCount, 1);
    ASSERT_EQ(s.Counts.lightCount, 1);
    ASSERT_EQ(s.Counts.meshCount, 1);
    EXPECT_EQ(s.CurrentCamera, 1);
    EXPECT_EQ(s.Cameras[1].orthographic, On);
    EXPECT_EQ(s.Cameras[1].orthoScale, 1);
    EXPECT_EQ(s.Meshes[1].vertexCount, 4000);
    EXPECT_EQ(s.Meshes[1].faceCount, 4000);
    EXPECT_TRUE(SceneMeshVisible(st, 1));
    EXPECT_FALSE(SceneMeshVisible(st, 2));
    EXPECT_EQ(s.FacePool[1].shade, 0.5f);

    // A triangle in mesh 1, left of and above the stone, facing the side-view camera.
    QWidget* view = GetMain1(st).piicture1;
    ASSERT_NE(view, nullptr);
    ClearOverlay(st);
    ASSERT_EQ(st.display.Overlay.Image.size(), view->size());
    const QImage before = view->grab().toImage();
    EXPECT_EQ(CountColour(before, qRgb(255, 0, 255)), 0);  // the cleared overlay is all see-through

    // The plan's mesh and pose give way to the triangle; no redraw of the plans comes in between.
    st.events.PlanChanged = nullptr;
    for (int i = 1; i <= 4000; ++i) s.FacePool[i].cornerA = s.FacePool[i].cornerB = s.FacePool[i].cornerC = 0;
    s.Meshes[1].position = {};
    s.Meshes[1].rotationX = s.Meshes[1].rotationY = s.Meshes[1].rotationZ = 0;
    const int v = s.Meshes[1].firstVertex, f = s.Meshes[1].firstFace;
    s.VertexPool[v] = {-300, 150, 0};
    s.VertexPool[v + 1] = {-250, 250, 0};
    s.VertexPool[v + 2] = {-200, 150, 0};
    s.FacePool[f].cornerA = int16_t(v);
    s.FacePool[f].cornerB = int16_t(v + 1);
    s.FacePool[f].cornerC = int16_t(v + 2);
    s.Meshes[1].matrixStale = On;
    SetCameraSideView(s, s.CurrentCamera, {0, 0, 0}, s.CameraDistance, 0, 0);
    st.display.DrawStyle = Shaded;
    const QColor pen(0, 220, 0);
    OverlayColor& object0 = st.measurement.OverlayColorTable[0];
    object0.Red = pen.red();
    object0.Green = pen.green();
    object0.Blue = pen.blue();
    st.stonemodel.Plans.ShapeType[st.stonemodel.PlanSlot] = 1;
    RenderScene(s, st.display.Overlay, s.CurrentCamera, RenderViewOf(st));
    const QImage after = view->grab().toImage();

    const QPointF c = st.core.ViewFlag == 1 ? st.definitions.SideViewCentre : st.definitions.TopViewCentre;
    const QPoint inside(qRound(c.x()) - 250, qRound(c.y()) - 180);
    EXPECT_EQ(after.pixel(inside) & 0xFFFFFF, pen.rgb() & 0xFFFFFF);
    // Where the overlay kept the key colour the video shows: the dark stone at the centre and the
    // bright backlight beside it, as before the mesh was drawn.
    const QPoint stone(qRound(c.x()), qRound(c.y()));
    EXPECT_EQ(after.pixel(stone), before.pixel(stone));
    EXPECT_LT(qGray(after.pixel(stone)), 100);
    const QPoint backlight(view->width() - 5, view->height() - 5);
    EXPECT_EQ(after.pixel(backlight), before.pixel(backlight));
    EXPECT_GT(qGray(after.pixel(backlight)), 150);
    // Only the triangle changed.
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) changed += after.pixel(x, y) != before.pixel(x, y);
    EXPECT_EQ(changed, CountColour(after, pen.rgb()));
    EXPECT_GT(changed, 3000);  // about half of 100 x 100
    UnloadMainWindow(st);
}
