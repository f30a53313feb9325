#include <cmath>

#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

using namespace measure;

namespace {

constexpr double Sqrt2 = 1.4142135623730951;

double EdgeAt(const EdgeTables& e, EdgeSide side, double row) {
    return side == EdgeSide::Left ? e.LeftAt(row) : e.RightAt(row);
}

// atan(k x tan(angle)), degrees.
double CorrectAngle(double angle, double k) { return AtanDeg(k * TanDeg(angle)); }

// Mean of term(i) over i = from, from + 1, ... <= to; false when the range holds no row.
template <typename Term>
bool MeanOverRows(double from, double to, Term term, float& out) {
    double sum = 0;
    long n = 0;
    for (double i = from; i <= to; i += 1) {
        sum += term(i);
        ++n;
    }
    if (n == 0) return false;
    out = static_cast<float>(sum / n);
    return true;
}

// nearest(d) / tan(angle); a crown angle whose tan is 0 (a fit that never had a result) carries
// no point to the X-line.
double OverTan(double d, double tanAngle) { return tanAngle == 0 ? 0 : num::Nearest(d) / tanAngle; }

}  // namespace

float FitEdgeSlope(Station& st, EdgeSide side, float fromRow, float toRow) {
    auto& m = st.measurement;
    const auto& e = m.SilhouetteEdges;
    double sum = 0;
    long count = 0;
    const double lastInner = num::Nearest(toRow);
    for (double i = fromRow; i <= static_cast<double>(toRow) - 1; i += 1) {
        const double ei = EdgeAt(e, side, i);
        for (double j = num::Nearest(i + 1); j <= lastInner; j += 1) {
            sum += std::abs(ei - EdgeAt(e, side, j)) / (j - i);
            ++count;
        }
    }
    if (count == 0) {
        // Once per view: the fits after a failing one still run, but the view has been reported.
        if (m.MeasureErrorFlag != 1) ReportCannotMeasure(st);
        return m.LastFitAngle;
    }
    m.LastFitAngle = static_cast<float>(90 - AtanDeg(sum / count));
    return m.LastFitAngle;
}

