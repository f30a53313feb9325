// Weight, classes and grading of the current plan of a station.
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/plan_math.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// Sets the closing rows the grading adds to the shape's tables and returns them in the form the
// grading reads.
plan::GradingTables PrepareGradingTables(DefinitionsState& d) {
    // d is the station's own definitions state, so the closing rows are written into the live
    // tables and stay there; a repeated call writes the same values again.
    CutClassColumns& c = d.CutClassTable;
    for (auto* col :
         {&c.PavilionAngle, &c.CrownAngle, &c.TotalHeight, &c.Girdle, &c.PavilionHeight, &c.CrownHeight})
        (*col)[9] = 99.99;
    c.LWRatio[9] = 99.99f;
    // The table column closes with 0, where the other cut columns close with 99.99.
    c.Table[9] = 0;
    SymmetryColumns& s = d.SymmetryClassTable;
    for (auto* col : {&s.Diameter, &s.PavilionAngle, &s.CrownAngle, &s.CrownHeight, &s.TotalHeight, &s.Table,
                      &s.Girdle, &s.Tkout, &s.Tkopn, &s.PavilionHeight})
        (*col)[5] = -20;
    s.TableOffCentre[5] = -20;

    plan::GradingTables t;
    t.Rank = c.Rank;
    t.Cut[CutQuantity::PavilionAngle] = c.PavilionAngle;
    t.Cut[CutQuantity::CrownAngle] = c.CrownAngle;
    t.Cut[CutQuantity::Table] = c.Table;
    t.Cut[CutQuantity::TotalDepth] = c.TotalHeight;
    t.Cut[CutQuantity::PavilionDepth] = c.PavilionHeight;
    t.Cut[CutQuantity::CrownHeight] = c.CrownHeight;
    t.Cut[CutQuantity::Girdle] = c.Girdle;
    // The ratio column is single precision and is widened entry by entry, so its closing row
    // arrives as the double nearest to 99.99f, about 99.989998, not as 99.99.
    for (int i = 0; i < 10; ++i) t.Cut[CutQuantity::LengthWidth][i] = static_cast<double>(c.LWRatio[i]);

    // A symmetry column has eight entries but the grading takes six: rows 0 to 4 as loaded and row
    // 5, the closing row set above. Entries 6 and 7 are left out.
    auto rows = [](const std::array<double, 8>& col) {
        std::array<double, 6> r{};
        for (int i = 0; i < 6; ++i) r[i] = col[i];
        return r;
    };
    t.Symmetry[SymmetryQuantity::Diameter] = rows(s.Diameter);
    t.Symmetry[SymmetryQuantity::PavilionAngle] = rows(s.PavilionAngle);
    t.Symmetry[SymmetryQuantity::CrownAngle] = rows(s.CrownAngle);
    t.Symmetry[SymmetryQuantity::CrownHeight] = rows(s.CrownHeight);
    t.Symmetry[SymmetryQuantity::Table] = rows(s.Table);
    t.Symmetry[SymmetryQuantity::Girdle] = rows(s.Girdle);
    t.Symmetry[SymmetryQuantity::Tkout] = rows(s.Tkout);
    t.Symmetry[SymmetryQuantity::Tkopn] = rows(s.Tkopn);
    for (int i = 0; i < 6; ++i)
        t.Symmetry[SymmetryQuantity::TableOffCentre][i] = static_cast<double>(s.TableOffCentre[i]);
    t.Symmetry[SymmetryQuantity::PavilionDepth] = rows(s.PavilionHeight);
    return t;
}

// Rounds in double precision first and narrows afterwards, so that the grading compares rounded
// figures.
float Deviation(double x) { return static_cast<float>(num::RoundTo(x, 1)); }

}  // namespace

void FindRIR_1(Station& st) { st.stonemodel.StarValue = 50; }

