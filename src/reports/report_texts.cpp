#include "reports/report_texts.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

QString F(double x, const char16_t* pattern) { return num::Format(x, pattern); }
// A single-precision value as its 7-digit text.
double Single(float x) { return QString::number(static_cast<double>(x), 'g', 7).toDouble(); }
QString PlainNumber(double x) { return (x >= 0 ? QStringLiteral(" ") : QString()) + num::GeneralText(x); }

// The whole 5-character class name of a cut code; a code in no band has no name.
QString CutText(const Station& st, int code) {
    const auto& names = st.core.ClassNames;
    if (code < 1 || code > static_cast<int>(names.size())) return NotMeasured;
    return names[code - 1];
}
// The first two letters of the class name of a symmetry code; nothing for code 0.
QString SymText(const Station& st, int code) {
    const auto& names = st.core.ClassNames;
    if (code < 1 || code > static_cast<int>(names.size())) return QString();
    return names[code - 1].left(2);
}

QString DateText(const Station& st) {
    if (Setting(st, GeneralSlot::ReportDateToday) == 0) return "Date=" + st.records.Particulars.DateText;
    return "Date=" + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
}

// The girdle name of a bezel girdle value less the weight adjustment; the girdle class the
// side panel shows stays as it was.
QString GirdleName(Station& st, double value) {
    auto& sm = st.stonemodel;
    const int kept = sm.GirdleClass;
    GradeGirdleThickness(st, value - sm.CurrentWeightAdjust / 100);
    const int c = sm.GirdleClass;
    sm.GirdleClass = kept;
    const auto& names = st.core.GirdleNames;
    return c >= 0 && c < static_cast<int>(names.size()) ? names[c] : QString();
}

// Whether a run filled a statistic: one that no run filled keeps its start values (the extremes
// as the statistics start and no mean). A run sets all three, and its mean lies between its
// extremes.
bool Filled(double min, double max, double mean, double startMin, double startMax) {
    return !(min == startMin && max == startMax && mean == 0);
}

// Whether the directions of a run held a table: a run whose views take the crown from the plan
// before any view measured a crown has a table of 0 in every direction, and its largest table
// stays 0. The mean is then the plan's table alone (from the weight estimate).
bool TableExtremesMeasured(const ProportionStatistics& s) { return s.Tbl_Max > 0; }

// Whether a G-minima run measured the girdle halves: the statistics of a run without one take
// halves of 0 in every direction.
bool GirdleHalvesMeasured(const ProportionStatistics& s) { return s.Ghalf_Max != 0 || s.Ghalf_Min != 0; }

// Whether a run filled the culet and table off-centre: a run works them out from its opposite
// directions only when direction 0 has a pavilion angle, and otherwise leaves what was there
// before (0 at start-up, or an earlier run's). One view fills no direction; a record read back
// holds the directions its run wrote. A measured 0 (a stone centred to the tenth) shows.
bool OffCentreMeasured(const DirectionMeasurements& d) { return d.PavilionAngle[0] != 0; }

// Whether the culet opening was measured: the runs write the largest of their spare values,
// which are 0 in every view, so a 0 there is never a measurement.
bool CuletOpeningMeasured(const ProportionStatistics& s) { return s.Tik_opn_Max != 0; }

// Whether the stone's total height was measured: one view and every run measure it; no stone
// measures 0 high, its start value.
bool HeightMeasured(const StoneModelState& sm) { return sm.UsableHeight != 0; }

// Whether a view or a run measured the stone: plan 0 then holds its width, else the plan's
// start values.
bool StoneMeasured(const Station& st) {
    return HeightMeasured(st.stonemodel) || st.measurement.Stats.Dia_Mean != 0;
}

// The header line. The plan's weight is a result once a view or a run measured the stone (or a
// record read back holds one); before that it is only the start-up plan's.
std::array<QString, 4> HeaderLine(const Station& st) {
    const auto& sm = st.stonemodel;
    return {DateText(st), "Lot_no=" + st.records.Particulars.Lot,
            "Wt=" + (StoneMeasured(st) ? F(sm.Plans.Weight[sm.PlanSlot], u"0.000") : NotMeasured),
            "U.Wt=" + PlainNumber(sm.UserWeight)};
}

// The girdle break of a plan slot where a run measured it: only a Princess's views measure one;
// any other plan's is a planned value.
QString GirdleBreakText(const Station& st, int slot, const char16_t* format) {
    const auto& p = st.stonemodel.Plans;
    return StoneMeasured(st) && p.ShapeType[slot] == Shapes::Princess ? F(p.GirdleBreak[slot], format)
                                                                     : NotMeasured;
}

