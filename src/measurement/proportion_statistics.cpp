// The sixteen half-measurements of a run reduced to directions and statistics.
#include <algorithm>
#include <cmath>

#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

using namespace measure;

namespace {

// Two-decimal formatting: the value becomes its "0.00" text (halves away from zero), read back.
double TwoDecimals(double x) { return num::ReadNumber(num::Format(x, u"0.00")); }
// Cent rounding: nearest(100 x) / 100, halves to even.
double Cents(double x) { return num::RoundTo(x, 2); }
// A diameter in pixels kept to whole micrometres: (px / factor) as "0.000" mm, times the factor.
double DiameterToMicrons(double px, double pixelsPerMm) {
    if (!(pixelsPerMm != 0) || !std::isfinite(pixelsPerMm)) return px;
    return num::ReadNumber(num::Format(px / pixelsPerMm, u"0.000")) * pixelsPerMm;
}

int CurrentShape(const Station& st) {
    const auto& sm = st.stonemodel;
    return sm.Plans.ShapeType[sm.PlanSlot];
}
bool IsFancyLength(int shape) {
    return shape == Shapes::Marquise || shape == Shapes::Pear || shape == Shapes::Oval;
}
int DirectionStride(int shape) { return shape == Shapes::Brilliant || shape == Shapes::Princess ? 1 : 2; }

// Minimum, maximum and sum of one quantity over the visited directions.
struct Extremes {
    double Min = 0, Max = 0, Sum = 0;
    void Start(double v) {
        Min = Max = v;
        Sum = 0;
    }
    void Take(double v) {
        Max = MaxSingle(static_cast<float>(Max), static_cast<float>(v));
        Min = MinSingle(static_cast<float>(Min), static_cast<float>(v));
        Sum += v;
    }
    void TakeExtremes(double v) {
        Max = MaxSingle(static_cast<float>(Max), static_cast<float>(v));
        Min = MinSingle(static_cast<float>(Min), static_cast<float>(v));
    }
};

// |a / tan(angle a) - b / tan(angle b)|, a term whose tangent is 0 counting as 0.
double ReachDifference(double a, double angleA, double b, double angleB) {
    const double ta = TanDeg(angleA), tb = TanDeg(angleB);
    const double ra = ta == 0 ? 0 : a / ta;
    const double rb = tb == 0 ? 0 : b / tb;
    return std::abs(ra - rb);
}

// |50 (tan P - tan Q) / (tan P + tan Q)|, 0 when the tangents cancel.
double CuletOffCentre(double p, double q) {
    const double tp = TanDeg(p), tq = TanDeg(q);
    return tp + tq == 0 ? 0 : std::abs(50 * (tp - tq) / (tp + tq));
}

// The values the cut grading reads after a run.
void PublishGradingMeasurements(Station& st) {
    const auto& s = st.measurement.Stats;
    auto& g = st.stonemodel.Measured;
    g.DiaMin = s.Dia_Min;
    g.DiaMax = s.Dia_Max;
    g.DiaMean = s.Dia_Mean;
    g.GirdleMinimaMean = s.Grd_Min_Mean;
    g.Tkout = s.Tik_out;
    g.Tkopn = s.Tik_opn_Max;
    g.TblOut = s.Tbl_out;
}

}  // namespace

