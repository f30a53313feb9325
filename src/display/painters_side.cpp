// The side-view profile painters: crosshair, the profile of each shape and the side-view guide
// lines (X-line, brut and adjust lines, level lines).
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "display/overlay2d.h"
#include "stonemodel/stonemodel_services.h"

namespace {

using namespace deg;

// A line between two entries of OutlinePoints: x at entry i, y at i + 1.
void EntryLine(Station& st, OverlayCanvas& c, int i, int j) {
    const auto& o = st.measurement.OutlinePoints;
    c.Line({o[i], o[i + 1]}, {o[j], o[j + 1]});
}
void EntryLines(Station& st, OverlayCanvas& c, std::initializer_list<std::pair<int, int>> lines) {
    for (const auto& [i, j] : lines) EntryLine(st, c, i, j);
}

void Crosshair(Station& st, OverlayCanvas& c) {
    c.SetColour(GeneralInt(st, GeneralSlot::CrossColour));
    const QPointF o = st.definitions.SideViewCentre;
    c.Line({o.x() - 10, o.y()}, {o.x() + 10, o.y()});
    c.Line({o.x(), o.y() - 10}, {o.x(), o.y() + 10});
}

void StepCutPair(Station& st, OverlayCanvas& c) {
    const auto& p = st.stonemodel.Plans;
    for (double factor : {1.0, p.AspectRatio[st.stonemodel.PlanSlot]}) {
        st.display.StepCutWidthFactor = factor;
        StepCutOutline(st);
        DrawStepCutProfile(st, c);
        EntryLines(st, c, {{34, 36}, {38, 40}, {0, 14}, {30, 16}});
    }
}

// The princess's diagonal: the round profile of a diameter sqrt(2) times larger, its heights
// kept in pixels. The caller borrows the values it scales.
void DrawDiagonalProfile(Station& st, OverlayCanvas& c) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double root2 = std::sqrt(2.0);
    p.Diameter[k] *= root2;
    p.CrownHeight[k] /= root2;
    p.Girdle[k] /= root2;
    RoundOutline(st);
    c.SetStyle(GeneralInt(st, GeneralSlot::YLine));
    DrawRoundProfile(st, c);
}

void PrincessProfiles(Station& st, OverlayCanvas& c) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    PrincessOutline(st);
    DrawPrincessProfile(st, c);
    {  // the diagonal profile, heights kept in pixels
        PlanBorrow borrow(st);
        borrow.Keep(&PlanParameters::Diameter);
        borrow.Keep(&PlanParameters::CrownHeight);
        borrow.Keep(&PlanParameters::Girdle);
        DrawDiagonalProfile(st, c);
    }
    c.SetStyle(GeneralInt(st, GeneralSlot::MarqStyle));
    {  // the length profile
        PlanBorrow borrow(st);
        borrow.Keep(&PlanParameters::Diameter);
        borrow.Keep(&PlanParameters::CrownHeight);
        borrow.Keep(&PlanParameters::Girdle);
        borrow.Keep(&PlanParameters::BottomAngle);
        const double R = p.AspectRatio[k];
        p.Diameter[k] *= R;
        p.CrownHeight[k] /= R;
        p.Girdle[k] /= R;
        p.BottomAngle[k] /= R;
        PrincessOutline(st);
        DrawPrincessProfile(st, c);
        DrawDiagonalProfile(st, c);
    }
}

void RoundProfiles(Station& st, OverlayCanvas& c) {
    RoundOutline(st);
    if (st.stonemodel.Plans.Obj_Rot_y[st.stonemodel.PlanSlot] == 0)
        DrawRoundProfile(st, c);
    else
        DrawTiltedRoundProfile(st, c);
    EntryLines(st, c, {{16, 18}, {20, 22}});
}

void MarquiseProfiles(Station& st, OverlayCanvas& c) {
    c.SetStyle(0);
    st.display.TiltWithoutTurn = 0;
    RoundOutline(st);
    if (st.stonemodel.Plans.Obj_Rot_y[st.stonemodel.PlanSlot] == 0) {
        DrawRoundProfile(st, c);
        EntryLines(st, c, {{16, 18}, {20, 22}});
        const int marq = GeneralInt(st, GeneralSlot::MarqStyle);
        if (marq < 9) c.SetStyle(marq);
        LengthOutline(st);
        DrawRoundProfile(st, c);
    } else {
        FancyOutline(st, c);
        DrawMarquiseProfile(st, c);
    }
    EntryLines(st, c, {{16, 18}, {20, 22}});
}

