// The fitting workspace's shape: "Shape Ref" and its way back into the plan, the yield, the fit
// commands, the stored fits and the toolbar window's results list.
#include <QPainter>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/geometry.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"

namespace {

// A number with optional digits: at least minInt integer digits, up to maxDecimals decimals with
// trailing zeros dropped; the decimal point stays ("###.##" shows 55 as "55.").
QString OptionalDigits(double x, int minInt, int maxDecimals) {
    QString s = num::FormatFixed(x, maxDecimals, minInt);
    // The decimal point ends the loop. With no decimals there is no point, and 100 would be cut
    // down to "1", hence the condition.
    if (maxDecimals > 0)
        while (s.endsWith('0')) s.chop(1);
    return s;
}

// Seven significant digits hide the noise of widening a float: 0.1f is 0.100000001... as a double
// and shows as "0.1".
QString Single(float v) { return QString::number(static_cast<double>(v), 'g', 7); }

// Rounds to whole degrees and brings the angle into -180..180: 270 becomes -90, and -190 becomes
// 170. Both 180 and -180 stay as they are. The result fits the 16-bit rotation of the view.
int Wrapped(double degrees) {
    double a = std::fmod(num::Nearest(degrees), 360.0);
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return static_cast<int>(a);
}

// Text that is empty or no number counts as 0, so a half-typed box reaches the shape as 0 and
// raises no error here.
double Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

void FieldsChanged(Station& st) { Tell(st.events.Fitting.FieldsChanged); }
void ResultsChanged(Station& st) { Tell(st.events.Fitting.ResultsChanged); }

// The rotation fields from the shape.
void RotationFieldsFromShape(FittingWorkspace& ws) {
    ws.F.ShapeRotZ = ws.Shape->RotationZ();
    ws.F.ShapeRotX = ws.Shape->RotationX();
    ws.F.ShapeRotY = ws.Shape->RotationY();
}

// What the fitter said of its last run (refused, cancelled, no fit found), in the status panel.
void ShowFitStatus(FittingWorkspace& ws) {
    if (!ws.Fitter->StatusText().isEmpty()) ws.F.Status = ws.Fitter->StatusText();
}

// The pointer leads into the list itself and is good only until a line is inserted or erased.
const FitResultLine* FirstSelected(const Station& st) {
    for (const FitResultLine& l : st.mapping3d.FitResultList)
        if (l.Selected) return &l;
    return nullptr;
}

}  // namespace

// A type code without an entry in the table shows as "Type" and its number. The yield is stored as
// a fraction: 0.4537 is shown as 45.37%.
QString FitResultText(const clsFitResults& fit, float diameterMm) {
    QString name = "Type " + QString::number(fit.ShapeType);
    for (const ShapeTypeLine& l : ShapeTypeLines)
        if (l.Code == fit.ShapeType) name = l.Text;
    return name + "  " + num::Format(diameterMm, u"0.00") + " mm  " +
           num::Format(fit.Yield * 100.0, u"0.00") + "%";
}

void convertto_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (!ws.Shape) return;
    QString why;
    // A plan that cannot be turned into a shape ends here with the reason in the status, before
    // the view and the boxes are touched.
    if (!ShapeFromPlan(st, *ws.Shape, &why)) {
        ws.F.Status = why;
        FieldsChanged(st);
        return;
    }
    ws.View->SetRotationX(static_cast<int16_t>(Wrapped(st.core.ViewTiltX)));
    ws.View->SetRotationZ(static_cast<int16_t>(Wrapped(st.core.EncoderAngle)));
    const clsPreDefObject& s = *ws.Shape;
    auto& f = ws.F;
    f.AspectRatio = Single(s.AspectRatio());
    f.BottomAngle = Single(s.BottomAngle());
    f.TopAngle = Single(s.TopAngle());
    f.Girdle = Single(s.Girdle());
    f.CrownHt = Single(s.CrownHeight());
    f.Corner = Single(s.Corner());
    f.Taper = Single(s.TaperAngle());
    f.nnn1 = QString::number(s.nnn1());
    RotationFieldsFromShape(ws);
    f.Enlarge = Single(s.Enlargement());
    // The boxes are filled first because ShapeChange reads its dimensions back from them; calling
    // it earlier would rebuild the shape from the old texts.
    ShapeChange(st);
}

