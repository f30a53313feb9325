// The 2D overlay's pen, its elliptic arcs and the side-view profile drawers, the overlay entry
// and the fancy centring.
#include "display/overlay2d.h"

#include <QPainter>
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace deg;

// Places beyond this are no place on any view; a figure that reaches them is left out.
constexpr double FarAway = 1e6;

// The comparisons are strict, so a coordinate of exactly 1e6 is already out, and NaN or infinity
// fails on the finite test.
bool Placeable(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < FarAway &&
           std::abs(p.y()) < FarAway;
}

// Codes 0 and 6 both land in the default and give a solid line.
Qt::PenStyle PenStyleOf(int style) {
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// The current plan's values by name.
struct Plan {
    // A reference to the live arrays, so each accessor call sees the latest value.
    // DrawPearOvalProfile relies on this when it changes AspectRatio and then reads W().
    PlanParameters& p;
    // The slot is fixed at construction and not range-checked; a later change of PlanSlot does not
    // move it.
    int k;
    explicit Plan(Station& st) : p(st.stonemodel.Plans), k(st.stonemodel.PlanSlot) {}
    double D() const { return p.Diameter[k]; }
    double W() const { return p.AspectRatio[k]; }
    double CA() const { return p.TopAngle[k]; }
    double CH() const { return p.CrownHeight[k]; }
    double G() const { return p.Girdle[k]; }
    double rz() const { return p.Obj_Rot_z[k]; }
    double ry() const { return p.Obj_Rot_y[k]; }
    double X0() const { return p.Obj_Pos_x_Top[k]; }
    double Y0() const { return p.Obj_Pos_y[k]; }
};

// The list must hold at least one point, because the first is read unconditionally; a single point
// draws nothing. Coordinates are read at the time of the call, so the outline has to be built
// before.
void Join(Station& st, OverlayCanvas& c, std::initializer_list<int> points) {
    const int* it = points.begin();
    QPointF from = OutlinePoint(st, *it);
    for (++it; it != points.end(); ++it) {
        const QPointF to = OutlinePoint(st, *it);
        c.Line(from, to);
        from = to;
    }
}

// Facet and edge lines: solid at the quarter points, else in "Y-Line" when it is a style.
void FacetStyle(const Station& st, OverlayCanvas& c, bool quarter) {
    if (quarter) {
        c.SetStyle(0);
        return;
    }
    const int y = GeneralInt(st, GeneralSlot::YLine);
    // A value outside 1..5 leaves the style the caller had set, so the lines then follow whatever
    // was in force.
    if (y >= 1 && y <= 5) c.SetStyle(y);
}

// "Marq" as the line style when it is 0..5.
void MarqStyle(const Station& st, OverlayCanvas& c) {
    const int m = GeneralInt(st, GeneralSlot::MarqStyle);
    // Unlike the facet lines, 0 counts here and forces a solid line.
    if (m >= 0 && m <= 5) c.SetStyle(m);
}

// Tp, q and the w of the pear and marquise profiles (w unrooted when the root has no value).
struct CrownChord {
    double w = 0;
    bool rooted = false;
};
// With D = 100, CH = 15 and CA = 45, C is 15 and Tp is 70. For W = 1, q is 35 and the square is
// 2450 - 1225 = 1225, so w is 35, exactly half of Tp. For W = 2, q is 110 and w grows to about
// 80.5.
CrownChord ChordOf(const Plan& pl, double W) {
    const double C = pl.D() * pl.CH() / 100;
    const double Tp = pl.D() - 2 * C / Tan(pl.CA());
    const double q = (W * W + 1) * pl.D() / 4 - pl.D() / 2 + Tp / 2;
    const double square = Tp * q - Tp * Tp / 4;
    // Zero, negative and NaN squares all take the unrooted way out, so a rooted w is greater than
    // zero and can be divided by.
    if (square > 0) return {std::sqrt(square), true};
    return {square, false};
}

}  // namespace

// ---- The pen ----

