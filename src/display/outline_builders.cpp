// The outline builders: the current plan's side profile as points of OutlinePoints.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "display/overlay2d.h"

namespace {

using namespace deg;

// Half the diagonal of a unit square. Times a side D it gives the centre-to-corner distance: D =
// 200 gives 141.4, which at 45 degrees is 100 across and 100 up.
constexpr double HalfSquareDiagonal = 0.707106781;

bool Finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace

// Points lie flat as x, y pairs, so point 3 is elements 6 and 7. k is not range-checked;
// StepCutOutline goes up to point 20, which needs 42 elements.
QPointF OutlinePoint(const Station& st, int k) {
    const auto& o = st.measurement.OutlinePoints;
    return {o[2 * k], o[2 * k + 1]};
}

// A point with a NaN or infinite coordinate is dropped whole, so the slot keeps the point it held
// before. The builders rely on this for values that divide by zero.
void SetOutlinePoint(Station& st, int k, QPointF p) {
    if (!Finite(p)) return;
    auto& o = st.measurement.OutlinePoints;
    o[2 * k] = p.x();
    o[2 * k + 1] = p.y();
}

// f is in degrees, counterclockwise on the screen: y grows downward, hence the minus, and f = 90
// lies r pixels above the centre. The centre is read from the plan on each call, so a borrowed
// position shifts the points that follow.
QPointF PlanPolar(const Station& st, double f, double r) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    return {p.Obj_Pos_x_Top[k] + r * Cos(f), p.Obj_Pos_y[k] - r * Sin(f)};
}

// Returns radians and also stores them in OutlineTilt, which FancyOutline reads instead of
// computing its own. Callers here divide by Deg to get degrees.
double ComputeOutlineTilt(Station& st) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double rz = p.Obj_Rot_z[k], ry = p.Obj_Rot_y[k];
    // The plan's turn foreshortens the tilt: rz = 30 with ry = 60 gives s = 0.25, about 14.5
    // degrees, while TiltWithoutTurn keeps the full 30.
    const double s = st.display.TiltWithoutTurn == 1 ? Sin(rz) : Cos(ry) * Sin(rz);
    double tilt;
    if (s == 1) {
        tilt = M_PI / 2;
    } else if (s == -1) {
        tilt = -M_PI / 2;
    } else {
        // Arcsine written as an arctangent; the two branches above take s = 1 and s = -1, where
        // the root would be a zero divisor.
        tilt = std::atan(s / std::sqrt(1 - s * s));
        // The arcsine covers just -90 to 90 degrees, so steeper turns are mirrored: rz = 150 with
        // ry = 0 gives 30, then 180 - 30 = 150.
        if (rz > 90 || rz < -90) tilt = M_PI - tilt;
    }
    st.display.OutlineTilt = tilt;
    return tilt;
}

