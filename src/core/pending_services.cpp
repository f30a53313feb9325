// Main-window services of other parts of the core that the key dispatchers call and that are
// not built yet (the Plan and draw-style menus).
#include "core/core_services.h"

// Until the Plan menu is built its ticks are kept as flags.
void SetPlanMenuItemChecked(Station& st, int item, bool checked) {
    if (item >= 0 && item < static_cast<int>(st.core.PlanMenuChecked.size()))
        st.core.PlanMenuChecked[item] = checked;
}
void SetDrawStyleMenuItemChecked(Station&, int, bool) {}
void PopupLaboratoryMenu(Station&, const QPoint&) {}
