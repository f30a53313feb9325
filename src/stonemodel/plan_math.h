#pragma once
// The stone model's computations as plain functions: weight estimate, size, charni and girdle
// classes, cut and symmetry grading. The services in stonemodel_services.h run them on the
// current plan of a Station.
#include <QString>
#include <array>
#include <cstdint>

#include "stonemodel/stonemodel_state.h"

namespace plan {

// Cube of the 1-carat reference diameter 6.47 mm.
constexpr double ReferenceDiameterCubed = 270.840023;

// ---- Weight ----

struct WeightInputs {
    int Shape = Shapes::Brilliant;
    double DiameterPx = 0;   // D
    double Ratio = 1;        // r, length / width
    float CrownAngle = 0;    // CA, degrees
    double BottomAngle = 0;  // BA: degrees, pavilion depth % for shapes 7..12
    double CrownHeight = 0;  // CH, %
    double Girdle = 0;       // G, %
    double Taper = 0;
    double Corner = 0;
    double PixelsPerMm = 100;  // K
    double WeightAdjust = 0;   // WA
    double B3 = 0, T3 = 0;     // emerald step values
};

// The figures of one estimate. Table and spread keep the values they hold when the estimate
// does not compute them (crown angle up to 1 degree or diameter up to 1 pixel; diameter 0).
struct WeightFigures {
    float TablePercent = 0;
    double TableWidthMm = 0;
    double RawWeight = 0;  // before rounding
    double Weight = 0;     // 3 decimals
    double Spread = 0;
    int16_t Deduct = 0;
};

void EstimateWeight(const WeightInputs& in, WeightFigures& out);
// Deduct class 0..4 of a spread.
int16_t DeductOf(double spread);

// ---- Size, charni and girdle classes ----

int SizeClassOf(double weight);
// Size text: the size name, or for 2 ct and more the whole carats (halves to even) + ".00".
QString SizeTextOf(double weight, int sizeClass, const std::array<QString, 13>& sizeNames);
float CharniOf(double diameterMm);
// Girdle thickness class of a girdle value (per cent) on a plan of the given weight.
int GirdleClassOf(double girdleValue, double weight);

// ---- Cut and symmetry grading ----

// The class tables in the form the grading reads them: per cut quantity (CutQuantity order) a
// column of limits L(0)..L(9), and per symmetry deviation (SymmetryQuantity order) rows 0..5.
struct GradingTables {
    std::array<double, 9> Rank{};
    std::array<std::array<double, 10>, CutQuantity::Count> Cut{};
    std::array<std::array<double, 6>, SymmetryQuantity::Count> Symmetry{};
};

struct CutGrade {
    std::array<int16_t, CutQuantity::Count> Code{};
    std::array<double, CutQuantity::Count> Rank{};
    int16_t OverallCode = CutCodes::StartUp;
    double OverallRank = 1;
    bool Ideal = false;
};

// Values of the cut grade, already rounded as graded, in CutQuantity order.
using CutValues = std::array<double, CutQuantity::Count>;

// True when crown angle, table, pavilion angle, total depth and girdle value all lie in the
// ideal window (minimum, maximum pairs in that order).
bool InIdealWindow(const std::array<double, 10>& window, double crownAngle, double table,
                   double pavilionAngle, double totalDepth, double girdle);
// Grades the values against the bands. previousRanks are the ranks an ideal plan keeps.
CutGrade GradeCut(const CutValues& values, bool ideal, const GradingTables& tables,
                  const std::array<double, CutQuantity::Count>& previousRanks);

struct SymmetryGrade {
    std::array<int16_t, SymmetryQuantity::Count> Code{};
    int16_t Overall = SymmetryNoBand;
};
// Deviations in SymmetryQuantity order, each already rounded to 1 decimal in single precision.
SymmetryGrade GradeSymmetry(const std::array<float, SymmetryQuantity::Count>& deviations,
                            const GradingTables& tables);

}  // namespace plan