void CopyRawMeasurements(Station& st) {
    auto& m = st.measurement;
    auto& H = m.HalfMeasurements.First;
    auto& p = st.stonemodel.Plans;
    const bool princess = CurrentShape(st) == Shapes::Princess;
    if (princess) {
        // The slopes of the views at 0, 90, 180 and 270 degrees stand for the views between.
        for (int b = 0; b <= 12; b += 4) {
            H.GirdleBreakSlope[b + 2] = H.GirdleBreakSlope[b];
            H.GirdleBreakSlope[b + 3] = H.GirdleBreakSlope[b + 1];
        }
    }
    for (int i = 0; i < 16; ++i) {
        p.Table[i] = static_cast<float>(H.Table[i]);
        p.Diameter[i] = H.Diameter[i];
        p.BottomAngle[i] = H.PavilionAngle[i];
        p.TopAngle[i] = static_cast<float>(H.CrownAngle[i]);
        p.Girdle[i] = H.Girdle[i];
        p.CrownHeight[i] = H.CrownHeight[i];
        p.TotalDepth[i] = static_cast<float>(H.TotalHeight[i]);
        m.PlanSpare[i] = H.Spare[i];
        p.GirdleBreakSlope[i] = H.GirdleBreakSlope[i];
    }
    if (princess) {
        const bool byAngle = m.TwoViewFlag == 1 && num::IntDiv(st.core.ViewAngle, 2) % 45 == 0;
        const bool byView = m.TwoViewFlag == 0 && (m.ViewIndex / 2) % 2 == 0;
        if (byAngle || byView) {
            p.GirdleBreak[0] = H.GirdleBreakSlope[0];
            p.GirdleBreak[1] = H.GirdleBreakSlope[1];
        }
    }
}

void ComputeSecondSetStatistics(Station& st) {
    auto& m = st.measurement;
    const auto& H = m.HalfMeasurements.Second;
    auto& d = m.Directions;
    const double ppm = PixelsPerMm(st);
    std::array<double, 8> girdle{};
    for (int j = 0; j <= 6; j += 2) {
        const int a = j / 2, b = 4 + j / 2;
        d.SecondDiameter[a] = (static_cast<double>(H.Diameter[j]) + H.Diameter[j + 9]) / 2;
        d.SecondDiameter[b] = (static_cast<double>(H.Diameter[j + 1]) + H.Diameter[j + 8]) / 2;
        d.SecondPavilionAngle[a] = (H.PavilionAngle[j] + H.PavilionAngle[j + 9]) / 2;
        d.SecondPavilionAngle[b] = (H.PavilionAngle[j + 1] + H.PavilionAngle[j + 8]) / 2;
        d.SecondCrownAngle[a] = (H.CrownAngle[j] + H.CrownAngle[j + 9]) / 2;
        d.SecondCrownAngle[b] = (H.CrownAngle[j + 1] + H.CrownAngle[j + 8]) / 2;
        d.SecondCrownHeight[a] = (H.CrownHeight[j] + H.CrownHeight[j + 9]) / 2;
        d.SecondCrownHeight[b] = (H.CrownHeight[j + 1] + H.CrownHeight[j + 8]) / 2;
        girdle[a] = (H.Girdle[j] + H.Girdle[j + 9]) / 2;
        girdle[b] = (H.Girdle[j + 1] + H.Girdle[j + 8]) / 2;
    }
    for (int k = 0; k < 8; ++k) {
        d.SecondDiameter[k] = DiameterToMicrons(d.SecondDiameter[k], ppm);
        d.SecondPavilionAngle[k] = TwoDecimals(d.SecondPavilionAngle[k]);
        d.SecondCrownAngle[k] = TwoDecimals(d.SecondCrownAngle[k]);
        d.SecondCrownHeight[k] = TwoDecimals(d.SecondCrownHeight[k]);
        m.Ghalf_[k] = static_cast<float>(TwoDecimals(girdle[k]));
    }
}

namespace {

// The statistics of one run, step by step: the halves paired into directions, the fancy shapes
// folded, the directions rounded and copied into the per-plan arrays, then the extremes and
// means over the visited directions (the Princess over its corners and sides), the off-centre
// values, plan 0's means and the fancy shapes' ratio and offsets.
class ProportionStatisticsRun {
public:
    explicit ProportionStatisticsRun(Station& st)
        : st(st),
          m(st.measurement),
          H(m.HalfMeasurements.First),
          d(m.Directions),
          s(m.Stats),
          sm(st.stonemodel),
          p(sm.Plans),
          shape(CurrentShape(st)),
          brilliant(shape == Shapes::Brilliant),
          princess(shape == Shapes::Princess),
          fancy(IsFancyLength(shape)),
          stride(DirectionStride(shape)),
          ppm(PixelsPerMm(st)),
          slot(sm.PlanSlot) {}

