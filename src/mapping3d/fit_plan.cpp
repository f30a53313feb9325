/*
 * Converts between a shape and a slot of the station's plan arrays. ShapeFromPlan reads the
 * current slot, solves the enlargement back from the plan's diameter and rebuilds a copy of the
 * shape, which replaces the caller's only once CreateShape accepts it. PlanFromShape and
 * WriteFitToPlan go the other way and end in the same size-and-place step, followed by the
 * proportion refresh. The fitplan functions hold the size and side-view formulas next to their
 * inverses, so a change to one needs the matching change in the other.
 */
#include "mapping3d/fit_plan.h"

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "mapping3d/shape_object.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// The plan slot a shape belongs to; the current plan when its own number is no slot.
int SlotOf(const Station& st, const clsPreDefObject& shape) {
    const int k = shape.nnn1();
    return k >= 0 && k < PlanSlots ? k : st.stonemodel.PlanSlot;
}

int16_t WholeNumber(double v) { return num::ToInt16(v); }

// Top-view position of a ShiftZ.
double TopY(const Station& st, int shiftZ) {
    const auto& d = st.definitions;
    // ShiftZ counts pixels of the side view's scale, so it is rescaled to the second view: a shift
    // of 10 at 20 and 10 pixels per mm moves the point 5 pixels.
    return d.TopViewCentre.y() + shiftZ * d.SecondViewPixelsPerMm / d.PixelsPerMm;
}

// The size and place of the shape into plan k.
void WriteSizeAndPlace(Station& st, const clsPreDefObject& shape, int k) {
    auto& p = st.stonemodel.Plans;
    // Type, ratio and girdle come from the slot, not from the shape, so a caller that changes them
    // must store them first. The size is worked out before the side-view Y, which depends on it.
    const double size = fitplan::DiameterOf(st, p.ShapeType[k], p.AspectRatio[k], shape.Enlargement());
    p.Diameter[k] = size;
    p.Obj_Pos_y[k] = fitplan::SideY(st, shape.ShiftY(), size, p.Girdle[k]);
    p.Obj_Pos_x[k] = st.definitions.SideViewCentre.x() + shape.ShiftX();
    p.Obj_Pos_z[k] = TopY(st, shape.ShiftZ());
}

}  // namespace

namespace fitplan {

double DiameterOffset(const Station& st) { return Setting(st, GeneralSlot::DiameterOffset); }

double DiameterOf(const Station& st, int shapeType, double ratio, double enlargement) {
    // With E = 1.2 and no offset, type 1 gives 120 + 3 = 123; type 2 with a ratio of 1.5 gives 90
    // + 3 = 93.
    const double size = shapeType <= 1 ? enlargement * 100 : enlargement * 50 * ratio;
    return size + 3 + DiameterOffset(st);
}

double SideY(const Station& st, int shiftY, double diameter, double girdle) {
    // Centre 300, shift 20, diameter 200 and girdle 3 give 280 - 6 = 274; ShiftYOf takes them back
    // as 300 - 274 - 6 = 20.
    return (st.definitions.SideViewCentre.y() - shiftY) - diameter * girdle * 0.01;
}

int16_t ShiftYOf(const Station& st, double sideY, double diameter, double girdle) {
    return WholeNumber(st.definitions.SideViewCentre.y() - sideY - diameter * girdle / 100);
}

bool EnlargementOf(const Station& st, int shapeType, double ratio, double diameter, double& enlargement) {
    const double size = diameter - 3 - DiameterOffset(st);
    if (shapeType <= 1) {
        enlargement = size * 0.01;
        return true;
    }
    // At a ratio of 0 each enlargement gives the same diameter, so there is nothing to solve for.
    if (ratio <= 0) return false;
    enlargement = size / (ratio * 50);
    return true;
}

}  // namespace fitplan

