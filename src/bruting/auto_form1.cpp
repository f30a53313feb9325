/*
 * Builds a narrow frameless panel that sets the live video brightness and contrast, switches the
 * magnifier and sends commands to the rest of the station. The two video scroll bars hold the
 * values: a typed number goes through TakeTypedValue to its bar, and the bar's change handler then
 * writes the box, the Calibration2 slot and the video. The event filter on the two boxes opens
 * them for typing and takes the number when the focus leaves. Buttons, typed keys and the angle
 * slider reach the station through its command events.
 */
#include "bruting/auto_form1.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "bruting/side_panel_widgets.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"
#include "core/register/register_services.h"

namespace {

// The places in Calibration2 that the two change handlers overwrite, so that the table holds the
// value last sent to the video.
constexpr int LiveBrightnessSlot = 28;
constexpr int LiveContrastSlot = 29;

// The box starts read-only; a double click, caught in eventFilter, opens it for typing. Three
// characters are enough for the bar's highest value, 255.
QLineEdit* ValueBox(QWidget* parent, const char* name, const QString& tip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaxLength(3);
    box->setAlignment(Qt::AlignRight);
    box->setReadOnly(true);
    QFont font("Tahoma");
    font.setPointSizeF(8.25);
    font.setBold(true);
    box->setFont(font);
    box->setToolTip(tip);
    return box;
}

// This range is also what TakeTypedValue tests a typed number against, so a change here changes
// what the boxes accept.
QScrollBar* ValueBar(QWidget* parent, const char* name) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, 255);
    bar->setPageStep(5);
    return bar;
}

MouseLabel* Label(QWidget* parent, const QString& name, const QString& text, const QString& tip = QString()) {
    auto* l = new MouseLabel(text, parent);
    l->setObjectName(name);
    if (!tip.isEmpty()) l->setToolTip(tip);
    return l;
}

}  // namespace