void ShapeChange(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    // While SuppressRebuild is set, code is filling the boxes itself, and a rebuild would take a
    // mixture of old and new values.
    if (ws.SuppressRebuild || !ws.Shape) return;
    clsPreDefObject& s = *ws.Shape;
    s.CancelCreate();
    const auto& d = st.definitions;
    const auto& f = ws.F;
    if (d.PixelsPerMm != 0) s.Setcalibration(static_cast<float>(1 / d.PixelsPerMm));
    s.SetDensity(static_cast<float>(Number(f.Density)));
    s.SetViewTransform(ws.View);
    // The slot and the shape type come from the current plan, not from the boxes; the dimensions
    // below come from the boxes.
    s.Setnnn1(static_cast<int16_t>(st.stonemodel.PlanSlot));
    s.SetShapeType(st.stonemodel.Plans.ShapeType[st.stonemodel.PlanSlot]);
    s.SetTopAngle(static_cast<float>(Number(f.TopAngle)));
    s.SetBottomAngle(static_cast<float>(Number(f.BottomAngle)));
    s.SetGirdle(static_cast<float>(Number(f.Girdle)));
    s.SetCrownHeight(static_cast<float>(Number(f.CrownHt)));
    s.SetCorner(static_cast<float>(Number(f.Corner)));
    s.SetAspectRatio(static_cast<float>(Number(f.AspectRatio)));
    s.SetTaperAngle(static_cast<float>(Number(f.Taper)));
    if (!s.CreateShape()) ws.F.Status = s.StatusText();
    ShowYield(st);
}

void cmdCrtShape_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    // A new object replaces the old shape, but the fitter goes on holding the old one until
    // Init_Shape passes it this one.
    ws.Shape = std::make_shared<clsPreDefObject>(&st);
    convertto_Click(st);
    Init_Shape(st);
}

void Init_Shape(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (!ws.Shape) return;
    ws.Shape->SetViewTransform(ws.View);
    ws.F.ShapeOk = true;
    ws.Fitter->SetShape(ws.Shape);
    ShowYield(st);
}

void ShowShapeSize(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (!ws.Shape) return;
    PlanFromShape(st, *ws.Shape);
    ws.F.ShapeWeight = OptionalDigits(ws.Shape->Weight(), 1, 3);
    ws.F.Diameter = OptionalDigits(ws.Shape->Diameter(), 1, 2);
}

void ShowYield(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    const float shapeVolume = ws.Shape ? ws.Shape->Volume() : 0;
    double y = 0;
    if (ws.Rough && ws.Rough->Volume() > 0) y = shapeVolume / ws.Rough->Volume();
    const QString text = OptionalDigits(y * 100, 0, 2) + "%";
    ws.F.YieldPanel = "Yield = " + text;
    ws.F.Yield = text;
}

void SetShapeRotation(Station& st, int axis, int value) {
    FittingWorkspace& ws = Fitting(st);
    int& field = axis == 0 ? ws.F.ShapeRotX : axis == 1 ? ws.F.ShapeRotY : ws.F.ShapeRotZ;
    field = value;
    if (ws.Shape) {
        // The shape takes 16-bit rotations, so the value is clamped rather than wrapped: 40000
        // becomes 32767.
        const auto v = static_cast<int16_t>(std::clamp(value, -32768, 32767));
        if (axis == 0)
            ws.Shape->SetRotationX(v);
        else if (axis == 1)
            ws.Shape->SetRotationY(v);
        else
            ws.Shape->SetRotationZ(v);
    }
    ShowYield(st);
}