// The turn forced side-on for the true-length markers, put back when the guard leaves.
void SideOnOutline(Station& st) {
    auto& ry = st.stonemodel.Plans.Obj_Rot_y[st.stonemodel.PlanSlot];
    st.display.TiltWithoutTurn = 1;
    ry = ry >= 0 ? 90 : -90;
    RoundOutline(st);
}

// The pear's and oval's two profiles on the round outline just built: the round one with its
// entry lines, then the true-length one in the marquise style with its first entry line.
void RoundAndLengthProfiles(Station& st, OverlayCanvas& c) {
    DrawRoundProfile(st, c);
    EntryLines(st, c, {{0, 4}, {6, 12}, {16, 18}, {20, 22}});
    c.SetStyle(GeneralInt(st, GeneralSlot::MarqStyle));
    LengthOutline(st);
    DrawRoundProfile(st, c);
    EntryLine(st, c, 0, 4);
}

void PearOvalProfiles(Station& st, OverlayCanvas& c) {
    {
        PlanBorrow borrow(st);
        borrow.Keep(&PlanParameters::Obj_Rot_y);
        SideOnOutline(st);
        FancyOutline(st, c);
    }
    c.SetStyle(0);
    st.display.TiltWithoutTurn = 0;
    RoundOutline(st);
    if (st.stonemodel.Plans.Obj_Rot_y[st.stonemodel.PlanSlot] == 0) {
        RoundAndLengthProfiles(st, c);
    } else {
        FancyOutline(st, c);
        DrawPearOvalProfile(st, c);
        EntryLine(st, c, 0, 4);
    }
    EntryLines(st, c, {{6, 12}, {16, 18}, {20, 22}});
}

// The fancy painter's adjust tick: the adjust line is a column, so the tick is a short upright
// stroke in that column at the height of the profile's point 0.
void AdjustTick(Station& st, OverlayCanvas& c) {
    const double x = st.core.AdjustLineColumn;
    const double y = OutlinePoint(st, 0).y();
    c.Line({x, y + 5}, {x, y - 50});
}

void FancyMarquiseProfiles(Station& st, OverlayCanvas& c) {
    const int no1 = GeneralInt(st, GeneralSlot::FirstPlanColour);
    c.SetColour(no1);
    c.SetStyle(0);
    st.display.TiltWithoutTurn = 0;
    RoundOutline(st);
    DrawRoundProfile(st, c);
    EntryLines(st, c, {{16, 18}, {20, 22}});
    c.SetColour(GeneralInt(st, GeneralSlot::FirstPassColour));
    AdjustTick(st, c);
    c.SetColour(no1);
    c.SetStyle(GeneralInt(st, GeneralSlot::MarqStyle));
    LengthOutline(st);
    DrawRoundProfile(st, c);
    EntryLines(st, c, {{16, 18}, {20, 22}});
}

void FancyPearOvalProfiles(Station& st, OverlayCanvas& c) {
    const int no1 = GeneralInt(st, GeneralSlot::FirstPlanColour);
    {
        PlanBorrow borrow(st);
        borrow.Keep(&PlanParameters::Obj_Rot_y);
        SideOnOutline(st);
        c.SetColour(GeneralInt(st, GeneralSlot::FirstPassColour));
        c.SetStyle(0);
        AdjustTick(st, c);
        c.SetColour(no1);
        FancyOutline(st, c);
    }
    c.SetStyle(0);
    st.display.TiltWithoutTurn = 0;
    RoundOutline(st);
    RoundAndLengthProfiles(st, c);
    EntryLines(st, c, {{6, 12}, {16, 18}, {20, 22}});
}

