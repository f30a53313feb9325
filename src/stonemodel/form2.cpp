/*
 * Shows eight emerald values as a grid of labels and steps them with the mouse or the keys.
 * values_ is the working copy: the constructor and Load fill it from the station, and the labels
 * are redrawn from it. Clicks on the labels and keys in the focus boxes arrive in eventFilter,
 * which passes them to StepValue or KeyOn. A step from either changes values_, sets edited_ and
 * runs Save. Closing writes the values only if edited_ is set.
 */
#include "stonemodel/form2.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "core/station.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {
// Columns and rows of the value grid: value i stands in column i / 2, row i % 2.
const char* const Columns[4] = {" Bot-1", " Bot-3", " Top-1 Bot-1", "Top-3"};
const char* const Rows[2] = {"  Deg", "     %"};
const int Cell = 70, Top = 24, Left = 60;

QLabel* Header(QWidget* parent, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("background: red; color: white;"));
    l->setGeometry(x, y, w, 22);
    return l;
}
}  // namespace

Form2::Form2(Station& st) : st_(st) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Emarald Parameters"));
    // Qt deletes the window once it has closed, so it must be created with new and no pointer to
    // it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);
    auto* central = new QWidget(this);
    for (int c = 0; c < 4; ++c) Header(central, Columns[c], Left + c * Cell, 0, Cell - 2);
    for (int r = 0; r < 2; ++r) Header(central, Rows[r], 0, Top + r * 26, Left - 2);
    for (int i = 0; i < 8; ++i) {
        auto* l = new QLabel(QStringLiteral("41.0"), central);
        l->setObjectName(QStringLiteral("text2_%1").arg(i));
        // Value 5 stands in column 2, row 1: x = 60 + 2 * 70 = 200, y = 24 + 26 = 50.
        l->setGeometry(Left + (i / 2) * Cell, Top + (i % 2) * 26, Cell - 2, 24);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        l->installEventFilter(this);
        text2[i] = l;
        // The focus box of the value, outside the visible area.
        auto* box = new QLineEdit(QStringLiteral("41.00"), central);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setGeometry(-200, i * 4, 40, 20);
        // The filter consumes key presses, so typing leaves the box's text as set here; its focus
        // alone tells which value a key acts on.
        box->installEventFilter(this);
        Text1[i] = box;
    }
    const char* captions[2] = {"&Load", "&Save"};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(captions[i], central);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setGeometry(-200, 60 + i * 30, 60, 24);
    }
    connect(Command1[0], &QPushButton::clicked, this, &Form2::Load);
    connect(Command1[1], &QPushButton::clicked, this, &Form2::Save);
    central->setMinimumSize(Left + 4 * Cell, Top + 2 * 26 + 4);
    setCentralWidget(central);

    // The load.
    ReadEmeraldParameters(st_);
    values_ = EmeraldValuesOf(st_.stonemodel.EmeraldParameters);
    ShowValues();
    Select(0);
}

void Form2::ShowValues() {
    for (int i = 0; i < 8; ++i) text2[i]->setText(EmeraldValueText(values_[i]));
}

// Moves the highlight and the keyboard focus together, so the next key press reaches KeyOn with
// this index.
void Form2::Select(int i) {
    selected_ = i;
    for (int k = 0; k < 8; ++k)
        text2[k]->setStyleSheet(k == i ? QStringLiteral("background: #55FF55;")
                                       : QStringLiteral("background: white;"));
    Text1[i]->setFocus();
}

void Form2::Load() {
    ReadEmeraldParameters(st_);
    values_ = EmeraldValuesOf(st_.stonemodel.EmeraldParameters);
    ShowValues();
}

void Form2::Save() {
    // The returned set replaces the working copy, so the labels show what came back, even where it
    // differs from the stepped values.
    values_ = SaveEmeraldValues(st_, values_);
    ShowValues();
}

void Form2::StepValue(int i, int direction) {
    values_[i] += direction * EmeraldStep(st_);
    edited_ = true;
    ShowValues();
    Save();
    Select(i);
}

void Form2::KeyOn(int i, QKeyEvent* k) {
    // A label that holds no number stops the key here: the values are read afresh and the key
    // itself is dropped.
    if (!IsNumberText(text2[i]->text())) {
        st_.Ask().Message(QStringLiteral("Please insert a number less than or equal to 1 and less then 90."),
                          QStringLiteral("Text1(%1)").arg(i));
        Load();
        Text1[i]->setCursorPosition(0);
        return;
    }
    const bool keypad = k->modifiers() & Qt::KeypadModifier;
    int direction = 0;
    switch (k->key()) {
    case Qt::Key_Plus:
        if (keypad) StepAdjustStepIndex(st_, +1);
        break;
    case Qt::Key_Minus:
        if (!keypad) StepAdjustStepIndex(st_, -1);
        break;
    case Qt::Key_Return:
    // Only the index moves here, 7 wrapping to 0; Select at the end moves the focus.
    case Qt::Key_Enter: selected_ = selected_ >= 7 ? 0 : selected_ + 1; break;
    case Qt::Key_Up:
    case Qt::Key_Right: direction = +1; break;
    case Qt::Key_Down:
    case Qt::Key_Left: direction = -1; break;
    // Digits count as arrows only from the keypad; those of the top row step nothing.
    case Qt::Key_8:
    case Qt::Key_6:
        if (keypad) direction = +1;
        break;
    case Qt::Key_2:
    case Qt::Key_4:
        if (keypad) direction = -1;
        break;
    default: break;
    }
    ApplyAdjustStepIndex(st_);
    if (direction != 0) {
        values_[i] += direction * EmeraldStep(st_);
        edited_ = true;
        ShowValues();
        Save();
    }
    // Uses selected_, not i, since Enter may have moved on to the next value.
    Select(selected_);
}

bool Form2::eventFilter(QObject* o, QEvent* e) {
    for (int i = 0; i < 8; ++i) {
        // Each press steps, the second of a quick pair too.
        if (o == text2[i] &&
            (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
            const auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) StepValue(i, +1);
            if (m->button() == Qt::RightButton) StepValue(i, -1);
            return true;
        }
        if (o == Text1[i] && e->type() == QEvent::FocusIn) {
            QLineEdit* box = Text1[i];
            // Delayed until the box has handled the focus event itself, which could otherwise
            // change the selection; with box as context, the call lapses if the box is deleted
            // first.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        if (o == Text1[i] && e->type() == QEvent::KeyPress) {
            KeyOn(i, static_cast<QKeyEvent*>(e));
            return true;
        }
    }
    return false;
}

void Form2::closeEvent(QCloseEvent* e) {
    // The unload: values stepped here are written as they stand (no check); with nothing edited
    // nothing is written.
    if (edited_) {
        st_.stonemodel.EmeraldParameters = EmeraldStepValuesOf(values_);
        WriteEmeraldParameters(st_);
    }
    setProperty("unloaded", true);
    e->accept();
}
