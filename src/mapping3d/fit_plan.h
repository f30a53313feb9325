#pragma once
// The plan and the fitted shape in each other's units. The plan holds its size in side-view
// pixels and its place as pixel coordinates of the two camera views; the shape holds an
// enlargement and whole-pixel shifts from the view centres. Both directions live here, so that
// the fitter's write-back and the copies of the fitting workspace agree.
#include <QString>
#include <cstdint>

class Station;
class clsPreDefObject;

namespace fitplan {

// The diameter offset every plan size carries besides the 3 pixels of the girdle line.
double DiameterOffset(const Station& st);
// Plan diameter (pixels) of an enlargement: 100 x E for shape types 1 and below, else
// 50 x E x the L/W ratio; plus 3 plus the diameter offset.
double DiameterOf(const Station& st, int shapeType, double ratio, double enlargement);
// The inverse; false (E untouched) for a fancy shape whose L/W ratio is 0 or less.
bool EnlargementOf(const Station& st, int shapeType, double ratio, double diameter, double& enlargement);
// The plan's side-view Y of a shape whose girdle top stands at shiftY, for the plan's diameter
// (pixels) and girdle (per cent); and the inverse, in whole pixels.
double SideY(const Station& st, int shiftY, double diameter, double girdle);
int16_t ShiftYOf(const Station& st, double sideY, double diameter, double girdle);

}  // namespace fitplan

// "Shape Ref": the current plan into the shape, which is rebuilt. A plan the shape cannot take
// (an L/W ratio of 0 for a fancy shape, proportions its generator refuses) changes nothing:
// false, and why is told in `why`.
bool ShapeFromPlan(Station& st, clsPreDefObject& shape, QString* why = nullptr);
// The shape's proportions, pose and size into its plan, which becomes the current plan; the
// proportions are refreshed when the diameter is not 0.
void PlanFromShape(Station& st, const clsPreDefObject& shape);
// The fit's write-back: the shape's rotations, size and place into its plan (the other
// proportions stay), then the proportion refresh.
void WriteFitToPlan(Station& st, const clsPreDefObject& shape);