// " 1 : " (or "1:"), the L/W ratio of plan 0, " = ", width X length in millimetres; NotMeasured
// where no view or run measured the stone.
QString LengthWidthText(const Station& st, const QString& lead, const char16_t* mm) {
    if (!StoneMeasured(st)) return NotMeasured;
    const auto& p = st.stonemodel.Plans;
    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[0], r = p.AspectRatio[0];
    return lead + F(r, u"0.000") + " = " + F(D / K, mm) + "X" + F(D * r / K, mm) + "mm";
}

// A value with the two letters of its symmetry grade ("0.4-EX"); nothing when it has no grade,
// and NotMeasured, grade and all, when no run filled it.
QString GradedValue(const Station& st, bool filled, double value, int symmetryCode, const char16_t* format) {
    if (!filled) return NotMeasured;
    if (symmetryCode == 0) return QString();
    return F(value, format) + "-" + SymText(st, symmetryCode);
}

}  // namespace

// ---- Standard report ----

std::array<QString, 3> StandardReportTitles(const Station& st) {
    return {Setting(st, GeneralSlot::GradeMeasuredPavilion) == 0 ? "Pav Depth " : "Act Pav-Hgt",
            Setting(st, GeneralSlot::GradeMaximumTable) == 0 ? "Table " : "TblMax",
            Setting(st, GeneralSlot::GradeMeasuredHeight) == 0 ? "Tot Height" : "Act Height"};
}

void GradeForStandardReport(Station& st) { GradeCutAndSymmetry(st); }