float AddResult(Station& st, float yield) {
    FittingWorkspace& ws = Fitting(st);
    if (!ws.Shape) return yield;
    const clsPreDefObject& s = *ws.Shape;
    clsFitResults r;
    r.AspectRatio = s.AspectRatio();
    r.BottomAngle = s.BottomAngle();
    r.TopAngle = s.TopAngle();
    r.Enlargement = s.Enlargement();
    r.Girdle = s.Girdle();
    r.CrownHeight = s.CrownHeight();
    r.Corner = s.Corner();
    r.Taper = s.TaperAngle();
    r.nnn1 = s.nnn1();
    r.SetRotationX(s.RotationX());
    r.SetRotationY(s.RotationY());
    r.SetRotationZ(s.RotationZ());
    r.ShapeType = s.ShapeType();
    r.ShiftX = s.ShiftX();
    r.ShiftY = s.ShiftY();
    r.ShiftZ = s.ShiftZ();
    // The yield from the rough's weight, else the stone's own weight; a weight of 0 gives none
    // and the caller's yield stands.
    const double userWeight = st.stonemodel.UserWeight;
    // With a rough present, the stone's own weight is not consulted, even if the rough weighs 0.
    // This yield is a ratio of weights: 1.2 in a rough of 3.0 gives 0.4.
    if (ws.Rough) {
        if (ws.Rough->Weight() > 0) yield = s.Weight() / ws.Rough->Weight();
    } else if (userWeight != 0) {
        yield = static_cast<float>(s.Weight() / userWeight);
    }
    r.Yield = yield;
    // Stored before the line is made, because the line's Index is the new size of Results, counted
    // from 1. Results keeps the order in which fits were stored, and only the list is sorted.
    ws.Results.push_back(r);
    auto& list = st.mapping3d.FitResultList;
    // The list runs from the highest yield down, and a new fit goes behind those with an equal
    // one: 0.4 added to 0.5, 0.4, 0.3 lands third.
    auto at = list.begin();
    while (at != list.end() && ws.Results[static_cast<size_t>(at->Index - 1)].Yield >= r.Yield) ++at;
    list.insert(at,
                FitResultLine{static_cast<int>(ws.Results.size()), false, FitResultText(r, s.Diameter())});
    ResultsChanged(st);
    return yield;
}

void ShowShapeParameters(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (!ws.Shape) return;
    // The earlier value is put back at the end, not false, so a caller that had already suppressed
    // rebuilds stays protected.
    const bool was = ws.SuppressRebuild;
    ws.SuppressRebuild = true;
    const clsPreDefObject& s = *ws.Shape;
    for (size_t i = 0; i < ShapeTypeLines.size(); ++i)
        if (ShapeTypeLines[i].Code == s.ShapeType()) {
            ws.F.ShapeTypeRow = static_cast<int>(i);
            break;
        }
    auto& f = ws.F;
    f.AspectRatio = Single(s.AspectRatio());
    f.BottomAngle = Single(s.BottomAngle());
    f.CrownHt = Single(s.CrownHeight());
    f.Corner = Single(s.Corner());
    f.Girdle = Single(s.Girdle());
    f.Taper = Single(s.TaperAngle());
    f.nnn1 = QString::number(s.nnn1());
    f.TopAngle = Single(s.TopAngle());
    ws.SuppressRebuild = was;
}

void cmdRstCfg_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    const FitResultLine* line = FirstSelected(st);
    if (line && ws.Shape && line->Index >= 1 && line->Index <= static_cast<int>(ws.Results.size())) {
        // Index counts from 1, and the check above keeps it within Results. The fit is copied, so
        // nothing below depends on the list or the store staying as they are.
        const clsFitResults r = ws.Results[static_cast<size_t>(line->Index - 1)];
        clsPreDefObject& s = *ws.Shape;
        s.SetShapeType(r.ShapeType);
        s.SetAspectRatio(r.AspectRatio);
        s.SetBottomAngle(r.BottomAngle);
        s.SetCrownHeight(r.CrownHeight);
        s.SetCorner(r.Corner);
        s.SetGirdle(r.Girdle);
        s.SetTaperAngle(r.Taper);
        s.Setnnn1(r.nnn1);
        s.SetTopAngle(r.TopAngle);
        // All dimensions are set before the one rebuild; enlargement, rotation and shift are then
        // put on the rebuilt shape. A failed rebuild shows its status, and the restore still goes
        // on.
        if (!s.CreateShape()) ws.F.Status = s.StatusText();
        s.SetEnlargement(r.Enlargement);
        s.SetRotationX(r.RotationX());
        s.SetRotationY(r.RotationY());
        s.SetRotationZ(r.RotationZ());
        s.SetShiftX(r.ShiftX);
        s.SetShiftY(r.ShiftY);
        s.SetShiftZ(r.ShiftZ);
        // The shape already has these rotations; the calls bring the rotation fields into line,
        // which ShowShapeParameters does not fill.
        SetShapeRotation(st, 0, r.RotationX());
        SetShapeRotation(st, 1, r.RotationY());
        SetShapeRotation(st, 2, r.RotationZ());
        ShowShapeParameters(st);
        ShowShapeSize(st);
    }
    // In every case: the class tables of the shape, the shape applied and the refresh.
    LoadShapeClassTables(st);
    ApplyPlanShape(st);
    Tell(st.events.Commands.CommandWanted, KeyCommand::ShortcutChangeCheck);
    FieldsChanged(st);
}

