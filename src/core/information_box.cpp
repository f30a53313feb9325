/*
 * Shows messages in a single window that does not block the caller, and brings other windows to
 * the front. ShowInformation gets the box from the station's window registry, sets the text,
 * attaches it to the window in use and centres it unless it is already in place. Closing releases
 * the box from the registry, so each way of closing it must reach closeEvent.
 */
#include "core/information_box.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "core/window_registry.h"

const char* const InformationTitle = "Girvomat Information";

// The box is made without a parent; ShowInformation gives it an owner.
FrmMSG::FrmMSG(Station& st) : st_(st) {
    setObjectName("FrmMSG");
    setWindowTitle(InformationTitle);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    imgInfo = new QLabel("I", this);
    imgInfo->setObjectName("imgInfo");
    QFont big = imgInfo->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    big.setFamily("serif");
    imgInfo->setFont(big);
    imgInfo->setStyleSheet("color: rgb(0, 0, 128);");
    lblHeading = new QLabel("nformation", this);
    lblHeading->setObjectName("lblHeading");
    QFont heading = lblHeading->font();
    heading.setPointSize(heading.pointSize() * 2);
    heading.setBold(true);
    lblHeading->setFont(heading);
    lblHeading->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    lblinfo = new QLabel(this);
    lblinfo->setObjectName("lblinfo");
    lblinfo->setAlignment(Qt::AlignCenter);
    lblinfo->setWordWrap(true);
    QFont bold = lblinfo->font();
    bold.setBold(true);
    lblinfo->setFont(bold);
    lblinfo->setStyleSheet("color: rgb(0, 0, 128);");
    lblinfo->setMinimumWidth(320);

    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(imgInfo);
    top->addWidget(lblHeading, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblinfo, 1);
    layout->addLayout(buttons);
    // The window follows the layout's size, so it grows with a long message and cannot be resized
    // by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmMSG::keyPressEvent(QKeyEvent* e) {
    // Esc is taken here because QDialog's own handling rejects the dialog without a close event,
    // and the box would not be released.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmMSG::closeEvent(QCloseEvent* e) {
    e->accept();
    // Keep this last: the registry gives up the box here, so nothing after it may use the members.
    st_.windows.Release<FrmMSG>();
}

namespace {

// The window the box belongs to: a modal window blocks every window but its own, and a window
// kept above the others would hide a box that is not its own.
QWidget* OwnerOfBox(const FrmMSG& box) {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &box) return modal;
    QWidget* active = QApplication::activeWindow();
    // When the box itself is active, or no window is, it keeps the parent it has.
    return active && active != &box ? active : box.parentWidget();
}

void CentreOnScreen(QWidget& w) {
    const QScreen* screen = w.parentWidget() ? w.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Sized first, so that the centring uses the new text's size.
    w.adjustSize();
    QRect r = w.frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    w.move(r.topLeft());
}

}  // namespace

void ShowInformation(Station& st, const QString& text) {
    FrmMSG& box = st.windows.Get<FrmMSG>(st);
    box.lblinfo->setText(text);
    QWidget* owner = OwnerOfBox(box);
    // Read before setParent, which hides the box and changes its parent. A visible box with the
    // same owner stays where the operator moved it.
    const bool placed = box.isVisible() && owner == box.parentWidget();
    // The flags are passed again because setParent without them would make the box an embedded
    // child.
    if (owner != box.parentWidget()) box.setParent(owner, box.windowFlags());
    if (!placed) CentreOnScreen(box);
    box.show();
    box.raise();
    box.activateWindow();
}

void ShowTopmost(Station& st, QWidget* w) {
    if (!w) return;
    // Changing the flag hides a visible window, so show() must follow.
    if (st.core.StartupDoneFlag) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->show();
    w->raise();
}
