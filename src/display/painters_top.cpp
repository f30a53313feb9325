// The top-view girdle painters: axis lines, the girdle and table outline of each shape, the culet
// mark and the plain painter's line epilogue.
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "display/overlay2d.h"

namespace {

using namespace deg;

// The frame of one call, in top-view pixels.
struct TopFrame {
    // D1, R, CH and G are lengths in top-view pixels, L is the ratio of length to width, and ry,
    // rz, CA and PA are angles in degrees.
    double D1 = 0, R = 0, CH = 0, G = 0, L = 0, ry = 0, rz = 0, CA = 0, PA = 0;
    // The unit vectors u (across the width) and v (along the length) are at right angles and
    // follow ry, so a change to ry must reset both.
    QPointF A, C, u, v;
    bool fancy = false;
    int pass = 13;  // the pass colour
    int culetColour = 4;

    // The y part is negated because rows grow downwards: Dir(0) equals u and Dir(90) equals v.
    QPointF Dir(double beta) const { return {Cos(ry + beta), -Sin(ry + beta)}; }
};

// Copies the values of the current PlanSlot, so a plan moved afterwards is not followed. Crown
// height and girdle are percentages of the diameter: D1 = 200 with a crown height of 15 gives CH =
// 30.
TopFrame FrameOf(const Station& st, int colour, bool fancy) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    TopFrame f;
    f.D1 = p.Diameter[k] * st.definitions.SecondViewPixelsPerMm / st.definitions.PixelsPerMm;
    f.R = f.D1 / 2;
    f.CH = f.D1 * p.CrownHeight[k] / 100;
    f.G = f.D1 * p.Girdle[k] / 100;
    f.L = p.AspectRatio[k];
    f.ry = p.Obj_Rot_y[k];
    f.rz = p.Obj_Rot_z[k];
    f.CA = p.TopAngle[k];
    f.PA = p.BottomAngle[k];
    f.A = {p.Obj_Pos_x_Top[k], p.Obj_Pos_y[k]};
    f.C = {p.Obj_Pos_x_Top[k], p.Obj_Pos_z[k]};
    f.u = {Cos(f.ry), -Sin(f.ry)};
    f.v = {-Sin(f.ry), -Cos(f.ry)};
    f.fancy = fancy;
    f.pass = colour == 0 ? 13 : colour;
    f.culetColour = colour == 0 ? 13 : 4;
    return f;
}

// The painters' own ellipse: width radius a along u, length radius b along v.
void SweepEllipse(OverlayCanvas& c, const TopFrame& f, QPointF q, double a, double b) {
    // Steps of 9 degrees give 40 chords, and the one to 360 closes the curve. With a = 0 the
    // ellipse collapses to a line of length 2b along v.
    auto at = [&](double i) { return q + a * Cos(i) * f.u - b * Sin(i) * f.v; };
    c.MoveTo(at(0));
    for (int i = 9; i <= 360; i += 9) c.LineTo(at(i));
}

// A circular arc through DrawEllipseArc, its angles as written (the routine adds 180).
void Arc(OverlayCanvas& c, QPointF q, double s, double e, double r) {
    DrawEllipseArc(c, q.x(), q.y(), s, e, r, r);
}

// The culet lies R * Tan(PA) behind the girdle plane, and Sin(rz) is the share of that seen from
// above. With R = 100 and PA = 45 the mark is 100 pixels from C at rz = 90, and on C at rz = 0.
void CuletMark(OverlayCanvas& c, const TopFrame& f, double rz) {
    c.SetColour(f.culetColour);
    const QPointF k = f.C - f.R * Tan(f.PA) * Sin(rz) * f.u;
    Arc(c, k, 0, 360, f.D1 / 50);
}

// The shared table width of shapes 2 to 9 (crown angle plus `extra`), at least 0.1 mm; the
// table in top-view pixels.
double SetTableWidth(Station& st, const TopFrame& f, double extra) {
    const double K = st.definitions.PixelsPerMm;
    // The crown narrows the stone by CH / Tan(angle) on each side: D1 = 200, CH = 30 and 45
    // degrees leave 140 pixels.
    double T = (f.D1 - 2 * f.CH / Tan(f.CA + extra)) / K;
    // A zero angle gives an infinite quotient, or NaN when CH is 0 too. Both take the minimum, as
    // does a crown whose sides would meet below the table.
    if (!std::isfinite(T) || T <= 0.1) T = 0.1;
    st.stonemodel.TableWidthMm = T;
    return T * K;
}