// Collects the current slot's proportions and the station-wide settings, lets plan::EstimateWeight
// do the arithmetic and stores the results. The size and girdle classes below read the weight
// stored here, so this has to run before them when a proportion changes.
void EstimatePlanWeight(Station& st) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    plan::WeightInputs in;
    in.Shape = p.ShapeType[k];
    in.DiameterPx = p.Diameter[k];
    in.Ratio = p.AspectRatio[k];
    in.CrownAngle = p.TopAngle[k];
    in.BottomAngle = p.BottomAngle[k];
    in.CrownHeight = p.CrownHeight[k];
    in.Girdle = p.Girdle[k];
    in.Taper = p.TaperAngle[k];
    in.Corner = p.Corner[k];
    in.PixelsPerMm = st.definitions.PixelsPerMm;
    in.WeightAdjust = sm.CurrentWeightAdjust;
    in.B3 = sm.EmeraldParameters.B3;
    in.T3 = sm.EmeraldParameters.T3;

    // The figures start from the station's present values because EstimateWeight leaves some of
    // them alone: the table when the crown angle or the pixel diameter is 1 or less, the spread
    // when the diameter is 0. Without this start the copy back would replace them with blanks.
    plan::WeightFigures f;
    f.TablePercent = sm.TablePercent;
    f.TableWidthMm = sm.TableWidthMm;
    f.Spread = sm.Spread;
    plan::EstimateWeight(in, f);
    sm.TablePercent = f.TablePercent;
    sm.TableWidthMm = f.TableWidthMm;
    p.Table[k] = f.TablePercent;
    p.Weight[k] = f.Weight;
    sm.Spread = f.Spread;
    sm.Deduct = f.Deduct;
    // Tests the unrounded weight: 0.0003 is stored as 0.000 but still sets the star value. A shape
    // without a formula gives 0 and leaves it.
    if (f.RawWeight != 0) FindRIR_1(st);
}

// Works from the stored weight, so EstimatePlanWeight must have run for the current proportions.
void WeightClass(Station& st) {
    auto& sm = st.stonemodel;
    sm.SizeClass = plan::SizeClassOf(sm.Plans.Weight[sm.PlanSlot]);
    FindCharni(st);
}

void FindCharni(Station& st) {
    auto& sm = st.stonemodel;
    // The plan's diameter is in pixels and the class goes by millimetres: 480 pixels at 80 per mm
    // are taken as 6.
    sm.CHARNI = plan::CharniOf(sm.Plans.Diameter[sm.PlanSlot] / st.definitions.PixelsPerMm);
}

void GradeGirdleThickness(Station& st, double girdleValue) {
    auto& sm = st.stonemodel;
    sm.GirdleClass = plan::GirdleClassOf(girdleValue, sm.Plans.Weight[sm.PlanSlot]);
}

// Combines the stored weight with the stored size class; call WeightClass after a weight change,
// or the text pairs the new weight with the old class.
QString CurrentSizeText(const Station& st) {
    const auto& sm = st.stonemodel;
    return plan::SizeTextOf(sm.Plans.Weight[sm.PlanSlot], sm.SizeClass, st.core.SizeNames);
}

