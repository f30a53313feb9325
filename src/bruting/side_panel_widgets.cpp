#include "bruting/side_panel_widgets.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "base/numeric.h"

void WheelBox::wheelEvent(QWheelEvent* e) {
    const int notches = e->angleDelta().y() / 120;
    if (notches != 0) setText(num::GeneralText(num::RoundTo(num::ReadNumber(text()) + Step * notches, 2)));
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

void LockBox::mouseDoubleClickEvent(QMouseEvent*) { setReadOnly(!isReadOnly()); }

void ClickBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
    QLineEdit::mouseReleaseEvent(e);
}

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
    const int top = y() + (row - startRow_);
    move(x(), std::clamp(top, -5280 / 15, 50 / 15));
}
