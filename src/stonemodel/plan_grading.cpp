// Cut grade against the cut-class bands and the ideal window; symmetry grade of the measured
// deviations.
#include <cmath>

#include "base/numeric.h"
#include "stonemodel/plan_math.h"

namespace plan {

namespace {

// Values and limits are decimals typed or measured to a few places, some held in single
// precision: compare them at 1/10000 so that a value exactly on a limit counts as on it.
// Infinite and undefined values stay so and lie in no band.
double Snap(double x) { return num::Nearest(x * 10000); }

bool Within(double low, double v, double high) {
    const double s = Snap(v);
    return Snap(low) <= s && s <= Snap(high);
}

// Order in which the overall class takes the parameters; among equal ranks the later wins.
constexpr int OverallOrder[CutQuantity::Count] = {CutQuantity::PavilionAngle, CutQuantity::CrownAngle,
                                                  CutQuantity::Girdle,        CutQuantity::Table,
                                                  CutQuantity::TotalDepth,    CutQuantity::PavilionDepth,
                                                  CutQuantity::CrownHeight,   CutQuantity::LengthWidth};

}  // namespace

bool InIdealWindow(const std::array<double, 10>& w, double crownAngle, double table, double pavilionAngle,
                   double totalDepth, double girdle) {
    return Within(w[0], crownAngle, w[1]) && Within(w[2], table, w[3]) && Within(w[4], pavilionAngle, w[5]) &&
           Within(w[6], totalDepth, w[7]) && Within(w[8], girdle, w[9]);
}

CutGrade GradeCut(const CutValues& values, bool ideal, const GradingTables& tables,
                  const std::array<double, CutQuantity::Count>& previousRanks) {
    CutGrade g;
    g.OverallCode = CutCodes::StartUp;
    g.OverallRank = 1;
    if (ideal) {
        g.Ideal = true;
        g.Code.fill(CutCodes::Ideal);
        g.OverallCode = CutCodes::Ideal;
        g.Rank = previousRanks;
        return g;
    }

    // Bands: class row i - 1 to i; the table's column runs downwards. A later band replaces an
    // earlier one where bands overlap.
    g.Code.fill(CutCodes::OutOfBand);
    g.Rank.fill(0);
    std::array<bool, CutQuantity::Count> inBand{};
    for (int i = 1; i <= 9; ++i) {
        for (int q = 0; q < CutQuantity::Count; ++q) {
            const auto& l = tables.Cut[q];
            const double v = Snap(values[q]);
            const bool hit = q == CutQuantity::Table ? Snap(l[i]) <= v && v < Snap(l[i - 1])
                                                     : Snap(l[i - 1]) <= v && v < Snap(l[i]);
            if (!hit) continue;
            inBand[q] = true;
            g.Code[q] = static_cast<int16_t>(i);
            g.Rank[q] = tables.Rank[i - 1];
            g.OverallRank = tables.Rank[i - 1];
        }
    }

    // Overall: the class of the highest-ranked parameter, the later one among equals. A parameter
    // outside every band shows no class and takes no part; with none in a band there is none.
    bool anyInBand = false;
    for (int q : OverallOrder) {
        if (!inBand[q]) continue;
        anyInBand = true;
        if (g.Rank[q] >= g.OverallRank) {
            g.OverallRank = g.Rank[q];
            g.OverallCode = g.Code[q];
        }
    }
    if (!anyInBand) g.OverallCode = CutCodes::OutOfBand;
    return g;
}

SymmetryGrade GradeSymmetry(const std::array<float, SymmetryQuantity::Count>& deviations,
                            const GradingTables& tables) {
    SymmetryGrade s;
    s.Code.fill(SymmetryNoBand);
    for (int i = 1; i <= 5; ++i) {
        for (int q = 0; q < SymmetryQuantity::Count; ++q) {
            const auto& col = tables.Symmetry[q];
            if (Within(col[i], static_cast<double>(deviations[q]), col[i - 1]))
                s.Code[q] = static_cast<int16_t>(i);
        }
    }
    s.Overall = SymmetryNoBand;
    for (int16_t c : s.Code)
        if (c < s.Overall) s.Overall = c;
    return s;
}

}  // namespace plan
