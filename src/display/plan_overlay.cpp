// The overlay's entry: every shown plan drawn into the overlay picture (the 2D line drawing of
// plan 0, or each plan's mesh rendered by the 3D viewer), then the guide lines; and
// the photo mode's stored pictures of the stone.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace viewer3d;

// Stored pictures per set: 80 rotation images and the top-view photograph.
constexpr int PicturesPerSet = 81;
constexpr int TopViewPicture = 80;

const QImage* StoredPicture(const Station& st, int index) {
    const auto& frames = st.mapping3d.StoredFrames;
    if (index < 0 || index >= static_cast<int>(frames.size()) || frames[index].isNull()) return nullptr;
    return &frames[index];
}

// The generators that build a plan's mesh, by shape, in their order.
void BuildPlanMesh(Station& st, int shape) {
    switch (shape) {
    case Shapes::Brilliant: RoundFacets(st), RoundVertices(st); break;
    case Shapes::Marquise: MarquiseFacets(st), MarquiseVertices(st); break;
    case Shapes::Pear: PearFacets(st), PearVertices(st); break;
    case Shapes::Oval: OvalFacets(st), OvalVertices(st); break;
    case Shapes::Heart: HeartFacets(st), HeartVertices(st); break;
    case Shapes::Princess: PrincessFacets(st), PrincessVertices(st); break;
    case Shapes::Baguette: BaguetteFacets(st), BaguetteVertices(st); break;
    case Shapes::Emerald: EmeraldFacets(st), EmeraldVertices(st); break;
    // Model C's vertices first: the store ends with model B's.
    case Shapes::Triangle: ModelCVertices(st), ModelBFacets(st), ModelBVertices(st); break;
    case Shapes::Radiant: RadiantFacets(st), RadiantVertices(st); break;
    case Shapes::Trilliant: ModelAFacets(st), ModelAVertices(st); break;
    case Shapes::SquareRadiant: ModelCFacets(st), ModelCVertices(st); break;
    default: break;  // no new mesh: the previous one stays
    }
}

// Plans 2 and 3 are drawn at plan 1's place and size, every plan on the side-view centre's row.
// The plan values are borrowed for the drawing only: the arrays also hold the measuring runs'
// per-direction values and the places that runs and the fitter gave the plans.
struct BorrowedPlaces {
    PlanParameters& p;
    PlanArray<double> x, xTop, y, z, diameter;
    explicit BorrowedPlaces(PlanParameters& plans)
        : p(plans),
          x(p.Obj_Pos_x),
          xTop(p.Obj_Pos_x_Top),
          y(p.Obj_Pos_y),
          z(p.Obj_Pos_z),
          diameter(p.Diameter) {}
    ~BorrowedPlaces() {
        p.Obj_Pos_x = x, p.Obj_Pos_x_Top = xTop, p.Obj_Pos_y = y, p.Obj_Pos_z = z, p.Diameter = diameter;
    }
};

void AlignPlans(Station& st) {
    auto& p = st.stonemodel.Plans;
    for (int k = 2; k <= 3; ++k) {
        p.Obj_Pos_x[k] = p.Obj_Pos_x[1];
        p.Obj_Pos_x_Top[k] = p.Obj_Pos_x_Top[1];
        p.Obj_Pos_z[k] = p.Obj_Pos_z[1];
        p.Diameter[k] = p.Diameter[1];
    }
    for (int k = 0; k <= 3; ++k) p.Obj_Pos_y[k] = st.definitions.SideViewCentre.y();
}

// A plan turned upright (Ctrl+J: its axis across the machine axis, turn 0 about the third axis)
// stands where the 2D profile draws it: the girdle's pavilion-side edge on its row Obj_Pos_y, the
// crown below it down to the table. A lying plan's axis is the machine axis, on the side-view
// centre's row.
bool PlanStands(const PlanParameters& p, int plan) {
    const double turn = p.Obj_Rot_z[plan] * num::DegreeFactor;
    return std::fabs(std::cos(turn)) >= std::fabs(std::sin(turn));
}

