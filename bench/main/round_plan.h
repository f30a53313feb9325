// A round plan of 200 pixels standing in the middle of a 768 x 576 view, side view, the X-line at
// row 450: the plan the overlay benchmarks draw.
#pragma once

#include <cstdint>

#include "core/station.h"

inline void SetUpPlan(Station& st, int shape = 1, double ratio = 1, double ry = 0) {
    auto& p = st.stonemodel.Plans;
    st.stonemodel.PlanSlot = 0;
    p.ShapeType[0] = static_cast<int16_t>(shape);
    p.Diameter[0] = 200;
    p.AspectRatio[0] = ratio;
    p.BottomAngle[0] = 41;
    p.TopAngle[0] = 34;
    p.CrownHeight[0] = 15;
    p.Girdle[0] = 3;
    p.TotalDepth[0] = 61;
    p.Obj_Pos_x[0] = p.Obj_Pos_x_Top[0] = 384;
    p.Obj_Pos_y[0] = p.Obj_Pos_z[0] = 288;
    p.Obj_Rot_z[0] = 90;
    p.Obj_Rot_y[0] = ry;
    st.core.ViewFlag = 1;
    st.core.XLinePosition = 450;
}
