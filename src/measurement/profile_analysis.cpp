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

namespace {

// One analysis of a side view, step by step: the landmark search over the traced edges, the
// diameter and its size test, the edge fits, the meeting rows and table corners, then the two
// half-measurements of the view. A step that returns false has ended the analysis.
class SideProfileAnalysis {
public:
    explicit SideProfileAnalysis(Station& st)
        : st(st),
          m(st.measurement),
          P(m.ProfileLandmarks),
          edges(m.SilhouetteEdges),
          reportsBefore(m.MeasureReports),
          v(m.ViewIndex),
          second(m.SecondSetFlag == 1),
          H(second ? m.HalfMeasurements.Second : m.HalfMeasurements.First),
          halvesFit(v >= 0 && v + 1 < HalfEntries),
          X(XLine(st)),
          margin(TraceMargin(st)),
          W(m.ViewWidth) {}

    bool Run() {
        if (halvesFit) H.Measured[v] = H.Measured[v + 1] = false;
        if (!RightStart()) return false;
        RightmostPoint();
        FollowRightEdge();
        if (!LeftStart()) return false;
        LeftmostPoint();
        FollowLeftEdge();
        KeepExtremesAndTops();
        DropPavilionWindows();
        if (!LeftGirdleBand() || !RightGirdleBand()) return false;
        if (!halvesFit) return false;
        if (!ViewDiameter()) return false;
        ChooseRules();
        if (second) {
            FitSecondSet();
        } else if (!FitFirstSet()) {
            return false;
        }
        if (!crownMeasured) TakeCrownFromPlanAngle();
        if (!MeetingRows() || !CrownMeetingRowsAndTableCorners()) return false;
        if (second)
            HalfMeasurementsOfTheSecondSet();
        else
            HalfMeasurementsOfTheFirstSet();
        SecondSizeTest();
        ClampLeftHalf();
        RoundHalves();
        const bool measured = m.MeasureReports == reportsBefore;
        H.Measured[l] = H.Measured[r] = measured;
        return measured;
    }

private:
    double L(double row) const { return edges.LeftAt(row); }
    double R(double row) const { return edges.RightAt(row); }
    // The view cannot be measured: reported once per analysis, and the analysis ends.
    bool Unmeasurable() {
        if (m.MeasureReports == reportsBefore) ReportCannotMeasure(st);
        return false;
    }
    // The width between the upper girdle band ends, as it stands when asked.
    double Width() const { return static_cast<double>(P[10]) - P[4]; }

    // ---- Landmark search ----

