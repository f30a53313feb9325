#include "bruting/auto_form3.h"

#include "bruting/bruting_services.h"

Auto_Form3::Auto_Form3(Station& st) : st_(st) {
    setObjectName("Auto_Form3");
    CreateRegisterHolders(*this);
}

Auto_Form3& GetAuto_Form3(Station& st) {
    if (!st.windows.SidePanel) st.windows.SidePanel = std::make_unique<Auto_Form3>(st);
    return *st.windows.SidePanel;
}

void ShowEncoderAngle(Station&, const QString&, const QString&) {}
