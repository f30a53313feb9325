#include "bruting/auto_form18.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/core_services.h"

Auto_Form18::Auto_Form18(Station& st) : st_(st) {
    setObjectName("Auto_Form18");
    setWindowTitle("Adjusting Para...");
    auto* form = new QFormLayout(this);
    for (int i = 0; i < 5; ++i) {
        ADJPara[i] = new QLineEdit(this);
        ADJPara[i]->setObjectName(QString("ADJPara(%1)").arg(i));
        form->addRow(ADJPara[i]->objectName(), ADJPara[i]);
    }
}