// Works out girdle and table corners as an angle and a radius from the plan's centre, then turns
// them by the tilt. Girdle and crown height are percentages of the diameter. At zero tilt the
// pavilion points up the screen and the crown lies below the girdle line.
void RoundOutline(Station& st) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double T0 = ComputeOutlineTilt(st) / Deg;
    const double D = p.Diameter[k], W = p.AspectRatio[k], PA = p.BottomAngle[k], CA = p.TopAngle[k];
    const double CH = p.CrownHeight[k], G = p.Girdle[k], rz = p.Obj_Rot_z[k], ry = p.Obj_Rot_y[k];

    const double P = D / 2 * Tan(PA);
    // The girdle's height D * G / 100 over the half diameter D / 2 reduces to G / 50: G = 5 gives
    // 5.7 degrees.
    const double g = AtanDeg(G / 50);
    const double Rg = D / 2 / Cos(g);
    const double C = D * CH / 100;
    // The crown's horizontal run; without a crown angle it is 0 and the table is as wide as the
    // girdle. With D = 200, CH = 15, CA = 45 and G = 5: C = 30, u = 30, h = 70, v = 40, so the
    // corner is about 80.6 pixels out at 29.7 degrees.
    const double u = CA != 0 ? C / Tan(CA) : 0;
    const double h = D / 2 - u;
    const double v = C + D * G / 100;
    const double Rt = std::sqrt(v * v + h * h);
    const double t = h != 0 ? AtanDeg(v / h) : 0;

    // Point 7 repeats point 0, so the run from 0 to 7 closes on itself.
    SetOutlinePoint(st, 0, PlanPolar(st, T0 + 180, D / 2));
    const QPointF centre = PlanPolar(st, 0, 0);
    // The culet is not placed with PlanPolar because the turn ry shortens its horizontal offset
    // and leaves the vertical one alone.
    SetOutlinePoint(st, 1, {centre.x() + P * Cos(ry) * Cos(rz + 90), centre.y() - P * Sin(rz + 90)});
    SetOutlinePoint(st, 2, PlanPolar(st, T0, D / 2));
    SetOutlinePoint(st, 3, PlanPolar(st, T0 - g, Rg));
    SetOutlinePoint(st, 4, PlanPolar(st, T0 - t, Rt));
    SetOutlinePoint(st, 5, PlanPolar(st, T0 + 180 + t, Rt));
    SetOutlinePoint(st, 6, PlanPolar(st, T0 + 180 + g, Rg));
    SetOutlinePoint(st, 7, PlanPolar(st, T0 + 180, D / 2));
    SetOutlinePoint(st, 8, PlanPolar(st, T0 + 135, HalfSquareDiagonal * D));
    SetOutlinePoint(st, 9, PlanPolar(st, T0 + 225, HalfSquareDiagonal * D));
    SetOutlinePoint(st, 10, PlanPolar(st, T0 + 45, HalfSquareDiagonal * D));
    SetOutlinePoint(st, 11, PlanPolar(st, T0 + 315, HalfSquareDiagonal * D));
    // Points 12 to 15 follow the turn ry instead of the tilt: the ends of the two axes, W * D and
    // D long.
    SetOutlinePoint(st, 12, PlanPolar(st, ry + 90, W * D / 2));
    SetOutlinePoint(st, 13, PlanPolar(st, ry + 270, W * D / 2));
    SetOutlinePoint(st, 14, PlanPolar(st, ry + 180, D / 2));
    SetOutlinePoint(st, 15, PlanPolar(st, ry, D / 2));

    // Without a crown angle, or with a width that is not finite, the former TableWidthMm stays.
    // FancyOutline takes its table from that value.
    if (CA != 0) {
        const double width = (D - 2 * C / Tan(CA)) / st.definitions.PixelsPerMm;
        if (std::isfinite(width)) st.stonemodel.TableWidthMm = width;
    }
}