StandardReportTexts FillStandardReport(Station& st, bool fine) {
    auto& s = st.measurement.Stats;
    const auto& sm = st.stonemodel;
    const auto& cut = sm.CutClass;
    const auto& sym = sm.SymmetryClass;
    const double K = st.definitions.PixelsPerMm;
    const char16_t* dia = fine ? u"0.000" : u"0.00";
    const char16_t* one = fine ? u"0.00" : u"0.0";
    const char16_t* share = fine ? u".00" : u".0";
    StandardReportTexts out;
    auto& f = out.Field;

    // 1. The shape name.
    out.ShapeName = st.definitions.CurrentShapeName.left(10);
    const ProportionStatistics start{};
    const bool girdleFilled = Filled(s.Grd_Min, s.Grd_Max, s.Grd_Mean, start.Grd_Min, start.Grd_Max);
    // 2. G-min statistics from the bezel girdle when no G-minima run gave them (and a run measured
    // the bezel girdle).
    if (s.Grd_Min_Max == 0 && girdleFilled) {
        const double adjust = sm.CurrentWeightAdjust / 100;
        s.Grd_Min_Max = (s.Grd_Max - adjust) * s.Dia_Mean / 100;
        s.Grd_Min_Min = (s.Grd_Min - adjust) * s.Dia_Mean / 100;
        s.Grd_Min_Mean = (s.Grd_Mean - adjust) * s.Dia_Mean / 100;
    }
    // 3. The header line.
    out.Header = HeaderLine(st);

    // 4. The grid rows: Sym, Dev, Min, Max, Avg, Cut.
    const bool measured = s.Dia_Mean != 0;
    struct Row {
        int first;  // Sym cell; Dev, Min, Max, Avg, Cut follow
        int symQ, cutQ;
        double min, max, avg;
        const char* unit;
        // A run filled the statistic's extremes (else its Sym, Dev, Min and Max show NotMeasured)
        // and the value of its Avg cell (else that shows NotMeasured).
        bool extremes, avgFilled;
    };
    const bool crownHeightFilled =
        Filled(s.Crn_Hgt_Min, s.Crn_Hgt_Max, s.Crn_Hgt_Mean, start.Crn_Hgt_Min, start.Crn_Hgt_Max);
    const bool pavilionHeightFilled =
        Filled(s.Pav_Hgt_Min, s.Pav_Hgt_Max, s.Pav_Hgt_Mean, start.Pav_Hgt_Min, start.Pav_Hgt_Max);
    const bool tableFilled = Filled(s.Tbl_Min, s.Tbl_Max, s.Tbl_Mean, start.Tbl_Min, start.Tbl_Max);
    const bool tableExtremes = tableFilled && TableExtremesMeasured(s);
    const bool topFilled = Filled(s.Top_Min, s.Top_Max, s.Top_Mean, start.Top_Min, start.Top_Max);
    const bool botFilled = Filled(s.Bot_Min, s.Bot_Max, s.Bot_Mean, start.Bot_Min, start.Bot_Max);
    // Grading the largest table, the table's Avg cell shows its maximum.
    const bool tableAvgIsMax = Setting(st, GeneralSlot::GradeMaximumTable) != 0;
    const Row rows[] = {
        {6, SymmetryQuantity::CrownAngle, CutQuantity::CrownAngle, s.Top_Min, s.Top_Max, s.Top_Mean, "*",
         topFilled, topFilled},
        {12, SymmetryQuantity::CrownHeight, CutQuantity::CrownHeight, s.Crn_Hgt_Min, s.Crn_Hgt_Max,
         s.Crn_Hgt_Mean, "%", crownHeightFilled, crownHeightFilled},
        {18, SymmetryQuantity::PavilionAngle, CutQuantity::PavilionAngle, s.Bot_Min, s.Bot_Max, s.Bot_Mean, "*",
         botFilled, botFilled},
        {24, SymmetryQuantity::PavilionDepth, CutQuantity::PavilionDepth, s.Pav_Hgt_Min, s.Pav_Hgt_Max,
         s.Pav_Hgt_Mean, "%", pavilionHeightFilled, pavilionHeightFilled},
        {30, SymmetryQuantity::Table, CutQuantity::Table, s.Tbl_Min, s.Tbl_Max,
         tableAvgIsMax ? s.Tbl_Max : s.Tbl_Mean, "%", tableExtremes,
         tableAvgIsMax ? tableExtremes : tableFilled},
    };
    // The view diameters' extremes are filled when the minimum is no longer above the maximum
    // (as the stone's record takes them); the mean when it is not 0.
    const bool diameterExtremes = s.Dia_Min <= s.Dia_Max;
    // A row's symmetry grades its deviation: a statistic that no run filled has none.
    f[0] = diameterExtremes ? SymText(st, sym[SymmetryQuantity::Diameter]) : NotMeasured;
    f[1] = measured && diameterExtremes ? F((s.Dia_Max - s.Dia_Min) * 100 / s.Dia_Mean, one) + "%"
                                        : NotMeasured;
    f[2] = diameterExtremes ? F(s.Dia_Min / K, dia) : NotMeasured;
    f[3] = diameterExtremes ? F(s.Dia_Max / K, dia) : NotMeasured;
    f[4] = measured ? F(s.Dia_Mean / K, dia) : NotMeasured;
    f[5] = QStringLiteral("  ---");
    for (const Row& r : rows) {
        f[r.first] = r.extremes ? SymText(st, sym[r.symQ]) : NotMeasured;
        f[r.first + 1] = r.extremes ? F(r.max - r.min, one) + r.unit : NotMeasured;
        f[r.first + 2] = r.extremes ? F(r.min, one) : NotMeasured;
        f[r.first + 3] = r.extremes ? F(r.max, one) : NotMeasured;
        f[r.first + 4] = r.avgFilled ? F(r.avg, one) : NotMeasured;
        // A grade of a value no run filled grades the plan's start values.
        f[r.first + 5] = r.avgFilled ? CutText(st, cut[r.cutQ]) : NotMeasured;
    }
    f[36] = girdleFilled ? SymText(st, sym[SymmetryQuantity::Girdle]) : NotMeasured;

    // 5. What divides by the mean diameter.
    const double D = s.Dia_Mean;
    const double D0 = sm.Plans.Diameter[0];
    const bool girdleMinimaFilled = measured && Filled(s.Grd_Min_Min, s.Grd_Min_Max, s.Grd_Min_Mean,
                                                       start.Grd_Min_Min, start.Grd_Min_Max);
    auto perDia = [&](double v) { return girdleMinimaFilled ? F(100 * v / D, one) : NotMeasured; };
    f[37] = girdleMinimaFilled ? perDia(s.Grd_Min_Max - s.Grd_Min_Min) + "%" : NotMeasured;
    f[38] = perDia(s.Grd_Min_Min);
    f[39] = perDia(s.Grd_Min_Max);
    f[40] = perDia(s.Grd_Min_Mean);
    f[41] = measured ? CutText(st, cut[CutQuantity::Girdle]) : NotMeasured;
    f[42] = QStringLiteral("  ---");
    f[43] = QString();
    const bool height = measured && HeightMeasured(sm);
    f[45] = height && D0 != 0 ? F(100 * sm.UsableHeight / D0, one) : NotMeasured;
    f[46] = height ? F(sm.UsableHeight / K, u"0.000") + "mm" : NotMeasured;
    f[47] = measured ? CutText(st, cut[CutQuantity::TotalDepth]) : NotMeasured;
    f[48] = measured ? SymText(st, sm.OverallSymmetryClass) : NotMeasured;
    f[49] = measured ? CutText(st, sm.OverallCutClass) : NotMeasured;
    f[50] = measured ? F(D / K, u"0.000") : NotMeasured;
    f[51] = height ? F(sm.UsableHeight / K, u"0.000") : NotMeasured;

    // 6. The remaining millimetres, off-centres, girdle names, shares, girdle break and L/D.
    auto mm = [&](double share, bool filled) {
        return measured && filled ? F(share * D * 0.01 / K, u"0.000") : NotMeasured;
    };
    f[52] = mm(s.Crn_Hgt_Mean, crownHeightFilled);
    f[53] = mm(s.Pav_Hgt_Mean, pavilionHeightFilled);
    f[54] = mm(s.Grd_Mean, girdleFilled);
    f[72] = mm(s.Tbl_Mean, tableFilled);
    const bool offCentre = OffCentreMeasured(st.measurement.Directions);
    f[56] = GradedValue(st, offCentre, s.Tik_out, sym[SymmetryQuantity::Tkout], one);
    f[57] = GradedValue(st, offCentre, s.Tbl_out, sym[SymmetryQuantity::TableOffCentre], one);
    f[58] = girdleFilled ? GirdleName(st, s.Grd_Mean) : NotMeasured;
    f[59] = girdleFilled ? GirdleName(st, s.Grd_Min) : NotMeasured;
    f[60] = girdleFilled ? GirdleName(st, s.Grd_Max) : NotMeasured;
    // The culet opening and the star and upper-half shares lie below the page.
    f[61] = GradedValue(st, CuletOpeningMeasured(s), s.Tik_opn_Max, sym[SymmetryQuantity::Tkopn], one);
    const double starUpper = sm.StarValue + sm.UpperValue;
    if (starUpper != 0) {
        f[62] = F(100 * sm.StarValue / starUpper, share);
        f[69] = F(100 * sm.UpperValue / starUpper, share);
    }
    f[63] = girdleFilled ? F(s.Grd_Mean, one) : NotMeasured;
    f[64] = girdleFilled ? F(s.Grd_Min, one) : NotMeasured;
    f[65] = girdleFilled ? F(s.Grd_Max, one) : NotMeasured;
    f[66] = girdleFilled ? F(s.Grd_Max - s.Grd_Min, one) : NotMeasured;
    f[67] = girdleFilled ? SymText(st, sym[SymmetryQuantity::Girdle]) : NotMeasured;
    f[68] = girdleFilled ? CutText(st, cut[CutQuantity::Girdle]) : NotMeasured;
    f[70] = GirdleBreakText(st, sm.PlanSlot, fine ? u"0.00" : u"00.0");
    f[71] = LengthWidthText(st, "1:", fine ? u"0.000" : u"0.00");
    return out;
}