void cmdDelResult_Click(Station& st) {
    auto& list = st.mapping3d.FitResultList;
    // Only the list lines go; the fits stay in Results. Erasing them there would shift the later
    // ones: with fit 2 of 3 deleted, the line with Index 3 must still find Results[2].
    std::erase_if(list, [](const FitResultLine& l) { return l.Selected; });
    ResultsChanged(st);
}

void SelectFitResults(Station& st, const std::vector<bool>& selected) {
    auto& list = st.mapping3d.FitResultList;
    // Lines beyond the end of `selected` become unselected, and surplus entries are ignored.
    for (size_t i = 0; i < list.size(); ++i) list[i].Selected = i < selected.size() && selected[i];
}

void FitResultListClick(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    const bool any = FirstSelected(st) != nullptr;
    if (any) ws.F.RestoreEnabled = ws.F.DeleteEnabled = true;
    FieldsChanged(st);
}

void FitResultListDoubleClick(Station& st) { cmdRstCfg_Click(st); }

void FitResultListKey(Station& st, int keyCode) {
    switch (keyCode) {
    case 46: cmdDelResult_Click(st); break;
    case 45:
        convertto_Click(st);
        // The 1 stands as a yield of 100% when no weight is known, so such an entry sorts near the
        // top of the list.
        AddResult(st, 1);
        break;
    case 13: cmdRstCfg_Click(st); break;
    case 67:
        // The second question is asked only after a yes to the first, and any other answer keeps
        // the list.
        if (st.Ask().Ask("Delete All Entries ?", "Delete All Records", PromptIcon::Question,
                         PromptButtons::YesNo) == PromptAnswer::Yes &&
            st.Ask().Ask("Confirm - Delete All Entries ?", "Confirm Delete All Records", PromptIcon::Question,
                         PromptButtons::YesNo) == PromptAnswer::Yes) {
            // Results is not cleared, so numbering goes on: with three fits stored before, the
            // next one gets Index 4.
            st.mapping3d.FitResultList.clear();
            ResultsChanged(st);
        }
        break;
    default: break;
    }
}

void FitButtonClick(Station& st, bool straightFits) {
    // Does nothing while a fit is running or when the Ghat setting is not 0. FitIdleFlag comes
    // back through mobjFitter_Finished.
    if (!st.mapping3d.FitIdleFlag || Setting(st, GeneralSlot::Ghat) != 0) return;
    FittingWorkspace& ws = Fitting(st);
    // The current plan goes into the shape first, so the sweep starts from what the operator has
    // now. Both straight-fit settings are also in place before the sweep begins.
    convertto_Click(st);
    st.mapping3d.StraightFitFlag = straightFits;
    ws.StraightFits = straightFits ? 1 : 0;
    cmdAdj4Shift_Click(st);
    st.mapping3d.FitProgress.Visible = false;
}

// ---- Fit commands ----

void cmdAdj4Shift_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (ws.Rough) ws.Fitter->jogg21();
    ShowFitStatus(ws);
    FieldsChanged(st);
}

void cmdQuickFit_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (ws.Rough) ws.Fitter->SetInitialPosition();
    // Read after the fitter's call, so the fields show whatever rotation the shape has once it has
    // been positioned.
    if (ws.Shape) RotationFieldsFromShape(ws);
    ShowYield(st);
    ShowFitStatus(ws);
    FieldsChanged(st);
}

void cmdFindBest_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (ws.Rough) ws.Fitter->Start();
    ShowFitStatus(ws);
    FieldsChanged(st);
}

void cmdJogFit_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    ws.Fitter->JogToFitLayer();
    ShowFitStatus(ws);
    FieldsChanged(st);
}

