#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

using namespace measure;

namespace {

// Corrected stone height in pixels from the X-line to the top row.
double StoneHeight(const Station& st) {
    const auto& plans = st.stonemodel.Plans;
    return (XLine(st) - st.measurement.ProfileLandmarks[28]) * HeightFactor(st) +
           plans.Diameter[st.stonemodel.PlanSlot] * Polish(st, THgt) * 0.001;
}

// Start row and right start edge; false (after the report) when the edge is not usable.
bool RightStart(Station& st, double startRow) {
    auto& m = st.measurement;
    auto& P = m.ProfileLandmarks;
    P[15] = static_cast<float>(startRow);
    P[14] = static_cast<float>(m.SilhouetteEdges.RightAt(P[15]));
    if (P[14] < 10 || P[14] > m.ViewWidth - 10) {
        ReportCannotMeasure(st);
        return false;
    }
    return true;
}

}  // namespace

bool AccumulateViewDiameter(Station& st) {
    auto& m = st.measurement;
    const auto& e = m.SilhouetteEdges;
    const auto& P = m.ProfileLandmarks;
    if (!RightStart(st, XLine(st) - 3.0 * TraceMargin(st))) return false;
    auto width = [&](double r) { return e.RightAt(r) - e.LeftAt(r); };
    const double first = num::Nearest(P[15]);
    double d = width(first), widestRow = first;
    for (double r = num::Nearest(P[15] - 1.0), end = num::Nearest(P[28]); r >= end; r -= 1) {
        if (width(r) >= d) {
            d = width(r);
            widestRow = r;
        }
    }
    // Widest on the first row of the search: when the outline still widens below it, the girdle
    // lies under the search (a stone too small for the trace margin) and d is not its diameter.
    // It widens when the rows beyond are clearly narrower; a girdle band that begins on the first
    // row is as wide three rows on, though noise may make that row the widest by a fraction.
    const double beyond = std::max(num::Nearest(P[28]), first - 3);
    if (widestRow == first && (beyond >= first || d - width(beyond) > 1.0)) {
        ReportStoneTooSmall(st);
        return false;
    }
    // A diameter the refresh would cut down to the view is no measurement either.
    if (RefreshClampsDiameter(st, d)) {
        ReportCannotMeasure(st);
        return false;
    }
    st.stonemodel.UsableHeight = StoneHeight(st);
    auto& s = m.ViewDiameterStats;
    s.Minimum = MinSingle(s.Minimum, static_cast<float>(d));
    s.Maximum = MaxSingle(s.Maximum, static_cast<float>(d));
    s.Sum += d;
    ++s.Count;
    return true;
}

void AccumulateRadiusDeviation(Station& st) {
    auto& m = st.measurement;
    const auto& e = m.SilhouetteEdges;
    const auto& P = m.ProfileLandmarks;
    const auto& plans = st.stonemodel.Plans;
    m.OutlinePoints[4] = plans.Diameter[0] * 0.5 + plans.Obj_Pos_x[0];
    m.OutlinePoints[0] = plans.Obj_Pos_x[0] - plans.Diameter[0] * 0.5;
    if (!RightStart(st, XLine(st) - 3.0 * TraceMargin(st))) return;
    const double right = m.OutlinePoints[4], left = m.OutlinePoints[0];
    double dr = e.RightAt(num::Nearest(P[15])) - right;
    double dl = left - e.LeftAt(num::Nearest(P[15]));
    for (double r = num::Nearest(P[15] - 1.0), end = num::Nearest(P[28] + 5.0); r >= end; r -= 1) {
        dr = std::max(dr, e.RightAt(r) - right);
        dl = std::max(dl, left - e.LeftAt(r));
    }
    st.stonemodel.UsableHeight = StoneHeight(st);
    auto& s = m.ViewDiameterStats;
    s.Minimum = MinSingle(s.Minimum, static_cast<float>(dr));
    s.Maximum = MaxSingle(s.Maximum, static_cast<float>(dr));
    s.Minimum = MinSingle(s.Minimum, static_cast<float>(dl));
    s.Maximum = MaxSingle(s.Maximum, static_cast<float>(dl));
}