void OverlayCanvas::Line(QPointF a, QPointF b) {
    if (Placeable(a) && Placeable(b)) Segment(a, b);
    // The position moves even when the segment was left out. After an unplaceable b the next
    // LineTo is therefore dropped too, and drawing resumes with the segment between the first two
    // placeable points that follow.
    position_ = b;
}

void OverlayCanvas::Circle(QPointF centre, double radius) {
    // A negative radius is drawn by its magnitude, since callers may compute it with a sign.
    if (Placeable(centre) && std::isfinite(radius) && std::abs(radius) < FarAway)
        Ring(centre, std::abs(radius));
}

ImageCanvas::ImageCanvas(QImage& image, double zoom) {
    // Without an image there is no painter, and Pen() then turns every drawing call into a no-op.
    if (image.isNull()) return;
    // The painter keeps pointing at the caller's image, so the image must outlive the canvas.
    painter_ = std::make_unique<QPainter>(&image);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setBrush(Qt::NoBrush);
    if (zoom != 1) painter_->scale(zoom, zoom);
}

// Destroying the painter ends the painting on the image, so the canvas should be gone before
// anything else paints there.
ImageCanvas::~ImageCanvas() = default;

bool ImageCanvas::Pen() {
    if (!painter_ || Style() == 5) return false;
    // The pen is rebuilt only when colour or style changed since the last stroke. The members
    // start at -1, which no style code equals, so the first stroke sets a pen.
    if (penColour_ != Colour() || penStyle_ != Style()) {
        penColour_ = Colour();
        penStyle_ = Style();
        QPen pen(QBColour(penColour_), 1, PenStyleOf(penStyle_));
        // A cosmetic pen ignores the painter's scale; without it the zoom would thicken the lines
        // as well.
        pen.setCosmetic(true);
        painter_->setPen(pen);
    }
    return true;
}

void ImageCanvas::Segment(QPointF a, QPointF b) {
    if (Pen()) painter_->drawLine(a, b);
}

void ImageCanvas::Ring(QPointF centre, double radius) {
    if (Pen()) painter_->drawEllipse(centre, radius, radius);
}

// ---- Elliptic arcs ----

void DrawEllipseArc(OverlayCanvas& c, double cx, double cy, double& s, double& e, double a, double b) {
    // Both angles are references and come back 180 degrees larger, so a caller that reuses its
    // variables must reset them before the next arc.
    s += 180;
    e += 180;
    // Here b is the horizontal half-axis and a the vertical one.
    auto at = [&](double p) { return QPointF(cx + b * Cos(p), cy + a * Sin(p)); };
    c.MoveTo(at(s));
    // Steps of 9 degrees; the closing LineTo covers the rest when the span is no multiple of 9.
    // From 0 to 360 the loop takes 40 steps and the closing line has no length.
    for (double p = s + 9; p <= e; p += 9) c.LineTo(at(p));
    c.LineTo(at(e));
}

void DrawRotatedEllipseArc(Station& st, OverlayCanvas& c, double cx, double cy, double& s, double& e,
                           double a, double b, float turn, bool record) {
    s += 180;
    e += 180;
    const double cr = Cos(turn), sr = Sin(turn);
    // The point is taken on the upright ellipse first, then turned about the centre. As y grows
    // downwards, a positive turn runs counter-clockwise on the screen.
    auto at = [&](double p) {
        const double x = b * Cos(p), y = a * Sin(p);
        return QPointF(cx + x * cr + y * sr, cy - x * sr + y * cr);
    };
    DisplayState& d = st.display;
    // Only the count is reset; entries beyond it still hold points of an earlier arc, so readers
    // must stop at ArcPointCount.
    if (record) d.ArcPointCount = 0;
    auto keep = [&](double p, QPointF point) {
        // The test uses the shifted angle. A full turn from 0 to 360 runs from 180 to 540 and
        // keeps 180, 225 and so on up to 540: nine points, the first and last on the same spot.
        if (!record || num::NearestInt(p) % 45 != 0) return;
        // Points beyond the array's size are dropped instead of written past its end.
        if (d.ArcPointCount < static_cast<int>(d.ArcPoints.size())) d.ArcPoints[d.ArcPointCount++] = point;
    };
    c.MoveTo(at(s));
    keep(s, at(s));
    for (double p = s + 9; p <= e; p += 9) {
        c.LineTo(at(p));
        keep(p, at(p));
    }
    c.LineTo(at(e));
}

