#pragma once
// The round brilliant of the worked example (girdle 4.2, pavilion 41.2, crown 35, crown height
// 14.4, girdle allowance 130) as plan k, of diameter W.
#include "core/station.h"

inline void SetWorkedRound(Station& st, int k, double W) {
    auto& p = st.stonemodel.Plans;
    p.ShapeType[k] = Shapes::Brilliant;
    p.Diameter[k] = W;
    p.Girdle[k] = 4.2;
    p.BottomAngle[k] = 41.2;
    p.TopAngle[k] = 35;
    p.CrownHeight[k] = 14.4;
    p.AspectRatio[k] = 1;
    st.stonemodel.CurrentGirdleAllowance = 130;
}
