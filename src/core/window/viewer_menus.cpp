// The handlers of the hidden "3D-Settin&gs" menu of the main window.
#include <QAction>

#include "core/commands/dispatch_internal.h"
#include "core/core_services.h"
#include "core/window/main_menus.h"
#include "display/display_services.h"

namespace {

// Flips the tick of a checkable item; its new state.
bool FlipTick(Station& st, const QString& name) {
    QAction* a = MainMenuItem(st, name);
    if (!a) return false;
    a->setChecked(!a->isChecked());
    return a->isChecked();
}

}  // namespace

void mnuColorOption_Click(Station& st, int index) {
    ColorCurrentMesh(st, index);
    st.View().Repaint();
}

void mnuLight_Click(Station& st) {
    SetCurrentLightEnabled(st, FlipTick(st, "mnuLight"));
    st.View().Repaint();
}

void mnuDrawStyleOption_Click(Station& st, int index) {
    dispatch::SetCameraDrawStyle(st, index);
    st.View().Repaint();
}

void mnuDrawModeOption_Click(Station& st, int index) {
    SetCurrentCameraMode(st, index, FlipTick(st, QString("mnuDrawModeOption_%1").arg(index)));
    st.View().Repaint();
}