Auto_Form1::Auto_Form1(Station& st) : st_(st) {
    setObjectName("Auto_Form1");
    setWindowTitle("Auto_form");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // At 15 units to the pixel this is 159 by 687 pixels.
    resize(2385 / 15, 10305 / 15);  // the layout file places and sizes it
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    ScrBright = ValueBar(this, "ScrBright");
    TxtBrightVal = ValueBox(this, "TxtBrightVal", "User Defined Video Brightness");
    ScrContrast = ValueBar(this, "ScrContrast");
    TxtContrastVal = ValueBox(this, "TxtContrastVal", "User Defined Video Contrast");
    // The casts give the list a single element type, without which the loop would not compile. The
    // order is the order in the column, from the top.
    for (QWidget* w : {static_cast<QWidget*>(ScrBright), static_cast<QWidget*>(TxtBrightVal),
                       static_cast<QWidget*>(ScrContrast), static_cast<QWidget*>(TxtContrastVal)})
        column->addWidget(w);
    const char* captions[2] = {"Measure- \"A\"", "Entry-\"V\""};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(captions[i], this);
        Command1[i]->setObjectName(QString("Command1(%1)").arg(i));
        column->addWidget(Command1[i]);
    }
    FlatScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    FlatScrollBar1->setObjectName("FlatScrollBar1");
    FlatScrollBar1->setRange(0, 90);
    Label1 = new QLabel("Ang=0", this);
    Label1->setObjectName("Label1");
    column->addWidget(FlatScrollBar1);
    column->addWidget(Label1);
    center_ =
        Label(this, "center_", QString(), "Click here to Align the Center ..Click once again to disactivate");
    // Needs center_ to exist already, because it sets the label's picture or text.
    SetCenterPicture("center.jpg");
    column->addWidget(center_);
    Text1 = new ClickBox(this);
    Text1->setObjectName("Text1");
    Text1->setToolTip("Use Barcode Scan here...");
    column->addWidget(Text1);
    Image2 = Label(this, "Image2", "Orvik");
    column->addWidget(Image2);
    ennl = Label(this, "ennl", "E");
    ennl->hide();
    Text2 = new QLineEdit("0", this);
    Text2->setObjectName("Text2");
    Text2->setToolTip("Scroll here");
    Text2->setEnabled(false);
    Text2->hide();
    for (int i = 0; i < 4; ++i) {
        Label2[i] = Label(this, QString("Label2(%1)").arg(i), "01.000",
                          "Double click to Move the Motor Forward or Backward");
        column->addWidget(Label2[i]);
    }
    label3 = Label(this, "label3(0)", QString());
    column->addWidget(label3);
    column->addStretch();

    // Connected once the widgets stand, because the handlers write into the boxes and labels built
    // above.
    connect(ScrBright, &QScrollBar::valueChanged, this, &Auto_Form1::ScrBright_Change);
    connect(ScrContrast, &QScrollBar::valueChanged, this, &Auto_Form1::ScrContrast_Change);
    for (const auto& boxAndBar : {std::pair{TxtBrightVal, ScrBright}, std::pair{TxtContrastVal, ScrContrast}}) {
        QLineEdit* box = boxAndBar.first;
        QScrollBar* bar = boxAndBar.second;
        box->installEventFilter(this);
        // The lambda copies both pointers, since the loop's variables are gone when Enter is
        // pressed.
        connect(box, &QLineEdit::returnPressed, this, [this, box, bar] { TakeTypedValue(box, bar); });
    }
    connect(Command1[0], &QPushButton::clicked, this, [this] {
        Tell(st_.events.Commands.CommandWanted, KeyCommand::RunReset);
    });
    connect(Command1[1], &QPushButton::clicked, this, [this] {
        Tell(st_.events.Commands.CommandWanted, KeyCommand::EntryWindow);
    });
    connect(FlatScrollBar1, &QScrollBar::valueChanged, this, &Auto_Form1::FlatScrollBar1_Change);
    connect(center_, &MouseLabel::pressed, this, [this](Qt::MouseButton) { center_Click(); });
    connect(Text1, &ClickBox::clicked, this, &Auto_Form1::Text1_Click);
    connect(Image2, &MouseLabel::pressed, this, [this](Qt::MouseButton) { Image2_Click(); });
    connect(ennl, &MouseLabel::pressed, this, [this](Qt::MouseButton) { ennl_Click(); });
    connect(Label2[3], &MouseLabel::doubleClicked, this, [this] { MicronMoveToolWindow(st_); });

    // Load: the angle slider only on a combination machine; the current values reach the video
    // once start-up is done.
    const bool combo = Setting(st_, GeneralSlot::Combo) == 1;
    Label1->setVisible(combo);
    FlatScrollBar1->setVisible(combo);
    if (st_.core.StartupDoneFlag) {
        // Called directly because a scroll bar signals only a change of value, and a new bar
        // stands at 0 without having signalled.
        ScrBright_Change();
        ScrContrast_Change();
    }
    BindRegisterHolders(st, 'L', *this);
}

// Runs for a drag as well as for a typed number, since both end in the bar's value. The range of
// the bar keeps the value well within int16_t.
void Auto_Form1::ScrBright_Change() {
    const int v = ScrBright->value();
    TxtBrightVal->setText(QString::number(v));
    st_.definitions.Calibration2[LiveBrightnessSlot] = static_cast<int16_t>(v);
    SetVideoBrightness(st_, v);
}

void Auto_Form1::ScrContrast_Change() {
    const int v = ScrContrast->value();
    // Writing the box does not lead back to the bar: only Enter and the loss of focus start
    // TakeTypedValue.
    TxtContrastVal->setText(QString::number(v));
    st_.definitions.Calibration2[LiveContrastSlot] = static_cast<int16_t>(v);
    SetVideoContrast(st_, v);
}