    void Run() {
        PairHalves();
        if (fancy) FoldLengthsAndWidths();
        RoundAndCopyOut();
        IndexEightHoldsDirectionZero();
        StartValues();
        FirstPass();
        PavilionHeightPass();
        Means();
        if (princess) CornersAndSides();
        GirdleBreakAndGirdleMinimaMeans();
        OffCentre();
        CentRoundingAndStore();
        PlanZeroTakesTheMeans();
        if (fancy) {
            if (m.NoRotationFlag == 0) LengthOverWidth();
            CuletAndTableOffsets();
        }
        // The weight, and the table it leaves.
        EstimatePlanWeight(st);
        s.Tbl_Mean = p.Table[slot];
        PublishGradingMeasurements(st);
    }

private:
    // Half j of view k with the half of the view half a turn later: the opposite half, unless the
    // stone does not turn or the shape is a Marquise, Pear or Oval.
    void PairHalves() {
        const bool sameSide = m.NoRotationFlag == 1 || fancy;
        auto pair = [](auto& out, const auto& in, int j, bool same) {
            const int a = j / 2, b = 4 + j / 2;
            if (same) {
                out[a] = (static_cast<double>(in[j]) + in[j + 8]) / 2;
                out[b] = (static_cast<double>(in[j + 1]) + in[j + 9]) / 2;
            } else {
                out[a] = (static_cast<double>(in[j]) + in[j + 9]) / 2;
                out[b] = (static_cast<double>(in[j + 1]) + in[j + 8]) / 2;
            }
        };
        for (int j = 0; j <= 6; j += 2) {
            pair(d.Table, H.Table, j, true);
            pair(d.Slope, H.GirdleBreakSlope, j, true);
            pair(d.Diameter, H.Diameter, j, sameSide);
            pair(d.PavilionAngle, H.PavilionAngle, j, sameSide);
            pair(d.CrownAngle, H.CrownAngle, j, sameSide);
            pair(d.CrownHeight, H.CrownHeight, j, sameSide);
            pair(d.Girdle, H.Girdle, j, sameSide);
            pair(d.TotalHeight, H.TotalHeight, j, sameSide);
        }
        d.Spare.fill(0);
    }

    // Marquise, Pear and Oval: lengths and widths folded onto four directions, the widths in per
    // cent of the length before them.
    void FoldLengthsAndWidths() {
        std::array<std::array<double, 8>*, 7> folded{&d.Table,      &d.Diameter,    &d.PavilionAngle,
                                                     &d.CrownAngle, &d.CrownHeight, &d.Girdle,
                                                     &d.TotalHeight};
        for (auto* q : folded) {
            std::swap((*q)[4], (*q)[6]);
            std::swap((*q)[5], (*q)[7]);
        }
        for (int k = 1; k <= 7; k += 2) {
            if (d.Diameter[k - 1] == 0) continue;
            const double f = d.Diameter[k] / d.Diameter[k - 1];
            d.CrownHeight[k] *= f;
            d.Girdle[k] *= f;
        }
        for (auto* q : folded) {
            for (int k = 0; k < 4; ++k) {
                (*q)[k] = ((*q)[k] + (*q)[k + 4]) * 0.5;
                (*q)[k + 4] = (*q)[k];
            }
        }
    }

    // Rounding and copy into the per-plan arrays.
    void RoundAndCopyOut() {
        for (int k = 0; k < 8; ++k) {
            d.Table[k] = TwoDecimals(d.Table[k]);
            d.PavilionAngle[k] = TwoDecimals(d.PavilionAngle[k]);
            d.CrownAngle[k] = TwoDecimals(d.CrownAngle[k]);
            d.CrownHeight[k] = TwoDecimals(d.CrownHeight[k]);
            d.Girdle[k] = TwoDecimals(d.Girdle[k]);
            d.Slope[k] = TwoDecimals(d.Slope[k]);
            d.TotalHeight[k] = TwoDecimals(d.TotalHeight[k]);
            d.Spare[k] = static_cast<float>(TwoDecimals(d.Spare[k]));
            d.Diameter[k] = DiameterToMicrons(d.Diameter[k], ppm);

            p.Diameter[k] = d.Diameter[k];
            p.BottomAngle[k] = d.PavilionAngle[k];
            p.TopAngle[k] = static_cast<float>(d.CrownAngle[k]);
            p.CrownHeight[k] = d.CrownHeight[k];
            p.Girdle[k] = d.Girdle[k];
            p.TotalDepth[k] = static_cast<float>(d.TotalHeight[k]);
            p.Table[k] = static_cast<float>(d.Table[k]);
            p.GirdleBreakSlope[k] = d.Slope[k];
            m.PlanSpare[k] = d.Spare[k];
        }
    }

