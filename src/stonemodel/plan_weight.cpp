// Table, carat weight, spread and deduct of a plan, one empirical formula per shape.
#include <cmath>

#include "base/numeric.h"
#include "stonemodel/plan_math.h"

namespace plan {

namespace {

using num::TanDeg;

// 1 + (CA - a) x b
double CrownFactor(double crownAngle, double a, double b) { return 1 + (crownAngle - a) * b; }

// Factors held in single precision.
constexpr double Single(float f) { return static_cast<double>(f); }

// Depth term of the marquise-type formulas: crown and girdle part plus the pavilion.
double FancyDepth(double dm, double ch, double girdleTerm, double ba) {
    // Heights are percentages of the width dm, and the result is in millimetres. With dm 6, ch
    // 14.4, girdle term 1 and 41 degrees it is 0.84 + 2.71 = 3.56.
    return dm * (0.81 * ch + 2.4 * girdleTerm) / 100 + 1.04 * dm * TanDeg(ba) / 2;
}

// Shared by baguette and radiant: girdle part and the cubic depth part.
double StepCutBase(double dm, double r, double girdleTerm, double ba, double ch) {
    // The caller decides whether the girdle term is reduced by the allowance. ba enters as a plain
    // number, not through a tangent, and the terms with r - 1 vanish for a square stone.
    return 0.00176 * dm * dm * r * girdleTerm +
           dm * dm * dm *
               (0.00006961 * ba + 0.0000991 * ba * (r - 1) + 0.000124873 * ch + 0.00015 * ch * (r - 1));
}

// BottomAngle is a depth percentage here, added directly to crown height and girdle. The factor f
// is 1 when girdle is 2, table 55, taper 22.5, ratio 1.5, B3 50 and T3 40; each departure shifts
// it linearly.
double EmeraldWeight(const WeightInputs& in, double dm, float tablePercent) {
    const double r = in.Ratio, wa = in.WeightAdjust;
    const double length = r * dm;
    const double depth = dm * (in.CrownHeight + in.Girdle + in.BottomAngle) / 100;
    const double f = 1 + 0.02 * (in.Girdle - 2) + 0.005 * (static_cast<double>(tablePercent) - 55) -
                     0.003 * (in.Taper - 22.5) + 0.178 * (r - 1.5) + 0.0136 * (in.B3 - 50) +
                     0.0034 * (in.T3 - 40);
    return 0.008374 * depth * dm * length * f * (1 - wa / 1000);
}

// dm is in millimetres. The table figures in t must already belong to this plan, since the
// brilliant and emerald formulas read them.
double ShapeWeight(const WeightInputs& in, double dm, const WeightFigures& t) {
    const double r = in.Ratio, ca = static_cast<double>(in.CrownAngle), ba = in.BottomAngle;
    const double ch = in.CrownHeight, g = in.Girdle, wa = in.WeightAdjust;
    const double dm2 = dm * dm, dm3 = dm2 * dm;
    switch (in.Shape) {
    case Shapes::Brilliant: {
        // Pavilion as a cone, girdle as a cylinder (hence 3 x gm) and crown as a truncated cone
        // share one factor. With dm 6, 41 degrees, crown 14.4, girdle 3.5, adjustment 130 and a
        // 3.44 mm table the weight is about 0.810.
        const double p = dm * TanDeg(ba) / 2;
        const double c = dm * ch / 100;
        const double gm = dm * (g - wa / 100) / 100;
        const double tw = t.TableWidthMm;
        return 0.004843 * (dm2 * (c + p + 3 * gm) + c * tw * tw + c * tw * dm);
    }
    case Shapes::Marquise: {
        const double k = r < 1.5 ? Single(0.0059f) : r < 2.1 ? Single(0.0058f) : Single(0.0056f);
        // From 2 up to 2.1 the ratio is held at 1.999 and the growth is applied separately: 2.05
        // gives a factor of 1.007.
        const bool longTail = r >= 2 && r < 2.1;
        const double rr = longTail ? 1.999 : r;
        const double h = FancyDepth(dm, ch, g - 3 * wa / 100, ba);
        double w = k * rr * dm2 * h * CrownFactor(ca, 34.5, 0.007);
        if (longTail) w *= 1 + 0.14 * (r - 2);
        return w;
    }
    case Shapes::Pear: {
        const double k = r < 1.2 ? Single(0.0061f) : r < 1.6 ? Single(0.0059f) : Single(0.0057f);
        // Same scheme as the marquise in another band: a ratio of 1.55 counts as 1.499 times
        // 1.0155.
        const bool longTail = r >= 1.5 && r < 1.6;
        const double rr = longTail ? 1.499 : r;
        const double h = FancyDepth(dm, ch, g - 2 * wa / 100, ba);
        double w = k * rr * dm2 * h * CrownFactor(ca, 34.5, 0.007);
        if (longTail) w *= 1 + 0.31 * (r - 1.5);
        return w;
    }
    case Shapes::Oval: {
        const double h = FancyDepth(dm, ch, g - 2 * wa / 100, ba);
        // The mean of length and width stands for the diameter: ratio 1.4 and width 6 give 7.2.
        const double mean = (r + 1) * dm / 2;
        return Single(0.006f) * mean * mean * h * CrownFactor(ca, 34.5, 0.007);
    }
    case Shapes::Heart: {
        const double h = FancyDepth(dm, ch, g - 2 * wa / 100, ba);
        // The ratio does not multiply the area here; 1.1 adds only 3.1 percent.
        return Single(0.0058f) * dm2 * h * CrownFactor(ca, 34.5, 0.007) * (1 + 0.31 * (r - 1));
    }
    case Shapes::Princess: {
        const double h =
            dm * (0.81 * ch + 2.4 * (g - 2 * wa / 100)) / 100 + 1.04 * dm * std::sqrt(2.0) * TanDeg(ba) / 2;
        return Single(0.0073f) * r * dm2 * h * CrownFactor(ca, 18, 0.007) * (1 + 0.005 * (in.Taper - 58)) *
               (1 - wa / 1000);
    }
    case Shapes::Baguette: {
        const double w0 = StepCutBase(dm, r, g, ba, ch);
        // A taper of 100 leaves the weight unchanged, and 90 takes 5 percent off.
        return w0 * (1 - 0.005 * (100 - in.Taper)) / 1.105 * CrownFactor(ca, 30, 0.007) * (1 - wa / 1000);
    }
    case Shapes::Emerald: return EmeraldWeight(in, dm, t.TablePercent);
    case Shapes::Triangle:
        return 0.00005974 * r * dm3 * (ba + ch + g - wa / 100) * CrownFactor(ca, 34, 0.007) * (1 - wa / 1000);
    case Shapes::Radiant: {
        const double w0 = StepCutBase(dm, r, g - wa / 100, ba, ch);
        // The corner loss grows steeply: corner 10 costs 0.6 percent, corner 20 about 3.4. A
        // negative corner makes the power not a number, which EstimateWeight turns into weight 0.
        return w0 * CrownFactor(ca, 30, 0.007) / 1.125 * (1 - std::pow(0.1 * in.Corner, 2.5) / 165) *
               (1 + 0.005 * (in.Taper - 58)) * (1 - wa / 1000);
    }
    case Shapes::Trilliant:
        return 0.000094 * r * dm3 * (ba + ch + g - wa / 100) * (1 + 0.0025 * (ba - 45.3)) *
               CrownFactor(ca, 31, 0.0028) * (1 - wa / 1000);
    case Shapes::SquareRadiant: return EmeraldWeight(in, dm, t.TablePercent) * 0.96;
    default: return 0;
    }
}

}  // namespace

// The sign does not matter: -12 and 12 both give class 2. Limits belong to the higher class, and a
// spread that is not a number falls through to 0.
int16_t DeductOf(double spread) {
    const double a = std::fabs(spread);
    if (a >= 20) return 4;
    if (a >= 15) return 3;
    if (a >= 10) return 2;
    if (a >= 5) return 1;
    return 0;
}

// Works in a fixed order, table, weight, spread, because each step reads the one before. out
// carries values in as well: what cannot be computed keeps what the caller put there.
void EstimateWeight(const WeightInputs& in, WeightFigures& out) {
    const double d = in.DiameterPx, k = in.PixelsPerMm, ch = in.CrownHeight;
    const double ca = static_cast<double>(in.CrownAngle);

    // The table.
    if (ca > 1 && d > 1) {
        const double crownRun = 2 * d * ch / 100 / TanDeg(ca);
        double percent = 100 - 2 * ch / TanDeg(ca);
        double widthMm = (d - crownRun) / k;
        if (in.Shape == Shapes::Princess) {
            // The princess table percentage is taken over the diagonal, q times the width, while
            // its width in millimetres uses the crown angle plus 12 degrees.
            const double q = std::sqrt(in.Ratio * in.Ratio + 1);
            percent = (q * d - crownRun) * 100 / (q * d);
            widthMm = (d - 2 * d * ch / 100 / TanDeg(ca + 12)) / k;
        }
        out.TablePercent = static_cast<float>(percent);
        out.TableWidthMm = widthMm;
    }
    if (in.Shape == Shapes::Triangle) {
        // This replaces the general percentage but not TableWidthMm. Crown height 14.4 at 34
        // degrees gives 86.6 - 64.0 = 22.6. It also runs when the guard above failed, so a crown
        // angle of 0 is caught by the finite test.
        const double percent = 86.6 - 3 * ch / TanDeg(ca);
        if (std::isfinite(percent)) out.TablePercent = static_cast<float>(percent);
    }

    // The weight, kept to 3 decimals.
    const double dm = d / k;
    double w = ShapeWeight(in, dm, out);
    if (!std::isfinite(w)) w = 0;
    out.RawWeight = w;
    // Formatting and reading back makes the stored weight exactly the three-decimal figure, and
    // the spread below is computed from that, not from RawWeight.
    out.Weight = num::ReadNumber(num::Format(w, u"0.000"));

    // Spread against the 1-carat reference, and the deduct class.
    if (d != 0) out.Spread = (1 - out.Weight * ReferenceDiameterCubed / (dm * dm * dm)) * 100;
    out.Deduct = DeductOf(out.Spread);
}

}  // namespace plan