// Typing 300 fails the test against the maximum of 255, so the remembered text, say 128, returns
// to the box and the bar.
void Auto_Form1::TakeTypedValue(QLineEdit* box, QScrollBar* bar) {
    SetValueBoxMode(st_, box, 2, true);
    bool isNumber = false;
    const double v = num::ReadNumber(box->text(), &isNumber);
    if (isNumber && v >= bar->minimum() && v <= bar->maximum()) {
        bar->setValue(num::NearestInt(v));
        // Needed when the number equals the bar's present value: with the bar at 7, typing 007
        // changes nothing there, no signal comes, and only this line turns the text into 7.
        box->setText(QString::number(bar->value()));
        return;
    }
    // A value the scroll bar cannot hold is not applied.
    const QString before = st_.bruting.RememberedBoxText;
    bool beforeIsNumber = false;
    const double old = num::ReadNumber(before, &beforeIsNumber);
    // The remembered text may be empty or out of range too; the bar then keeps its value.
    if (beforeIsNumber && old >= bar->minimum() && old <= bar->maximum()) bar->setValue(num::NearestInt(old));
    // Set after the bar, whose change handler may just have written its own number into the box.
    box->setText(before.isEmpty() ? QString::number(bar->value()) : before);
}

// A watched object that is not a line edit gives a null box, which matches neither member because
// both are set before the filter is installed.
bool Auto_Form1::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == TxtBrightVal || box == TxtContrastVal) {
        QScrollBar* bar = box == TxtBrightVal ? ScrBright : ScrContrast;
        if (event->type() == QEvent::MouseButtonDblClick) {
            SetValueBoxMode(st_, box, 1, false);
            // Keeps the double click from the line edit, which would select text with it.
            return true;
        }
        // The event still goes on to the box, which needs it for its own focus handling. A box
        // that was not opened for typing has nothing to take.
        if (event->type() == QEvent::FocusOut && !box->isReadOnly()) TakeTypedValue(box, bar);
    }
    return QWidget::eventFilter(watched, event);
}

// Gets the keys the focused child left unused. Only the first character is sent, as its code: "A"
// gives 65. Keys without text, such as the arrows, go on to Qt.
void Auto_Form1::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    if (!text.isEmpty()) {
        Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(text.at(0).unicode()));
        return;
    }
    QWidget::keyPressEvent(e);
}

void Auto_Form1::FlatScrollBar1_Change() {
    const int v = FlatScrollBar1->value();
    Label1->setText(" Ang= " + QString::number(v));
    // Stored before the command is told, so that its receiver finds the new angle.
    st_.stonemodel.YLineAngle = static_cast<float>(v);
    Tell(st_.events.Commands.CommandWanted, KeyCommand::ChangeCheck);
}

void Auto_Form1::SetCenterPicture(const QString& name) {
    CenterPicture = st_.FilePath("\\images\\" + name);
    // A null image gives a null pixmap, and the label then shows a word instead, which can still
    // be clicked.
    const QPixmap picture = QPixmap::fromImage(ReadPictureFile(CenterPicture));
    if (picture.isNull())
        center_->setText("Center");
    else
        center_->setPixmap(picture);
}

// The view, not this panel, holds whether the magnifier is on; center_.jpg is chosen when a click
// turns it on and center.jpg when it turns off.
void Auto_Form1::center_Click() {
    if (st_.View().MagnifierShown()) {
        SetCenterPicture("center.jpg");
        st_.View().ShowMagnifier(false);
    } else {
        SetCenterPicture("center_.jpg");
        st_.View().ShowMagnifier(true);
    }
}

void Auto_Form1::Text1_Click() {
    Text1->setText("[RESULT.1.Clarity];[RESULT.1.TotalPrice];[Result.cur.TotalDepth_mm];");
}

void Auto_Form1::Image2_Click() {
    // The address is the station's own setting, never one read from a data file.
    const QUrl url(st_.platform.Ini.Value("bruting/web_address").trimmed(), QUrl::StrictMode);
    // An empty or malformed address opens nothing. Other schemes, such as file, are refused
    // because the desktop would hand them to whatever program is registered for them.
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return;
    QDesktopServices::openUrl(url);
}

// The label's text is the state: "E" means that Text2 is disabled and the next press enables it.
void Auto_Form1::ennl_Click() {
    const bool enable = ennl->text() == "E";
    ennl->setText(enable ? "D" : "E");
    Text2->setEnabled(enable);
}