    void IndexEightHoldsDirectionZero() {
        p.Diameter[8] = p.Diameter[0];
        p.Girdle[8] = p.Girdle[0];
        p.BottomAngle[8] = p.BottomAngle[0];
        p.TopAngle[8] = p.TopAngle[0];
        p.CrownHeight[8] = p.CrownHeight[0];
        p.TotalDepth[8] = p.TotalDepth[0];
        m.PlanSpare[8] = m.PlanSpare[0];
        m.Twist_[8] = m.Twist_[0];
        p.Table[8] = p.Table[0];
        d.Slope[8] = p.GirdleBreakSlope[0];
    }

    // A Brilliant keeps the view diameters of its run; a run that accumulated none (the frozen
    // run) is described by its directions like every other shape.
    void StartValues() {
        const auto& views = m.ViewDiameterStats;
        viewDiameters = brilliant && views.Count > 0;
        maxTotal = static_cast<float>(d.TotalHeight[0]);
        if (viewDiameters) {
            dia.Min = views.Minimum;
            dia.Max = views.Maximum;
            dia.Sum = views.Sum;
        } else {
            dia.Start(d.Diameter[0]);
        }
        girdle.Start(d.Girdle[0]);
        gmin.Start(m.Gminima_[0]);
        ghalf.Start(m.Ghalf_[0]);
        bot.Start(d.PavilionAngle[0]);
        pav.Max = 0;
        pav.Min = 1000;
        pav.Sum = 0;
        top.Start(d.CrownAngle[0]);
        crown.Start(d.CrownHeight[0]);
        table.Max = 0;
        table.Min = 100;
        table.Sum = 0;
        spareMax = d.Spare[0];
    }

    void FirstPass() {
        for (int k = 0; k < 8; k += stride) {
            maxTotal = MaxSingle(maxTotal, static_cast<float>(d.TotalHeight[k]));
            if (!viewDiameters) dia.Take(d.Diameter[k]);
            girdle.Take(d.Girdle[k]);
            bot.Take(d.PavilionAngle[k]);
            top.Take(d.CrownAngle[k]);
            crown.Take(d.CrownHeight[k]);
            table.Take(d.Table[k]);
            gmin.Take(m.Gminima_[k]);
            gmin.Take(m.Gminima_[k + 8]);
            ghalf.Take(m.Ghalf_[k]);
            spareMax = MaxSingle(spareMax, d.Spare[k]);
        }
    }

    // The pavilion height of each direction under the highest total height.
    void PavilionHeightPass() {
        for (int k = 0; k < 8; k += stride) pav.Take(maxTotal - d.CrownHeight[k] - d.Girdle[k]);
    }

    // Means over the directions taken.
    void Means() {
        const double perDirection = static_cast<double>(stride) / 8;
        diaMean = viewDiameters ? dia.Sum : dia.Sum * perDirection;
        botMean = bot.Sum * perDirection;
        pavMean = pav.Sum * perDirection;
        topMean = top.Sum * perDirection;
        tableMean = table.Sum * perDirection;
        crownMean = crown.Sum * perDirection;
        girdleMean = girdle.Sum * perDirection;
    }

