/*
 * Turns raw Qt mouse, wheel, focus and key events into signals, value steps or movement for small
 * panel controls. Where a handler both emits a signal and calls its base class, the signal goes
 * first, so directly connected slots run before Qt's own handling. The wheel and drag handlers
 * carry state from one event to the next.
 */
#include "bruting/side_panel_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "base/numeric.h"
#include "core/core_services.h"

void WheelBox::wheelEvent(QWheelEvent* e) {
    // One notch per 120 units of delta, with the keys held at that moment. (With Alt held the
    // delta may come as a horizontal one.)
    const QPoint d = e->angleDelta();
    // Fine wheels and touchpads send parts of a notch, so the remainder is carried over: 80 and
    // then 80 again make 160, one step up with 40 left.
    wheelDelta_ += d.y() != 0 ? d.y() : d.x();
    const int modifier = ModifierCode(e->modifiers());
    for (; wheelDelta_ >= 120; wheelDelta_ -= 120) setText(TextBoxWheelValue(text(), 1, modifier, Step));
    for (; wheelDelta_ <= -120; wheelDelta_ += 120) setText(TextBoxWheelValue(text(), -1, modifier, Step));
    e->accept();
}

void WheelBox::focusInEvent(QFocusEvent* e) {
    emit focusEntered();
    QLineEdit::focusInEvent(e);
}

void WheelBox::focusOutEvent(QFocusEvent* e) {
    emit focusLeft();
    QLineEdit::focusOutEvent(e);
}

void WheelBox::mousePressEvent(QMouseEvent* e) {
    emit pressed();
    QLineEdit::mousePressEvent(e);
}

// The base handler is not called, so a double click selects no word.
void LockBox::mouseDoubleClickEvent(QMouseEvent*) { setReadOnly(!isReadOnly()); }

void ClickBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
    QLineEdit::mouseReleaseEvent(e);
}

// The events are caught here because QWidget::event drops mouse events for a disabled widget.
bool MouseLabel::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress: emit pressed(static_cast<QMouseEvent*>(e)->button()); return true;
    case QEvent::MouseButtonDblClick: emit doubleClicked(); return true;
    case QEvent::MouseMove:
    case QEvent::Enter: emit hovered(); break;
    default: break;
    }
    return QLabel::event(e);
}

void ClickFrame::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
    QFrame::mouseReleaseEvent(e);
}

void DragPicture::mousePressEvent(QMouseEvent* e) {
    dragging_ = true;
    startRow_ = num::NearestInt(e->position().y());
    setCursor(Qt::ClosedHandCursor);
}

void DragPicture::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

void DragPicture::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) {
        QFrame::mouseMoveEvent(e);
        return;
    }
    const int row = num::NearestInt(e->position().y());
    // Positions are relative to the picture, which moves along with the pointer, so startRow_
    // stays valid for the whole drag. The limits come to -352 and 3 pixels.
    const int top = y() + (row - startRow_);
    move(x(), std::clamp(top, -5280 / 15, 50 / 15));
}

namespace {
// A scroll area that leaves every key to the window (the panels' keys are command keys).
class PanelScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // An ignored key event goes on to the parent widget instead of scrolling the page.
    void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
};
}  // namespace

QWidget* ScrollingPage(QWidget* window) {
    auto* scroll = new PanelScrollArea(window);
    scroll->setObjectName("PanelScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    page->setObjectName("PanelPage");
    scroll->setWidget(page);
    auto* frame = new QVBoxLayout(window);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    return page;
}
