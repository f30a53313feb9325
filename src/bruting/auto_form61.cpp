#include "bruting/auto_form61.h"

#include "core/station.h"

Auto_form61::Auto_form61(Station& st) {
    setObjectName("Auto_form61");
    setWindowTitle("Form3");
    // Loaded after start-up it is no longer one of the topmost windows.
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);
}