void FindGirdleDiameter(Station& st) {
    auto& m = st.measurement;
    const auto& e = m.SilhouetteEdges;
    const auto& P = m.ProfileLandmarks;
    auto& sm = st.stonemodel;
    auto& plans = sm.Plans;
    const double X = XLine(st);
    const double height = StoneHeight(st);
    sm.UsableHeight = height;
    const double a = num::Nearest(0.05 * height), b = num::Nearest(0.2 * height);
    if (!RightStart(st, X - a)) return;

    auto width = [&](double r) { return e.RightAt(r) - e.LeftAt(r); };
    double bestRow = num::Nearest(P[15]);
    double best = width(bestRow);
    for (double r = num::Nearest(P[15] - 1.0), end = num::Nearest(P[28] + b); r >= end; r -= 1) {
        const double wr = width(r);
        if (wr > best) {
            best = wr;
            bestRow = r;
        }
        if (wr == best) {
            const double h = X - r;
            if (h <= num::Nearest(0.35 * best + P[28]) && h >= num::Nearest(0.08 * best)) bestRow = r;
        }
    }

    const int slot = sm.PlanSlot;
    const int v = m.ViewIndex;
    if (v >= 0 && v < PlanRows) plans.Diameter[v] = best;
    const bool centre = CenterOption(st) == 0;
    if (centre) plans.Obj_Pos_x[slot] = best / 2 + e.LeftAt(bestRow);
    plans.Obj_Pos_x[0] = SideViewCentre(st).x();
    plans.Obj_Pos_y[slot] = bestRow;
    if (centre && PixelsPerMm(st) != 0)
        plans.Obj_Pos_x_Top[slot] =
            TopViewCentre(st).x() -
            SecondViewPixelsPerMm(st) * (SideViewCentre(st).x() - plans.Obj_Pos_x[slot]) / PixelsPerMm(st);
    m.StoneTopRow = X - sm.UsableHeight;
}

void AnalyzeTiltedProfile(Station& st) {
    auto& m = st.measurement;
    const auto& e = m.SilhouetteEdges;
    auto& P = m.ProfileLandmarks;
    auto& sm = st.stonemodel;
    auto& plans = sm.Plans;
    const int slot = sm.PlanSlot;
    const double X = XLine(st);
    const double W = m.ViewWidth;

    const double oldDiameter = plans.Diameter[slot];
    if (!RightStart(st, X - oldDiameter * plans.CrownHeight[slot] * 0.009)) return;
    P[10] = P[14];
    P[11] = P[15];
    for (double r = num::Nearest(P[15] - 1.0), end = num::Nearest(P[28]); r >= end; r -= 1) {
        const float x = static_cast<float>(e.RightAt(r));
        if (x >= P[10]) {
            P[10] = x;
            P[11] = static_cast<float>(r);
        }
    }
    P[1] = static_cast<float>(X - plans.Diameter[0] * plans.CrownHeight[0] * 0.009);
    P[0] = static_cast<float>(e.LeftAt(P[1]));
    if (P[14] - P[0] <= 5 || P[0] < 10 || P[0] > W - 10) {
        ReportCannotMeasure(st);
        return;
    }
    P[4] = P[0];
    P[5] = P[1];
    for (double r = num::Nearest(P[1] - 1.0), end = num::Nearest(P[28]); r >= end; r -= 1) {
        const float x = static_cast<float>(e.LeftAt(r));
        if (x > 10 && x <= P[4]) {
            P[4] = x;
            P[5] = static_cast<float>(r);
        }
    }

    const double width = static_cast<double>(P[10]) - P[4];
    if (!(width > 1.01 * oldDiameter) || width <= 0) {
        plans.Diameter[slot] = oldDiameter;
        return;
    }
    plans.Diameter[slot] = width;
    const double s = (static_cast<double>(P[5]) - P[11]) / width;
    // The tilt is the angle whose sine is s; s = +1 or -1 counts as no tilt, and a height
    // difference larger than the width has no angle.
    if (std::abs(s) > 1) return;
    const double tilt = std::abs(s) == 1 ? 0 : std::atan(s / std::sqrt(1 - s * s));
    plans.Diameter[slot] /= std::cos(tilt);
    const double view = ViewAngleDegrees(st) * num::DegreeFactor;
    plans.Obj_Rot_z[slot] = tilt * std::cos(-view) / num::DegreeFactor;
    plans.Obj_Rot_x[slot] = tilt * std::sin(-view) / num::DegreeFactor;

    if (FancyOutlineMode(st) == 0 && (slot != 0 || CenterOption(st) == 0)) {
        const double c = P[4] + width / 2;
        const double sideX = SideViewCentre(st).x();
        const double d = sideX - c;
        if (OverlayStyle(st) != 3) {
            plans.Obj_Pos_x[slot] = sideX - std::cos(view) * d;
            plans.Obj_Pos_z[slot] = std::sin(view) * d + TopViewCentre(st).y();
        } else {
            plans.Obj_Pos_x[slot] = sideX - d;
            plans.Obj_Pos_z[slot] = d + TopViewCentre(st).y();
        }
    }
    // The scans up from the crown keep the highest row of each extreme column: the girdle's
    // pavilion-side edge, the row the plan's position y names (as the per-view diameter places it).
    plans.Obj_Pos_y[slot] = P[5] - (static_cast<double>(P[5]) - P[11]) / 2;
}
