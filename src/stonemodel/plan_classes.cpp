// Size class of the weight, charni (sieve) value of the diameter, girdle thickness class.
// The band edges are decimal numbers; values are compared in whole units (thousandths of a carat,
// hundredths of a millimetre or of a per cent) so that a decimal input never falls between bands
// through binary noise.
#include <cmath>

#include "base/numeric.h"
#include "stonemodel/plan_math.h"

namespace plan {

namespace {

// x in whole units of 1/scale, rounded down (or up). x is first snapped to 1/10000 of a unit,
// which removes the binary noise of decimal inputs and of single-precision constants.
double FloorUnits(double x, double scale) { return num::Floor(num::Nearest(x * scale * 10000) / 10000); }
double CeilUnits(double x, double scale) { return -num::Floor(-num::Nearest(x * scale * 10000) / 10000); }

}  // namespace

int SizeClassOf(double weight) {
    // Lower edges of classes 1..12 in thousandths of a carat; from 2 ct on the class is 0.
    static constexpr int Edges[] = {80, 180, 230, 300, 380, 450, 500, 700, 900, 950, 1000, 1500, 2000};
    const double u = FloorUnits(weight, 1000);
    if (!(u >= Edges[0]) || u >= Edges[12]) return 0;
    int cls = 1;
    while (cls < 12 && u >= Edges[cls]) ++cls;
    return cls;
}

QString SizeTextOf(double weight, int sizeClass, const std::array<QString, 13>& sizeNames) {
    if (weight >= 2) return QString::number(static_cast<qlonglong>(num::Nearest(weight))) + ".00";
    if (sizeClass < 0 || sizeClass > 12) return QString();
    return sizeNames[sizeClass];
}

float CharniOf(double diameterMm) {
    // Bands open below and closed above, upper edges in hundredths of a millimetre.
    struct Band {
        int upper;
        float value;
    };
    static constexpr Band Small[] = {{90, 0.0f},  {100, 0.1f}, {110, 0.5f}, {115, 1.0f},
                                     {125, 2.0f}, {135, 3.0f}, {145, 4.0f}, {155, 5.0f},
                                     {170, 6.0f}, {190, 7.0f}, {200, 7.5f}};
    const double h = CeilUnits(diameterMm, 100);
    if (!std::isfinite(h)) return 0;
    for (const Band& b : Small)
        if (h <= b.upper) return b.value;
    if (h > 1710) return 0;
    // Above 2 + i/10 up to 2.1 + i/10: 8 + 5 x i/10.
    const int i = static_cast<int>(h - 201) / 10;
    return static_cast<float>(8 + 5.0 * i / 10);
}

int GirdleClassOf(double girdleValue, double weight) {
    const double w = FloorUnits(weight, 1000);
    double allowance = 0;
    if (w >= 300 && w < 700)
        allowance = static_cast<double>(0.2f);
    else if (w < 300)
        allowance = static_cast<double>(0.3f);
    // Lower edges of classes 1..7 in hundredths of a per cent.
    static constexpr int Edges[] = {10, 51, 121, 171, 296, 421, 570};
    const double u = FloorUnits(girdleValue + allowance, 100);
    if (!(u >= Edges[0])) return 0;
    int cls = 1;
    while (cls < 7 && u >= Edges[cls]) ++cls;
    return cls;
}

}  // namespace plan
