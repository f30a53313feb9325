#include "bruting/auto_form1.h"

#include <QFormLayout>
#include <QScrollBar>

#include "core/core_services.h"

Auto_Form1::Auto_Form1(Station& st) : st_(st) {
    setObjectName("Auto_Form1");
    auto* form = new QFormLayout(this);
    ScrBright = new QScrollBar(Qt::Horizontal, this);
    ScrBright->setObjectName("ScrBright");
    ScrBright->setRange(0, 255);
    ScrContrast = new QScrollBar(Qt::Horizontal, this);
    ScrContrast->setObjectName("ScrContrast");
    ScrContrast->setRange(0, 255);
    form->addRow("Brightness", ScrBright);
    form->addRow("Contrast", ScrContrast);
}