// Chooses the values to grade, rounds some of them, and grades cut and symmetry from one set of
// tables. It is not repeatable right after a run: the first call uses up RunGradingFlag, and the
// next one grades by the settings again.
void GradeCutAndSymmetry(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const auto& stats = st.measurement.Stats;
    auto& m = sm.Measured;
    const plan::GradingTables tables = PrepareGradingTables(st.definitions);

    // Graded values: planned or measured as the settings choose.
    const int shape = p.ShapeType[k];
    const double diameter = p.Diameter[k];
    const double bottom = p.BottomAngle[k];
    double t = Setting(st, GeneralSlot::GradeMeasuredHeight) == 0 ? static_cast<double>(p.TotalDepth[k])
                                                                  : 100 * sm.UsableHeight / diameter;
    double table = Setting(st, GeneralSlot::GradeMaximumTable) == 0 ? static_cast<double>(sm.TablePercent)
                                                                    : stats.Tbl_Max;
    // The pavilion depth has three sources. Measured, it is what the height leaves: 62 - 14.4 -
    // 3.5 = 44.1. From Baguette to SquareRadiant BottomAngle already holds a depth in percent, and
    // the range test relies on the order of the shape codes. Otherwise it follows from the angle:
    // 41 degrees give 50 x tan 41 = 43.5, times the root of 2 for a princess.
    double pavDepth;
    if (Setting(st, GeneralSlot::GradeMeasuredPavilion) != 0)
        pavDepth = t - p.CrownHeight[k] - p.Girdle[k];
    else if (shape >= Shapes::Baguette && shape <= Shapes::SquareRadiant)
        pavDepth = bottom;
    else
        pavDepth =
            50 * std::tan(bottom * num::DegreeFactor) * (shape == Shapes::Princess ? std::sqrt(2.0) : 1);
    // The allowance is kept in hundredths of a percent: 130 takes 1.3 off, so a girdle of 3.5 is
    // graded as 2.2.
    double g = p.Girdle[k] - sm.CurrentGirdleAllowance / 100;
    double e = stats.Grd_Max - stats.Grd_Min;

    // Right after an 8-view run the run's own height (and girdle minima) are graded once.
    if (sm.RunGradingFlag == 1 || sm.RunGradingFlag == 2) {
        t = 100 * sm.UsableHeight / m.DiaMean;
        // Flag 1 replaces height and girdle, flag 2 the height alone.
        if (sm.RunGradingFlag == 1) g = m.GirdleMinimaMean;
        sm.RunGradingFlag = 0;
    }
    // Rounding comes before the ideal window and the cut grading, so both judge the same height,
    // girdle and table.
    t = num::RoundTo(t, 1);
    g = num::RoundTo(g, 1);
    e = num::RoundTo(e, 1);
    table = num::RoundTo(table, 1);

    const double crown = static_cast<double>(p.TopAngle[k]);
    const bool ideal = plan::InIdealWindow(st.core.IdealWindow, crown, table, bottom, t, g);
    plan::CutValues v{};
    v[CutQuantity::PavilionAngle] = bottom;
    v[CutQuantity::CrownAngle] = crown;
    v[CutQuantity::Table] = table;
    v[CutQuantity::TotalDepth] = t;
    v[CutQuantity::PavilionDepth] = pavDepth;
    v[CutQuantity::CrownHeight] = p.CrownHeight[k];
    v[CutQuantity::Girdle] = g;
    v[CutQuantity::LengthWidth] = p.AspectRatio[k];
    // ClassRank goes in with its previous value and is overwritten only after the call; keep that
    // order.
    const plan::CutGrade cut = plan::GradeCut(v, ideal, tables, sm.ClassRank);
    sm.CutClass = cut.Code;
    sm.ClassRank = cut.Rank;
    sm.OverallCutClass = cut.OverallCode;
    sm.OverallClassRank = cut.OverallRank;

    // Symmetry of the measured deviations.
    if (m.DiaMean == 0) m.DiaMean = 100;
    std::array<float, SymmetryQuantity::Count> dev{};
    // The diameter deviation is a percentage of the mean: 6.05 and 5.95 about a mean of 6 give
    // 1.67 before rounding. With the substitute mean of 100 it equals the plain difference.
    dev[SymmetryQuantity::Diameter] = Deviation(100 * (m.DiaMax - m.DiaMin) / m.DiaMean);
    dev[SymmetryQuantity::PavilionAngle] = Deviation(stats.Bot_Max - stats.Bot_Min);
    dev[SymmetryQuantity::CrownAngle] = Deviation(stats.Top_Max - stats.Top_Min);
    dev[SymmetryQuantity::CrownHeight] = Deviation(stats.Crn_Hgt_Max - stats.Crn_Hgt_Min);
    dev[SymmetryQuantity::Table] = Deviation(stats.Tbl_Max - stats.Tbl_Min);
    dev[SymmetryQuantity::Girdle] = Deviation(e);
    dev[SymmetryQuantity::Tkout] = Deviation(m.Tkout);
    dev[SymmetryQuantity::Tkopn] = Deviation(m.Tkopn);
    dev[SymmetryQuantity::TableOffCentre] = Deviation(m.TblOut);
    dev[SymmetryQuantity::PavilionDepth] = Deviation(stats.Pav_Hgt_Max - stats.Pav_Hgt_Min);
    const plan::SymmetryGrade sym = plan::GradeSymmetry(dev, tables);
    sm.SymmetryClass = sym.Code;
    sm.OverallSymmetryClass = sym.Overall;
}
