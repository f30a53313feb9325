/*
 * Shows five adjustment boxes whose whole text is selected on focus, names them ADJPara(0) to
 * ADJPara(4), and hides itself on OK.
 */
#include "bruting/auto_form18.h"

#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/core_services.h"
#include "core/register/register_services.h"

Auto_Form18::Auto_Form18(Station& st) : st_(st) {
    setObjectName("Auto_Form18");
    setWindowTitle("Adjusting Para...");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* form = new QFormLayout(this);
    const char* captions[5] = {" Bot. Ang.", " Crn. Ang.", " Crn. Hgt.", " Grd.", " Tot. Hgt."};
    for (int i = 0; i < 5; ++i) {
        ADJPara[i] = new QLineEdit(this);
        ADJPara[i]->setObjectName(QString("ADJPara(%1)").arg(i));
        ADJPara[i]->installEventFilter(this);
        form->addRow(captions[i], ADJPara[i]);
    }
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    form->addRow(OK);
    connect(OK, &QPushButton::clicked, this, &QWidget::hide);
    BindRegisterHolders(st, 'A', *this);
}

// The filter runs before the box handles the event, so the selection is put off to the event loop;
// done at once, the box's own focus or mouse handling could undo it. The event itself is passed
// on.
bool Auto_Form18::eventFilter(QObject* watched, QEvent* e) {
    // A box selects its whole text when it gets the focus.
    if (e->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, e);
}