    // Right start: the edge at X - m, away from the view's sides.
    bool RightStart() {
        P[15] = static_cast<float>(X - margin);
        P[14] = static_cast<float>(R(P[15]));
        return !(P[14] < 10 || P[14] > W - 10) || Unmeasurable();
    }
    // Rightmost point; ties go to the upper row.
    void RightmostPoint() {
        P[10] = P[14];
        for (double row = P[15], end = P[28] + 1.0; row >= end; row -= 1) {
            const float x = static_cast<float>(R(row));
            if (x >= P[10]) {
                P[10] = x;
                P[11] = static_cast<float>(row);
            }
        }
    }
    // Follow the right edge up, passing over jumps of more than 30 pixels.
    void FollowRightEdge() {
        P[8] = P[10];
        for (double row = P[11], end = P[28] + 1.0; row >= end; row -= 1) {
            const double x = R(row);
            if (std::abs(x - P[8]) <= 30) {
                P[8] = static_cast<float>(x);
                P[9] = static_cast<float>(row);
            }
        }
    }
    // Left start: the edge at X - m, away from the view's sides and right of the right start.
    bool LeftStart() {
        P[1] = static_cast<float>(X - margin);
        P[0] = static_cast<float>(L(P[1]));
        return !(P[14] - P[0] <= 5 || P[0] < 10 || P[0] > W - 10) || Unmeasurable();
    }
    // Leftmost point (a left x of 10 or less is never taken).
    void LeftmostPoint() {
        P[4] = P[0];
        for (double row = P[1], end = P[28] + 1.0; row >= end; row -= 1) {
            const float x = static_cast<float>(L(row));
            if (x > 10 && x <= P[4]) {
                P[4] = x;
                P[5] = static_cast<float>(row);
            }
        }
    }
    // Follow the left edge up, passing over jumps of more than 30 pixels.
    void FollowLeftEdge() {
        P[6] = P[4];
        for (double row = P[5], end = P[28] + 1.0; row >= end; row -= 1) {
            const double x = L(row);
            if (std::abs(x - P[6]) <= 30) {
                P[6] = static_cast<float>(x);
                P[7] = static_cast<float>(row);
            }
        }
    }
    // The extremes and the followed tops; from here on P[28] is the followed left top.
    void KeepExtremesAndTops() {
        P[21] = P[4];
        P[22] = P[10];
        P[28] = P[7];
        P[30] = P[9];
    }
    // Pavilion windows end a tenth of the width below the followed tops.
    void DropPavilionWindows() {
        const double t = num::Nearest(Width() / 10);
        P[7] = static_cast<float>(P[7] + t);
        P[6] = static_cast<float>(L(P[7]));
        P[9] = static_cast<float>(P[9] + t);
        P[8] = static_cast<float>(R(P[9]));
    }
    // Left girdle band around the leftmost row: upwards within a fortieth of the width, then
    // downwards within a thirtieth.
    bool LeftGirdleBand() {
        double t = num::Nearest(Width() / 40);
        if (P[9] < 30 || P[7] < 30) return Unmeasurable();
        const double a = num::Nearest(P[5]);
        const double x0 = P[4];
        P[2] = P[4];
        P[3] = static_cast<float>(P[5] + 1.0);
        if (a <= 30) return Unmeasurable();
        for (int k = 1; k < 300 && std::abs(L(a - k) - x0) <= t; ++k) {
            P[4] = static_cast<float>(L(a - k));
            P[5] = static_cast<float>(a - k);
        }
        t = num::Nearest(Width() / 30);
        for (int k = 1; k < static_cast<double>(P[1]) - P[5] && std::abs(L(a + k) - x0) <= t; ++k) {
            P[2] = static_cast<float>(L(a + k));
            P[3] = static_cast<float>(a + k);
        }
        return true;
    }
    // Right girdle band from the row below the rightmost row, both ways within a thirtieth.
    bool RightGirdleBand() {
        const double x0 = P[10];
        const double g = num::Nearest(P[11] + 1.0);
        P[12] = P[10];
        P[13] = P[11];
        if (g <= 30) return Unmeasurable();
        double t = num::Nearest(Width() / 30);
        for (int k = 1; k < 300 && std::abs(R(g - k) - x0) <= t; ++k) {
            P[10] = static_cast<float>(R(g - k));
            P[11] = static_cast<float>(g - k);
        }
        t = num::Nearest(Width() / 30);
        for (int k = 1; k < static_cast<double>(P[15]) - P[11] && std::abs(R(g + k) - x0) <= t; ++k) {
            P[12] = static_cast<float>(R(g + k));
            P[13] = static_cast<float>(g + k);
        }
        return true;
    }

    // ---- Diameter and the first size test ----

    bool ViewDiameter() {
        minimum = MinimumStoneDiameter(st);
        H.Diameter[v] = P[22] - P[21];
        if (H.Diameter[v] <= 0) return Unmeasurable();
        if (H.Diameter[v] < minimum) {
            ReportStoneTooSmall(st);
            H.Diameter[v] = static_cast<float>(minimum);
            return false;
        }
        // A view as wide as the refresh lets a plan be (the view's height) is not measured: the
        // plan would take the clamped size, not the stone's.
        if (RefreshClampsDiameter(st, H.Diameter[v])) return Unmeasurable();
        H.Diameter[v + 1] = H.Diameter[v];
        return true;
    }

    // ---- Edge fits ----

