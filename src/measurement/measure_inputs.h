#pragma once
// The calibration, settings and view values the silhouette measurement reads, in one place.
#include <cmath>

#include "base/numeric.h"
#include "core/station.h"
#include "measurement/measurement_services.h"

namespace measure {

constexpr double RadiansPerDegree = 3.14159265358979 / 180;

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
// The settings apply keeps "DIa-M" x 10 in slot 29: the minimum diameter in pixels.
inline double MinimumStoneDiameter(const Station& st) { return st.definitions.GeneralSettings[29]; }
// Polish adjustments in hundredths: 54 "Pav", 55 "Crn", 56 "C-Hgt", 57 "Grd", 58 "T-Hgt".
enum PolishSlot { Pav = 54, Crn = 55, CHgt = 56, Grd = 57, THgt = 58 };
inline int Polish(const Station& st, PolishSlot slot) {
    return num::ToInt16(st.definitions.GeneralSettings[slot]);
}
// "Center": 0 lets the measurements place the current plan; "Fancy" forces it to 0.
inline int CenterOption(const Station& st) {
    if (st.definitions.GeneralSettings[33] == 1) return 0;
    return static_cast<int>(st.definitions.GeneralSettings[17]);
}

inline int OverlayStyle(const Station& st) { return st.core.OverlayStyle; }
inline int FancyOutlineMode(const Station& st) { return st.measurement.FancyOutlineMode; }
inline double ReportPictureZoom(const Station& st) { return st.measurement.ReportPictureZoom; }

inline double TanDeg(double degrees) { return std::tan(degrees * RadiansPerDegree); }
inline double AtanDeg(double x) { return std::atan(x) / RadiansPerDegree; }

}  // namespace measure