// Builds the profile from an apparent plan that widens as the view turns to the diagonal. The
// plan's fields are changed during the call and put back by the guard, so the original values are
// copied into locals first.
void PrincessOutline(Station& st) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double D = p.Diameter[k], G = p.Girdle[k], CH = p.CrownHeight[k], T = p.TaperAngle[k];
    const double CA = p.TopAngle[k], PA = p.BottomAngle[k], rz = p.Obj_Rot_z[k], ry = p.Obj_Rot_y[k];

    // Step 1: how far the view has turned toward the square's diagonal.
    double u = 0;
    // Folds the turn so that sin(u) is 0 face-on and 1 on a diagonal: ry = 45, 135, -45 and -135
    // all give u = 90, while ry = 90 gives 180. A turn outside these ranges leaves u at 0.
    if (ry > 0 && ry <= 90)
        u = 2 * ry;
    else if (ry > 90 && ry <= 180)
        u = 360 - 2 * ry;
    else if (ry > -90 && ry <= 0)
        u = 180 + 2 * ry;
    else if (ry > -180 && ry <= -90)
        u = 2 * ry + 360;
    const double sinU = Sin(u);

    // Step 2: the apparent plan, for the duration of the call.
    PlanBorrow borrow(st);
    if (ry != 0) {
        // The fields are handed to the guard before they are overwritten; a further field changed
        // below needs its own Keep, or the change would outlive the call.
        borrow.Keep(&PlanParameters::Diameter);
        borrow.Keep(&PlanParameters::Girdle);
        borrow.Keep(&PlanParameters::CrownHeight);
        borrow.Keep(&PlanParameters::TopAngle);
        borrow.Keep(&PlanParameters::TaperAngle);
        // On the diagonal the width grows by the root of 2, from 200 to 282.8. Girdle and crown
        // percentages shrink by the same ratio, so their heights in pixels stay: 4% of 200 and
        // 2.83% of 282.8 are both 8.
        p.Diameter[k] = D * (1 + (std::sqrt(2.0) - 1) * sinU);
        p.Girdle[k] = G * D / p.Diameter[k];
        p.CrownHeight[k] = CH * D / p.Diameter[k];
        p.TopAngle[k] = static_cast<float>(CA - 12 * sinU);
        p.TaperAngle[k] = T + sinU * (T - PA);
    }
    const double D1 = p.Diameter[k], G1 = p.Girdle[k], CH1 = p.CrownHeight[k];
    const double CA1 = p.TopAngle[k], T1 = p.TaperAngle[k];

    // Step 3.
    const double g = AtanDeg(G1 / 50);
    const double Rg = D1 / 2 / Cos(g);
    const double C = D1 * CH1 / 100;
    // The 12 degrees added here offset the 12 * sinU taken off the borrowed angle: the run uses CA
    // on the diagonal and CA + 12 face-on.
    const double run = CA1 != 0 ? C / Tan(CA1 + 12) : 0;
    const double h = D1 / 2 - run;
    const double v = C + D1 * G1 / 100;
    const double Rt = std::sqrt(v * v + h * h);
    const double t = h != 0 ? AtanDeg(v / h) : 0;
    const double T0 = ComputeOutlineTilt(st) / Deg;

    // Step 4: the break between the two pavilion angles, with the plan's own diameter.
    const double e = (std::sqrt(2.0) - 1) * D / 2;
    // Intersects two slopes: T1 from the girdle edge at D / 2, and PA from the half diagonal, e
    // further out. With D = 200, PA = 40 and T1 = 60: e = 41.4, xb = 38.9 and yb = 67.4, with the
    // culet at Pd = 118.7. Equal angles take the other branch, as the divisor would be 0.
    const double xb = PA == T1 ? Tan(PA) * e : Tan(PA) * e / (Tan(T1) - Tan(PA));
    const double yb = Tan(T1) * xb;
    const double Pd = Tan(PA) * std::sqrt(2.0) * D / 2;
    st.display.DiagonalPavilionDepth = {Pd - yb, yb};
    const double db = D / 2 - xb;
    const double Rb = std::sqrt(yb * yb + db * db);
    const double b = AtanDeg(db / yb);

    // Step 5.
    SetOutlinePoint(st, 0, PlanPolar(st, T0 + 180, D1 / 2));
    // Break points and culet turn with rz, whereas girdle and table use the tilt T0. Points 9 to
    // 11 are not written here and keep their former values.
    SetOutlinePoint(st, 1, PlanPolar(st, rz + 90 + b, Rb));
    SetOutlinePoint(st, 2, PlanPolar(st, rz + 90, Pd));
    SetOutlinePoint(st, 3, PlanPolar(st, rz + 90 - b, Rb));
    SetOutlinePoint(st, 4, PlanPolar(st, T0, D1 / 2));
    SetOutlinePoint(st, 5, PlanPolar(st, T0 - g, Rg));
    SetOutlinePoint(st, 6, PlanPolar(st, T0 - t, Rt));
    SetOutlinePoint(st, 7, PlanPolar(st, T0 + 180 + t, Rt));
    SetOutlinePoint(st, 8, PlanPolar(st, T0 + 180 + g, Rg));
    SetOutlinePoint(st, 12, PlanPolar(st, ry + 90, p.AspectRatio[k] * D1 / 2));
    SetOutlinePoint(st, 13, PlanPolar(st, ry + 270, p.AspectRatio[k] * D1 / 2));
    SetOutlinePoint(st, 14, PlanPolar(st, ry + 180, D1 / 2));
    SetOutlinePoint(st, 15, PlanPolar(st, ry, D1 / 2));

    // Step 6.
    if (CA1 != 0) {
        const double width = (D1 - 2 * C / Tan(CA1 + 12)) / st.definitions.PixelsPerMm;
        if (std::isfinite(width)) st.stonemodel.TableWidthMm = width;
    }
    // Step 7: the guard puts the plan back.
}