// ---- Facet reports ----

bool SixteenFacetReportChosen(const Station& st) { return Setting(st, GeneralSlot::SixteenFacets) != 0; }

void ArmGirdleMinimumGrading(Station& st) { st.stonemodel.RunGradingFlag = 1; }

void SetTotalHeightMeanFromPlan(Station& st) {
    const double D0 = st.stonemodel.Plans.Diameter[0];
    if (D0 != 0) st.measurement.Stats.MaxTotalHeight = st.stonemodel.UsableHeight * 100 / D0;
}

bool PrincessFacetReport(const Station& st) {
    const auto& sm = st.stonemodel;
    return sm.Plans.ShapeType[sm.PlanSlot] == Shapes::Princess;
}

namespace {

struct FacetFormats {
    const char16_t* one;
    const char16_t* dia;
    const char16_t* percent;
    const char16_t* mm;
    const char16_t* girdleBreak;
};
FacetFormats FacetFormatSet(bool fine) {
    if (fine) return {u".00", u".000", u".00", u"0.000", u"00.00"};
    return {u".0", u".00", u".0", u"0.00", u"00.0"};
}

// The three statistics cells 3r, 3r+1, 3r+2: mean, minimum, maximum.
void Stats3(FacetReportTexts& out, int r, const QString& mean, const QString& min, const QString& max) {
    out.Stat[3 * r] = mean;
    out.Stat[3 * r + 1] = min;
    out.Stat[3 * r + 2] = max;
}

// Whether a run measured direction k of the first set: a run writes its diameter, crown and
// pavilion angles, crown height and girdle together, and a direction no run measured holds 0 in
// each, as at start-up (a one-view measure fills plan 0 alone). A stored record read back holds
// what its run wrote, the same way.
bool DirectionMeasured(const DirectionMeasurements& d, int k) {
    return d.Diameter[k] != 0 || d.CrownHeight[k] != 0 || d.CrownAngle[k] != 0 || d.Girdle[k] != 0 ||
           d.PavilionAngle[k] != 0;
}
// The same for the second set, which only a G-minima run measures.
bool SecondDirectionMeasured(const DirectionMeasurements& d, int k) {
    return d.SecondDiameter[k] != 0 || d.SecondCrownHeight[k] != 0 || d.SecondCrownAngle[k] != 0 ||
           d.SecondPavilionAngle[k] != 0;
}
// A direction cell: its value where a run filled it, else NotMeasured.
QString Cell(bool filled, double value, const char16_t* format) { return filled ? F(value, format) : NotMeasured; }

// What both facet reports share: the header, the lines below the grid and the rows that read
// the same in both. A direction cell that no run filled shows NotMeasured, as a statistic does:
// a direction no run measured; a table that no view measured (the crown taken from the plan);
// a G-minimum or twist that nothing measured (0).
void CommonFacetCells(const Station& st, FacetReportTexts& out, const FacetFormats& fm, double heightDivisor,
                      double totalHeight, int girdleBreakSlot) {
    const auto& s = st.measurement.Stats;
    const auto& sm = st.stonemodel;
    const auto& d = st.measurement.Directions;
    const double K = st.definitions.PixelsPerMm;
    const double D = s.Dia_Mean;
    auto per = [&](double v, double by) { return by != 0 ? F(100 * v / by, fm.one) : NotMeasured; };
    out.Header = HeaderLine(st);
    for (int k = 0; k < 8; ++k) {
        const bool measured = DirectionMeasured(d, k);
        const auto& gmin = st.measurement.Gminima_;
        out.Field[0 + k] = Cell(measured, d.Diameter[k] / K, fm.dia);
        out.Field[16 + k] = Cell(d.Table[k] != 0, d.Table[k], fm.one);
        out.Field[24 + k] = Cell(measured, d.CrownHeight[k], fm.one);
        out.Field[32 + k] = Cell(measured, d.CrownAngle[k], fm.one);
        out.Field[40 + k] = Cell(measured, d.Girdle[k], fm.one);
        out.Field[56 + k] = gmin[k] != 0 ? per(gmin[k], D) : NotMeasured;
        out.Field[64 + k] = gmin[8 + k] != 0 ? per(gmin[8 + k], D) : NotMeasured;
        out.Field[72 + k] = Cell(measured && !std::isnan(totalHeight),
                                 totalHeight - d.CrownHeight[k] - d.Girdle[k], fm.one);
        out.Field[80 + k] = Cell(measured, d.PavilionAngle[k], fm.one);
        const double twist = st.measurement.Twist_[k];
        out.Field[88 + k] = twist != 0 ? F(twist, fm.one) + "*" : NotMeasured;
    }
    // A statistic that no run filled shows NotMeasured in its three cells.
    const ProportionStatistics start{};
    auto stat = [&](int r, double mean, double min, double max, double startMin, double startMax) {
        if (Filled(min, max, mean, startMin, startMax))
            Stats3(out, r, F(mean, fm.one), F(min, fm.one), F(max, fm.one));
        else
            Stats3(out, r, NotMeasured, NotMeasured, NotMeasured);
    };
    const bool diameterExtremes = s.Dia_Min <= s.Dia_Max;
    Stats3(out, 0, D != 0 ? F(D / K, fm.dia) : NotMeasured,
           diameterExtremes ? F(s.Dia_Min / K, fm.dia) : NotMeasured,
           diameterExtremes ? F(s.Dia_Max / K, fm.dia) : NotMeasured);
    const QString th = std::isnan(totalHeight) ? NotMeasured : F(totalHeight, fm.one);
    Stats3(out, 1, th, th, th);
    if (Filled(s.Tbl_Min, s.Tbl_Max, s.Tbl_Mean, start.Tbl_Min, start.Tbl_Max) && !TableExtremesMeasured(s))
        Stats3(out, 2, F(s.Tbl_Mean, fm.one), NotMeasured, NotMeasured);
    else
        stat(2, s.Tbl_Mean, s.Tbl_Min, s.Tbl_Max, start.Tbl_Min, start.Tbl_Max);
    stat(3, s.Crn_Hgt_Mean, s.Crn_Hgt_Min, s.Crn_Hgt_Max, start.Crn_Hgt_Min, start.Crn_Hgt_Max);
    stat(4, s.Top_Mean, s.Top_Min, s.Top_Max, start.Top_Min, start.Top_Max);
    stat(5, s.Grd_Mean, s.Grd_Min, s.Grd_Max, start.Grd_Min, start.Grd_Max);
    Stats3(out, 7, per(s.Grd_Min_Mean, D), per(s.Grd_Min_Min, D), per(s.Grd_Min_Max, D));
    stat(8, s.Pav_Hgt_Mean, s.Pav_Hgt_Min, s.Pav_Hgt_Max, start.Pav_Hgt_Min, start.Pav_Hgt_Max);
    stat(9, s.Bot_Mean, s.Bot_Min, s.Bot_Max, start.Bot_Min, start.Bot_Max);
    // The twist extremes are never measured.
    out.Stat[30] = QStringLiteral("  --");
    out.Stat[31] = NotMeasured;
    out.Stat[32] = NotMeasured;

    // The total height row: per cent of its divisor and millimetres.
    const bool height = HeightMeasured(sm);
    out.Field[8] = height && heightDivisor != 0 ? F(100 * sm.UsableHeight / heightDivisor, fm.percent) + "%"
                                                : NotMeasured;
    out.Field[12] = height ? F(sm.UsableHeight / K, fm.mm) + " mm" : NotMeasured;

    out.Stat[33] = Cell(CuletOpeningMeasured(s), s.Tik_opn_Max, fm.one);
    const bool offCentre = OffCentreMeasured(d);
    out.Stat[34] = Cell(offCentre, s.Tik_out, fm.one);
    out.Stat[35] = Cell(offCentre, s.Tbl_out, fm.one);
    const double starUpper = sm.StarValue + sm.UpperValue;
    if (starUpper > 0) {
        out.Stat[36] = F(100 * sm.StarValue / starUpper, fm.one);
        out.Stat[37] = F(100 * sm.UpperValue / starUpper, fm.one);
    }
    out.Stat[38] = GirdleBreakText(st, girdleBreakSlot, fm.girdleBreak);
    out.Stat[39] = LengthWidthText(st, " 1 : ", fm.mm);
}

}  // namespace

