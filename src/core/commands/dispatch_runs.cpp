// The measuring, capture and planning entries of the shortcut dispatcher: each prepares the run
// flags, starts the run and puts back what the run must not keep.
#include <QWidget>
#include <cmath>

#include "base/numeric.h"
#include "bruting/bruting_services.h"
#include "core/commands/dispatch_internal.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"
#include "reports/reports_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// The measuring runs (and the auto plans, which measure the stone's outline) name themselves as
// the asker of what they change: a measurement changes a running job's target.

// The crown presets of a run: plan 0's girdle, crown angle and crown height.
void TakeCrownPresetsFromPlan0(Station& st) {
    auto& m = st.measurement;
    const auto& p = st.stonemodel.Plans;
    m.PresetGirdle = p.Girdle[0];
    m.PresetCrownAngle = p.TopAngle[0];
    m.PresetCrownHeight = p.CrownHeight[0];
}

void MeasuringBrightnessAndContrast(Station& st) {
    const VideoValueSet v = MeasuringVideoSettings(st);
    SetVideoBrightness(st, v.Brightness);
    SetVideoContrast(st, v.Contrast);
}

void LiveBrightnessAndContrast(Station& st) {
    const VideoValueSet v = LiveVideoSettings(st);
    SetVideoBrightness(st, v.Brightness);
    SetVideoContrast(st, v.Contrast);
}

// Traces the view in front of the camera: a fresh frame, or the picture on display while the
// view is frozen or shows a stored frame. With no frame the operator is told and nothing is
// measured.
bool TraceMeasuringPicture(Station& st) {
    bool traced = true;
    dispatch::CallService(st, "TraceSilhouette", [&] { traced = TraceCurrentView(st); });
    return traced;
}

void Run(Station& st, const char* name, void (*service)(Station&)) {
    dispatch::CallService(st, name, [&] { service(st); });
}

}  // namespace

namespace dispatch {

void AutomaticReport(Station& st) {
    const double n = Setting(st, GeneralSlot::AutoReport);
    if (n >= 0 && n <= 23 && st.core.CancelFlag == 0) PrintReport(st, num::NearestInt(n));
}

void GMinimaRun(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    auto& m = st.measurement;
    ClearGirdleMinima(st);
    m.CrownFromPlanFlag = 0;
    m.TwoViewFlag = 0;
    Run(st, "MeasureGMinima", MeasureGMinima);
    m.TwoViewFlag = 0;
    ClearCameraDrawing(st);
    AutomaticReport(st);
}

void RingImageCapture(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    Run(st, "CaptureRingImageSet", CaptureRingImageSet);
}

void DiaDeviationRun(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    auto& p = st.stonemodel.Plans;
    const double diameter = p.Diameter[0];
    const double sideY = p.Obj_Pos_y[0];
    MeasuringBrightnessAndContrast(st);
    if (st.measurement.PhotoMode == 0) {
        Run(st, "MeasureDiaDeviation", MeasureDiaDeviation);
        ReleaseCommandLock(st);
    } else {
        Run(st, "RemeasureDiaDeviation", RemeasureDiaDeviation);
    }
    LiveBrightnessAndContrast(st);
    p.Diameter[0] = diameter;
    p.Obj_Pos_y[0] = sideY;
    RefreshProportions(st);
}

// The 8-view run without turning the stone, with or without the crown taken from plan 0.
void EightViewWithoutTurning(Station& st, bool crownFromPlan) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    auto& m = st.measurement;
    if (crownFromPlan) TakeCrownPresetsFromPlan0(st);
    m.CrownFromPlanFlag = crownFromPlan ? 1 : 0;
    m.NoRotationFlag = 1;
    m.TwoViewFlag = 0;
    Run(st, "MeasureAllFacets", MeasureAllFacets);
    m.TwoViewFlag = 0;
    m.NoRotationFlag = 0;
}

void EightViewStillCrownFromPlan(Station& st) { EightViewWithoutTurning(st, true); }
void EightViewStill(Station& st) { EightViewWithoutTurning(st, false); }

void EightViewCrownFromPlan(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    auto& m = st.measurement;
    ClearGirdleMinima(st);
    TakeCrownPresetsFromPlan0(st);
    m.CrownFromPlanFlag = 1;
    m.TwoViewFlag = 0;
    Run(st, "MeasureAllFacets", MeasureAllFacets);
    m.TwoViewFlag = 0;
    st.stonemodel.Plans.CrownHeight[st.stonemodel.PlanSlot] = m.PresetCrownHeight;
    // The table, depth, weight and grades follow the crown taken back, before the report saves
    // them: the record, its database row and the result text file then show the plan as it is.
    RefreshProportions(st);
    AutomaticReport(st);
}

void ImageSetCapture(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    Run(st, "CaptureImageSet", CaptureImageSet);
}