    // Princess: length over width, then the statistics again over the corners (odd directions:
    // angles and table) and the sides (even directions: girdle and heights).
    void CornersAndSides() {
        const double across = d.Diameter[2] + d.Diameter[3] + d.Diameter[6] + d.Diameter[7];
        if (across != 0) {
            double ratio = (d.Diameter[0] + d.Diameter[1] + d.Diameter[4] + d.Diameter[5]) / across;
            if (ratio < 1 && ratio != 0) ratio = 1 / ratio;
            p.AspectRatio[0] = ratio;
        }
        girdle.Start(d.Girdle[0]);
        gmin.Sum = 0;
        bot.Start(d.PavilionAngle[1]);
        top.Start(d.CrownAngle[1]);
        pav.Max = 0;
        pav.Min = 1000;
        pav.Sum = 0;
        crown.Start(d.CrownHeight[0]);
        table.Max = 0;
        table.Min = 100;
        table.Sum = 0;
        maxTotal = 0;
        s.GirdleBreakSum = 0;
        s.GirdleBreakMax = s.GirdleBreakMin = p.GirdleBreakSlope[0];
        for (int k = 0; k < 8; ++k) {
            s.GirdleBreakSum += p.GirdleBreakSlope[k];
            s.GirdleBreakMax =
                MaxSingle(static_cast<float>(s.GirdleBreakMax), static_cast<float>(p.GirdleBreakSlope[k]));
            s.GirdleBreakMin =
                MinSingle(static_cast<float>(s.GirdleBreakMin), static_cast<float>(p.GirdleBreakSlope[k]));
        }
        for (int k = 1; k <= 7; k += 2) {
            girdle.Take(d.Girdle[k - 1]);
            crown.Take(d.CrownHeight[k - 1]);
            maxTotal = MaxSingle(maxTotal, static_cast<float>(d.TotalHeight[k - 1]));
            bot.TakeExtremes(d.PavilionAngle[k]);
            top.Take(d.CrownAngle[k]);
            table.Take(d.Table[k]);
            pav.Sum += d.TotalHeight[k] - d.CrownHeight[k] - d.Girdle[k];
        }
        for (int k = 1; k <= 7; k += 2) {
            bot.Sum += d.PavilionAngle[k];
            pav.TakeExtremes(maxTotal - d.CrownHeight[k] - d.Girdle[k]);
        }
        crownMean = crown.Sum / 4;
        botMean = bot.Sum / 4;
        pavMean = pav.Sum / 4;
        topMean = top.Sum / 4;
        tableMean = table.Sum / 4;
        girdleMean = girdle.Sum / 4;
    }

    // Girdle break (Princess only; other shapes keep the plan's value), girdle minima and the
    // second-set girdle.
    void GirdleBreakAndGirdleMinimaMeans() {
        if (princess) s.GirdleBreakSum = Cents(s.GirdleBreakSum * stride / 8);
        gminMean = gmin.Sum * stride / 16;
        ghalfMean = ghalf.Sum * stride / 8;
    }

    // Off-centre culet and table, over the opposite direction pairs.
    void OffCentre() {
        const auto& P = d.PavilionAngle;
        if (P[0] == 0) return;
        double tik = CuletOffCentre(P[0], P[4]);
        double tbl = ReachDifference(d.CrownHeight[0], d.CrownAngle[0], d.CrownHeight[4], d.CrownAngle[4]);
        for (int k = 1; k <= 3 && P[k] != 0; ++k) {
            tik = MaxSingle(static_cast<float>(tik), static_cast<float>(CuletOffCentre(P[k], P[k + 4])));
            tbl = MaxSingle(static_cast<float>(tbl),
                            static_cast<float>(ReachDifference(d.CrownHeight[k], d.CrownAngle[k],
                                                               d.CrownHeight[k + 4], d.CrownAngle[k + 4])));
        }
        s.Tik_out = tik / 2;
        s.Tbl_out = tbl / 2;
    }

