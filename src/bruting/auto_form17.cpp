#include "bruting/auto_form17.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/core_services.h"

Auto_Form17::Auto_Form17(Station& st) : st_(st) {
    setObjectName("Auto_Form17");
    setWindowTitle("Dia Calibration");
    auto* form = new QFormLayout(this);
    auto box = [&](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        form->addRow(name, b);
        return b;
    };
    ScDiaMeasure = box("ScDiaMeasure");
    ScDiaActual = box("ScDiaActual");
    Rat11 = box("Rat11");
    Rat12 = box("Rat12");
}
