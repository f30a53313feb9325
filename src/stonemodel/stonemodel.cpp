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
    s.PavilionAngle = p.PavilionAngle[k];
    s.CrownAngle = p.CrownAngle[k];
    s.Girdle = p.Girdle[k];
    s.CrownHeight = p.CrownHeight[k];
    s.PosX = p.PosX[k];
    s.TopPosX = p.TopPosX[k];
    s.TopPosY = p.TopPosY[k];
    s.RotX = p.RotX[k];
    s.RotY = p.RotY[k];
    s.RotZ = p.RotZ[k];
    s.Plan0PosY = p.PosY[0];
    s.Plan1PosX = p.PosX[1];
    s.Plan0TopPosX = p.TopPosX[0];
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
    sm.CombinedTilt = std::sqrt(sm.Plans.RotX[k] * sm.Plans.RotX[k] + sm.Plans.RotZ[k] * sm.Plans.RotZ[k]);
    ++sm.RefreshCount;
    RedrawPlanOutlines(st);
}

void ApplyPlanShape(Station& st) {
    auto& sm = st.stonemodel;
    int16_t& shape = sm.Plans.ShapeType[sm.PlanSlot];
    if (shape < 1 || shape > 12) shape = 1;
    if (st.core.StartupDoneFlag) st.core.CommandLock = false;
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