// `ownRow` is the plan's own Obj_Pos_y (plan 1's for plans 2 and 3, drawn at its place), from
// before the alignment.
void PoseMeshOne(Station& st, int plan, double ownRow) {
    const auto& p = st.stonemodel.Plans;
    const auto& def = st.definitions;
    SceneMesh& mesh = st.display.Scene.Meshes[1];
    if (st.core.ViewFlag == 1) {
        const double z =
            (def.TopViewCentre.y() - p.Obj_Pos_z[plan]) * def.PixelsPerMm / def.SecondViewPixelsPerMm;
        // The mesh's origin is its girdle's crown-side edge, the girdle's width from the
        // pavilion-side edge towards the crown; the world's y runs up the view.
        double y = 0;
        if (PlanStands(p, plan)) {
            const double girdle = p.Diameter[plan] * p.Girdle[plan] / 100;
            y = def.SideViewCentre.y() - (ownRow + girdle * std::cos(p.Obj_Rot_z[plan] * num::DegreeFactor));
        }
        mesh.position = MakeVector3(p.Obj_Pos_x[plan] - def.SideViewCentre.x(), y, z);
    } else {
        mesh.position = MakeVector3(0, 0, 0);
    }
    mesh.rotationX = static_cast<float>(p.Obj_Rot_x[plan] * num::DegreeFactor);
    mesh.rotationY = static_cast<float>(p.Obj_Rot_y[plan] * num::DegreeFactor);
    mesh.rotationZ = static_cast<float>(p.Obj_Rot_z[plan] * num::DegreeFactor);
    mesh.matrixStale = On;
}

// The overlay's camera is orthographic: how far it stands moves nothing on the picture, but a
// face with a corner nearer to it than its near plane, or beyond its far plane, is left out whole.
// It stands beyond anything on the picture (twice the picture's diagonal and the mesh's distance
// from the target), its far plane as far again beyond the target. A perspective camera keeps the
// scene's distance, which sizes what it shows.
double OverlayCameraDistance(Station& st, SceneCamera& camera) {
    Scene& s = st.display.Scene;
    if (camera.orthographic == Off) return s.CameraDistance;
    const QSize size = OverlayViewSize(st);
    const double reach = std::hypot(size.width(), size.height()) + LengthVector3(s.Meshes[1].position);
    const double distance = std::max<double>(s.CameraDistance, 2 * reach);
    camera.farPlane = static_cast<float>(distance + 2 * reach);
    return distance;
}

// Camera on the view and angles, the light at the camera, and the scene drawn over the overlay.
void RenderPlan(Station& st) {
    Scene& s = st.display.Scene;
    const int16_t camera = s.CurrentCamera;
    if (!s.IsLiveCamera(camera)) return;
    const double viewAngle = st.core.ViewAngle * num::DegreeFactor;
    const double stoneAngle = st.core.StoneAngle * num::DegreeFactor;
    const double distance = OverlayCameraDistance(st, s.Cameras[camera]);
    if (st.core.ViewFlag == 1)
        SetCameraSideView(s, camera, {0, 0, 0}, distance, viewAngle, stoneAngle);
    else
        SetCameraTopView(s, camera, {0, 0, 0}, distance, viewAngle, stoneAngle);
    if (s.IsLiveLight(s.CurrentLight)) s.Lights[s.CurrentLight].position = s.Cameras[camera].position;
    RenderScene(s, st.display.Overlay, camera, RenderViewOf(st));
}

// The angle offset is drawn (and kept) to two decimals.
void RoundAngleOffset(Station& st) { st.core.AngleOffset = num::RoundTo(st.core.AngleOffset, 2); }

void RedrawThreeD(Station& st) {
    auto& sm = st.stonemodel;
    const int remembered = sm.PlanSlot;
    int first = remembered, last = 2;
    if (st.display.AllPlansShown == 1)
        first = 0;
    else if (remembered == 0)
        last = 0;
    {
        const BorrowedPlaces borrowed(sm.Plans);
        AlignPlans(st);
        for (int i = std::max(first, 0); i <= last; ++i) {
            sm.PlanSlot = i;
            BuildPlanMesh(st, sm.Plans.ShapeType[i]);
            PoseMeshOne(st, i, borrowed.y[std::min(i, 1)]);
            RenderPlan(st);
        }
        sm.PlanSlot = remembered;
        DrawGuideLines(st);
    }
    RoundAngleOffset(st);
    if (st.measurement.FancyOutlineMode == 1) CenterFancyPlan(st);
}

void RedrawTwoD(Station& st) {
    // Plan 0 becomes current and keeps the shape the operator chose: its painters draw it.
    st.stonemodel.PlanSlot = 0;
    int mode = 1;
    DrawModelOverlay(st, mode);
    RoundAngleOffset(st);
    DrawGuideLines(st);
}

}  // namespace