// Takes the frame by value, because the calibration case below changes it for this drawing only.
void Brilliant(Station& st, OverlayCanvas& c, TopFrame f) {
    if (st.definitions.Calibration1[13] != 0) {
        f.ry = 0;
        if (!f.fancy) f.rz = 90;
        f.u = {1, 0};
        f.v = {0, -1};
    }
    // Seen along its axis (rz = 0) the girdle is a full circle; at rz = 90 its width is 0 and only
    // a line of length D1 remains.
    SweepEllipse(c, f, f.C, f.R * Cos(f.rz), f.R);
    // A table without a crown angle has no width: it is left out.
    const double Wt = f.D1 - 2 * f.CH / Tan(f.CA);
    if (f.CA != 0 && std::isfinite(Wt)) {
        // The table is shifted along u by crown plus girdle, to the opposite side from the culet.
        const QPointF t = f.C + (f.CH + f.G) * Sin(f.rz) * f.u;
        SweepEllipse(c, f, t, Wt / 2 * Cos(f.rz), Wt / 2);
    }
    CuletMark(c, f, f.rz);
    c.SetColour(f.pass);
}

void Marquise(Station& st, OverlayCanvas& c, const TopFrame& f) {
    const bool centring = st.measurement.FancyOutlineMode == 1;
    // P divides by Cos(t), which nears 0 towards 90 degrees, so the tilt stops at 80.
    const double t = std::abs(f.rz) > 80 ? 80 : f.rz;
    // Each side is an arc centred P beyond the axis, with P chosen so that both arcs meet at the
    // ends of the length. With L = 2, D1 = 100 and t = 0, P is 75, rho 125 and alpha 53.13: a
    // 75-100-125 triangle.
    const float P = static_cast<float>((f.L * f.L - Cos(t) * Cos(t)) * f.D1 / (4 * Cos(t)));
    const double alpha = P == 0 ? 90 : AtanDeg(f.L * f.D1 / 2 / P);
    const double rho = P + f.R * Cos(t);
    Arc(c, f.A - P * f.u, 180 - alpha - f.ry, 180 + alpha - f.ry, rho);
    if (f.fancy && centring)
        Arc(c, f.A + P * f.u, -90 - f.ry, 90 - f.ry, rho);
    else
        Arc(c, f.A + P * f.u, -alpha - f.ry, alpha - f.ry, rho);
    // Called before the fancy test because it also stores TableWidthMm, which the fancy painter
    // needs set although it draws no table here.
    const double Tp = SetTableWidth(st, f, 0);
    if (!f.fancy) {
        // The table arcs keep the girdle's centres, and x is the cosine of their half angle. P =
        // 75 and Tp = 50 give 0.75, about 41.4 degrees.
        const double x = P / (P + Tp / 2);
        if (P + Tp / 2 != 0 && x >= -1 && x <= 1) {
            const double at = std::acos(x) / Deg;
            const double rt = P + Tp / 2 * Cos(f.rz);
            Arc(c, f.A - P * f.u, 180 - at - f.ry, 180 + at - f.ry, rt);
            Arc(c, f.A + P * f.u, -at - f.ry, at - f.ry, rt);
        }
    }
    CuletMark(c, f, f.rz);
}