void SingleSideMeasurement(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    auto& m = st.measurement;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    ClearGirdleMinima(st);
    MeasuringBrightnessAndContrast(st);
    m.MeasureErrorFlag = 0;
    m.CrownFromPlanFlag = 1;
    TakeCrownPresetsFromPlan0(st);
    m.ViewIndex = 0;
    m.TwoViewFlag = 1;
    bool measured = TraceMeasuringPicture(st);
    if (measured) CallService(st, "AnalyzeSideProfile", [&] { AnalyzeSideProfile(st); });
    measured = measured && m.MeasureErrorFlag == 0;

    if (measured) {
        // The two halves of the view are now entries 0 and 1 of the plan arrays.
        Run(st, "CopyRawMeasurements", CopyRawMeasurements);
        const auto& d = st.definitions;
        const double xLine = st.core.XLinePosition;
        const double left = m.ProfileLandmarks[21];
        const bool placeAtCentre = Setting(st, GeneralSlot::Center) == 0;
        if (placeAtCentre) p.Obj_Pos_x[0] = p.Diameter[0] / 2 + left;
        p.Obj_Pos_x[1] = p.Diameter[1] / 2 + left;
        for (int k = 0; k <= 1; ++k)
            p.Obj_Pos_y[k] =
                xLine - p.Diameter[k] * p.CrownHeight[k] / 100 - p.Diameter[k] * p.Girdle[k] / 100;
        // A princess seen off its 45-degree views shows its diagonal.
        if (p.ShapeType[sm.PlanSlot] == Shapes::Princess && num::IntDiv(st.core.ViewAngle, 2) % 45 != 0) {
            for (int k = 0; k <= 1; ++k) p.Obj_Pos_x[k] = p.Diameter[k] * std::sqrt(2.0) / 2 + left;
        }
        if (placeAtCentre && d.PixelsPerMm != 0) {
            p.Obj_Pos_x_Top[0] = d.TopViewCentre.x() - (d.SideViewCentre.x() - p.Obj_Pos_x[sm.PlanSlot]) *
                                                           d.SecondViewPixelsPerMm / d.PixelsPerMm;
        }
        m.StoneTopRow = xLine - sm.UsableHeight;
        RefreshProportions(st);
    }
    m.MeasureErrorFlag = 0;
    LiveBrightnessAndContrast(st);
}

void TiltedAutoPlan(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    ApplyMeasuringVideoValues(st);
    st.stonemodel.Plans.Obj_Rot_x[st.stonemodel.PlanSlot] = 0;
    if (TraceMeasuringPicture(st)) {
        Run(st, "FitPlanToSilhouette", FitPlanToSilhouette);
        Run(st, "AnalyzeTiltedProfile", AnalyzeTiltedProfile);
    }
    ApplyLiveVideoValues(st);
}

void StraightAutoPlan(Station& st) {
    if (RunStartRefused(st)) return;
    RunScope run(st);
    const AmountAsk measurement(st, AmountAsker::Measurement);
    ApplyMeasuringVideoValues(st);
    st.stonemodel.Plans.Obj_Rot_x[st.stonemodel.PlanSlot] = 0;
    if (TraceMeasuringPicture(st)) {
        if (Setting(st, GeneralSlot::KgJ) == 1) {
            Run(st, "FindGirdleDiameter", FindGirdleDiameter);
        } else {
            const QPoint panel = BrutingPanelPosition(st);
            ShowOptimizeResults(st, panel.x(), panel.y(), true);
        }
    }
    ApplyLiveVideoValues(st);
}

void CircleThroughPresses(Station& st) {
    const auto& h = st.core.PressHistory;
    const double x0 = h[0].x(), y0 = h[0].y(), x1 = h[1].x(), y1 = h[1].y();
    const double x2 = h[2].x(), y2 = h[2].y();
    const double t1 = (x1 * x1 + y1 * y1) - (x0 * x0 + y0 * y0);
    const double t2 = (x2 * x2 + y2 * y2) - (x1 * x1 + y1 * y1);
    const double d = (y1 - y0) * (x2 - x1) - (y2 - y1) * (x1 - x0);
    // Points on one line, or two of them the same, make no circle: plan 0 stays as it is.
    if (d == 0) return;
    const double cy = (t1 * (x2 - x1) - t2 * (x1 - x0)) / 2 / d;
    // The centre's x from whichever pair of points differs in x.
    const double cx =
        x1 != x0 ? (t1 / 2 - (y1 - y0) * cy) / (x1 - x0) : (t2 / 2 - (y2 - y1) * cy) / (x2 - x1);
    const float r = static_cast<float>(std::sqrt((x0 - cx) * (x0 - cx) + (y0 - cy) * (y0 - cy)));
    const auto& defs = st.definitions;
    if (!(defs.SecondViewPixelsPerMm != 0)) return;
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_x_Top[0] = cx;
    p.Obj_Pos_z[0] = cy;
    p.Diameter[0] = 2 * static_cast<double>(r) * defs.PixelsPerMm / defs.SecondViewPixelsPerMm;
}

void AngleLine(Station& st) {
    auto& c = st.core;
    const auto& sm = st.stonemodel;
    double a = sm.CombinedTilt;
    if (c.AngleLineStep == 1) a += sm.Plans.BottomAngle[sm.PlanSlot];
    if (c.AngleLineStep == 2) a -= sm.Plans.BottomAngle[sm.PlanSlot];
    const double half = st.measurement.ScaleWidth / 2.0;
    const double rad = a * num::DegreeFactor;
    c.DragPoint = c.TwoClickPressPoint + QPointF(half * std::cos(rad), half * std::sin(rad));
    if (++c.AngleLineStep > 2) c.AngleLineStep = 0;
}

}  // namespace dispatch
