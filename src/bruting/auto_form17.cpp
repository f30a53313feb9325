/*
 * Corrects the two-part caliber by the ratio of a typed actual diameter to the measured one. Each
 * time the window is shown, both diameter boxes are filled from the side panel's first main box;
 * the operator then overwrites the actual one and presses Enter. The event filter catches that key
 * and calls ScDiaActual_Enter, which puts the two parts from CorrectCaliber back into Rat11 and
 * Rat12. OK just hides the window.
 */
#include "bruting/auto_form17.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "base/numeric.h"
#include "bruting/auto_form3.h"
#include "bruting/panel_controls.h"
#include "core/core_services.h"
#include "core/register/register_services.h"

// The parts are joined around a point, scaled and rounded to two decimals. With 12 and 50, actual
// 5.1 and measured 5, 12.5 * 5.1 / 5 gives 12.75, split into 12 and 75. On false both outputs stay
// untouched.
bool CorrectCaliber(const QString& rat11, const QString& rat12, const QString& actual,
                    const QString& measured, QString& newRat11, QString& newRat12) {
    if (!IsBoxNumber(measured)) return false;
    const double m = num::ReadNumber(measured);
    if (!(m > 0)) return false;
    const double c = num::ReadNumber(QString(rat11.trimmed() + "." + rat12.trimmed()));
    const QString corrected = num::GeneralText(num::RoundTo(c * num::ReadNumber(actual) / m, 2));
    const qsizetype point = corrected.indexOf('.');
    // A whole result has no point in its text: 15 gives the parts 15 and 0.
    if (point < 0) {
        newRat11 = corrected;
        newRat12 = "0";
    } else {
        newRat11 = corrected.left(point);
        newRat12 = corrected.mid(point + 1);
    }
    return true;
}

Auto_Form17::Auto_Form17(Station& st) : st_(st) {
    setObjectName("Auto_Form17");
    setWindowTitle("Dia Calibration");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* form = new QFormLayout(this);
    form->addRow(new QLabel("PARAMETERS", this));
    auto box = [&](const char* name, const char* caption, bool locked) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        b->setReadOnly(locked);
        form->addRow(caption, b);
        return b;
    };
    ScDiaMeasure = box("ScDiaMeasure", " Measured", true);
    ScDiaActual = box("ScDiaActual", " Actual", false);
    Rat11 = box("Rat11", " Caliber", true);
    Rat12 = box("Rat12", "", true);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    OK->setAutoDefault(false);
    form->addRow(OK);
    connect(OK, &QPushButton::clicked, this, &QWidget::hide);
    ScDiaActual->installEventFilter(this);
    BindRegisterHolders(st, 'D', *this);
}

void Auto_Form17::ScDiaActual_Enter() {
    QString r11, r12;
    if (!CorrectCaliber(Rat11->text(), Rat12->text(), ScDiaActual->text(), ScDiaMeasure->text(), r11, r12)) {
        st_.Ask().Message("The measured diameter must be a number above 0: the caliber stays as it is.",
                          "Dia Calibration", PromptIcon::Warning);
        return;
    }
    Rat11->setText(r11);
    Rat12->setText(r12);
}

void Auto_Form17::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (Auto_Form3* side = st_.windows.Find<Auto_Form3>()) {
        // Both boxes start equal, so Enter without an edit multiplies by 1.
        ScDiaMeasure->setText(side->ScMainP[0]->text());
        ScDiaActual->setText(side->ScMainP[0]->text());
    }
}

bool Auto_Form17::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ScDiaActual) {
        if (e->type() == QEvent::FocusIn) {
            // Selecting waits for the event loop, because this filter runs before the box handles
            // its own focus event.
            QTimer::singleShot(0, ScDiaActual, &QLineEdit::selectAll);
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ScDiaActual_Enter();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}
