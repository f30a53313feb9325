// The station's 3D scene: its start-up, the overlay picture it draws into and the display
// flags of the plan meshes.
#include "core/core_services.h"
#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/shading.h"
#include "stonemodel/stonemodel_services.h"

namespace {
// Palette 13, the measuring view's colour key: what the overlay shows as see-through.
const QColor OverlayKey(255, 0, 255);

int32_t RgbLong(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
}  // namespace

QSize OverlayViewSize(const Station& st) {
    if (st.View().Exists()) return st.View().ViewSize();
    return {qRound(st.measurement.ScaleWidth), qRound(st.measurement.ScaleHeight)};
}

void ClearOverlay(Station& st) {
    // The report pictures draw the overlay enlarged by the zoom.
    const double zoom = st.display.OverlayZoom;
    const QSize view = OverlayViewSize(st);
    const QSize size = zoom == 1 ? view : QSize(qRound(view.width() * zoom), qRound(view.height() * zoom));
    QImage& image = st.display.Overlay.Image;
    if (image.size() != size || image.format() != QImage::Format_RGB32)
        image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(OverlayKey);
}

void PrepareScene(Station& st, const QString& commandLineMesh) {
    using namespace viewer3d;
    Scene& s = st.display.Scene;
    ClearOverlay(st);
    InitScene(s);
    const int16_t camera = CreateCamera(s);
    if (camera != 0) s.Cameras[camera].orthoScale = 1;
    st.display.DrawStyle = Wireframe;
    const int16_t light = CreateLight(s);
    s.CameraDistance = 100;
    if (s.IsLiveCamera(1)) s.Cameras[1].orthographic = On;
    // A mesh named on the command line is read, and dropped again with the reduction below.
    const QString ending = commandLineMesh.right(3).toLower();
    int mesh = 0;
    if (ending == "dex") mesh = ReadMeshFile(st, commandLineMesh);
    if (ending == "3ds") {
        Load3dsFile(st, commandLineMesh);
        ColorAllMeshes(s, ColorFromLong(0xFFFFFF), 0.5f);
    }
    if (mesh > 0) CenterMesh(s, static_cast<int16_t>(mesh));
    // The scene keeps the new camera and light only; they end at index 1.
    KeepSceneItems(s, 0, camera, light);
    s.CurrentCamera = camera != 0 ? 1 : 0;
    s.CurrentLight = light != 0 ? 1 : 0;
    s.CurrentMesh = 0;
    if (Setting(st, GeneralSlot::Ghat) == 0) s.CurrentMesh = CreateMesh(s, 4000, 4000);
    for (int mesh = 1; mesh <= MeshLast; ++mesh) s.Meshes[mesh].visible = Off;
    s.Meshes[1].visible = On;
    const int colour = num::NearestInt(Setting(st, GeneralSlot::FirstPlanColour));
    ColorMesh(s, 1, ColorFromLong(RgbLong(QBColour(colour))), 0.5f);
}

viewer3d::RenderView RenderViewOf(const Station& st) {
    viewer3d::RenderView v;
    v.viewFlag = st.core.ViewFlag;
    v.sideCentre = st.definitions.SideViewCentre;
    v.topCentre = st.definitions.TopViewCentre;
    v.overlayZoom = st.display.OverlayZoom;
    v.overlayDrawMode = st.core.OverlayPenMode;
    v.drawStyle = st.display.DrawStyle;
    const auto& sm = st.stonemodel;
    v.shapeType = sm.PlanSlot >= 0 && sm.PlanSlot < PlanSlots ? sm.Plans.ShapeType[sm.PlanSlot] : 0;
    for (int i = 0; i < 3; ++i) {
        const OverlayColor& c = st.measurement.OverlayColorTable[i];
        v.objectColors[i] =
            QColor(std::clamp(c.Red, 0, 255), std::clamp(c.Green, 0, 255), std::clamp(c.Blue, 0, 255));
    }
    return v;
}

void SetSceneMeshVisible(Station& st, int mesh, bool visible) {
    if (mesh < 1 || mesh > viewer3d::MeshLast) return;
    st.display.Scene.Meshes[mesh].visible = visible ? viewer3d::On : viewer3d::Off;
}

bool SceneMeshVisible(const Station& st, int mesh) {
    if (mesh < 1 || mesh > viewer3d::MeshLast) return false;
    return st.display.Scene.Meshes[mesh].visible == viewer3d::On;
}