// The same command as cmdJogFit_Click, but without a rough it leaves the status and the fields
// alone.
void cmdAdjShift_Click(Station& st) {
    if (Fitting(st).Rough) cmdJogFit_Click(st);
}

void cmdTestFit_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    ws.F.Status = "Testing for fit ...";
    // Published before the test so that the status does not wait for the result, which overwrites
    // it below.
    FieldsChanged(st);
    const bool fits = ws.Fitter->TestFit(false, true);
    ws.F.Status = QString(fits ? "Shape fits!" : "Shape doesn't fit") + " " +
                  QString::number(ws.Fitter->PlanesTested()) + " planes tested.";
    FieldsChanged(st);
}

void cmdTestPlane_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    const int p = ws.F.PlaneY;
    // Planes are numbered from 1 in the field and from 0 in the vector. A number outside the
    // rough, or a missing rough or shape, ends the command without a message.
    if (!ws.Rough || !ws.Shape || p < 1 || p > static_cast<int>(ws.Rough->Planes().size())) return;
    clsPlane& plane = *ws.Rough->Planes()[static_cast<size_t>(p - 1)];
    clsPolygon section = ws.Shape->IntersectionPoly(static_cast<int16_t>(plane.Y()), true, false);
    // Nothing is drawn when the shape has no section at this height or when its section lies
    // within the plane. Otherwise the point asked for below is the one where this test failed.
    if (section.Count() == 0 || section.IsInside(plane)) return;
    SetPlaneField(st, p);
    if (const PointRef& fail = section.FailPoint()) {
        QPainter painter(&ws.Display);
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        // The origin is the middle of the picture with z upwards, while picture rows count
        // downwards: on 400 x 300, the point X 50, z 20 is marked at 250, 130.
        const QPointF at(ws.Display.width() / 2.0 + fail->X, ws.Display.height() / 2.0 - fail->z);
        painter.drawEllipse(at, 3, 3);
    }
    ws.F.Status = "Crosses at failed point:" + QString::number(plane.CrossesForFailedPoint());
    FieldsChanged(st);
}

// Without a weight to compute from, the fit is stored with a yield of 0 and goes to the end of the
// list.
void cmdShapeSave_Click(Station& st) { AddResult(st, 0); }

void cmdPosReset_Click(Station& st) {
    for (int a = 0; a < 3; ++a) SetShapeRotation(st, a, 0);
    ShowYield(st);
    FieldsChanged(st);
}

// Clears the position only; the rotations are left to cmdPosReset_Click.
void cmdPosResetShift_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (ws.Shape) {
        ws.Shape->SetShiftX(0);
        ws.Shape->SetShiftY(0);
        ws.Shape->SetShiftZ(0);
    }
    ShowYield(st);
    FieldsChanged(st);
}

void ShapeTypeClick(Station& st, int row) {
    FittingWorkspace& ws = Fitting(st);
    const bool was = ws.SuppressRebuild;
    ws.SuppressRebuild = true;
    ws.F.ShapeTypeRow = row;
    // A row outside the table gives code 0, which disables the taper and leaves the aspect ratio
    // enabled.
    const int code = row >= 0 && row < static_cast<int>(ShapeTypeLines.size()) ? ShapeTypeLines[row].Code : 0;
    ws.F.TaperEnabled = code >= 6 && code <= 8;
    ws.F.AspectRatioEnabled = code != 1;
    // Put back before ShapeChange, which would otherwise return at once and leave the shape as it
    // was.
    ws.SuppressRebuild = was;
    ShapeChange(st);
    FieldsChanged(st);
}

// True means the text is refused. Only its form is checked: the number is not kept, negative
// values pass, and an empty box is refused.
bool txtRadius_Validate(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    bool ok = false;
    ws.F.Radius.trimmed().toDouble(&ok);
    if (ok) return false;
    ws.F.Status = "Enter a numeric value";
    st.Ask().Beep();
    FieldsChanged(st);
    return true;
}

void mobjFitter_Finished(Station& st) {
    // Idle again only once the run has really ended: the sweep raises this after each jog.
    st.mapping3d.FitIdleFlag = !st.mapping3d.FitRunning;
    ShowShapeSize(st);
    ShowYield(st);
    // Every call stores a fit, so a sweep adds one line per jog, sorted by yield; 0 stands when no
    // weight is known.
    AddResult(st, 0);
}