FacetReportTexts FillEightFacetReport(const Station& st, bool fine) {
    const FacetFormats fm = FacetFormatSet(fine);
    const auto& s = st.measurement.Stats;
    const auto& sm = st.stonemodel;
    const double D = s.Dia_Mean;
    const double D0 = sm.Plans.Diameter[0];
    const double totalHeight =
        D0 != 0 && HeightMeasured(sm) ? s.MaxTotalHeight : std::numeric_limits<double>::quiet_NaN();
    FacetReportTexts out;
    CommonFacetCells(st, out, fm, D0, totalHeight, sm.PlanSlot);
    auto per = [&](double v) { return D != 0 ? F(100 * v / D, fm.one) : NotMeasured; };
    const auto& ghalf = st.measurement.Ghalf_;
    for (int k = 0; k < 8; ++k) out.Field[48 + k] = ghalf[k] != 0 ? per(ghalf[k]) : NotMeasured;
    if (GirdleHalvesMeasured(s))
        Stats3(out, 6, per(s.Ghalf_Mean), per(s.Ghalf_Min), per(s.Ghalf_Max));
    else
        Stats3(out, 6, NotMeasured, NotMeasured, NotMeasured);
    if (PrincessFacetReport(st)) {
        const auto& d = st.measurement.Directions;
        for (int k = 0; k < 8; ++k)
            out.Field[64 + k] = Cell(DirectionMeasured(d, k), sm.Plans.GirdleBreakSlope[k], fm.one);
        Stats3(out, 7, F(s.GirdleBreakSum, fm.one), F(s.GirdleBreakMin, fm.one), F(s.GirdleBreakMax, fm.one));
    }
    return out;
}