// Here BottomAngle serves as the pavilion depth in percent of the diameter, cut into three equal
// layers. The overall width is F diameters, and lengths in percent are therefore set against a
// half width of 50 * F.
void StepCutOutline(Station& st) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double D = p.Diameter[k], G = p.Girdle[k], PA = p.BottomAngle[k], CH = p.CrownHeight[k];
    const double CA = p.TopAngle[k];
    const double F = st.display.StepCutWidthFactor;

    PlanBorrow borrow(st);
    borrow.Keep(&PlanParameters::Obj_Pos_y);
    borrow.Keep(&PlanParameters::Obj_Rot_z);
    // At turn 0 this moves the origin down to the crown side of the girdle, which is why the
    // pavilion angles below add G to their depths. PlanPolar picks up the shifted position, so the
    // shift must precede the points.
    p.Obj_Pos_y[k] += D * G / 100;
    p.Obj_Rot_z[k] += 180;
    const double r = p.Obj_Rot_z[k];

    const double g = AtanDeg(G / (50 * F));
    const double Rg = F * D / 2 / Cos(g);
    // Run of the first layer, sloping at 53 degrees; s2 is the second at 41. PA = 45 gives layers
    // 15 deep with runs of 11.3 and 17.3, and the last layer closes to the keel.
    const double s1 = PA / (3 * Tan(53));
    const double a1 = AtanDeg((PA / 3 + G) / (50 * F - s1));
    const double R1 = D * (F / 2 - s1 / 100) / Cos(a1);
    const double s2 = PA / (3 * Tan(41));
    const double a2 = AtanDeg((2 * PA / 3 + G) / (50 * F - s1 - s2));
    const double R2 = D * (F / 2 - (s1 + s2) / 100) / Cos(a2);
    const double c1 = CA != 0 ? CH / Tan(CA) : 0;
    const double at = AtanDeg(CH / (50 * F - c1));
    const double Rt = D * (F / 2 - c1 / 100) / Cos(at);
    // The keel is (F - 1) diameters long. With F = 1.5, D = 200, G = 3 and PA = 45 its ends lie 50
    // pixels either side of the axis and 96 from the origin; with F = 1 they meet in one point.
    const double kk = AtanDeg((F / 2 - 0.5) * 100 / (G + PA));
    const double Rk = D * (G + PA) / 100 / Cos(kk);

    SetOutlinePoint(st, 0, PlanPolar(st, r + 180, F * D / 2));
    // Slots 1 to 3 share one table corner and 4 to 6 the other, so none of them keeps a point from
    // an earlier outline.
    for (int i = 1; i <= 3; ++i) SetOutlinePoint(st, i, PlanPolar(st, r + 180 - at, Rt));
    for (int i = 4; i <= 6; ++i) SetOutlinePoint(st, i, PlanPolar(st, r + at, Rt));
    SetOutlinePoint(st, 7, PlanPolar(st, r, F * D / 2));
    SetOutlinePoint(st, 8, PlanPolar(st, r - g, Rg));
    SetOutlinePoint(st, 9, PlanPolar(st, r - a1, R1));
    SetOutlinePoint(st, 10, PlanPolar(st, r - a2, R2));
    SetOutlinePoint(st, 11, PlanPolar(st, r + 270 + kk, Rk));
    SetOutlinePoint(st, 12, PlanPolar(st, r + 270 - kk, Rk));
    SetOutlinePoint(st, 13, PlanPolar(st, r + 180 + a2, R2));
    SetOutlinePoint(st, 14, PlanPolar(st, r + 180 + a1, R1));
    SetOutlinePoint(st, 15, PlanPolar(st, r + 180 + g, Rg));
    SetOutlinePoint(st, 16, PlanPolar(st, r + 180, F * D / 2));
    SetOutlinePoint(st, 17, PlanPolar(st, r + 45, HalfSquareDiagonal * F * D));
    SetOutlinePoint(st, 18, PlanPolar(st, r + 315, HalfSquareDiagonal * F * D));
    SetOutlinePoint(st, 19, PlanPolar(st, r + 135, HalfSquareDiagonal * F * D));
    SetOutlinePoint(st, 20, PlanPolar(st, r + 225, HalfSquareDiagonal * F * D));
}

