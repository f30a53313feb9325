#include <QFileInfo>
#include <cmath>

#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/main1.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

void RecordChangeSnapshot(Station& st) {
    auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const int k = sm.PlanSlot;
    ChangeSnapshot& s = sm.Snapshot;
    s.PlanSlot = k;
    s.Diameter = p.Diameter[k];
    s.PavilionAngle = p.BottomAngle[k];
    s.CrownAngle = p.TopAngle[k];
    s.Girdle = p.Girdle[k];
    s.CrownHeight = p.CrownHeight[k];
    s.PosX = p.Obj_Pos_x[k];
    s.TopPosX = p.Obj_Pos_x_Top[k];
    s.TopPosY = p.Obj_Pos_z[k];
    s.RotX = p.Obj_Rot_x[k];
    s.RotY = p.Obj_Rot_y[k];
    s.RotZ = p.Obj_Rot_z[k];
    s.Plan0PosY = p.Obj_Pos_y[0];
    s.Plan1PosX = p.Obj_Pos_x[1];
    s.Plan0TopPosX = p.Obj_Pos_x_Top[0];
    s.StoneAngle = static_cast<float>(st.core.StoneAngle);
    s.XLinePosition = st.core.XLinePosition;
    s.BrutLineRow = st.core.BrutLineRow;
    s.AdjustLineColumn = st.core.AdjustLineColumn;
}

void RefreshProportions(Station& st) {
    if (st.windows.Main && st.windows.Main->isMinimized()) return;
    RecordChangeSnapshot(st);
    auto& sm = st.stonemodel;
    const int k = sm.PlanSlot;
    sm.CombinedTilt = std::sqrt(sm.Plans.Obj_Rot_x[k] * sm.Plans.Obj_Rot_x[k] + sm.Plans.Obj_Rot_z[k] * sm.Plans.Obj_Rot_z[k]);
    ++sm.RefreshCount;
    RedrawPlanOutlines(st);
}

void ImportRecutExport(Station& st) {
    // "\diam_.txt": 1 controller port, 2 mesh scale, 3..5 position offsets, 6 counts per turn.
    const QString path = st.FilePath("diam_.txt");
    if (!QFileInfo::exists(path)) return;
    QStringList items;
    if (!textfile::ReadItems(path, items)) return;
    if (items.size() >= 1) st.core.ControllerPort = num::ToInt16(num::ReadNumber(items[0]));
    if (items.size() >= 6) st.core.CountsPerRevolution = num::ToInt16(num::ReadNumber(items[5]));
}
