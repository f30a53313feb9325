// The fitting view: its transform and fields, the preset views, the drawing of the shape and the
// view snapshots "\p0.bmp" to "\p7.bmp".
#include <QPainter>
#include <QPolygonF>
#include <QSaveFile>
#include <cmath>

#include "base/numeric.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/geometry.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "platform/platform_services.h"

namespace {

// An angle in whole degrees folded into -180..180.
int Wrapped(double degrees) {
    // The remainder keeps the sign of the angle and lies within -359..359, so a single fold is
    // enough: 270 becomes -90 and -270 becomes 90. Both 180 and -180 stay as they are, so a half
    // turn has two spellings that do not compare equal.
    double a = std::fmod(num::Nearest(degrees), 360.0);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return static_cast<int>(a);
}

// The plan tilt of the tilted presets, snapped to 4.5 degrees.
double SnappedPlanTilt(const Station& st) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    // With no z rotation there is no quotient to take, so the tilt stays at 90 and the division by
    // zero is avoided.
    double t = 90;
    if (p.Obj_Rot_z[k] != 0) t = std::atan(-p.Obj_Rot_x[k] / p.Obj_Rot_z[k]) / num::DegreeFactor;
    const double a = num::Nearest(t);
    // The angle is rounded to whole degrees first and to the step afterwards: x -10 and z 20 give
    // 26.57, then 27, which is 6 steps or 27 degrees. An angle of 50 gives 11 steps, 49.5 degrees.
    return num::Nearest(a / 4.5) * 4.5;
}

// EDraw3D: each drawing starts on a clear display, so that a picture holds its own view only.
void ClearDisplay(FittingWorkspace& ws) { ws.Display.fill(Qt::white); }

// QSaveFile replaces the target at commit, so a failed write leaves an earlier picture untouched.
// The first path that fails is kept in failed and later ones do not overwrite it, which lets the
// caller go on and report once.
bool SaveSnapshot(Station& st, FittingWorkspace& ws, int digit, QString& failed) {
    const QString path = st.FilePath("\\p" + QString::number(digit) + ".bmp");
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(EncodeBmp24(ws.Display)) >= 0 && file.commit())
        return true;
    if (failed.isEmpty()) failed = path;
    return false;
}

}  // namespace

// Axis 0 is X, 1 is Y and any other value is Z. A value that folds to the one already held returns
// before the transform is touched, so code that needs the transform set regardless must call View
// itself. Nothing is drawn here; that is left to the caller.
void SetViewRotation(Station& st, int axis, int value) {
    FittingWorkspace& ws = Fitting(st);
    auto& f = ws.F;
    int& field = axis == 0 ? f.ViewRotX : axis == 1 ? f.ViewRotY : f.ViewRotZ;
    value = Wrapped(value);
    if (field == value) return;
    field = value;
    const auto v = static_cast<int16_t>(value);
    if (axis == 0)
        ws.View->SetRotationX(v);
    else if (axis == 1)
        ws.View->SetRotationY(v);
    else
        ws.View->SetRotationZ(v);
    // While a preset runs its own field changes must not alter Preset; optPreset_Click writes the
    // index itself once the angles are set.
    if (!ws.PresetRunning) f.Preset = 4;
}

// Sets the shared angles in core and the workspace's own view together, then draws. Presets 0 to 3
// leave the axes they do not name as they were, so their picture depends on the view before them.
// An unknown index clears PresetRunning again and returns with no drawing.
void optPreset_Click(Station& st, int index) {
    FittingWorkspace& ws = Fitting(st);
    auto& c = st.core;
    ws.PresetRunning = true;
    switch (index) {
    case 0:
        c.ViewTiltX = 90;
        SetViewRotation(st, 0, 90);
        break;
    case 1:
        c.ViewTiltX = 0;
        SetViewRotation(st, 0, 0);
        break;
    case 2:
        c.ViewTiltX = -90;
        c.ViewAngle = 90;
        SetViewRotation(st, 0, -90);
        SetViewRotation(st, 1, 90);
        break;
    case 3:
        c.ViewTiltX = 0;
        // Each use turns a further quarter from the present view. The field is folded, so 180 goes
        // on to -90, while the shared angle simply grows.
        c.ViewAngle += 90;
        SetViewRotation(st, 0, 0);
        SetViewRotation(st, 1, ws.F.ViewRotY + 90);
        break;
    case 4:
    case 5: {
        // The snapped tilt lies within -90..90, so preset 4 shows the plan a quarter turn before
        // preset 5: a tilt of 27 gives -63 and 27.
        const double s = SnappedPlanTilt(st) - (index == 4 ? 90 : 0);
        c.ViewTiltX = 0;
        c.ViewAngle = s;
        c.EncoderAngle = 0;
        SetViewRotation(st, 0, 0);
        SetViewRotation(st, 1, static_cast<int>(s));
        SetViewRotation(st, 2, 0);
        break;
    }
    case 6:
        // The transform is reset directly because SetViewRotation would skip an axis whose field
        // already reads 0.
        ws.View->SetRotationX(0);
        ws.View->SetRotationY(0);
        ws.View->SetRotationZ(0);
        c.ViewTiltX = 0;
        c.ViewAngle = 0;
        c.EncoderAngle = 0;
        ws.F.ViewRotX = ws.F.ViewRotY = ws.F.ViewRotZ = 0;
        break;
    default: ws.PresetRunning = false; return;
    }
    ws.F.Preset = index;
    ws.PresetRunning = false;
    Draw_Shape(st);
}