// ---- Profile drawers ----

void DrawRoundProfile(Station& st, OverlayCanvas& c) {
    Join(st, c, {0, 1, 2, 3, 4, 5, 6, 7});
    Join(st, c, {0, 2});
    Join(st, c, {3, 6});
    const double v = Setting(st, GeneralSlot::InnerProfileLine);
    if (v == 0) return;
    const Plan pl(st);
    const double px = pl.p.Obj_Pos_x[pl.k];
    // The setting is a percentage of the half width: with D = 400 and v = 50 the inner line stands
    // 100 pixels from the plan's centre line, halfway to the edge.
    const double xa = px + pl.D() * v / 200;
    // The same percentage, applied to the distance between the centre line and point 4.
    const double xb = px + (OutlinePoint(st, 4).x() - px) * v / 100;
    c.MoveTo(OutlinePoint(st, 1));
    c.LineTo({xa, OutlinePoint(st, 2).y()});
    c.LineTo({xa, OutlinePoint(st, 3).y()});
    c.LineTo({xb, OutlinePoint(st, 4).y()});
}

void DrawPrincessProfile(Station& st, OverlayCanvas& c) {
    // The chain ends on point 0 again and so closes the outline.
    Join(st, c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 0});
    Join(st, c, {0, 4});
    Join(st, c, {5, 8});
}

