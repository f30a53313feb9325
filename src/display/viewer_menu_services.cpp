// What the "3D-Settin&gs" menu does to the scene: the current mesh's colours, the current light,
// the current camera's draw modes; and the viewer's about box.
#include <QCoreApplication>

#include "display/display_services.h"
#include "display/viewer3d/mesh_ops.h"
#include "display/viewer3d/shading.h"

void ColorCurrentMesh(Station& st, int option) {
    using namespace viewer3d;
    Scene& s = st.display.Scene;
    // Option 0 gives one colour, 1 random face colours, 2 a gradient from {255, 0, 0} to {0, 0,
    // 255}; another number leaves the mesh unchanged.
    switch (option) {
    case 0: ColorMesh(s, s.CurrentMesh, {255, 255, 255}, 0.5f); break;
    case 1: RandomFaceColors(s, s.CurrentMesh); break;
    case 2: GradientFaceColors(s, s.CurrentMesh, 2, {255, 0, 0}, {0, 0, 255}, 0.5f); break;
    default: break;
    }
}

void SetCurrentLightEnabled(Station& st, bool on) {
    viewer3d::Scene& s = st.display.Scene;
    // The current light's number is checked before it is used as an index, so without a live light
    // the call does nothing.
    if (s.IsLiveLight(s.CurrentLight)) s.Lights[s.CurrentLight].enabled = on ? viewer3d::On : viewer3d::Off;
}

void SetCurrentCameraMode(Station& st, int mode, bool on) {
    viewer3d::Scene& s = st.display.Scene;
    if (!s.IsLiveCamera(s.CurrentCamera)) return;
    viewer3d::SceneCamera& c = s.Cameras[s.CurrentCamera];
    // The order of this list fixes the mode numbers: mode 2 is atmosphere. The pointers lead into
    // the scene's own camera, and a mode outside 0 to 3 changes nothing.
    int16_t* flags[] = {&c.doubleSided, &c.metallic, &c.atmosphere, &c.colorCorrect};
    if (mode >= 0 && mode < 4) *flags[mode] = on ? viewer3d::On : viewer3d::Off;
}

void ShowViewerAbout(Station& st) {
    st.Ask().Message(QCoreApplication::applicationName() + " version " +
                         QStringLiteral("%1.%2.%3")
                             .arg(STATION_VERSION_MAJOR)
                             .arg(STATION_VERSION_MINOR)
                             .arg(STATION_VERSION_PATCH),
                     "About", PromptIcon::Information);
}