    // The princess window and correction rules, and whether the crown is measured.
    void ChooseRules() {
        const auto& plans = st.stonemodel.Plans;
        princess = plans.ShapeType[st.stonemodel.PlanSlot] == Shapes::Princess;
        const bool byAngle = m.TwoViewFlag == 1 && num::IntDiv(ViewAngleDegrees(st), 2) % 45 == 0;
        const bool byView = m.TwoViewFlag == 0 && (v / 2) % 2 == 0;
        windowRule = princess && (byAngle || byView || (m.NoRotationFlag == 1 && m.TwoViewFlag == 0));
        correctionRule = princess && (byAngle || byView || m.NoRotationFlag == 1);
        crownMeasured = m.CrownFromPlanFlag != 1;
    }
    float Fit(EdgeSide side, double fromRow, double toRow) {
        return FitEdgeSlope(st, side, static_cast<float>(fromRow), static_cast<float>(toRow));
    }
    // First set: girdle-break slopes (window rule), then pavilion and crown of the left side and
    // of the right side; a fit without pairs ends the analysis after the last fit.
    bool FitFirstSet() {
        const double w = Width();
        if (windowRule) {
            H.GirdleBreakSlope[v] = Fit(EdgeSide::Left, P[5] - 0.2 * w, P[5]);
            H.GirdleBreakSlope[v + 1] = Fit(EdgeSide::Right, P[11] - 0.2 * w, P[11]);
        }
        if (windowRule) P[7] = static_cast<float>(P[5] - 0.2 * w);
        H.PavilionAngle[v] = paL = Fit(EdgeSide::Left, P[7], P[5]);
        if (crownMeasured) H.CrownAngle[v] = caL = Fit(EdgeSide::Left, P[3], P[1]);
        if (windowRule) P[9] = static_cast<float>(P[11] - 0.2 * w);
        H.PavilionAngle[v + 1] = paR = Fit(EdgeSide::Right, P[9], P[11]);
        if (crownMeasured) H.CrownAngle[v + 1] = caR = Fit(EdgeSide::Right, P[13], P[15]);
        return m.MeasureErrorFlag != 1;
    }
    // Second set: the crowns end half-way to the X-line; the window rule moves only the left
    // pavilion window, without changing P[7].
    void FitSecondSet() {
        const double w = Width();
        if (windowRule) {
            const double end = (P[3] - 0.1 * w);
            paL = Fit(EdgeSide::Left, end - 0.2 * w, end);
        } else {
            paL = Fit(EdgeSide::Left, P[7], P[5]);
        }
        H.PavilionAngle[v] = paL;
        if (crownMeasured) H.CrownAngle[v] = caL = Fit(EdgeSide::Left, P[3], (X + P[3]) / 2);
        H.PavilionAngle[v + 1] = paR = Fit(EdgeSide::Right, P[9], P[11]);
        if (crownMeasured) H.CrownAngle[v + 1] = caR = Fit(EdgeSide::Right, P[13], (X + P[13]) / 2);
    }
    void TakeCrownFromPlanAngle() {
        caL = caR = m.PresetCrownAngle;
        H.CrownAngle[v] = H.CrownAngle[v + 1] = m.PresetCrownAngle;
    }

    // ---- Meeting rows and table corners: each edge point carried along its fitted line ----

    bool MeetingRows() {
        const double p21 = P[21], p22 = P[22];
        const double tanPaL = TanDeg(paL), tanPaR = TanDeg(paR);
        if (!MeanOverRows(
                P[7], P[5] + 5.0,
                [&](double i) { return i + num::Nearest(num::Nearest(L(i) - p21) * tanPaL); }, P[23]))
            return Unmeasurable();
        if (!MeanOverRows(
                P[9], P[11] + 5.0,
                [&](double i) { return i + num::Nearest(num::Nearest(p22 - R(i)) * tanPaR); }, P[24]))
            return Unmeasurable();
        return true;
    }
    bool CrownMeetingRowsAndTableCorners() {
        if (!crownMeasured) return true;
        const double p21 = P[21], p22 = P[22];
        const double tanCaL = TanDeg(caL), tanCaR = TanDeg(caR);
        const double leftFrom = P[3], leftTo = second ? (X + P[3]) / 2 : static_cast<double>(P[1]);
        const double rightFrom = P[13], rightTo = second ? (X + P[13]) / 2 : static_cast<double>(P[15]);
        if (!MeanOverRows(
                leftFrom, leftTo,
                [&](double i) { return i - num::Nearest(num::Nearest(L(i) - p21) * tanCaL); }, P[25]))
            return Unmeasurable();
        if (!MeanOverRows(
                rightFrom, rightTo,
                [&](double i) { return i - num::Nearest(num::Nearest(p22 - R(i)) * tanCaR); }, P[26]))
            return Unmeasurable();
        MeanOverRows(
            leftFrom, leftTo, [&](double i) { return L(i) + num::Nearest(OverTan(X - i, tanCaL)); }, P[33]);
        MeanOverRows(
            rightFrom, rightTo, [&](double i) { return R(i) - num::Nearest(OverTan(X - i, tanCaR)); }, P[34]);
        return true;
    }