void Draw3D_Shape(const clsPreDefObject& shape, QImage& picture) {
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    const double cx = picture.width() / 2.0, cy = picture.height() / 2.0;
    const int n = static_cast<int>(shape.Polygons().size());
    for (int i = 1; i <= n; ++i) {
        int16_t facing = 0;
        // Polygon and point numbers count from 1, and the point loop ends at the first number that
        // yields no point. IsPolygonVisible needs a variable for facing, but its value plays no
        // part in the drawing.
        if (!shape.IsPolygonVisible(i, facing)) continue;
        QPolygonF outline;
        for (int j = 1;; ++j) {
            const auto p = shape.TransformedPoint(i, j, true);
            if (!p) break;
            // Logical (0, 0) is the display's centre, Y grows upwards.
            outline << QPointF(cx + num::Nearest(p->X), cy - num::Nearest(p->Y));
        }
        if (outline.size() >= 2) painter.drawPolygon(outline);
    }
}

void Draw_Shape(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    ClearDisplay(ws);
    if (ws.Shape) Draw3D_Shape(*ws.Shape, ws.Display);
}

void SetPlaneField(Station& st, int value) {
    FittingWorkspace& ws = Fitting(st);
    // std::clamp needs its lower bound first, so the limits are sorted here and may be stored
    // either way round. With -150 and 150 a value of 200 becomes 150.
    value =
        std::clamp(value, std::min(ws.F.PlaneYMin, ws.F.PlaneYMax), std::max(ws.F.PlaneYMin, ws.F.PlaneYMax));
    if (ws.F.PlaneY == value) return;
    ws.F.PlaneY = value;
    Draw_Shape(st);
}

void SetPlaneNumber(Station& st, int value) {
    FittingWorkspace& ws = Fitting(st);
    // The number counts from 1 and has no upper limit here. Above the rough's plane count, or with
    // no rough, it is still stored and PlaneText keeps its former text.
    ws.F.PlaneNo = std::max(1, value);
    if (ws.Rough && ws.F.PlaneNo <= static_cast<int>(ws.Rough->Planes().size()))
        ws.F.PlaneText = "Plane at: " + QString::number(ws.Rough->Planes()[ws.F.PlaneNo - 1]->Y());
}

void Label52_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    auto& c = st.core;
    if (c.ViewFlag == 0) return;
    // The presets overwrite these three shared angles, so they are kept as unfolded doubles and
    // put back exactly at the end.
    const double tilt = c.ViewTiltX, angle = c.ViewAngle, encoder = c.EncoderAngle;
    QString failed;
    Draw_Shape(st);
    // Picture 7 is the operator's present view and has to be taken before the loop, which replaces
    // that view with the presets.
    SaveSnapshot(st, ws, 7, failed);
    // The order matters: preset 3 adds a quarter turn to the Y angle of 90 that preset 2 has just
    // set. A picture that cannot be written does not stop the rest.
    for (int n = 0; n <= 6; ++n) {
        optPreset_Click(st, n);
        Draw_Shape(st);
        SaveSnapshot(st, ws, n, failed);
    }
    // The view as it was: transform, then fields, then the shared angles.
    ws.View->SetRotationX(static_cast<int16_t>(Wrapped(tilt)));
    ws.View->SetRotationY(static_cast<int16_t>(Wrapped(angle)));
    ws.View->SetRotationZ(static_cast<int16_t>(Wrapped(encoder)));
    // These calls skip a field that already matches, which is why the transform was set directly
    // above. An angle of 450 goes into the field as 90, while core gets 450 back.
    SetViewRotation(st, 0, Wrapped(tilt));
    SetViewRotation(st, 1, Wrapped(angle));
    SetViewRotation(st, 2, Wrapped(encoder));
    c.ViewTiltX = tilt;
    c.ViewAngle = angle;
    c.EncoderAngle = encoder;
    Tell(st.events.Fitting.FieldsChanged);
    if (!failed.isEmpty())
        st.Ask().Message("The view picture " + failed + " could not be written.", "Fitting - ORVIK",
                         PromptIcon::Warning);
    Tell(st.events.Commands.CommandWanted, KeyCommand::ShortcutChangeCheck);
}

void RefreshFitterViews(Station& st) { Label52_Click(st); }