// Rewrites the profile's ends along the plan's length, using rz directly. For a pear just the tip
// side is written, and the opposite points keep what an earlier builder stored.
void LengthOutline(Station& st) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const int shape = p.ShapeType[k];
    const double D = p.Diameter[k], W = p.AspectRatio[k], G = p.Girdle[k], CH = p.CrownHeight[k];
    const double CA = p.TopAngle[k], rz = p.Obj_Rot_z[k];

    // Lengthens the pear's tip side to (2W - 1) * D / 2: W = 1.5 and D = 200 give 200 pixels,
    // against 150 for the other shapes.
    const double kf = shape == Shapes::Pear ? (2 * W - 1) / W : 1;
    const double L = kf * W * D / 2;
    if (st.stonemodel.TableWidthMm <= 0.1) st.stonemodel.TableWidthMm = 0.1;

    const double g = AtanDeg(G / (50 * kf * W));
    const double Rg = L / Cos(g);
    const double C = D * CH / 100;
    // A zero crown angle makes this infinite or NaN; the tableCorner test then leaves out the
    // table points.
    const double u = C / Tan(CA) / Sin(45);
    const double h = L - u;
    const double v = C + D * G / 100;
    const double Rt = std::sqrt(v * v + h * h);
    // A table corner with no half-table length has no angle: its points are left out.
    const bool tableCorner = std::isfinite(h) && std::abs(h) > 1e-9 * std::max(1.0, std::abs(L));
    const double t = tableCorner ? AtanDeg(v / h) : 0;

    SetOutlinePoint(st, 2, PlanPolar(st, rz, L));
    SetOutlinePoint(st, 3, PlanPolar(st, rz - g, Rg));
    if (tableCorner) SetOutlinePoint(st, 4, PlanPolar(st, rz - t, Rt));
    SetOutlinePoint(st, 10, PlanPolar(st, rz + 45, HalfSquareDiagonal * kf * W * D));
    SetOutlinePoint(st, 11, PlanPolar(st, rz + 315, HalfSquareDiagonal * kf * W * D));
    if (shape == Shapes::Marquise || shape == Shapes::Oval || shape == Shapes::Princess) {
        SetOutlinePoint(st, 0, PlanPolar(st, rz + 180, W * D / 2));
        SetOutlinePoint(st, 7, PlanPolar(st, rz + 180, W * D / 2));
        if (tableCorner) SetOutlinePoint(st, 5, PlanPolar(st, rz + 180 + t, Rt));
        SetOutlinePoint(st, 6, PlanPolar(st, rz + 180 + g, Rg));
        SetOutlinePoint(st, 8, PlanPolar(st, rz + 135, HalfSquareDiagonal * W * D));
        SetOutlinePoint(st, 9, PlanPolar(st, rz + 225, HalfSquareDiagonal * W * D));
    }
}