double SixteenFacetTotalHeight(const Station& st) {
    const double D = st.measurement.Stats.Dia_Mean;
    return D != 0 && HeightMeasured(st.stonemodel) ? st.stonemodel.UsableHeight * 100 / D
                                                   : std::numeric_limits<double>::quiet_NaN();
}

FacetReportTexts FillSixteenFacetReport(const Station& st, bool fine, double totalHeight) {
    const FacetFormats fm = FacetFormatSet(fine);
    const auto& s = st.measurement.Stats;
    const auto& d = st.measurement.Directions;
    const double K = st.definitions.PixelsPerMm;
    FacetReportTexts out;
    CommonFacetCells(st, out, fm, s.Dia_Mean, totalHeight, 0);
    for (int k = 0; k < 8; ++k) {
        const bool second = SecondDirectionMeasured(d, k);
        const double ghalf = st.measurement.Ghalf_[k];
        out.Field[48 + k] = Cell(ghalf != 0, ghalf, fm.one);
        out.Field[103 - k] = Cell(second, d.SecondDiameter[k] / K, fm.dia);
        out.Field[111 - k] = Cell(second, d.SecondCrownHeight[k], fm.one);
        out.Field[119 - k] = Cell(second, d.SecondCrownAngle[k], fm.one);
        out.Field[135 - k] = Cell(second, d.SecondPavilionAngle[k], fm.one);
    }
    const bool halves = GirdleHalvesMeasured(s);
    if (halves)
        Stats3(out, 6, F(s.Ghalf_Mean, fm.one), F(s.Ghalf_Min, fm.one), F(s.Ghalf_Max, fm.one));
    else
        Stats3(out, 6, NotMeasured, NotMeasured, NotMeasured);
    // The second-set statistics are not kept by the measuring runs.
    for (int c = 40; c <= 48; ++c) out.Stat[c] = NotMeasured;
    for (int c = 52; c <= 54; ++c) out.Stat[c] = NotMeasured;
    // "G-B-2nd": only its Max cell.
    out.Stat[51] = halves ? F(s.Ghalf_Max, fm.one) : NotMeasured;
    return out;
}

