// The brut line: where the bruting target puts it, and the target it shows.
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// The plan the machine brutes: plan 0, the current plan in machine layout 2.
int BrutedPlan(const Station& st) { return st.core.MachineModel == 2 ? st.stonemodel.PlanSlot : 0; }

bool TableBlockerLines(const Station& st) { return Setting(st, GeneralSlot::TableBlocker) == 1; }

// The girdle edge the target is measured from: the upper edge's row of a lying plan, the right
// edge's column of an upright one.
double GirdleEdge(const Station& st, bool row) {
    const auto& p = st.stonemodel.Plans;
    const int q = BrutedPlan(st);
    return row ? p.Obj_Pos_y[q] - p.Diameter[q] / 2 : p.Obj_Pos_x[q] + p.Diameter[q] / 2;
}

double Cos(double degrees) { return std::cos(degrees * num::DegreeFactor); }

}  // namespace

bool BrutLineIsRow(const Station& st) {
    if (TableBlockerLines(st)) return true;
    const double turn = st.stonemodel.Plans.Obj_Rot_z[BrutedPlan(st)] * num::DegreeFactor;
    return std::fabs(std::sin(turn)) > std::fabs(std::cos(turn));
}

double AlongBrutLine(const Station& st, double x, double y) { return BrutLineIsRow(st) ? y : x; }

std::optional<double> BrutLineForTarget(const Station& st, double microns) {
    const double K = st.definitions.PixelsPerMm;
    const double d = microns * K / 1000;
    if (!TableBlockerLines(st)) {
        const bool row = BrutLineIsRow(st);
        return row ? GirdleEdge(st, true) - d : GirdleEdge(st, false) + d;
    }
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double x = st.core.XLinePosition;
    switch (st.bruting.BrutTargetOption) {
    case 0: return (st.core.MachineModel == 2 ? GirdleEdge(st, true) : x) - d;
    case 1: return x - d / Cos(p.BottomAngle[k]);
    case 2: return x - d / Cos(p.TopAngle[k]);
    default: return std::nullopt;
    }
}

std::optional<double> BrutingTargetOfLine(const Station& st) {
    const double K = st.definitions.PixelsPerMm;
    const double B = st.core.BrutLine;
    if (!TableBlockerLines(st)) {
        const bool row = BrutLineIsRow(st);
        const double outside = row ? GirdleEdge(st, true) - B : B - GirdleEdge(st, false);
        return outside * 1000 / K;
    }
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double x = st.core.XLinePosition;
    switch (st.bruting.BrutTargetOption) {
    case 0: return ((st.core.MachineModel == 2 ? GirdleEdge(st, true) : x) - B) * 1000 / K;
    case 1: return (x - B) * Cos(p.BottomAngle[k]) * 1000 / K;
    case 2: return (x - B) * Cos(static_cast<double>(p.TopAngle[k])) * 1000 / K;
    default: return std::nullopt;
    }
}

void KeepBrutLineInPlace(Station& st) {
    auto& sm = st.stonemodel;
    double& B = st.core.BrutLine;
    const bool row = BrutLineIsRow(st);
    // A plan turned onto the other axis takes its line along: the line that was not moved since it
    // was last shown keeps the target it showed.
    const BrutLineShownState& shown = sm.BrutLineShown;
    if (shown.Valid && shown.Row != row && B == shown.Line && shown.Target) {
        if (const auto placed = BrutLineForTarget(st, *shown.Target)) B = *placed;
    }
    B = BrutLineTheViewHolds(st, B);
}

double BrutLineTheViewHolds(const Station& st, double line) {
    // Never inside the girdle edge (in "Tbl/Con" mode never below the X-line), never within 10
    // pixels of the view's top or left side.
    double B = line;
    if (!TableBlockerLines(st)) {
        const bool row = BrutLineIsRow(st);
        const double edge = GirdleEdge(st, row);
        if ((row ? edge - B : B - edge) <= 0) B = edge;
    } else if (B > st.core.XLinePosition) {
        B = st.core.XLinePosition;
    }
    if (B < 10) B = 10;
    return B;
}

void RecordBrutLineShown(Station& st, std::optional<double> target) {
    BrutLineShownState& shown = st.stonemodel.BrutLineShown;
    shown.Valid = true;
    shown.Row = BrutLineIsRow(st);
    shown.Line = st.core.BrutLine;
    shown.Target = target;
}