bool ShapeFromPlan(Station& st, clsPreDefObject& shape, QString* why) {
    const int k = st.stonemodel.PlanSlot;
    const auto& p = st.stonemodel.Plans;
    const auto& d = st.definitions;
    double e = 0;
    if (!fitplan::EnlargementOf(st, p.ShapeType[k], p.AspectRatio[k], p.Diameter[k], e)) {
        if (why) *why = QStringLiteral("The plan's L/W ratio must be above 0 for this shape.");
        return false;
    }
    // Built on a copy, so that a plan the generator refuses leaves the shape as it was.
    clsPreDefObject s(shape);
    s.SizeChange = nullptr;
    // The shape remembers its slot, so that SlotOf sends a later write-back to the plan it was
    // made from.
    s.Setnnn1(static_cast<int16_t>(k));
    s.SetBottomAngle(static_cast<float>(p.BottomAngle[k]));
    s.SetTopAngle(p.TopAngle[k]);
    s.SetTaperAngle(static_cast<float>(p.TaperAngle[k]));
    s.SetCrownHeight(static_cast<float>(p.CrownHeight[k]));
    s.SetCorner(static_cast<float>(p.Corner[k]));
    s.SetGirdle(static_cast<float>(p.Girdle[k]));
    // The type before the ratio, so that MaxRadius follows the plan's type.
    s.SetShapeType(p.ShapeType[k]);
    s.SetAspectRatio(static_cast<float>(p.AspectRatio[k]));
    s.SetRotationZ(WholeNumber(p.Obj_Rot_z[k]));
    s.SetRotationY(WholeNumber(p.Obj_Rot_y[k]));
    s.SetRotationX(WholeNumber(p.Obj_Rot_x[k]));
    // The calibration is the reciprocal of the scale: 20 pixels per mm gives 0.05. At a scale of 0
    // the shape keeps the one it had.
    if (d.PixelsPerMm != 0) s.Setcalibration(static_cast<float>(1 / d.PixelsPerMm));
    s.SetShiftX(WholeNumber(p.Obj_Pos_x[k] - d.SideViewCentre.x()));
    s.SetShiftY(fitplan::ShiftYOf(st, p.Obj_Pos_y[k], p.Diameter[k], p.Girdle[k]));
    if (d.SecondViewPixelsPerMm != 0)
        s.SetShiftZ(
            WholeNumber((p.Obj_Pos_z[k] - d.TopViewCentre.y()) * d.PixelsPerMm / d.SecondViewPixelsPerMm));
    if (!s.CreateShape()) {
        if (why) *why = s.StatusText();
        return false;
    }
    // Taken out before the assignment, which would replace it with the copy's empty one, and put
    // back before the enlargement is set.
    auto sizeChange = std::move(shape.SizeChange);
    shape = std::move(s);
    shape.SizeChange = std::move(sizeChange);
    shape.SetEnlargement(static_cast<float>(e));
    return true;
}

void PlanFromShape(Station& st, const clsPreDefObject& shape) {
    const int k = SlotOf(st, shape);
    st.stonemodel.PlanSlot = k;
    auto& p = st.stonemodel.Plans;
    p.BottomAngle[k] = shape.BottomAngle();
    p.TopAngle[k] = shape.TopAngle();
    p.TaperAngle[k] = shape.TaperAngle();
    p.CrownHeight[k] = shape.CrownHeight();
    p.Corner[k] = shape.Corner();
    p.Girdle[k] = shape.Girdle();
    p.AspectRatio[k] = shape.AspectRatio();
    p.ShapeType[k] = shape.ShapeType();
    p.Obj_Rot_z[k] = shape.RotationZ();
    p.Obj_Rot_y[k] = shape.RotationY();
    p.Obj_Rot_x[k] = shape.RotationX();
    // This changes the scale for the whole station, and it must come before WriteSizeAndPlace,
    // whose top-view position divides by it.
    if (shape.calibration() != 0) st.definitions.PixelsPerMm = 1 / static_cast<double>(shape.calibration());
    WriteSizeAndPlace(st, shape, k);
    if (p.Diameter[k] != 0) RefreshProportions(st);
}

void WriteFitToPlan(Station& st, const clsPreDefObject& shape) {
    const int k = SlotOf(st, shape);
    auto& p = st.stonemodel.Plans;
    p.Obj_Rot_z[k] = shape.RotationZ();
    p.Obj_Rot_y[k] = shape.RotationY();
    p.Obj_Rot_x[k] = shape.RotationX();
    WriteSizeAndPlace(st, shape, k);
    RefreshProportions(st);
}