// ---- Side view ----

namespace {

std::array<QString, 18> SideViewCommon(const Station& st) {
    const auto& sm = st.stonemodel;
    const auto& sp = st.records.Particulars;
    const auto& fd = st.definitions.FileDefinition;
    const double K = st.definitions.PixelsPerMm;
    const double w = sm.Plans.Weight[sm.PlanSlot];
    std::array<QString, 18> L;
    // The plan's weight, as the other headers print it, only once a view or a run measured the
    // stone; the operator's own weight prints either way.
    const bool measured = StoneMeasured(st);
    L[0] = (measured ? "Wt= " + F(100 * w, u"00.0") : "Wt=" + NotMeasured) + " / " + F(100 * sm.UserWeight, u"00.0") +
           " Cents" + " = " + (measured && sm.UserWeight != 0 ? F(100 * w / sm.UserWeight, u"00.00") : NotMeasured) +
           " %";
    L[1] = fd.Company + "/" + fd.Operator;
    L[10] = CutText(st, sm.OverallCutClass) + "@" + sm.SizeText;
    L[11] = "Lot=" + sp.Lot;
    L[12] = "Sr.=" + sp.Serial;
    L[13] = "Sht=" + sp.Kapan.leftJustified(8, ' ', true);
    const double charni = Single(sm.CHARNI);
    L[14] = st.definitions.CurrentShapeName.left(10) + "[" + (charni >= 0 ? " " : "") +
            QString::number(charni, 'g', 7) + "]";
    L[15] = "Cl=" + num::GeneralText(sm.CL_value) + "Cl'=" + num::GeneralText(sm.CL1_value) +
            " Tl=" + num::GeneralText(sm.TL_value);
    L[16] = "  " + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) + " " +
            QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    L[17] = "Act=" + F(sm.UsableHeight / K, u"0.00") + "mm";
    return L;
}

}  // namespace

std::array<QString, 18> ShowFirstSideView(const Station& st) {
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const double K = st.definitions.PixelsPerMm;
    const double D0 = p.Diameter[0];
    const double PA0 = p.BottomAngle[0];
    const double tanPA = std::tan(PA0 * num::DegreeFactor);
    const double g = p.Girdle[0], ch = p.CrownHeight[0];
    const double depth = Single(p.TotalDepth[0]);
    const double table = Single(sm.TablePercent);
    const double TL = sm.TL_value;
    std::array<QString, 18> L = SideViewCommon(st);
    L[2] = "Tht=" + F(depth, u".0") + " % " + F(D0 * depth * 0.01 / K, u"0.00") + " mm";
    L[3] = "Pav=" + F(50 * tanPA, u".0") + " % " + F(D0 * 50 * tanPA * 0.01 / K, u"0.00") + " mm";
    L[4] = "Tbl=" + F(table, u".0") + " % " + F(D0 * table * 0.01 / K, u"0.00") + " mm";
    L[5] = "Dia=" + F(D0 / K, u".00") + " mm ";
    L[6] = "Bot=" + F(PA0, u".0") + QChar(0xB0);
    L[7] = "Top=" + F(Single(p.TopAngle[0]), u".0") + QChar(0xB0);
    L[8] = "Grd=" + F(g, u".0") + " % " + F(0.01 * D0 * g / K, u"0.00") + "[" +
           F(0.01 * (g + ch) * D0 / K + TL, u"0.00");
    const double crown = 0.01 * ch * D0 / K;
    L[9] = "Crn=" + F(ch, u".0") + " % " + F(crown, u"0.00") + "[" + F(crown + TL, u"0.00");
    return L;
}