void DrawStepCutProfile(Station& st, OverlayCanvas& c) {
    Join(st, c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
}

void DrawTiltedRoundProfile(Station& st, OverlayCanvas& c) {
    const Plan pl(st);
    // OutlineTilt is held in radians, while the trigonometry helpers take degrees.
    const double T0 = st.display.OutlineTilt / Deg;
    const double D = pl.D(), ry = pl.ry(), rz = pl.rz(), X0 = pl.X0(), Y0 = pl.Y0();
    // Ratio of the short to the long axis of the rings: at ry = 0 they collapse to lines, at ry =
    // rz = 90 they are full circles.
    const double squash = Sin(ry) * Sin(rz);
    auto ring = [&](double R, QPointF centre, double p) {
        const double x = R * Cos(p), y = squash * R * Sin(p);
        return QPointF(centre.x() + x * Cos(T0) + y * Sin(T0), centre.y() - x * Sin(T0) + y * Cos(T0));
    };
    const QPointF girdle(X0, Y0);
    // Girdle and crown heights are percentages of the diameter, here turned into distances along
    // the tilted axis.
    const double gOff = D * pl.G() / 100, tOff = D * (pl.CH() + pl.G()) / 100;
    const QPointF girdleTop(X0 + Cos(ry) * Sin(rz) * gOff, Y0 + Cos(rz) * gOff);
    const QPointF table(X0 + Cos(ry) * Sin(rz) * tOff, Y0 + Cos(rz) * tOff);
    const double Rt = st.definitions.PixelsPerMm * st.stonemodel.TableWidthMm / 2;
    // Point 1 comes from the outline, which the caller must have built for this plan.
    const QPointF culet = OutlinePoint(st, 1);

    // Starting both at angle 0 gives the first pass segments of no length, so no stray line leads
    // into the rings.
    QPointF prevGirdle = ring(D / 2, girdle, 0), prevTop = ring(D / 2, girdleTop, 0);
    // The last value used is 360, which closes the rings; the limit of 365 merely leaves a margin
    // above it.
    for (double p = 0; p <= 365; p += 9) {
        const double pr = p * Deg;
        // The tolerance of 0.1 radian is about 5.7 degrees, less than one step of 9, so no
        // neighbouring step counts as a quarter point.
        const bool quarter = std::abs(pr) < 0.1 || std::abs(pr - M_PI / 2) < 0.1 ||
                             std::abs(pr - M_PI) < 0.1 || std::abs(pr - 3 * M_PI / 2) < 0.1;
        const bool facet = num::NearestInt(p) % 45 == 0;
        const QPointF g = ring(D / 2, girdle, p);
        // The style goes by the segment's end, so the piece from 171 to 180 is already dotted.
        c.SetStyle(p >= 180 ? 2 : 0);
        c.Line(prevGirdle, g);
        prevGirdle = g;
        if (facet) {
            FacetStyle(st, c, quarter);
            c.Line(g, culet);
            c.SetStyle(0);
        }
        const QPointF top = ring(D / 2, girdleTop, p);
        c.Line(prevTop, top);
        prevTop = top;
        if (facet) {
            FacetStyle(st, c, quarter);
            c.Line(g, top);
            c.SetStyle(0);
        }
        const QPointF t = ring(Rt, table, p);
        if (facet) {
            FacetStyle(st, c, quarter);
            c.Line(t, top);
            c.SetStyle(0);
        }
    }
    // The table ring gets a loop of its own after the facets, so it is drawn over their ends.
    QPointF prevTable = ring(Rt, table, 0);
    for (double p = 0; p <= 365; p += 9) {
        const QPointF t = ring(Rt, table, p);
        c.SetStyle(p >= 180 ? 2 : 0);
        c.Line(prevTable, t);
        prevTable = t;
    }
}

void DrawPearOvalProfile(Station& st, OverlayCanvas& c) {
    Plan pl(st);
    const bool pear = pl.p.ShapeType[pl.k] == Shapes::Pear;
    Join(st, c, {0, 1, 0, 1, 2, 3, 4, 5, 6, 7});
    // The guard must exist before the aspect ratio is changed below; it puts the value back on
    // leaving the function.
    PlanBorrow borrow(st);
    borrow.Keep(&PlanParameters::AspectRatio);
    // A pear of W = 1.5 is drawn as if it were 2.0. This has to come before W is read, as the end
    // points, the chord and the girdle angles all build on it.
    if (pear) pl.p.AspectRatio[pl.k] = 2 * pl.W() - 1;
    const double D = pl.D(), W = pl.W(), T0 = st.display.OutlineTilt / Deg, rz = pl.rz();
    // Points 15 and 17 to 21 serve as working places in the outline. The entry lines that the side
    // painters draw after this call use points 0 to 11, so they are not disturbed.
    SetOutlinePoint(st, 15, PlanPolar(st, T0 + 180, W * D / 2));
    SetOutlinePoint(st, 17, PlanPolar(st, T0, W * D / 2));
    MarqStyle(st, c);

    // The crown chord; a negative root leaves the two crown points (19, 20) and their lines out.
    const CrownChord chord = ChordOf(pl, W);
    const double heights = D * (pl.CH() + pl.G()) / 100;
    const double b = AtanDeg(heights / chord.w);
    const double r1 = std::sqrt(D * D * pl.CH() * (pl.CH() + pl.G()) / 10000 + chord.w * chord.w);
    // The finite tests also catch a NaN or infinite plan value that got past the root.
    const bool crown = chord.rooted && std::isfinite(b) && std::isfinite(r1);
    if (crown) {
        SetOutlinePoint(st, 20, PlanPolar(st, rz - b, r1));
        SetOutlinePoint(st, 19, PlanPolar(st, rz + b + 180, r1));
    }
    // The girdle height D * G / 100 over the half length W * D / 2 shortens to G / (50 * W). With
    // G = 3 and W = 1.5 that is 0.04, or about 2.3 degrees.
    const double g = AtanDeg(pl.G() / (50 * W));
    const double r2 = std::sqrt(W * D / 2 * W * D / 2 + D * pl.G() / 100 * D * pl.G() / 100);
    SetOutlinePoint(st, 21, PlanPolar(st, rz - g, r2));
    SetOutlinePoint(st, 18, PlanPolar(st, rz + g + 180, r2));

    const double ry = pl.ry();
    // A pear shows one side, chosen by the sign of its turn: this block for a negative ry, the
    // next for zero or more. An oval passes both conditions and gets both sides.
    if (!(pear && ry >= 0)) {
        Join(st, c, {15, 1});
        if (crown) Join(st, c, {18, 19});
        if (crown) Join(st, c, {5, 19});
        Join(st, c, {6, 18});
        Join(st, c, {15, 2});
    }
    if (!(pear && ry < 0)) {
        Join(st, c, {17, 1});
        if (crown) Join(st, c, {20, 21});
        if (crown) Join(st, c, {20, 4});
        Join(st, c, {21, 3});
        Join(st, c, {0, 17});
    }
    c.SetStyle(0);
}

void DrawMarquiseProfile(Station& st, OverlayCanvas& c) {
    const Plan pl(st);
    DisplayState& d = st.display;
    const double f = d.ApparentLengthRatio, D = pl.D(), T0 = d.OutlineTilt / Deg;
    const double rz = pl.rz(), ry = pl.ry(), X0 = pl.X0(), Y0 = pl.Y0();
    const double C = D * pl.CH() / 100;
    const double T = D * (pl.CH() + pl.G()) / 100;
    const float turn = static_cast<float>(T0);
    const QPointF culet = OutlinePoint(st, 1);

    // Step 1, 2: the girdle ellipse and the pavilion lines.
    double s = 0, e = 360;
    DrawRotatedEllipseArc(st, c, X0, Y0, s, e, Sin(rz) * Sin(ry) * D / 2, f * D / 2, turn, true);
    // A copy is needed, because the next recorded arc overwrites ArcPoints.
    const std::array<QPointF, 9> A = d.ArcPoints;
    const int nA = d.ArcPointCount;
    for (int i = 0; i < nA; ++i) {
        // Indices 0, 4 and 8 are the ends of the long axis, at 180, 360 and 540 degrees after the
        // shift.
        FacetStyle(st, c, i == 0 || i == 4 || i == 8);
        c.Line(A[i], culet);
        c.SetStyle(0);
    }
    // Step 3: the girdle top.
    const double gOff = D * pl.G() / 100;
    // The previous call has shifted both angles by 180, so they start afresh.
    s = 0, e = 360;
    DrawRotatedEllipseArc(st, c, X0 + Cos(ry) * Sin(rz) * gOff, Y0 + Cos(rz) * gOff, s, e,
                          Sin(rz) * Sin(ry) * D / 2, f * D / 2, turn, true);
    const std::array<QPointF, 9> B = d.ArcPoints;
    const int nB = d.ArcPointCount;
    // Points are paired by index, so only those present in both arcs are joined.
    for (int i = 0; i < std::min(nA, nB); ++i) {
        FacetStyle(st, c, i == 0 || i == 4 || i == 8);
        c.Line(A[i], B[i]);
        c.SetStyle(0);
    }
    // Step 4, 5: the table; without a crown angle or an arc cosine it is left out.
    const double width = f * (D - 2 * C / Tan(pl.CA())) / st.definitions.PixelsPerMm;
    if (pl.CA() != 0 && std::isfinite(width)) {
        // This stays in the station after drawing; no guard puts it back.
        st.stonemodel.TableWidthMm = width;
        const double ee = D * (f * f - 1) / 4;
        const double h = st.definitions.PixelsPerMm * st.stonemodel.TableWidthMm / 2;
        // Equals ee / (ee + h). For f = 1, ee is 0, x is 0 and a0 is 90, so b becomes the plain
        // half table. For f = 2, D = 100, C = 15 and a crown angle of 45, ee is 75, h is 70, x is
        // about 0.517, a0 about 58.9 and b about 82.5.
        const double x = 1 - h / (ee + h);
        if (x >= -1 && x <= 1) {
            // At x = 1 or -1 the arc cosine is 0 or 180, whose sine would make the division below
            // blow up; 90 avoids that.
            const double a0 = x * x == 1 ? 90 : std::acos(x) / Deg;
            const double b = f * D / 2 - C / Tan(pl.CA()) / Sin(a0);
            s = 0, e = 360;
            DrawRotatedEllipseArc(st, c, X0 + Cos(ry) * Sin(rz) * T, Y0 + Cos(rz) * T, s, e,
                                  Sin(rz) * Sin(ry) * b, b, turn, true);
            const std::array<QPointF, 9> Ct = d.ArcPoints;
            for (int i = 0; i < std::min(nB, d.ArcPointCount); ++i) {
                FacetStyle(st, c, i == 0 || i == 4 || i == 8);
                c.Line(B[i], Ct[i]);
                c.SetStyle(0);
            }
        }
    }
    // Step 6, 7: the girdle ends.
    SetOutlinePoint(st, 0, PlanPolar(st, T0 + 180, pl.W() * D / 2));
    // From here on points 0 and 2 to 6 of the outline are overwritten. Point 1 stays, and so do
    // points 8 to 11, which the caller still draws.
    SetOutlinePoint(st, 2, PlanPolar(st, T0, pl.W() * D / 2));
    MarqStyle(st, c);
    Join(st, c, {0, 1});
    Join(st, c, {2, 1});
    // Step 8: the crown chord keeps an unrooted value.
    const CrownChord chord = ChordOf(pl, pl.W());
    const double b = AtanDeg(T / chord.w);
    const double r1 = std::sqrt(D * D * pl.CH() * (pl.CH() + pl.G()) / 10000 + chord.w * chord.w);
    // Should the angle or radius not be finite, SetOutlinePoint keeps the old point, and the chord
    // is drawn to that one.
    SetOutlinePoint(st, 3, PlanPolar(st, rz - b, r1));
    SetOutlinePoint(st, 4, PlanPolar(st, rz + b + 180, r1));
    Join(st, c, {3, 4});
    // Step 9.
    const double g = AtanDeg(pl.G() / (50 * pl.W()));
    const double r2 = std::sqrt(pl.W() * D / 2 * pl.W() * D / 2 + gOff * gOff);
    SetOutlinePoint(st, 5, PlanPolar(st, rz - g, r2));
    SetOutlinePoint(st, 6, PlanPolar(st, rz + g + 180, r2));
    Join(st, c, {3, 5});
    Join(st, c, {4, 6});
    Join(st, c, {5, 6});
    Join(st, c, {0, 2});
    c.SetStyle(0);
}

// ---- The overlay entry ----

void DrawModelOverlay(Station& st, OverlayCanvas& c, int& mode) {
    auto& sm = st.stonemodel;
    auto& plans = sm.Plans;
    // Taken before PlanSlot is set to 0 further down: the crown link and the position line work on
    // the caller's slot, the painters on slot 0.
    const int k = sm.PlanSlot;
    // Step 1: the two-click line.
    if (st.core.EditState == EditStates::TwoClickDistance) {
        c.SetColour(GeneralInt(st, GeneralSlot::FirstPassColour));
        c.Line(st.core.TwoClickPressPoint, st.core.DragPoint);
    }
    // Step 2: the crown link.
    if (st.core.TableLock == 1 && k >= 0 && k < PlanRows) {
        // The crown's horizontal run on one side, in percent of the diameter. A table of 60 leaves
        // 20, so an angle of 35 gives a height of about 14, and a height of 14 leads back to 35.
        const double half = 0.5 * (100 - sm.TablePercent);
        if (st.core.EditState == EditStates::CrownAngle)
            plans.CrownHeight[k] = Tan(plans.TopAngle[k]) * half;
        else if (st.core.EditState == EditStates::CrownHeight)
            plans.TopAngle[k] = static_cast<float>(AtanDeg(plans.CrownHeight[k] / half));
    }
    // Step 3: the next grading takes the plan's values.
    sm.RunGradingFlag = 0;
    // Step 4.
    const int c1 = mode == 1 ? GeneralInt(st, GeneralSlot::FirstPassColour) : 0;
    const int c2 = mode == 1 ? GeneralInt(st, GeneralSlot::FirstPlanColour) : 0;
    // The argument is also a result: the caller gets back the second colour, or 0 when it did not
    // pass 1.
    mode = c2;
    // Step 5.
    if (Setting(st, GeneralSlot::TableBlocker) == 1) plans.Obj_Rot_x[0] = 180;
    // Step 6: the position line of the current plan.
    const int vLine = GeneralInt(st, GeneralSlot::PositionLineColour);
    if (st.core.ViewFlag == 1 && vLine > 0 && k >= 0 && k < PlanRows) {
        c.SetStyle(0);
        c.SetColour(c2 != 0 ? vLine : GeneralInt(st, GeneralSlot::LevelLines));
        const double x = plans.Obj_Pos_x[k];
        c.Line({x, 0}, {x, st.measurement.ScaleHeight});
    }
    // Steps 7 to 9.
    sm.PlanSlot = 0;
    const bool fancy = Setting(st, GeneralSlot::Fancy) == 1;
    const bool centring = st.measurement.FancyOutlineMode == 1;
    // Each view is painted twice, first in c1 and then in c2, so the second pass lies on top. The
    // first pass uses the fancy painter only while centring is on.
    if (st.core.ViewFlag == 0) {
        if (fancy && centring)
            DrawGirdleOverlayFancy(st, c, c1);
        else
            DrawGirdleOverlay(st, c, c1);
        if (fancy)
            DrawGirdleOverlayFancy(st, c, c2);
        else
            DrawGirdleOverlay(st, c, c2);
    } else {
        if (fancy && centring)
            DrawProfileOverlayFancy(st, c, c1);
        else
            DrawProfileOverlay(st, c, c1);
        if (fancy)
            DrawProfileOverlayFancy(st, c, c2);
        else
            DrawProfileOverlay(st, c, c2);
    }
}

void DrawModelOverlay(Station& st, int& mode) {
    // This must precede the canvas, which takes its painter from the image on construction. If the
    // image is still null, nothing is drawn, but the changes to the plan and the station take
    // place.
    if (st.display.Overlay.Image.isNull()) ClearOverlay(st);
    ImageCanvas canvas(st.display.Overlay.Image, st.display.OverlayZoom);
    DrawModelOverlay(st, canvas, mode);
}

// ---- Fancy centring ----

void CenterFancyPlan(Station& st, OverlayCanvas& c) {
    auto& plans = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    if (k < 0 || k >= PlanRows) return;
    DisplayState& d = st.display;
    const int shape = plans.ShapeType[k];
    const double D = plans.Diameter[k], W = plans.AspectRatio[k], ry = plans.Obj_Rot_y[k];
    const double K = st.definitions.PixelsPerMm, S = st.definitions.SecondViewPixelsPerMm;
    const double toTop = S / K;
    // Mind the names: cenxTop holds the side view's centre and feeds Obj_Pos_x, while cenxElev
    // holds the top view's centre and feeds Obj_Pos_x_Top.
    const double cenxTop = st.definitions.SideViewCentre.x();
    const double cenxElev = st.definitions.TopViewCentre.x(), cenyElev = st.definitions.TopViewCentre.y();

    // Step 1.
    c.SetStyle(0);
    // Set for turns strictly between 45 and 135 degrees in either direction; exactly 45 still
    // counts as not side-on.
    d.SideOnFlag = std::abs(ry - 90) < 45 || std::abs(ry + 90) < 45 ? 1 : 0;
    double kf = 1;
    // Makes kf * W equal to 2 * W - 1, the same stretch DrawPearOvalProfile applies.
    if (shape == Shapes::Pear) kf = (2 * W - 1) / W;
    if (shape == Shapes::Oval) kf = 1.16;
    // Step 2.
    double o = ((kf * W) * (kf * W) - 1) * D / 4 * toTop;
    double m = 0;
    // Step 3.
    if (shape == Shapes::Brilliant) {
        d.FancyCircleRadius = D / 2;
        o = 0;
    }
    if (shape == Shapes::Marquise || shape == Shapes::Pear || shape == Shapes::Oval) {
        // Radius of the circle through both tips and one flank. With D = 100 and W = 2 the half
        // length is 100 and the half width 50, giving R = 125 and a centre offset of 75.
        const double R = ((kf * W) * (kf * W) + 1) * D / 4;
        d.FancyCircleRadius = R;
        o = R - D / 2;
    }
    if (shape == Shapes::Pear && d.SideOnFlag == 0) {
        o = 0;
        d.FancyCircleRadius = D / 2;
    }
    if (shape == Shapes::Oval && d.SideOnFlag == 0) {
        // The radius comes out as 0.4 * D whatever W is. With D = 100 and W = 1.4, o is -30 and
        // the radius 40, so the ring reaches the half length of 70.
        o = D * (0.4 - W / 2);
        d.FancyCircleRadius = W * D / 2 + o;
    }
    if (shape == Shapes::Heart) {
        if (d.SideOnFlag == 0) {
            m = 0.2 * D;
            o = 0.15 * D;
            d.FancyCircleRadius = 0.3 * D;
        }
        const double WD2 = W * W * D * D;
        const double a = 0.2 * D * D;
        const double b = 0.8 * D * (WD2 - 0.04 * D * D);
        const double cc = 0.36 * W * W * D * D * D * D - (WD2 - 0.04 * D * D) * (WD2 - 0.04 * D * D);
        // Without a real root (or without a diameter) the root stays 0.
        double x = 0;
        const double disc = b * b - 4 * a * cc;
        // The larger root is taken. For D = 100 and W = 1, x is about 62.8 and the side-on radius
        // below about 118.1.
        if (a != 0 && disc >= 0) x = (-b + std::sqrt(disc)) / (2 * a);
        if (d.SideOnFlag == 1) {
            m = 0.45 * D;
            o = x;
            d.FancyCircleRadius = std::sqrt(x * x + WD2);
        }
    }
    // Step 4: the ring in the top view.
    if (st.core.ViewFlag == 0 && d.FancyCircleRadius > 0) {
        c.SetColour(14);
        c.Circle({cenxElev, cenyElev}, num::ToInt16(d.FancyCircleRadius * toTop));
    }
    // Step 5.
    c.SetColour(GeneralInt(st, GeneralSlot::FirstPlanColour));
    // Step 6: the plan onto the centres.
    plans.Obj_Pos_z[k] = num::NearestInt(o * toTop + cenyElev);
    plans.Obj_Pos_x_Top[k] = cenxElev;
    // The offset is in side-view pixels here, so it goes in without the toTop factor that the top
    // view needs.
    plans.Obj_Pos_x[k] = cenxTop - o;
    if (shape != Shapes::Heart) return;
    if (d.SideOnFlag == 0) {
        plans.Obj_Pos_x_Top[k] = cenxElev + m * toTop;
        plans.Obj_Pos_x[k] = cenxTop + m;
        plans.Obj_Pos_z[k] =
            num::NearestInt(ry > -30 && ry < 30 ? cenyElev + o * toTop : cenyElev - o * toTop);
    } else {
        // The sign mirrors the sideways shift m, so that both views move the heart according to
        // the direction of its turn.
        const double side = ry < -50 ? 1 : -1;
        plans.Obj_Pos_x_Top[k] = cenxElev + side * m * toTop;
        plans.Obj_Pos_x[k] = cenxTop + side * m;
        plans.Obj_Pos_z[k] = num::NearestInt(o * toTop + cenyElev);
    }
}

void CenterFancyPlan(Station& st) {
    if (st.display.Overlay.Image.isNull()) ClearOverlay(st);
    ImageCanvas canvas(st.display.Overlay.Image, st.display.OverlayZoom);
    CenterFancyPlan(st, canvas);
}
