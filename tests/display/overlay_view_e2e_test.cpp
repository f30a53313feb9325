// The 3D scene of a started station, drawn into the overlay of the measuring view.
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "display/viewer3d/render.h"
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

}  // namespace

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
    st.hooks.PlanChanged = nullptr;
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