    // ---- Half-measurements ----

    // Crown height and girdle in per cent of each half's diameter.
    void CrownHeightAndGirdle() {
        auto& CH = H.CrownHeight;
        auto& G = H.Girdle;
        CH[l] = (X - P[25]) / (H.Diameter[l] * 0.01);
        CH[r] = (X - P[26]) / (H.Diameter[r] * 0.01);
        G[l] = (static_cast<double>(P[25]) - P[23]) / (H.Diameter[l] * 0.01);
        G[r] = (static_cast<double>(P[26]) - P[24]) / (H.Diameter[r] * 0.01);
    }
    // Crown from the plan: the girdle is the preset one, crown height and girdle keep their sum.
    void TakeCrownFromPlanGirdle() {
        if (crownMeasured) return;
        for (int h : {l, r}) {
            const double sum = H.CrownHeight[h] + H.Girdle[h];
            H.Girdle[h] = m.PresetGirdle;
            H.CrownHeight[h] = sum - m.PresetGirdle;
        }
    }
    void CorrectPavilion(int h) { H.PavilionAngle[h] = CorrectAngle(H.PavilionAngle[h], k) + pav; }
    void CorrectTotalHeight(int h) { H.TotalHeight[h] = H.TotalHeight[h] * k + tHgt; }
    void CorrectCrown(int h) {
        H.CrownAngle[h] = CorrectAngle(H.CrownAngle[h], k) + crn;
        H.Girdle[h] = H.Girdle[h] * k + grd;
        H.CrownHeight[h] = H.CrownHeight[h] * k + cHgt;
    }
    void ReadCorrections() {
        k = HeightFactor(st);
        pav = Polish(st, Pav) / 100.0;
        crn = Polish(st, Crn) / 100.0;
        cHgt = Polish(st, CHgt) / 100.0;
        grd = Polish(st, Grd) / 100.0;
        tHgt = Polish(st, THgt) / 100.0;
    }
    // Princess: under the correction rule the crowns lose 12 degrees and the pavilions follow
    // from the heights; otherwise the view is across the corners.
    void PrincessRules() {
        if (!princess) return;
        auto& CH = H.CrownHeight;
        auto& G = H.Girdle;
        auto& Tot = H.TotalHeight;
        if (correctionRule) {
            H.CrownAngle[l] -= 12;
            H.CrownAngle[r] -= 12;
            H.PavilionAngle[l] = AtanDeg((Tot[l] - CH[l] - G[l]) / (50 * Sqrt2));
            H.PavilionAngle[r] = AtanDeg((Tot[r] - CH[r] - G[r]) / (50 * Sqrt2));
        } else {
            H.Diameter[l] = static_cast<float>(num::Nearest(H.Diameter[l] / Sqrt2));
            H.Diameter[r] = static_cast<float>(num::Nearest(H.Diameter[r] / Sqrt2));
            for (int h : {l, r}) {
                CH[h] *= Sqrt2;
                G[h] *= Sqrt2;
                Tot[h] *= Sqrt2;
            }
        }
    }
    // The crowns corrected and each half's table from its crown; both halves take the mean.
    void CorrectCrownsAndTables() {
        if (!crownMeasured) return;
        auto& T = H.Table;
        for (int h : {l, r}) {
            CorrectCrown(h);
            const double d = H.Diameter[h];
            const double across = princess ? d * Sqrt2 : d;
            if (H.CrownAngle[h] > 1) {
                const double tanCa = TanDeg(H.CrownAngle[h]);
                const double width = across - (tanCa == 0 ? 0 : (2 * d * H.CrownHeight[h] / 100) / tanCa);
                if (d > 1) T[h] = 100 * width / across;
            } else if (d > 1) {
                T[h] = 100 * T[h] / across;
            }
        }
        T[l] = T[r] = (T[l] + T[r]) / 2;
    }
    void HalfMeasurementsOfTheFirstSet() {
        ReadCorrections();
        const float dL = H.Diameter[l];
        H.Table[l] = H.Table[r] = (static_cast<double>(P[34]) - P[33]) / (dL * 0.01);
        CrownHeightAndGirdle();
        H.Spare[l] = H.Spare[r] = 0;
        H.TotalHeight[l] = H.TotalHeight[r] = (X - std::min(P[28], P[30])) / (dL * 0.01);
        TakeCrownFromPlanGirdle();
        CorrectPavilion(l);
        CorrectTotalHeight(l);
        PrincessRules();
        st.stonemodel.UsableHeight = H.Diameter[l] * H.TotalHeight[l] * 0.01;
        CorrectCrownsAndTables();
        CorrectPavilion(r);
        CorrectTotalHeight(r);
    }
    void HalfMeasurementsOfTheSecondSet() {
        ReadCorrections();
        CrownHeightAndGirdle();
        TakeCrownFromPlanGirdle();
        CorrectPavilion(l);
        if (crownMeasured)
            for (int h : {l, r}) CorrectCrown(h);
        CorrectPavilion(r);
    }

