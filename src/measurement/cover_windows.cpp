/*
 * Paints a picture over the main window and turns keys and mouse presses on it into station
 * events. A press is passed on at once with its codes and position; a completed click sends the
 * space command, unloads the cover and shows the main view. The second window is a plain stack of
 * button, check box and list whose members other code can reach.
 */
#include "measurement/cover_windows.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"

namespace {

// Button and shift codes of the press handlers: 1 left, 2 right, 4 middle; 1 Shift, 2 Ctrl, 4 Alt.
int ButtonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The codes add up: Shift with Alt gives 1 + 4 = 5.
int ShiftCode(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= 1;
    if (m & Qt::ControlModifier) s |= 2;
    if (m & Qt::AltModifier) s |= 4;
    return s;
}

void CommandKey(Station& st, int code) { Tell(st.events.Commands.KeyPressed, static_cast<int16_t>(code)); }

}  // namespace

mains1::mains1(Station& st) : QMainWindow(nullptr), st_(st) {
    setObjectName("mains1");
    // Fixed single border, no minimise or maximise box, not movable.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setCursor(Qt::WaitCursor);
    setFocusPolicy(Qt::StrongFocus);
    menuBar()->addMenu("File");
    // It covers the measuring view where that stands.
    KeepWindowWherePut(this);
}

void mains1::SetPicture(const QImage& picture) {
    // Converted once for the screen, not at each paint.
    Picture = picture.isNull() || picture.format() == QImage::Format_RGB32
                  ? picture
                  : picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void mains1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int top = menuBar()->isVisible() ? menuBar()->height() : 0;
    const QRect area(0, top, width(), height() - top);
    p.fillRect(area, Qt::black);
    // The picture is stretched to the area below the menu bar, without keeping its proportions.
    if (!Picture.isNull()) p.drawImage(area, Picture);
}

void mains1::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    // Keys that yield no text, such as the arrows, go to the base class and send no command.
    if (text.isEmpty()) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    CommandKey(st_, text.at(0).unicode());
}

void mains1::mousePressEvent(QMouseEvent* e) {
    pressed_ = true;
    Station& st = st_;
    const auto& press = st.events.MeasuringViewPress;
    if (press)
        press(ButtonCode(e->button()), ShiftCode(e->modifiers()), e->position().x(), e->position().y());
    st.View().Show();
}

void mains1::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs both the press and the release on this window; dragging off before the release
    // cancels it.
    const bool click = pressed_ && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click) Clicked();
}

// Qt delivers the second press of a double click as this event, so pressed_ stays false and the
// release that follows does not click again.
void mains1::mouseDoubleClickEvent(QMouseEvent*) { Clicked(); }

void mains1::Clicked() {
    // The space command pauses or resets the bruting run; then the cover goes.
    Station& st = st_;
    Tell(st.events.Commands.CommandWanted, KeyCommand::Space);
    UnloadCover(st);
    st.View().Show();
}

main14::main14(Station& st) {
    setObjectName("main14");
    setWindowTitle("ToolBar Window");
    lstResults = new QListWidget(this);
    lstResults->setObjectName("lstResults");
    lstResults->setSelectionMode(QAbstractItemView::MultiSelection);
    Check1 = new QCheckBox("S", this);
    Check1->setObjectName("Check1");
    Check1->setToolTip("Click Here for Straight Fits Only");
    Image13 = new QToolButton(this);
    Image13->setObjectName("Image13");
    Image13->setText("Fit");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image13);
    layout->addWidget(Check1);
    layout->addWidget(lstResults);
    // Load: the straight-fit default of the general settings.
    Check1->setChecked(Setting(st, GeneralSlot::StraightFits) != 0);
}
