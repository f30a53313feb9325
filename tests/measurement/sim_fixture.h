#pragma once
// A test station calibrated to the simulated camera, so that measuring runs see the simulated
// stone turn with the stage and can be checked against its true proportions.
#include <QPointF>
#include <cmath>
#include <functional>

#include "measurement/measurement_services.h"
#include "platform/sim/sim_camera.h"

namespace simfix {

inline SimulatedCamera& Camera(Station& st) { return *st.platform.SimCamera; }

// Calibration of the measuring path to the simulated camera: threshold 128, a trace margin of
// 10 rows, the edge spread of -1 with which the trace stops at the culet, the X-line on the
// simulated table row and the edge search column on the rotation axis; neutral video values for
// measuring and live; 100 steps per 45 degrees and 100 pixels per millimetre; motor waits off.
inline void CalibrateToSimulator(Station& st) {
    const SimPlacement& pl = Camera(st).Placement();
    auto& c1 = st.definitions.Calibration1;
    c1[7] = 128;                     // EdgeThreshold
    c1[15] = 10;                     // TraceMargin
    c1[32] = 0;                      // HeightCorrection
    c1[41] = 0;                      // EdgeOffset
    c1[42] = 0;                      // EdgeRowOffset
    c1[47] = 2;                      // EdgeWindowStep
    c1[48] = -1;                     // EdgeSpread
    c1[28] = c1[29] = c1[30] = 128;  // measuring brightness, contrast, saturation
    auto& c2 = st.definitions.Calibration2;
    c2[28] = c2[29] = c2[50] = 128;  // live brightness, contrast, saturation
    st.definitions.TopViewCentre = QPointF(pl.AxisColumn, pl.Height / 2.0);
    st.definitions.SideViewCentre = QPointF(pl.AxisColumn, pl.Height / 2.0);
    st.definitions.StepsPer45Degrees = 100;
    st.definitions.PixelsPerMm = 100;
    st.definitions.SecondViewPixelsPerMm = 100;
    st.definitions.GeneralSettings[29] = 20;  // minimum diameter 20 px
    st.core.XLinePosition = static_cast<float>(pl.XLineRow);
    st.core.DelayNanosPerCount = 0;
    st.core.AxisInversion[0] = 0;
    st.measurement.ScaleWidth = static_cast<float>(pl.Width);
    st.measurement.ScaleHeight = static_cast<float>(pl.Height);
    st.stonemodel.PlanSlot = 0;
    st.stonemodel.Plans.ShapeType[0] = 1;
}

// Replaces the camera's angle source by the stage's own angle and calls `onCapture` with the
// axis-1 counter every time the camera renders a frame.
inline void WatchCaptures(Station& st, std::function<void(int32_t counter)> onCapture) {
    Camera(st).SetAngleSource([&st, onCapture = std::move(onCapture)] {
        const int32_t c = st.core.StepCounter[0];
        if (onCapture) onCapture(c);
        const double s = st.definitions.StepsPer45Degrees;
        return s > 0 ? st.core.StepCounter[0] * 45.0 / s : 0.0;
    });
}

// True proportions of a simulated stone, in the units of the plan.
struct Truth {
    double CrownHeight, Girdle, Total;  // per cent of the diameter
};
inline Truth TrueProportions(const SimStone& s) {
    const SimStoneHeights h = StoneHeights(s);
    return {100 * h.Crown / s.Diameter, 100 * h.Girdle / s.Diameter, 100 * h.Total / s.Diameter};
}

}  // namespace simfix