    // Second size test: the analysis goes on with the minimum.
    void SecondSizeTest() {
        float& dL = H.Diameter[l];
        if (dL >= W || dL <= minimum) {
            ReportStoneTooSmall(st);
            dL = static_cast<float>(minimum);
        }
    }
    // Plausibility clamps of the left half.
    void ClampLeftHalf() {
        auto& PA = H.PavilionAngle;
        auto& CA = H.CrownAngle;
        auto& CH = H.CrownHeight;
        auto& G = H.Girdle;
        if (PA[l] <= 10 || PA[l] > 70) PA[l] = 41;
        if (CA[l] <= 10 || CA[l] > 70) CA[l] = 34;
        if (CH[l] < 0 || CH[l] > 50) CH[l] = second ? 14 : 14.4;
        if (G[l] < 0 || G[l] > 50) G[l] = 4;
    }
    void RoundHalves() {
        for (int h : {l, r}) {
            H.PavilionAngle[h] = num::RoundTo(H.PavilionAngle[h], 2);
            H.CrownAngle[h] = num::RoundTo(H.CrownAngle[h], 2);
            H.CrownHeight[h] = num::RoundTo(H.CrownHeight[h], 2);
            H.Girdle[h] = num::RoundTo(H.Girdle[h], 2);
            if (!second) H.Table[h] = num::RoundTo(H.Table[h], 2);
        }
    }

    Station& st;
    MeasurementState& m;
    std::array<float, LandmarkCount>& P;
    const EdgeTables& edges;
    const int reportsBefore;
    const int v;
    const bool second;
    HalfMeasurementSet& H;
    const bool halvesFit;
    const double X;
    const int margin;
    const double W;
    const int l = v, r = v + 1;  // the left and the right half
    double minimum = 0;
    bool princess = false, windowRule = false, correctionRule = false, crownMeasured = true;
    double paL = 0, caL = 0, paR = 0, caR = 0;                    // the fitted angles
    double k = 1, pav = 0, crn = 0, cHgt = 0, grd = 0, tHgt = 0;  // correction and polish
};

}  // namespace

bool AnalyzeSideProfile(Station& st) {
    const bool measured = SideProfileAnalysis(st).Run();
    if (measured) st.measurement.SideProfileFlag = true;
    return measured;
}