// Expects OutlineTilt to be computed beforehand and TableWidthMm to be current. It stores the
// points at the apparent length and draws its helper lines with the plan's own ratio R.
void FancyOutline(Station& st, OverlayCanvas& c) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const int shape = p.ShapeType[k];
    const double D = p.Diameter[k], R = p.AspectRatio[k], r = p.Obj_Rot_y[k];
    const double CA = p.TopAngle[k], CHp = p.CrownHeight[k], Gp = p.Girdle[k];
    const double K = st.definitions.PixelsPerMm;

    // Step 1: the turn and the ratio are borrowed and put back exactly.
    PlanBorrow borrow(st);
    borrow.Keep(&PlanParameters::Obj_Rot_z);
    borrow.Keep(&PlanParameters::AspectRatio);
    const double theta = st.display.OutlineTilt / Deg;
    p.Obj_Rot_z[k] = theta;

    // Steps 2, 3: the apparent ratio.
    const double cArc = (R * R - 1) * D / 4;
    const double phi = R == 1 ? 90 : AtanDeg(2 * R / (R * R - 1));
    double g;
    // Below phi the arcs bound the silhouette, beyond it the tips do, never narrower than D. For R
    // = 2, r = 30 gives 1.2 and r = 90 gives 2; both formulas give 1.6 at phi.
    if (std::abs(r) < phi)
        g = std::abs(D + 2 * cArc * (1 - Cos(r))) / D;
    else
        g = std::abs(Sin(r)) * R * D < D ? 1 : std::abs(Sin(r)) * R;
    if (!std::isfinite(g)) g = 1;
    st.display.ApparentLengthRatio = g;
    p.AspectRatio[k] = g;

    const bool pear = shape == Shapes::Pear;
    // These matter for a pear alone: a negative turn drops the points on the theta side, a
    // positive one those opposite, and turn 0 keeps both. nZero also needs a negative turn.
    const bool nMinus = !(pear && r < 0), nPlus = !(pear && r > 0), nZero = !(pear && r >= 0);

    // Step 4.
    const double v = pear ? (2 * g - 1) / g : 1;
    const double L = v * g * D / 2;
    if (nMinus) SetOutlinePoint(st, 2, PlanPolar(st, theta, L));
    // Step 6.
    const double gamma = AtanDeg(Gp / (50 * v * g));
    const double rho = L / Cos(gamma);
    // Step 7.
    const double c2 = (g * g * v * v - 1) * D / 4;
    if (st.stonemodel.TableWidthMm <= 0.1) st.stonemodel.TableWidthMm = 0.1;
    const double h = K * st.stonemodel.TableWidthMm / 2;
    // Equals c2 / (c2 + h), the cosine of the half angle of a table arc sharing the girdle arc's
    // centre. With c2 = 150 and h = 50 it is 0.75, so u is 41.4 degrees and a crown run of 30
    // becomes 45.4 along the length.
    const double x = 1 - h / (c2 + h);
    const float u = static_cast<float>(std::acos(x) / Deg);
    if (nMinus) SetOutlinePoint(st, 3, PlanPolar(st, theta - gamma, rho));
    // Step 9: the crown at the tip; without a crown angle or a crown run it has no value.
    const double hc = D * CHp / 100;
    const double wc = hc / Tan(CA);
    const double w = wc / Sin(u);
    const double e = L - w;
    const double s = hc + D * Gp / 100;
    const double rho2 = std::sqrt(s * s + e * e);
    const double delta = AtanDeg(s / e);
    // Guards the table corner against a zero crown angle, a corner at the centre and an arccosine
    // outside its domain.
    const bool crown = CA != 0 && e != 0 && std::isfinite(e) && x >= -1 && x <= 1;
    if (crown && nMinus) SetOutlinePoint(st, 4, PlanPolar(st, theta - delta, rho2));

    // Step 11.
    if (shape == Shapes::Marquise || pear || shape == Shapes::Oval || shape == Shapes::Princess) {
        if (nPlus) {
            SetOutlinePoint(st, 0, PlanPolar(st, theta + 180, L));
            if (crown) SetOutlinePoint(st, 5, PlanPolar(st, theta + 180 + delta, rho2));
            SetOutlinePoint(st, 6, PlanPolar(st, theta + 180 + gamma, rho));
            SetOutlinePoint(st, 7, PlanPolar(st, theta + 180, L));
        }
        c.SetStyle(4);
        if (nZero) {
            SetOutlinePoint(st, 8, PlanPolar(st, theta + 135, HalfSquareDiagonal * v * g * D));
            SetOutlinePoint(st, 9, PlanPolar(st, theta + 225, HalfSquareDiagonal * v * g * D));
            // The line stands v * R * D / 2 from the centre, whereas points 8 and 9 use the
            // apparent ratio g; the two coincide when g equals R.
            c.Line(PlanPolar(st, theta + 135, HalfSquareDiagonal * v * R * D),
                   PlanPolar(st, theta + 225, HalfSquareDiagonal * v * R * D));
        }
    }
    // Step 12.
    if (nMinus) {
        SetOutlinePoint(st, 10, PlanPolar(st, theta + 45, HalfSquareDiagonal * v * g * D));
        SetOutlinePoint(st, 11, PlanPolar(st, theta + 315, HalfSquareDiagonal * v * g * D));
        c.Line(PlanPolar(st, theta + 45, HalfSquareDiagonal * v * R * D),
               PlanPolar(st, theta + 315, HalfSquareDiagonal * v * R * D));
    }
    // Step 13.
    c.SetStyle(0);
}