// A row through (h, row) tilted by the Y-line angle, drawn from its left end (or, reversed,
// from its right end); the far end's y is whole.
void TiltedRow(OverlayCanvas& c, double h, double row, double angle, bool fromLeft) {
    const double dx = h * Cos(angle), dy = h * Sin(angle);
    if (fromLeft)
        c.Line({h - dx, row + dy}, {h + dx, static_cast<double>(num::NearestInt(row - dy))});
    else
        c.Line({h + dx, row - dy}, {h - dx, static_cast<double>(num::NearestInt(row + dy))});
}

void LevelLines(Station& st, OverlayCanvas& c) {
    const int lines = GeneralInt(st, GeneralSlot::LevelLines);
    if (lines < 1 || lines > 15) return;
    c.SetStyle(2);
    c.SetColour(12);
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[k];
    const double totalDepthPx = D * p.TotalDepth[k] / 100.0;
    const double H = sm.UsableHeight != 0 ? sm.UsableHeight : totalDepthPx;
    const double L1 = st.core.XLinePosition - sm.TL_value * K - H;
    const double L2 = p.Obj_Pos_y[k] + D * p.Girdle[k] / 100;
    const double L3 = L2 + D * p.CrownHeight[k] / 100;
    st.records.TableLineRow = L1;
    sm.CL_value = sm.UsableHeight / K - sm.TL_value - totalDepthPx / K;
    const double left = st.definitions.VideoLeft, right = st.measurement.ScaleWidth;
    auto row = [&](double y) { c.Line({left, y}, {right, y}); };
    switch (lines) {
    case 1: row(L1); break;
    case 2: row(L2); break;
    case 3: row(L3); break;
    case 4: row(L1), row(L2); break;
    case 5: row(L1), row(L3); break;
    case 6: row(L2), row(L3); break;
    default: row(L2), row(L3), row(L1); break;
    }
    c.SetStyle(0);
}

}  // namespace

void DrawProfileOverlay(Station& st, OverlayCanvas& c, int colour) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    // The plan's own turn, before the profiles borrow it.
    const bool brutRow = BrutLineIsRow(st);
    const double viewHeight = st.measurement.ScaleHeight, viewWidth = st.measurement.ScaleWidth;
    {
        PlanBorrow borrow(st);
        // Step 1: the side camera's vertical correction.
        borrow.Keep(&PlanParameters::BottomAngle);
        borrow.Keep(&PlanParameters::TopAngle);
        borrow.Keep(&PlanParameters::Girdle);
        borrow.Keep(&PlanParameters::CrownHeight);
        const double f = (1000 - st.definitions.Calibration1[32]) * 0.001;
        p.BottomAngle[k] = AtanDeg(Tan(p.BottomAngle[k]) * f);
        p.TopAngle[k] = static_cast<float>(AtanDeg(Tan(p.TopAngle[k]) * f));
        p.Girdle[k] *= f;
        p.CrownHeight[k] *= f;
        // Steps 2, 3.
        Crosshair(st, c);
        c.SetColour(colour == 0 ? 13 : colour);
        borrow.Keep(&PlanParameters::Obj_Pos_x_Top);
        borrow.Keep(&PlanParameters::Obj_Rot_z);
        borrow.Keep(&PlanParameters::Obj_Rot_y);
        p.Obj_Pos_x_Top[k] = p.Obj_Pos_x[k];
        // Step 4.
        switch (const int shape = p.ShapeType[k]) {
        case Shapes::Princess: PrincessProfiles(st, c); break;
        case Shapes::Brilliant:
        case Shapes::Heart: RoundProfiles(st, c); break;
        case Shapes::Marquise: MarquiseProfiles(st, c); break;
        case Shapes::Pear:
        case Shapes::Oval: PearOvalProfiles(st, c); break;
        default:
            if (shape >= Shapes::Baguette && shape <= Shapes::SquareRadiant) StepCutPair(st, c);
            break;
        }
        // Step 5: the X-line.
        const int xStyle = GeneralInt(st, GeneralSlot::XLineStyle);
        if (xStyle >= 0 && xStyle <= 5) c.SetStyle(xStyle);
        if (st.core.EditState == EditStates::XLine) c.SetStyle(0);
        const double h = st.definitions.TopViewCentre.x();
        const double a = st.stonemodel.YLineAngle;
        const int xColour = GeneralInt(st, GeneralSlot::XLineColour);
        if (colour < 15 && xColour > 0) {
            c.SetColour(xColour);
            TiltedRow(c, h, st.core.XLinePosition, a, true);
        }
        // Step 6.
        if (colour > 0 && colour < 16) c.SetColour(colour);
        // Step 7: the brut line (along its own axis) and the adjust line (a column).
        const int yLine = GeneralInt(st, GeneralSlot::YLine);
        if (yLine >= 1 && yLine <= 15) {
            c.SetColour(yLine);
            c.SetStyle(2);
            const double B = st.core.BrutLine;
            if (Setting(st, GeneralSlot::TableBlocker) == 1) {
                p.Obj_Rot_x[0] = 180;
                TiltedRow(c, h, B, a, false);
            } else {
                c.SetColour(GeneralInt(st, GeneralSlot::PositionLineColour));
                if (brutRow)
                    c.Line({0, B}, {viewWidth, B});
                else
                    c.Line({B, 0}, {B, viewHeight});
                c.SetColour(GeneralInt(st, GeneralSlot::MarqStyle));
                const double x = st.core.AdjustLineColumn;
                c.Line({x, 0}, {x, viewHeight});
            }
        }
        // Step 8, with the corrected heights.
        LevelLines(st, c);
        // Step 9.
        c.SetStyle(0);
        if (colour != 0) c.SetColour(GeneralInt(st, GeneralSlot::PositionLineColour));
    }
    // Step 10: the guard has put the plan back.
    EstimatePlanWeight(st);
}

