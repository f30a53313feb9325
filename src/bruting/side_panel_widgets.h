#pragma once
// Small controls of the side panel that report their own mouse, wheel and focus events, and the
// scrolling inside of the panels.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "core/core_services.h"

// The look of an editable value box: mode 1 the editing look (focus, text selected and
// remembered in RememberedBoxText), mode 2 the shown look; locked makes it read-only. Nothing
// before start-up is done or while the box is empty.
void SetValueBoxMode(Station& st, QLineEdit* box, int mode, bool locked);

// A main parameter box: the wheel steps its value, and it tells when it gets or loses the focus
// and when a mouse button is pressed on it.
class WheelBox : public QLineEdit {
    Q_OBJECT
public:
    explicit WheelBox(QWidget* parent = nullptr) : QLineEdit(parent) {}
    // The value change of one wheel notch.
    double Step = 1;
signals:
    void focusEntered();
    void focusLeft();
    void pressed();

protected:
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int wheelDelta_ = 0;  // wheel units not yet a whole notch
};

// A job value box: a double click locks or unlocks it.
class LockBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// A control of one of the job's amounts whose own input (a key, a click, the wheel, its repeat
// timer) is the operator's edit of that amount: while the control handles an event of its own,
// what follows (its signals, the refresh they run) is asked by that edit (AmountAsk).
template <class Control>
class AmountControl : public Control {
public:
    template <class... Args>
    AmountControl(Station& st, AmountAsker asker, Args&&... args)
        : Control(std::forward<Args>(args)...), st_(st), asker_(asker) {}

protected:
    bool event(QEvent* e) override {
        const AmountAsk ask(st_, asker_);
        return Control::event(e);
    }

private:
    Station& st_;
    AmountAsker asker_;
};

// A text box that acts on a left click.
class ClickBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A label that reports presses (with the button), double clicks and the pointer coming over it,
// also while it is disabled (the distance values are double-clicked while they are greyed).
class MouseLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void pressed(Qt::MouseButton button);
    void doubleClicked();
    void hovered();

protected:
    bool event(QEvent* e) override;
};

// A frame that acts on a left click.
class ClickFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A tall picture seen through a smaller window, dragged up and down with a mouse button: its top
// stays between -5280 and 50 twips (15 to a pixel).
class DragPicture : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool dragging_ = false;
    int startRow_ = 0;
};

// Makes the window's inside a page that scrolls where the window is smaller than the page's
// controls need (a low screen), and returns the page, which takes the controls and their layout.
// The keys that the controls leave go on to the window, as they did without the page.
QWidget* ScrollingPage(QWidget* window);
