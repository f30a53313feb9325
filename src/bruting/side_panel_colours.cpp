// The colours of the side panel's weight and cut boxes, as the settings menus set them.
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"

void SetWeightBoxColours(Station& st, const QColor& fore, const QColor& back) {
    Auto_Form3* panel = st.windows.Find<Auto_Form3>();
    if (!panel) return;
    for (QLineEdit* box : {panel->ScCutOver, panel->ScWeight}) {
        if (!box) continue;
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, fore);
        pal.setColor(QPalette::Base, back);
        box->setPalette(pal);
    }
}