void RedrawPlanOutlines(Station& st) {
    ++st.display.RedrawCount;
    if (st.core.ViewFlag == 1 && st.measurement.PhotoMode == 1) ShowImageForRotation(st);
    ClearOverlay(st);
    if (st.display.Overlay3D == 0)
        RedrawTwoD(st);
    else
        RedrawThreeD(st);
}

void ShowImageForRotation(Station& st) {
    auto& c = st.core;
    double& a = c.ViewAngle;
    if (a < -180) a += 360;
    if (a > 180) a -= 360;
    if (a == c.LastImageAngle) return;
    c.LastImageAngle = a;
    const int count = st.display.StoredImageCount;
    const double p = (-3.5 <= a && a <= 180) ? a * count : std::fabs(a + 360) * count;
    const int n = static_cast<int>(num::IntDiv(p, 360));
    st.display.CurrentImageIndex = n;
    // Index ImageCount is the top-view photograph, not a rotation image.
    if (n < 0 || n >= count) return;
    if (const QImage* picture = StoredPicture(st, PicturesPerSet * c.ImageSeriesIndex + n))
        st.View().SetStill(*picture);
}

bool LoadTopViewPhoto(Station& st) {
    auto& d = st.display;
    const QImage* photo = StoredPicture(st, PicturesPerSet * st.core.ImageSeriesIndex + TopViewPicture);
    d.RotationSource = photo ? photo->convertToFormat(QImage::Format_RGB32) : QImage();
    d.RotationTarget = d.RotationSource;
    return photo && d.RotationSource.width() == OverlayViewSize(st).width();
}

void RotateImage(Station& st) {
    auto& d = st.display;
    const int viewWidth = OverlayViewSize(st).width();
    if (d.RotationSource.isNull() || d.RotationSource.width() != viewWidth) return;
    const QImage source = d.RotationSource.convertToFormat(QImage::Format_RGB32);
    QImage target =
        d.RotationTarget.size() == source.size() && d.RotationTarget.format() == QImage::Format_RGB32
            ? d.RotationTarget
            : source;

    const double cx = st.definitions.TopViewCentre.x(), cy = st.definitions.TopViewCentre.y();
    const int cyRow = num::NearestInt(cy);
    const double N = viewWidth / 2.0 - 20;
    auto& progress = st.measurement.Progress;
    progress.Visible = true;
    progress.Value = 0;
    progress.Maximum = std::max(0, num::NearestInt(N + 1));
    st.View().StateChanged(MainViewPart::Progress);

    const int w = source.width(), h = source.height();
    auto read = [&](double x, double y, QRgb& value) {
        const int px = num::NearestInt(x), py = num::NearestInt(y);
        if (px < 0 || py < 0 || px >= w || py >= h) return false;
        value = reinterpret_cast<const QRgb*>(source.constScanLine(py))[px];
        return true;
    };
    auto write = [&](double x, int y, QRgb value) {
        const int px = num::NearestInt(x);
        if (px < 0 || y < 0 || px >= w || y >= h) return;
        reinterpret_cast<QRgb*>(target.scanLine(y))[px] = value;
    };
    const double t = -st.core.ViewAngle * num::DegreeFactor;
    const int jLast = num::NearestInt(N - 1);
    for (int i = 0; i <= N - 1; ++i) {
        for (int j = 0; j <= jLast; ++j) {
            const double a = i == 0 ? M_PI / 2 : std::atan(static_cast<double>(j) / i);
            const float r = static_cast<float>(std::sqrt(double(i) * i + double(j) * j));
            const double X = r * std::cos(t + a), Y = r * std::sin(t + a);
            QRgb p;
            if (read(cx + X, cy + Y, p)) write(cx + i, cyRow + j, p);
            if (read(cx - X, cy - Y, p)) write(cx - i, cyRow - j, p);
            if (read(cx + Y, cy - X, p)) write(cx + j, cyRow - i, p);
            if (read(cx - Y, cy + X, p)) write(cx - j, cyRow + i, p);
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        progress.Value = i;
        st.View().StateChanged(MainViewPart::Progress);
    }
    d.RotationTarget = target;
    progress.Visible = false;
    st.View().StateChanged(MainViewPart::Progress);
    // The refresh-only command; the caller's command lock makes the dispatcher return at once.
    Tell(st.events.Commands.CommandWanted, KeyCommand::ChangeCheck);
}