void Pear(Station& st, OverlayCanvas& c, const TopFrame& f) {
    const double Tp = SetTableWidth(st, f, 0);
    if (f.L == 0) return;  // no pear without a length
    const bool centring = st.measurement.FancyOutlineMode == 1;
    // A half circle of radius R forms the round end, and two arcs of radius rp run to the point.
    // With L = 1.5 and D1 = 100, Rp is 75, rp 125 and bp 53.13; the point is 100 from A, so the
    // whole length is 150. L = 1 makes k 1 and Rp 0, hence the fixed 90 degrees.
    const float k = static_cast<float>((2 * f.L - 1) / f.L);
    const double bp = k == 1 ? 90 : AtanDeg(2 * f.L * k / (f.L * f.L * k * k - 1));
    const float Rp = static_cast<float>((f.L * f.L * k * k - 1) * f.D1 / 4);
    const double rp = Rp + f.R;
    if (f.fancy && centring && std::abs(f.ry + 90) < 2) Arc(c, f.A - Rp * f.u, 180, 360, rp);
    Arc(c, f.A - Rp * f.u, 180 - f.ry, 180 + bp - f.ry, rp);
    if (f.fancy && centring && std::abs(f.ry - 90) < 2)
        Arc(c, f.A + Rp * f.u, -90 - f.ry, 90 - f.ry, rp);
    else
        Arc(c, f.A + Rp * f.u, 360 - bp - f.ry, 360 - f.ry, rp);
    Arc(c, f.A, -f.ry, 180 - f.ry, f.R);
    if (f.fancy) return;
    // The table's side arcs keep their centres and shrink by the inset c0, so they meet its end
    // circle of radius Tp / 2 smoothly.
    const double c0 = (f.D1 - Tp) / 2;
    const double r1 = rp - c0;
    const double x = 1 - Tp / 2 / r1;
    // The negated range test also rejects NaN, which a plain comparison for out-of-range values
    // would let through to acos.
    if (r1 == 0 || !(x >= -1 && x <= 1)) return;
    const double gamma = std::acos(x) / Deg;
    Arc(c, f.A - Rp * f.u, 180 - f.ry, 180 + gamma - f.ry, r1);
    Arc(c, f.A + Rp * f.u, 360 - gamma - f.ry, 360 - f.ry, r1);
    Arc(c, f.A, -f.ry, 180 - f.ry, Tp / 2);
}

void Oval(Station& st, OverlayCanvas& c, const TopFrame& f) {
    double s = 0, e = 360;
    DrawRotatedEllipseArc(st, c, f.A.x(), f.A.y(), s, e, f.L * f.D1 / 2, f.R, static_cast<float>(f.ry),
                          false);
    const double Tp = SetTableWidth(st, f, 0);
    // The angles are set again so that the table starts from a full turn, whatever the first call
    // left in them.
    s = 0, e = 360;
    DrawRotatedEllipseArc(st, c, f.A.x(), f.A.y(), s, e, f.L * Tp / 2, Tp / 2, static_cast<float>(f.ry),
                          false);
}

void HeartOutline(OverlayCanvas& c, const TopFrame& f, double d) {
    Arc(c, f.A, 180 - f.ry, 225 - f.ry, d / 2);
    Arc(c, f.A, 315 - f.ry, 360 - f.ry, d / 2);
    // The lobes reach 0.2d + 0.3d = 0.5d, where they join the outer arcs, and their 48 and 132
    // degree ends meet on the length axis to form the notch.
    Arc(c, f.A + 0.2 * d * f.u, 48 - f.ry, 180 - f.ry, 0.3 * d);
    Arc(c, f.A - 0.2 * d * f.u, -f.ry, 132 - f.ry, 0.3 * d);
    const QPointF tip = f.A + 0.707 * f.L * d * f.Dir(270);
    c.Line(f.A + 0.5 * d * f.Dir(225), tip);
    c.Line(tip, f.A + 0.5 * d * f.Dir(315));
}

void Heart(Station& st, OverlayCanvas& c, const TopFrame& f) {
    HeartOutline(c, f, f.D1);
    HeartOutline(c, f, SetTableWidth(st, f, 0));
}

// A rectangle of half-diagonal h about the axis centre, L long along v.
void Rectangle(OverlayCanvas& c, const TopFrame& f, double h) {
    // With h = R * sqrt(L * L + 1) the corners lie R along u and L * R along v. The order k1 to k4
    // goes round the outline, so no side becomes a diagonal.
    const double delta = AtanDeg(f.L);
    const QPointF k1 = f.A + h * f.Dir(180 + delta), k2 = f.A + h * f.Dir(180 - delta);
    const QPointF k3 = f.A + h * f.Dir(delta), k4 = f.A + h * f.Dir(-delta);
    c.Line(k1, k2);
    c.Line(k2, k3);
    c.Line(k3, k4);
    c.Line(k4, k1);
}

void RectangleShape(Station& st, OverlayCanvas& c, const TopFrame& f, int shape) {
    const double diagonal = std::sqrt(f.L * f.L + 1);
    Rectangle(c, f, diagonal * f.R);
    // For a princess the stored width uses 12 degrees more crown angle, while the plain painter
    // draws the table from the plan's percentage instead.
    const double Tp = SetTableWidth(st, f, shape == Shapes::Princess ? 12 : 0);
    if (shape == Shapes::Princess && !f.fancy) {
        const auto& p = st.stonemodel.Plans;
        Rectangle(c, f, diagonal * (p.Table[st.stonemodel.PlanSlot] / 100.0) * f.R);
    } else {
        Rectangle(c, f, diagonal * Tp / 2);
    }
}