std::array<QString, 18> ShowAverageSideView(const Station& st) {
    const auto& sm = st.stonemodel;
    const auto& s = st.measurement.Stats;
    const double K = st.definitions.PixelsPerMm;
    const double D = s.Dia_Mean;
    const double th = s.MaxTotalHeight;
    const double table = Single(sm.TablePercent);
    std::array<QString, 18> L = SideViewCommon(st);
    L[2] = "Tht=" + F(th, u".0") + " % " + F(D * th * 0.01 / K, u".00") + " mm";
    L[3] = "Pav=" + F(s.Pav_Hgt_Mean, u".0") + " % " + F(D * s.Pav_Hgt_Mean * 0.01 / K, u".00") + " mm";
    L[4] = "Tbl=" + F(table, u".0") + " % " + F(D * table * 0.01 / K, u".00") + " mm";
    L[5] = "Dia=" + F(D / K, u".00") + " mm ";
    L[6] = "Bot=" + F(s.Bot_Mean, u".0") + QChar(0xB0);
    L[7] = "Top=" + F(s.Top_Mean, u".0") + QChar(0xB0);
    L[8] = "Grd=" + F(s.Grd_Mean, u".0") + " % " + F(0.01 * D * s.Grd_Mean / K, u"0.00") + " mm";
    const double crown = 0.01 * s.Crn_Hgt_Mean * D / K;
    L[9] = "Crn=" + F(s.Crn_Hgt_Mean, u".0") + " % " + F(crown, u".00") + " mm[" +
           F(crown + sm.TL_value, u".00");
    L[17] = QString();  // keeps the first view's text
    return L;
}

// ---- Girdle plot ----

std::vector<QLineF> GirdlePlotLines(const Station& st) {
    const auto& g = st.stonemodel.Plans.Girdle;
    std::vector<QLineF> lines;
    for (const int side : {1, -1}) {
        const double base = side > 0 ? 50 : 130;
        QPointF last(159, base + side * 10 * (g[0] - 1.3));
        lines.emplace_back(QPointF(150, base + side * 10 * g[0]), last);
        for (int d = 0; d < 8; ++d) {
            const QPointF next(150 + 29 * (d + 1), base + side * 10 * (g[d] - 1.3));
            lines.emplace_back(last, next);
            last = next;
        }
    }
    return lines;
}

// ---- Four plans ----

FourPlansTexts FillFourPlans(const Station& st) {
    static const char* const shapes[] = {"BRILLIANT", "MARQUISE", "  PEAR",   "  OVAL",   "  HEART",
                                         "PRINCESS",  "BUGUETTE", "EMARALD ", "TRIANGLE", "RADIANT"};
    const auto& p = st.stonemodel.Plans;
    const double K = st.definitions.PixelsPerMm;
    FourPlansTexts out;
    out.Cell[0] = out.Cell[1] = QStringLiteral("Round");
    // No plan has a price: every price is taken as 0, so a tie goes to the later plan.
    double best = 0;
    for (int i = 0; i < 2; ++i) {
        const int type = p.ShapeType[i];
        if (type >= 1 && type <= 10) out.Cell[i] = shapes[type - 1];
        out.RowTitle[i] = "plan-" + QString::number(i + 1);
        out.Cell[4 + i] = p.PlanCutName[i];
        out.Cell[8 + i] = F(p.Diameter[i] / K, u"0.00");
        out.Cell[12 + i] = F(Single(p.TotalDepth[i]), u"0.0");
        out.Cell[16 + i] = F(p.Weight[i], u"0.00");
        const double price = 0;
        if (price >= best) {
            best = price;
            out.BestPlan = i;
        }
    }
    double weights = 0;
    for (int i = 0; i < PlanSlots; ++i) weights += p.Weight[i];
    out.Cell[24] = F(weights, u"0.00");
    out.Cell[25] = F(0, u"0.00");
    return out;
}
