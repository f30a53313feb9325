#pragma once
// The calibration, settings and view values the silhouette measurement reads, in one place.
#include <cmath>

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"

namespace measure {

// Calibration-1 ("PLN") slots.
inline int EdgeThreshold(const Station& st) { return st.definitions.Calibration1[7]; }
inline int TraceMargin(const Station& st) { return st.definitions.Calibration1[15]; }
inline int VideoTopOffset(const Station& st) { return st.definitions.Calibration1[25]; }
inline int HeightCorrection(const Station& st) { return st.definitions.Calibration1[32]; }
inline int EdgeOffset(const Station& st) { return st.definitions.Calibration1[41]; }
inline int EdgeRowOffset(const Station& st) { return st.definitions.Calibration1[42]; }
inline int EdgeWindowStep(const Station& st) { return st.definitions.Calibration1[47]; }
inline int EdgeSpread(const Station& st) { return st.definitions.Calibration1[48]; }
// k of the vertical scale correction.
inline double HeightFactor(const Station& st) { return (1000.0 + HeightCorrection(st)) / 1000.0; }

// The column from which the edges are searched: the x of the top view's centre (calibration
// slot 12, or 16, as the calibration's apply chose).
inline double TraceCentreColumn(const Station& st) { return st.definitions.TopViewCentre.x(); }
inline QPointF SideViewCentre(const Station& st) { return st.definitions.SideViewCentre; }
inline QPointF TopViewCentre(const Station& st) { return st.definitions.TopViewCentre; }
inline double PixelsPerMm(const Station& st) { return st.definitions.PixelsPerMm; }
inline double SecondViewPixelsPerMm(const Station& st) { return st.definitions.SecondViewPixelsPerMm; }

inline double XLine(const Station& st) { return MeasuringXLineRow(st); }
inline double ViewAngleDegrees(const Station& st) { return st.core.ViewAngle; }

// General settings ("CLRS" slots).
// The settings apply keeps "DIa-M" x 10: the minimum diameter in pixels.
inline double MinimumStoneDiameter(const Station& st) { return Setting(st, GeneralSlot::MinimumDiameter); }
// Polish adjustments in hundredths: "Pav", "Crn", "C-Hgt", "Grd", "T-Hgt".
enum PolishSlot { Pav, Crn, CHgt, Grd, THgt };
inline int Polish(const Station& st, PolishSlot adjustment) {
    constexpr GeneralSlot inSettings[] = {GeneralSlot::PavilionAdjust, GeneralSlot::CrownAdjust,
                                          GeneralSlot::CrownHeightAdjust, GeneralSlot::GirdleAdjust,
                                          GeneralSlot::TotalHeightAdjust};
    return num::ToInt16(Setting(st, inSettings[adjustment]));
}
// "Center": 0 lets the measurements place the current plan; "Fancy" forces it to 0.
inline int CenterOption(const Station& st) {
    if (Setting(st, GeneralSlot::Fancy) == 1) return 0;
    return static_cast<int>(Setting(st, GeneralSlot::Center));
}

inline int OverlayStyle(const Station& st) { return st.core.OverlayStyle; }
inline int FancyOutlineMode(const Station& st) { return st.measurement.FancyOutlineMode; }
inline double ReportPictureZoom(const Station& st) { return st.measurement.ReportPictureZoom; }

using num::TanDeg;
inline double AtanDeg(double x) { return std::atan(x) / num::DegreeFactor; }

}  // namespace measure
