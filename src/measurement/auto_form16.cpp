/*
 * Lays out a form of edit boxes for the video values and ties it to the register lines of letter
 * V. Each box is a named child of the window, and the binding comes last, when all of them exist.
 * The holder function finds the window or makes it on request.
 */
#include "measurement/auto_form16.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/core_services.h"
#include "core/register/register_services.h"

Auto_Form16::Auto_Form16(Station& st) : st_(st) {
    setObjectName("Auto_Form16");
    setWindowTitle("Video Settings");
    auto* form = new QFormLayout(this);
    auto box = [&](const QString& name, const QString& caption) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        form->addRow(caption, b);
        return b;
    };
    TxtZeroPixel = box("TxtZeroPixel", "Zero Pixel");
    TxtAspRat = box("TxtAspRat", "Aspect Ratio");
    TxtBWRat = box("TxtBWRat", "B/W Ratio");
    // The index is part of the object name: i = 2 gives "TxtVideoS(2)".
    for (int i = 0; i < 4; ++i) TxtVideoS[i] = box(QString("TxtVideoS(%1)").arg(i), "");
    for (int i = 0; i < 4; ++i) TxtVideoP[i] = box(QString("TxtVideoP(%1)").arg(i), "");
    for (int i = 0; i < 4; ++i) TxtGrab[i] = box(QString("TxtGrab(%1)").arg(i), "");
    BindRegisterHolders(st, 'V', *this);
}

QWidget* VideoRegisterHolder(Station& st, bool make) {
    return make ? &st.windows.Get<Auto_Form16>(st) : st.windows.Find<Auto_Form16>();
}