void DrawProfileOverlayFancy(Station& st, OverlayCanvas& c, int colour) {
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const bool brutRow = BrutLineIsRow(st);
    const double viewHeight = st.measurement.ScaleHeight, viewWidth = st.measurement.ScaleWidth;
    // Step 1.
    Crosshair(st, c);
    c.SetColour(colour == 0 ? 13 : colour);
    if (st.measurement.FancyOutlineMode == 1) CenterFancyPlan(st, c);
    // Step 2.
    PlanBorrow borrow(st);
    borrow.Keep(&PlanParameters::Obj_Rot_y);
    borrow.Keep(&PlanParameters::Obj_Pos_x_Top);
    borrow.Keep(&PlanParameters::Obj_Rot_z);
    p.Obj_Pos_x_Top[k] = p.Obj_Pos_x[k];
    // Step 3.
    switch (const int shape = p.ShapeType[k]) {
    case Shapes::Baguette:
    case Shapes::Emerald: StepCutPair(st, c); break;
    case Shapes::Princess: PrincessProfiles(st, c); break;
    case Shapes::Brilliant:
    case Shapes::Heart: RoundProfiles(st, c); break;
    case Shapes::Marquise: FancyMarquiseProfiles(st, c); break;
    case Shapes::Pear:
    case Shapes::Oval: FancyPearOvalProfiles(st, c); break;
    default: (void)shape; break;
    }
    // Step 4: the X-line, always.
    if (colour != 0) c.SetColour(GeneralInt(st, GeneralSlot::XLineColour));
    const int xStyle = GeneralInt(st, GeneralSlot::XLineStyle);
    if (xStyle >= 1 && xStyle <= 5) c.SetStyle(xStyle);
    const double a = st.stonemodel.YLineAngle;
    TiltedRow(c, 400, st.core.XLinePosition, a, true);
    // Step 5: the brut line, along its own axis.
    const int yLine = GeneralInt(st, GeneralSlot::YLine);
    if (yLine >= 2 && yLine <= 15) {
        c.SetColour(yLine);
        c.SetStyle(2);
        const double B = st.core.BrutLine;
        if (Setting(st, GeneralSlot::TableBlocker) == 1)
            TiltedRow(c, num::NearestInt(viewWidth / 2), B, a, true);
        else if (brutRow)
            c.Line({0, B}, {viewWidth, B});
        else
            c.Line({B, 0}, {B, viewHeight});
    }
    // Step 6: the position line.
    c.SetStyle(0);
    if (colour != 0) c.SetColour(GeneralInt(st, GeneralSlot::PositionLineColour));
    c.Line({p.Obj_Pos_x[k], 0}, {p.Obj_Pos_x[k], viewHeight});
    // Step 7: the guard puts the turn and the positions back.
}