bool AnalyzeSideProfile(Station& st) {
    auto& m = st.measurement;
    auto& P = m.ProfileLandmarks;
    const auto& edges = m.SilhouetteEdges;
    const int reportsBefore = m.MeasureReports;
    const int v = m.ViewIndex;
    const bool second = m.SecondSetFlag == 1;
    HalfMeasurementSet& H = second ? m.HalfMeasurements.Second : m.HalfMeasurements.First;
    const bool halvesFit = v >= 0 && v + 1 < HalfEntries;
    if (halvesFit) H.Measured[v] = H.Measured[v + 1] = false;

    const double X = XLine(st);
    const int margin = TraceMargin(st);
    const double W = m.ViewWidth;
    auto L = [&](double r) { return edges.LeftAt(r); };
    auto R = [&](double r) { return edges.RightAt(r); };
    auto cannot = [&] {
        if (m.MeasureReports == reportsBefore) ReportCannotMeasure(st);
        return false;
    };

    // Right start and rightmost point (ties go to the upper row).
    P[15] = static_cast<float>(X - margin);
    P[14] = static_cast<float>(R(P[15]));
    if (P[14] < 10 || P[14] > W - 10) return cannot();
    P[10] = P[14];
    for (double r = P[15], end = P[28] + 1.0; r >= end; r -= 1) {
        const float x = static_cast<float>(R(r));
        if (x >= P[10]) {
            P[10] = x;
            P[11] = static_cast<float>(r);
        }
    }
    // Follow the right edge up, passing over jumps of more than 30 pixels.
    P[8] = P[10];
    for (double r = P[11], end = P[28] + 1.0; r >= end; r -= 1) {
        const double x = R(r);
        if (std::abs(x - P[8]) <= 30) {
            P[8] = static_cast<float>(x);
            P[9] = static_cast<float>(r);
        }
    }
    // Left start and leftmost point (a left x of 10 or less is never taken).
    P[1] = static_cast<float>(X - margin);
    P[0] = static_cast<float>(L(P[1]));
    if (P[14] - P[0] <= 5 || P[0] < 10 || P[0] > W - 10) return cannot();
    P[4] = P[0];
    for (double r = P[1], end = P[28] + 1.0; r >= end; r -= 1) {
        const float x = static_cast<float>(L(r));
        if (x > 10 && x <= P[4]) {
            P[4] = x;
            P[5] = static_cast<float>(r);
        }
    }
    P[6] = P[4];
    for (double r = P[5], end = P[28] + 1.0; r >= end; r -= 1) {
        const double x = L(r);
        if (std::abs(x - P[6]) <= 30) {
            P[6] = static_cast<float>(x);
            P[7] = static_cast<float>(r);
        }
    }
    P[21] = P[4];
    P[22] = P[10];
    P[28] = P[7];
    P[30] = P[9];

    // Pavilion windows end a tenth of the width below the followed tops.
    double t = num::Nearest((static_cast<double>(P[10]) - P[4]) / 10);
    P[7] = static_cast<float>(P[7] + t);
    P[6] = static_cast<float>(L(P[7]));
    P[9] = static_cast<float>(P[9] + t);
    P[8] = static_cast<float>(R(P[9]));

    // Girdle bands.
    t = num::Nearest((static_cast<double>(P[10]) - P[4]) / 40);
    if (P[9] < 30 || P[7] < 30) return cannot();
    const double a = num::Nearest(P[5]);
    double x0 = P[4];
    P[2] = P[4];
    P[3] = static_cast<float>(P[5] + 1.0);
    if (a <= 30) return cannot();
    for (int k = 1; k < 300 && std::abs(L(a - k) - x0) <= t; ++k) {
        P[4] = static_cast<float>(L(a - k));
        P[5] = static_cast<float>(a - k);
    }
    t = num::Nearest((static_cast<double>(P[10]) - P[4]) / 30);
    for (int k = 1; k < static_cast<double>(P[1]) - P[5] && std::abs(L(a + k) - x0) <= t; ++k) {
        P[2] = static_cast<float>(L(a + k));
        P[3] = static_cast<float>(a + k);
    }
    x0 = P[10];
    const double g = num::Nearest(P[11] + 1.0);
    P[12] = P[10];
    P[13] = P[11];
    if (g <= 30) return cannot();
    t = num::Nearest((static_cast<double>(P[10]) - P[4]) / 30);
    for (int k = 1; k < 300 && std::abs(R(g - k) - x0) <= t; ++k) {
        P[10] = static_cast<float>(R(g - k));
        P[11] = static_cast<float>(g - k);
    }
    t = num::Nearest((static_cast<double>(P[10]) - P[4]) / 30);
    for (int k = 1; k < static_cast<double>(P[15]) - P[11] && std::abs(R(g + k) - x0) <= t; ++k) {
        P[12] = static_cast<float>(R(g + k));
        P[13] = static_cast<float>(g + k);
    }
    if (!halvesFit) return false;

    // Diameter of the view and the first size test.
    const double minimum = MinimumStoneDiameter(st);
    H.Diameter[v] = P[22] - P[21];
    if (H.Diameter[v] <= 0) return cannot();
    if (H.Diameter[v] < minimum) {
        ReportStoneTooSmall(st);
        H.Diameter[v] = static_cast<float>(minimum);
        return false;
    }
    // A view as wide as the refresh lets a plan be (the view's height) is not measured: the plan
    // would take the clamped size, not the stone's.
    if (RefreshClampsDiameter(st, H.Diameter[v])) return cannot();
    H.Diameter[v + 1] = H.Diameter[v];

    const auto& plans = st.stonemodel.Plans;
    const bool princess = plans.ShapeType[st.stonemodel.PlanSlot] == Shapes::Princess;
    const bool byAngle = m.TwoViewFlag == 1 && num::IntDiv(ViewAngleDegrees(st), 2) % 45 == 0;
    const bool byView = m.TwoViewFlag == 0 && (v / 2) % 2 == 0;
    const bool windowRule = princess && (byAngle || byView || (m.NoRotationFlag == 1 && m.TwoViewFlag == 0));
    const bool correctionRule = princess && (byAngle || byView || m.NoRotationFlag == 1);
    const bool crownMeasured = m.CrownFromPlanFlag != 1;

    // Edge fits.
    const double w = static_cast<double>(P[10]) - P[4];
    double paL = 0, caL = 0, paR = 0, caR = 0;
    if (!second) {
        if (windowRule) {
            H.GirdleBreakSlope[v] = FitEdgeSlope(st, EdgeSide::Left, static_cast<float>(P[5] - 0.2 * w), P[5]);
            H.GirdleBreakSlope[v + 1] = FitEdgeSlope(st, EdgeSide::Right, static_cast<float>(P[11] - 0.2 * w), P[11]);
        }
        if (windowRule) {
            P[7] = static_cast<float>(P[5] - 0.2 * w);
            paL = FitEdgeSlope(st, EdgeSide::Left, P[7], P[5]);
        } else {
            paL = FitEdgeSlope(st, EdgeSide::Left, P[7], P[5]);
        }
        H.PavilionAngle[v] = paL;
        if (crownMeasured) H.CrownAngle[v] = caL = FitEdgeSlope(st, EdgeSide::Left, P[3], P[1]);
        if (windowRule) {
            P[9] = static_cast<float>(P[11] - 0.2 * w);
            paR = FitEdgeSlope(st, EdgeSide::Right, P[9], P[11]);
        } else {
            paR = FitEdgeSlope(st, EdgeSide::Right, P[9], P[11]);
        }
        H.PavilionAngle[v + 1] = paR;
        if (crownMeasured) H.CrownAngle[v + 1] = caR = FitEdgeSlope(st, EdgeSide::Right, P[13], P[15]);
        if (m.MeasureErrorFlag == 1) return false;
    } else {
        if (windowRule) {
            const double end = (P[3] - 0.1 * w);
            paL = FitEdgeSlope(st, EdgeSide::Left, static_cast<float>(end - 0.2 * w), static_cast<float>(end));
        } else {
            paL = FitEdgeSlope(st, EdgeSide::Left, P[7], P[5]);
        }
        H.PavilionAngle[v] = paL;
        if (crownMeasured)
            H.CrownAngle[v] = caL = FitEdgeSlope(st, EdgeSide::Left, P[3], static_cast<float>((X + P[3]) / 2));
        H.PavilionAngle[v + 1] = paR = FitEdgeSlope(st, EdgeSide::Right, P[9], P[11]);
        if (crownMeasured)
            H.CrownAngle[v + 1] = caR = FitEdgeSlope(st, EdgeSide::Right, P[13], static_cast<float>((X + P[13]) / 2));
    }
    if (!crownMeasured) {
        caL = caR = m.PresetCrownAngle;
        H.CrownAngle[v] = H.CrownAngle[v + 1] = m.PresetCrownAngle;
    }

    // Meeting rows and table corners: each edge point carried along its fitted line.
    const double p21 = P[21], p22 = P[22];
    const double tanPaL = TanDeg(paL), tanPaR = TanDeg(paR);
    if (!MeanOverRows(P[7], P[5] + 5.0,
                      [&](double i) { return i + num::Nearest(num::Nearest(L(i) - p21) * tanPaL); }, P[23]))
        return cannot();
    if (!MeanOverRows(P[9], P[11] + 5.0,
                      [&](double i) { return i + num::Nearest(num::Nearest(p22 - R(i)) * tanPaR); }, P[24]))
        return cannot();
    if (crownMeasured) {
        const double tanCaL = TanDeg(caL), tanCaR = TanDeg(caR);
        const double leftFrom = P[3], leftTo = second ? (X + P[3]) / 2 : static_cast<double>(P[1]);
        const double rightFrom = P[13], rightTo = second ? (X + P[13]) / 2 : static_cast<double>(P[15]);
        if (!MeanOverRows(leftFrom, leftTo,
                          [&](double i) { return i - num::Nearest(num::Nearest(L(i) - p21) * tanCaL); }, P[25]))
            return cannot();
        if (!MeanOverRows(rightFrom, rightTo,
                          [&](double i) { return i - num::Nearest(num::Nearest(p22 - R(i)) * tanCaR); }, P[26]))
            return cannot();
        MeanOverRows(leftFrom, leftTo, [&](double i) { return L(i) + num::Nearest(OverTan(X - i, tanCaL)); }, P[33]);
        MeanOverRows(rightFrom, rightTo, [&](double i) { return R(i) - num::Nearest(OverTan(X - i, tanCaR)); }, P[34]);
    }

    // Half-measurements.
    const double k = HeightFactor(st);
    const double pav = Polish(st, Pav) / 100.0, crn = Polish(st, Crn) / 100.0;
    const double cHgt = Polish(st, CHgt) / 100.0, grd = Polish(st, Grd) / 100.0;
    const double tHgt = Polish(st, THgt) / 100.0;
    const int l = v, r = v + 1;
    float& dL = H.Diameter[l];
    float& dR = H.Diameter[r];
    auto& CH = H.CrownHeight;
    auto& G = H.Girdle;
    auto& CA = H.CrownAngle;
    auto& PA = H.PavilionAngle;

    if (!second) {
        auto& T = H.Table;
        auto& Tot = H.TotalHeight;
        T[l] = (static_cast<double>(P[34]) - P[33]) / (dL * 0.01);
        T[r] = T[l];
        CH[l] = (X - P[25]) / (dL * 0.01);
        CH[r] = (X - P[26]) / (dR * 0.01);
        G[l] = (static_cast<double>(P[25]) - P[23]) / (dL * 0.01);
        G[r] = (static_cast<double>(P[26]) - P[24]) / (dR * 0.01);
        H.Spare[l] = H.Spare[r] = 0;
        Tot[l] = Tot[r] = (X - std::min(P[28], P[30])) / (dL * 0.01);
        if (!crownMeasured) {
            for (int h : {l, r}) {
                const double sum = CH[h] + G[h];
                G[h] = m.PresetGirdle;
                CH[h] = sum - m.PresetGirdle;
            }
        }
        PA[l] = CorrectAngle(PA[l], k) + pav;
        Tot[l] = Tot[l] * k + tHgt;
        if (princess) {
            if (correctionRule) {
                CA[l] -= 12;
                CA[r] -= 12;
                PA[l] = AtanDeg((Tot[l] - CH[l] - G[l]) / (50 * Sqrt2));
                PA[r] = AtanDeg((Tot[r] - CH[r] - G[r]) / (50 * Sqrt2));
            } else {
                dL = static_cast<float>(num::Nearest(dL / Sqrt2));
                dR = static_cast<float>(num::Nearest(dR / Sqrt2));
                for (int h : {l, r}) {
                    CH[h] *= Sqrt2;
                    G[h] *= Sqrt2;
                    Tot[h] *= Sqrt2;
                }
            }
        }
        st.stonemodel.UsableHeight = dL * Tot[l] * 0.01;
        if (crownMeasured) {
            for (int h : {l, r}) {
                CA[h] = CorrectAngle(CA[h], k) + crn;
                G[h] = G[h] * k + grd;
                CH[h] = CH[h] * k + cHgt;
                const double d = H.Diameter[h];
                const double across = princess ? d * Sqrt2 : d;
                if (CA[h] > 1) {
                    const double tanCa = TanDeg(CA[h]);
                    const double width = across - (tanCa == 0 ? 0 : (2 * d * CH[h] / 100) / tanCa);
                    if (d > 1) T[h] = 100 * width / across;
                } else if (d > 1) {
                    T[h] = 100 * T[h] / across;
                }
            }
            T[l] = T[r] = (T[l] + T[r]) / 2;
        }
        PA[r] = CorrectAngle(PA[r], k) + pav;
        Tot[r] = Tot[r] * k + tHgt;
    } else {
        CH[l] = (X - P[25]) / (dL * 0.01);
        CH[r] = (X - P[26]) / (dR * 0.01);
        G[l] = (static_cast<double>(P[25]) - P[23]) / (dL * 0.01);
        G[r] = (static_cast<double>(P[26]) - P[24]) / (dR * 0.01);
        if (!crownMeasured) {
            for (int h : {l, r}) {
                const double sum = CH[h] + G[h];
                G[h] = m.PresetGirdle;
                CH[h] = sum - m.PresetGirdle;
            }
        }
        PA[l] = CorrectAngle(PA[l], k) + pav;
        if (crownMeasured) {
            for (int h : {l, r}) {
                CA[h] = CorrectAngle(CA[h], k) + crn;
                CH[h] = CH[h] * k + cHgt;
                G[h] = G[h] * k + grd;
            }
        }
        PA[r] = CorrectAngle(PA[r], k) + pav;
    }

    // Second size test: the analysis goes on with the minimum.
    if (dL >= W || dL <= minimum) {
        ReportStoneTooSmall(st);
        dL = static_cast<float>(minimum);
    }

    // Plausibility clamps of the left half.
    if (PA[l] <= 10 || PA[l] > 70) PA[l] = 41;
    if (CA[l] <= 10 || CA[l] > 70) CA[l] = 34;
    if (CH[l] < 0 || CH[l] > 50) CH[l] = second ? 14 : 14.4;
    if (G[l] < 0 || G[l] > 50) G[l] = 4;

    for (int h : {l, r}) {
        PA[h] = num::RoundTo(PA[h], 2);
        CA[h] = num::RoundTo(CA[h], 2);
        CH[h] = num::RoundTo(CH[h], 2);
        G[h] = num::RoundTo(G[h], 2);
        if (!second) H.Table[h] = num::RoundTo(H.Table[h], 2);
    }

    const bool measured = m.MeasureReports == reportsBefore;
    H.Measured[l] = H.Measured[r] = measured;
    return measured;
}
