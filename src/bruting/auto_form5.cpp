#include "bruting/auto_form5.h"

#include "bruting/bruting_services.h"

Auto_Form5::Auto_Form5(Station& st) : st_(st) {
    setObjectName("Auto_Form5");
    CreateRegisterHolders(*this);
}

Auto_Form5& GetAuto_Form5(Station& st) {
    if (!st.windows.BrutingPanel) st.windows.BrutingPanel = std::make_unique<Auto_Form5>(st);
    return *st.windows.BrutingPanel;
}

void BtnReset_Click(Station&) {}
