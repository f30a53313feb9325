// Steps shared by both key-command dispatchers: cursor, repaint, class tables, draw style and the
// run guard.
#include <QLabel>

#include "bruting/bruting_services.h"
#include "core/commands/dispatch_internal.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/register/register_services.h"

namespace dispatch {

void SetMainCursor(Station& st, int cursorCode) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursorCode) {
    case 6: shape = Qt::SizeBDiagCursor; break;
    case 7: shape = Qt::SizeVerCursor; break;
    case 8: shape = Qt::SizeFDiagCursor; break;
    case 9: shape = Qt::SizeHorCursor; break;
    case 10: shape = Qt::UpArrowCursor; break;
    case 12: shape = Qt::ForbiddenCursor; break;
    default: shape = Qt::ArrowCursor; break;
    }
    st.View().SetCursor(shape);
}

// Both loads add to one problem list, which is told after the second.
void ReloadClassTables(Station& st) {
    DefinitionProblems problems;
    LoadSymmetryTable(st, problems);
    LoadCutClassTable(st, problems);
    problems.Tell(st);
}

void SetCameraDrawStyle(Station& st, int style) {
    int& current = st.display.DrawStyle;
    // Only the styles 0..2 have a menu item.
    if (current >= 0 && current <= 2) TickDrawStyleMenuItem(st, current, false);
    if (style >= 0 && style <= 2) TickDrawStyleMenuItem(st, style, true);
    // Styles 3 and 4 are stored too, though they tick nothing.
    current = style;
}

void ShowFirstPlanMesh(Station& st) {
    TickPlanMenuItem(st, 0, true);
    SetSceneMeshVisible(st, 1, true);
}

// The depth is a count, so nested runs keep refusing until the outermost ends.
bool RunStartRefused(const Station& st) { return st.core.CommandRunDepth > 0 || MeasuringRunActive(st); }

void CallService(Station& st, const QString& name, const std::function<void()>& service) {
    if (st.seams.ServiceStandIn)
        st.seams.ServiceStandIn(name);
    else
        service();
}

void ApplyOverlayStyle(Station& st, int16_t style) {
    auto& d = st.display;
    st.core.OverlayStyle = style;
    // Style 1 leaves AllPlansShown and PlanSlot untouched.
    if (style == 1) {
        d.Overlay3D = 0;
        d.PlansHidden = 1;
    } else {
        d.Overlay3D = 1;
        d.PlansHidden = 0;
        ShowFirstPlanMesh(st);
        SetCameraDrawStyle(st, style);
        d.AllPlansShown = 1;
        st.stonemodel.PlanSlot = 0;
    }
    SetHeldRegisterText(st, RegisterLine::GraphType, QString::number(style));
}

}  // namespace dispatch