void LineEpilogue(Station& st, OverlayCanvas& c, int colour) {
    if (colour != 0) c.SetColour(GeneralInt(st, GeneralSlot::XLineColour));
    const int xStyle = GeneralInt(st, GeneralSlot::XLineStyle);
    if (xStyle >= 1 && xStyle <= 5) c.SetStyle(xStyle);
    if (st.core.EditState == EditStates::XLine) c.SetStyle(0);
    const int lines = GeneralInt(st, GeneralSlot::LevelLines);
    // The setting is both switch and colour: below 1, TableLineRow keeps its old value.
    if (lines >= 1) {
        c.SetColour(lines);
        c.SetStyle(2);
        const auto& sm = st.stonemodel;
        const double H =
            sm.UsableHeight != 0 ? sm.UsableHeight : sm.Plans.Diameter[0] * sm.Plans.TotalDepth[0] / 100.0;
        st.records.TableLineRow = st.core.XLinePosition - sm.TL_value * st.definitions.PixelsPerMm - H;
        const int y = GeneralInt(st, GeneralSlot::YLine);
        if (y >= 1 && y <= 15) {
            c.SetColour(y);
            c.SetStyle(2);
            if (Setting(st, GeneralSlot::TableBlocker) == 1) {
                // Here painting changes the model: plan 0 is turned over and no brut line is
                // drawn.
                st.stonemodel.Plans.Obj_Rot_x[0] = 180;
            } else {
                // The brut line is a row: drawn across the view.
                const double row = st.core.BrutLine;
                c.Line({0, row}, {st.measurement.ScaleWidth, row});
            }
        }
        c.SetStyle(0);
    }
    c.SetStyle(0);
}

void GirdleOverlay(Station& st, OverlayCanvas& c, int colour, bool fancy) {
    const int pass = colour == 0 ? 13 : colour;
    c.SetColour(pass);
    if (fancy) {
        c.SetColour(GeneralInt(st, GeneralSlot::CrossColour));
        const QPointF o = st.definitions.TopViewCentre;
        c.Line({o.x() - 10, o.y()}, {o.x() + 10, o.y()});
        c.Line({o.x(), o.y() - 10}, {o.x(), o.y() + 10});
        // Centring has to come before FrameOf, which copies the plan's position.
        if (st.measurement.FancyOutlineMode == 1) CenterFancyPlan(st, c);
    }
    RoundOutline(st);
    const TopFrame f = FrameOf(st, colour, fancy);
    // Set after RoundOutline so that these four values stand; the axis lines are then drawn from
    // the stored points.
    SetOutlinePoint(st, 12, f.A + f.L * f.D1 / 2 * f.Dir(90));
    SetOutlinePoint(st, 13, f.A + f.L * f.D1 / 2 * f.Dir(270));
    SetOutlinePoint(st, 14, f.A + f.R * f.Dir(180));
    SetOutlinePoint(st, 15, f.A + f.R * f.Dir(0));
    c.Line(OutlinePoint(st, 14), OutlinePoint(st, 15));
    c.Line(OutlinePoint(st, 12), OutlinePoint(st, 13));

    const int shape = st.stonemodel.Plans.ShapeType[st.stonemodel.PlanSlot];
    switch (shape) {
    case Shapes::Brilliant: Brilliant(st, c, f); break;
    case Shapes::Marquise: Marquise(st, c, f); break;
    case Shapes::Pear: Pear(st, c, f); break;
    case Shapes::Oval: Oval(st, c, f); break;
    case Shapes::Heart: Heart(st, c, f); break;
    case Shapes::Princess:
    case Shapes::Baguette:
    case Shapes::Emerald:
    case Shapes::Triangle: RectangleShape(st, c, f, shape); break;
    // Other shapes get their axis lines but no outline.
    default: break;
    }
    if (!fancy) LineEpilogue(st, c, colour);
}

}  // namespace

void DrawGirdleOverlay(Station& st, OverlayCanvas& c, int colour) { GirdleOverlay(st, c, colour, false); }

void DrawGirdleOverlayFancy(Station& st, OverlayCanvas& c, int colour) { GirdleOverlay(st, c, colour, true); }
