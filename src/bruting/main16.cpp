/*
 * Builds a small fixed-size panel whose labels act as buttons, and turns presses on them into key
 * codes for the station's run hooks. The constructor creates the labels and ties their pressed
 * signals to three handlers, which receive the label's index and, where it matters, the mouse
 * button. The handlers work on shared station state: the start mode, the edit state and two
 * calibration slots. Each handler that acts on a press hands the focus back to the main view, once
 * startup is done.
 */
#include "bruting/main16.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QMouseEvent>
#include <QWindow>

#include "bruting/side_panel_widgets.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

constexpr int OffTimeSlot = 22;
constexpr int ZoetTimeSlot = 23;
constexpr int AltBit = 4;

void SetColours(QWidget* w, int back, int text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QBColour(back));
    p.setColor(QPalette::WindowText, QBColour(text));
    w->setPalette(p);
    // A child widget does not paint its Window colour by itself; without this flag the new
    // background would not show.
    w->setAutoFillBackground(true);
}

void SetBack(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

main16::main16(Station& st) : st_(st) {
    setObjectName("main16");
    setWindowTitle("Girvomat PANEL");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(7380 / 15, 1290 / 15);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    auto label = [this](const QString& name, const QString& text, const QString& tip) {
        auto* l = new MouseLabel(text, this);
        l->setObjectName(name);
        if (!tip.isEmpty()) l->setToolTip(tip);
        return l;
    };
    Label8[1] = label("Label8(1)", "Click to Start", "Click to Start / Stop");
    Label13[2] = label("Label13(2)", "GirvoMat_Tasks", "Right Click to See the Menu and Left Click to Start");
    Label13[1] = label("Label13(1)", "Time : ", "Time Elapsed");
    Label13[0] = label("Label13(0)", "Feed = 0", "Feed in Microns");
    Label9[0] = label("Label9(0)", "F=0", "Off Time - Left Key to Increase and Right Key to decrease");
    Label9[1] = label("Label9(1)", "Z=0", "Zoeting Time - Left Key to Increase and Right Key to decrease");
    grid->addWidget(Label8[1], 0, 0);
    grid->addWidget(Label13[2], 0, 1);
    grid->addWidget(Label13[1], 0, 2);
    grid->addWidget(Label13[0], 0, 3);
    grid->addWidget(Label9[0], 0, 4);
    grid->addWidget(Label9[1], 0, 5);
    for (int i = 0; i < 14; ++i) {
        Label18[i] = label(QString("Label18(%1)").arg(i), "1", QString());
        // Seven labels to a row below the first one: index 9 gives row 1 + 9 / 7 = 2 and column 9
        // % 7 = 2.
        grid->addWidget(Label18[i], 1 + i / 7, i % 7);
    }
    connect(Label8[1], &MouseLabel::pressed, this, [this](Qt::MouseButton b) { Label8_MouseDown(1, b); });
    for (int i = 0; i < 3; ++i)
        connect(Label13[i], &MouseLabel::pressed, this,
                [this, i](Qt::MouseButton b) { Label13_MouseDown(i, b); });
    for (int i = 0; i < 2; ++i)
        connect(Label9[i], &MouseLabel::pressed, this,
                [this, i](Qt::MouseButton b) { Label9_MouseDown(i, b); });
}

void main16::closeEvent(QCloseEvent* e) {
    e->accept();
    st_.windows.Release<main16>();
}

void main16::FocusMain() {
    if (st_.core.StartupDoneFlag) st_.View().Focus();
}

// A press on the background drags the window.
void main16::mousePressEvent(QMouseEvent* e) {
    // windowHandle() is null until the native window exists, hence the test before the move
    // starts.
    if (e->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(e);
}

void main16::Label8_MouseDown(int index, Qt::MouseButton) {
    if (index != 1) return;
    MouseLabel* l = Label8[1];
    // The caption is only output; BrutingRunActive decides what a press means. Start modes 1, 2
    // and 5 go out as plain command keys, 3 and 4 as shortcuts with the Alt bit. An active run, or
    // another machine model, takes the other branch and sends a space.
    if (!st_.bruting.BrutingRunActive() && st_.core.MachineModel == 1) {
        l->setText("CLICK to PAUSE");
        SetColours(l, 10, 9);
        const auto& h = st_.hooks.RunHooks;
        switch (st_.core.StartMode) {
        case 1: Tell(h.CommandKey, 'S'); break;
        case 2: Tell(h.CommandKey, 'C'); break;
        case 3: Tell(h.ShortcutKey, 'C', AltBit); break;
        case 4: Tell(h.ShortcutKey, 'U', AltBit); break;
        case 5: Tell(h.CommandKey, 'U'); break;
        default: break;
        }
    } else {
        l->setText("CLICK to START");
        SetColours(l, 12, 15);
        Tell(st_.hooks.RunHooks.CommandKey, ' ');
    }
    FocusMain();
    st_.View().Show();
}

void main16::Label13_MouseDown(int index, Qt::MouseButton button) {
    if (index == 2 && button == Qt::RightButton) st_.View().PopupOperationsMenu(QCursor::pos());
    FocusMain();
}

void main16::Label9_MouseDown(int index, Qt::MouseButton button) {
    if (index != 0 && index != 1) return;
    st_.core.TaskPanelOptionFlag = 1;
    st_.core.EditState = index == 0 ? EditStates::OffTime : EditStates::ZoetTime;
    const QColor chosen = QBColour(static_cast<int>(Setting(st_, GeneralSlot::SelectColour)));
    const QColor other = QBColour(static_cast<int>(Setting(st_, GeneralSlot::LeftCornerColour)));
    // Both labels are coloured on each press, so the earlier choice does not stay marked.
    SetBack(Label9[0], index == 0 ? chosen : other);
    SetBack(Label9[1], index == 0 ? other : chosen);
    int16_t& value = st_.definitions.Calibration1[index == 0 ? OffTimeSlot : ZoetTimeSlot];
    const double step = button == Qt::RightButton ? -st_.core.MoveStepSize : st_.core.MoveStepSize;
    bool ok = false;
    // A right press subtracts the step, other buttons add it: 10 with a step of 2 becomes 8 or 12.
    // If the conversion to 16 bits fails, the slot keeps its old value.
    const int16_t changed = num::ToInt16(value + step, &ok);
    if (ok) value = changed;
    FocusMain();
    // Sent last, when the edit state and the slot already hold their new values for the receiver.
    Tell(st_.hooks.RunHooks.CommandKey, 1);
}
