#pragma once
// A station ready for the side panel as start-up leaves it: text tables, the default plans at
// 100 pixels per millimetre, a bruting machine, start-up done.
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "stonemodel/stonemodel_services.h"

inline void PrepareSidePanelStation(Station& st) {
    InitTextTables(st);
    SetPlanStartupDefaults(st, 768);
    st.definitions.PixelsPerMm = 100;
    st.measurement.ScaleHeight = 700;
    st.core.MachineModel = 1;
    st.core.XLinePosition = 500;
    st.core.StartupDoneFlag = true;
}