    // Cent rounding of the means the plan takes, and the statistics stored.
    void CentRoundingAndStore() {
        girdleMean = Cents(girdleMean);
        crownMean = Cents(crownMean);
        botMean = Cents(botMean);
        topMean = Cents(topMean);

        s.Dia_Min = dia.Min;
        s.Dia_Max = dia.Max;
        s.Dia_Mean = diaMean;
        s.Grd_Min = girdle.Min;
        s.Grd_Max = girdle.Max;
        s.Grd_Mean = girdleMean;
        s.Grd_Min_Min = gmin.Min;
        s.Grd_Min_Max = gmin.Max;
        s.Grd_Min_Mean = gminMean;
        s.Ghalf_Min = ghalf.Min;
        s.Ghalf_Max = ghalf.Max;
        s.Ghalf_Mean = ghalfMean;
        s.Bot_Min = bot.Min;
        s.Bot_Max = bot.Max;
        s.Bot_Mean = botMean;
        s.Pav_Hgt_Min = pav.Min;
        s.Pav_Hgt_Max = pav.Max;
        s.Pav_Hgt_Mean = pavMean;
        s.Top_Min = top.Min;
        s.Top_Max = top.Max;
        s.Top_Mean = topMean;
        s.Crn_Hgt_Min = crown.Min;
        s.Crn_Hgt_Max = crown.Max;
        s.Crn_Hgt_Mean = crownMean;
        s.Tbl_Min = table.Min;
        s.Tbl_Max = table.Max;
        s.Tbl_Mean = tableMean;
        s.Tik_opn_Max = spareMax;
        s.MaxTotalHeight = maxTotal;
    }

    void PlanZeroTakesTheMeans() {
        p.Diameter[0] = s.Dia_Mean;
        p.Girdle[0] = s.Grd_Mean;
        p.CrownHeight[0] = s.Crn_Hgt_Mean;
        p.BottomAngle[0] = s.Bot_Mean;
        p.TopAngle[0] = static_cast<float>(s.Top_Mean);
        if (princess) p.GirdleBreak[slot] = s.GirdleBreakSum;
        sm.TablePercent = static_cast<float>(s.Tbl_Max);
        p.Table[slot] = static_cast<float>(s.Tbl_Max);
        sm.UsableHeight = s.Dia_Mean * s.MaxTotalHeight * 0.01;
        p.TotalDepth[0] = static_cast<float>(s.MaxTotalHeight);
    }

    // Marquise, Pear and Oval of a turning run: widths over lengths, inverted below 1.
    void LengthOverWidth() {
        const double lengths = p.Diameter[0] + p.Diameter[2] + p.Diameter[4] + p.Diameter[6];
        if (lengths == 0) return;
        double ratio = (p.Diameter[1] + p.Diameter[3] + p.Diameter[5] + p.Diameter[7]) / lengths;
        if (ratio < 1 && ratio != 0) ratio = 1 / ratio;
        p.AspectRatio[0] = ratio;
    }

    // Marquise, Pear and Oval: culet and table offsets along the length and the width.
    void CuletAndTableOffsets() {
        auto pavilionReach = [&](int a) {
            const double ph = d.TotalHeight[a] - d.Girdle[a] - d.CrownHeight[a];
            const double t = TanDeg(d.PavilionAngle[a]);
            return d.PavilionAngle[a] == 0 || t == 0 ? ph : ph / t;
        };
        auto crownReach = [&](int a) {
            const double t = TanDeg(d.CrownAngle[a]);
            return d.CrownAngle[a] == 0 || t == 0 ? d.CrownHeight[a] : d.CrownHeight[a] / t;
        };
        s.Tik1 = std::abs(pavilionReach(2) - pavilionReach(0)) * 0.5;
        s.Tik2 = std::abs(pavilionReach(3) - pavilionReach(1)) * 0.5;
        s.Tbl1 = std::abs(crownReach(2) - crownReach(0)) * 0.5;
        s.Tbl2 = std::abs(crownReach(3) - crownReach(1)) * 0.5;
    }

    Station& st;
    MeasurementState& m;
    const HalfMeasurementSet& H;
    DirectionMeasurements& d;
    ProportionStatistics& s;
    StoneModelState& sm;
    PlanParameters& p;
    const int shape;
    const bool brilliant, princess, fancy;
    const int stride;
    const double ppm;
    const int slot;  // the current plan

    bool viewDiameters = false;
    float maxTotal = 0, spareMax = 0;
    Extremes dia, girdle, gmin, ghalf, bot, pav, top, crown, table;
    double diaMean = 0, botMean = 0, pavMean = 0, topMean = 0, tableMean = 0, crownMean = 0, girdleMean = 0;
    double gminMean = 0, ghalfMean = 0;
};

}  // namespace

void ComputeProportionStatistics(Station& st) { ProportionStatisticsRun(st).Run(); }
