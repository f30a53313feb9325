// The marking windows mark11 and frmMarkPanel, and the services that load, show and unload them.
#include "marking/marking_windows.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "marking/marking_internal.h"
#include "marking/marking_services.h"

using namespace marking;

namespace {

int Px(double twips) { return static_cast<int>(std::lround(twips / 15)); }

const QString DelayTip = "Laser Delay - Slow Fast Mode - Use PgDn or PgUp for Fast change";
const QString MotorTip = "Motor Delay - Slow Fast Mode - Use PgDn or PgUp for Fast change";

QString ValueText(double v) { return num::GeneralText(v); }

// The key code of a key press that the dispatchers take, -1 for none.
int CommandCode(const QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return 27;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return -1;
    const QString t = e->text();
    if (t.isEmpty()) return -1;
    const int code = t.at(0).unicode();
    return code > 0 && code < 256 ? code : -1;
}

// A key release as the shortcut dispatcher takes it: the virtual-key code and the shift bits.
void HandShortcut(Station& st, const QKeyEvent* e) {
    int key = e->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        key = 112 + (key - Qt::Key_F1);
    else if (key >= 'a' && key <= 'z')
        key -= 32;
    else if (key > 0xFF)
        return;
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    Tell(st.events.Commands.ShortcutPressed, static_cast<int16_t>(key), static_cast<int16_t>(shift));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect r) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    return b;
}

QScrollBar* MakeDelayBar(QWidget* parent, const char* name, QRect r) {
    auto* s = new QScrollBar(Qt::Vertical, parent);
    s->setObjectName(name);
    s->setGeometry(r);
    s->setRange(2, 500);
    s->setPageStep(10);
    // Up the bar is a longer delay.
    s->setInvertedAppearance(true);
    return s;
}

// A delay box's Enter: a number within 2..500 is taken, anything else shows the bar's value again.
bool TakeDelay(QLineEdit* box, QScrollBar* bar, std::optional<int32_t>& delay) {
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    if (!ok || v < 2 || v > 500) {
        box->setText(QString::number(bar->value()));
        box->selectAll();
        return false;
    }
    delay = num::NearestInt(v);
    bar->setValue(num::ToInt16(v));
    return true;
}

// A delay box with its scroll bar: Enter takes the box, a move of the bar writes its value into
// the delay and the box once the bar has settled.
void ConnectDelay(QWidget* owner, QLineEdit* box, QScrollBar* bar, std::optional<int32_t>& delay) {
    QObject::connect(box, &QLineEdit::returnPressed, owner,
                     [box, bar, &delay] { TakeDelay(box, bar, delay); });
    QObject::connect(bar, &QScrollBar::actionTriggered, owner, [owner, box, bar, &delay] {
        QMetaObject::invokeMethod(
            owner,
            [box, bar, &delay] {
                delay = bar->value();
                box->setText(QString::number(bar->value()));
                box->selectAll();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

// ---- mark11 ----

mark11::mark11(Station& st) : QWidget(nullptr), st_(st) {
    setObjectName("mark11");
    setWindowTitle("LASER Marking Window");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(Px(6000), Px(3000));
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto* commands = new QGroupBox("Command Window", this);
    commands->setGeometry(2, 2, 104, 96);
    Command1 = MakeButton(commands, "Command1", "&Park", {8, 16, 80, 24});
    comm07 = MakeButton(commands, "comm07", "&Reset ", {8, 42, 80, 24});
    Command3 = MakeButton(commands, "Command3", "&Home ", {8, 68, 80, 24});

    auto* position = new QGroupBox("Degree            Height             Focus ", this);
    position->setGeometry(108, 2, 288, 56);
    Label1 = MakeLabel(position, "Label1", "0", {8, 16, 86, 18});
    Label2 = MakeLabel(position, "Label2", "0", {102, 16, 86, 18});
    Label3 = MakeLabel(position, "Label3", "0", {196, 16, 86, 18});
    for (int i = 0; i < 3; ++i) {
        Label15[i] = MakeLabel(position, "Label15", "0", {8 + 94 * i, 34, 86, 18});
        Label15[i]->setProperty("index", i);
    }

    Label4 = MakeLabel(this, "Label4", "Speed     Focus      Marking       Motor", {104, 60, 292, 16});
    Label18 = MakeLabel(this, "Label18", "1", {110, 78, 26, 20});
    Text4 = new QLineEdit("0", this);
    Text4->setObjectName("Text4");
    Text4->setGeometry(140, 78, 70, 20);
    Text5 = new QLineEdit("10", this);
    Text5->setObjectName("Text5");
    Text5->setGeometry(216, 78, 60, 20);
    Text5->setToolTip(DelayTip);
    Vscr1 = MakeDelayBar(this, "Vscr1", {276, 76, 14, 24});
    Text6 = new QLineEdit("10", this);
    Text6->setObjectName("Text6");
    Text6->setGeometry(300, 78, 60, 20);
    Text6->setToolTip(MotorTip);
    Vscr2 = MakeDelayBar(this, "Vscr2", {360, 76, 14, 24});

    Command4 = MakeButton(this, "Command4", "Mark Points from 3D Plan Data", {4, 102, 200, 24});
    Command6 = MakeButton(this, "Command6", "MARK ", {208, 102, 188, 24});

    Label11 = MakeLabel(this, "Label11", "    TOGGLE VIEWS", {4, 130, 96, 20});
    Label9 = MakeLabel(this, "Label9", "  STOP VACUUM", {102, 130, 96, 20});
    Label8 = MakeLabel(this, "Label8", "  START LASER ", {200, 130, 96, 20});
    Label12 = MakeLabel(this, "Label12", "LIGHTS ON", {298, 130, 98, 20});
    Label10 = MakeLabel(this, "Label10", "ROTATE & MARK", {4, 154, 192, 20});
    Label6 = MakeLabel(this, "Label6", " Danger !!! LASER ON", {200, 154, 196, 20});
    Label6->setStyleSheet("background-color: red; color: yellow; font-weight: bold;");
    Label6->hide();
    Label7 = MakeLabel(this, "Label7", " ", {4, 178, 392, 18});
    for (QLabel* l : {Label11, Label9, Label8, Label12, Label10}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Raised);
        l->setAlignment(Qt::AlignCenter);
    }
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    connect(Command1, &QPushButton::clicked, this, [this] {
        ParkMotor(st_);
        FocusBack();
    });
    connect(comm07, &QPushButton::clicked, this, [this] {
        LoadMarkingParameters(st_);
        FocusBack();
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        HomeTwice(st_);
        FocusBack();
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        OrderMarkPoints(st_);
        FocusBack();
    });
    connect(Command6, &QPushButton::clicked, this, [this] {
        RunMarking(st_);
        FocusBack();
    });
    // A number strictly inside +-1000 is taken when the box is left or Enter is pressed; anything
    // else does not stay in the box, which shows the offset in force.
    connect(Text4, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const double v = Text4->text().trimmed().toDouble(&ok);
        if (ok && v > -1000 && v < 1000)
            st_.marking.FocusOffset = v;
        else
            Text4->setText(ValueText(st_.marking.FocusOffset));
    });
    connect(Text4, &QLineEdit::returnPressed, this, [this] { Command1->setFocus(); });
    ConnectDelay(this, Text5, Vscr1, st_.marking.MarkingDelay);
    ConnectDelay(this, Text6, Vscr2, st_.marking.MotorDelay);

    // The load.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        move(3 * (s.width() - width()) / 4, 3 * (s.height() - height()) / 4);
    }
    LoadMarkingWindowValues(st_);
    Text4->setText(ValueText(st_.marking.FocusOffset));
    ShowDelays();
    SetBoxesEnabled(false);
    ShowState();
}

void mark11::ShowDelays() {
    const auto& m = st_.marking;
    if (m.MarkingDelay) {
        Text5->setText(QString::number(*m.MarkingDelay));
        Vscr1->setValue(*m.MarkingDelay);
    }
    if (m.MotorDelay) {
        Text6->setText(QString::number(*m.MotorDelay));
        Vscr2->setValue(*m.MotorDelay);
    }
}

void mark11::ShowState() {
    const auto& m = st_.marking;
    // The focus is booked through a single-precision step size: positions show 7 digits.
    auto position = [](double v) { return QString::number(v, 'g', 7); };
    Label1->setText(position(m.Position.MarkAngle));
    Label2->setText(position(m.Position.MarkHeight));
    Label3->setText(position(m.Position.MarkFocus));
    for (int i = 0; i < 3; ++i) Label15[i]->setText(QString::number(st_.core.StepCounter[i]));
    // A doubled ampersand of a caption is one ampersand on the screen.
    Label10->setText(QString(m.Labels.RotateAndMark).replace("&&", "&"));
    Label8->setText(m.Labels.Laser);
    Label9->setText(m.Labels.Vacuum);
    Label12->setText(m.Labels.Lights);
    Label6->setVisible(m.DangerShown);
    Label7->setText(m.StatusText);
    Label7->setVisible(m.StatusShown);
    // Light red with white text while the laser is off, light green with blue text while it is on.
    Label8->setStyleSheet(m.LaserOffFlag == 1 ? "background-color: rgb(255, 0, 0); color: white;"
                                              : "background-color: rgb(0, 255, 0); color: rgb(0, 0, 128);");
    update();
}

void mark11::SetBoxesEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Text4, Text5, Text6, Vscr1, Vscr2}) w->setEnabled(on);
}

void mark11::FocusBack() {
    if (st_.core.StartupDoneFlag) st_.View().Focus();
}

void mark11::Command(KeyCommand command, bool markingState) {
    if (markingState) st_.core.EditState = EditStates::TwoClickDistance;
    Tell(st_.events.Commands.CommandWanted, command);
}

bool mark11::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (w == Label11)
            Command(KeyCommand::ViewToggle, false);
        else if (w == Label9)
            Command(KeyCommand::StepDown, true);
        else if (w == Label8)
            Command(KeyCommand::MarkingLaserToggle, true);
        else if (w == Label12)
            Command(KeyCommand::LightsToggle, true);
        else if (w == Label10) {
            Command(KeyCommand::StepUp, true);
            FocusBack();
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && w == Label4) SetBoxesEnabled(!Text4->isEnabled());
    // Key preview: the window takes a key once, before the control; the boxes keep their typing.
    if (event->type() == QEvent::KeyPress && w != this) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (qobject_cast<QLineEdit*>(w) && k->key() != Qt::Key_Escape) return false;
        keyPressEvent(k);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void mark11::keyPressEvent(QKeyEvent* e) {
    const int code = CommandCode(e);
    if (code < 0) return QWidget::keyPressEvent(e);
    if (code == 27) st_.core.CancelFlag = -1;
    Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(code));
    e->accept();
}

void mark11::keyReleaseEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) HandShortcut(st_, e);
}

void mark11::mousePressEvent(QMouseEvent* e) {
    ShowDelays();
    QWidget::mousePressEvent(e);
}

void mark11::paintEvent(QPaintEvent* e) {
    if (st_.marking.Parameters.AdjustEnable != 1 && Text4->isEnabled()) SetBoxesEnabled(false);
    QWidget::paintEvent(e);
}

void mark11::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    UnloadMarkingWindowValues(st_);
}

void mark11::closeEvent(QCloseEvent* e) {
    Unload();
    e->accept();
    st_.windows.Release<mark11>();
}

// ---- frmMarkPanel ----

frmMarkPanel::frmMarkPanel(Station& st) : QWidget(nullptr), st_(st) {
    setObjectName("frmMarkPanel");
    setWindowTitle("Manual Marking Window");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(Px(5745), Px(2595));
    setAutoFillBackground(true);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto box = [this](QCheckBox*& b, const char* name, const QString& text, QRect r,
                      const QString& tip = {}) {
        b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setGeometry(r);
        if (!tip.isEmpty()) b->setToolTip(tip);
    };
    box(chktable, "chktable", "&Table", {4, 4, 70, 20});
    box(chkLower, "chkLower", "C&8", {4, 24, 70, 20});
    box(chkc16, "chkc16", "&C16", {4, 44, 70, 20});
    box(chkc8M, "chkc8M", "C&8_M", {4, 64, 70, 20});
    box(chkUpper, "chkUpper", "P&8", {78, 4, 70, 20});
    box(chkp16, "chkp16", "&P16", {78, 24, 70, 20});
    box(chkp8M, "chkp8M", "P&8_M", {78, 44, 70, 20});
    box(chkCenter, "chkCenter", "&Center ", {78, 64, 70, 20},
        "Click for Marking for Center in Girdle for small stones");
    box(chkTik, "chkTik", "&Culet ", {152, 4, 70, 20});
    box(Chkwave, "Chkwave", "&Wav", {152, 24, 70, 20}, "Wave Marking");
    box(chkLine, "chkLine", "&Lin", {152, 44, 70, 20}, "Facet Edge Vertical Lines");
    box(chkMin, "chkMin", "&Min", {152, 64, 70, 20}, "Min Vertical Lines");
    box(chkAll, "chkAll", "&All", {152, 84, 70, 20});

    Label2 = MakeLabel(this, "Label2", "&Rpt", {228, 4, 60, 20});
    cmbTrial = new QComboBox(this);
    cmbTrial->setObjectName("cmbTrial");
    cmbTrial->setGeometry(290, 4, 88, 20);
    cmbTrial->addItems({"1", "2", "3", "4", "5"});
    cmbTrial->setToolTip("How many times you want to repeat the marking?");
    Label3 = MakeLabel(this, "Label3", "&Focus Adj", {228, 26, 60, 20});
    txtFocus = new QLineEdit(this);
    txtFocus->setObjectName("txtFocus");
    txtFocus->setGeometry(290, 26, 88, 20);
    Label4 = MakeLabel(this, "Label4", "&Pav_Allow", {228, 48, 60, 20});
    txtHeight_P = new QLineEdit(this);
    txtHeight_P->setObjectName("txtHeight_P");
    txtHeight_P->setGeometry(290, 48, 88, 20);
    Label1 = MakeLabel(this, "Label1", "&Crn_Allow", {228, 70, 60, 20});
    txtHeight_C = new QLineEdit(this);
    txtHeight_C->setObjectName("txtHeight_C");
    txtHeight_C->setGeometry(290, 70, 88, 20);
    Text6 = new QLineEdit("50", this);
    Text6->setObjectName("Text6");
    Text6->setGeometry(290, 92, 74, 20);
    Text6->setToolTip(MotorTip);
    Vscr2 = MakeDelayBar(this, "Vscr2", {364, 90, 14, 24});

    Command2 = MakeButton(this, "Command2", "&Reset", {4, 110, 70, 24});
    Command3 = MakeButton(this, "Command3", "&Park", {78, 110, 70, 24});
    Command1 = MakeButton(this, "Command1", "&Home", {152, 110, 70, 24});
    cmdMark = MakeButton(this, "cmdMark", "&START", {228, 118, 64, 24});
    Command4 = MakeButton(this, "Command4", "&Mark and Init", {294, 118, 84, 24});
    Label2->setBuddy(cmbTrial);
    Label3->setBuddy(txtFocus);
    Label4->setBuddy(txtHeight_P);
    Label1->setBuddy(txtHeight_C);
    Label5 = MakeLabel(this, "Label5", "", {4, 146, 374, 22});
    Label5->setToolTip("Message Window");
    Label5->setFrameShape(QFrame::Panel);
    Label5->setFrameShadow(QFrame::Sunken);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    auto& b = st_.marking.Panel;
    const std::pair<QCheckBox*, int ManualMarkingPanel::*> boxes[] = {
        {chktable, &ManualMarkingPanel::Table}, {chkLower, &ManualMarkingPanel::Lower},
        {chkc16, &ManualMarkingPanel::C16},     {chkc8M, &ManualMarkingPanel::C8M},
        {chkUpper, &ManualMarkingPanel::Upper}, {chkp16, &ManualMarkingPanel::P16},
        {chkp8M, &ManualMarkingPanel::P8M},     {chkCenter, &ManualMarkingPanel::Center},
        {chkTik, &ManualMarkingPanel::Tik},     {Chkwave, &ManualMarkingPanel::Wave},
        {chkLine, &ManualMarkingPanel::Line},   {chkMin, &ManualMarkingPanel::Min},
    };
    for (const auto& box : boxes) {
        const auto field = box.second;
        connect(box.first, &QCheckBox::clicked, this,
                [this, field](bool on) { st_.marking.Panel.*field = on ? 1 : 0; });
    }
    connect(chkAll, &QCheckBox::clicked, this, [this](bool on) {
        SetAllManualGroups(st_, on);
        ShowState();
    });
    connect(cmbTrial, &QComboBox::activated, this,
            [this] { st_.marking.Panel.Trial = cmbTrial->currentText(); });
    connect(txtFocus, &QLineEdit::editingFinished, this,
            [this, &b] { AllowanceEntered(txtFocus, b.Focus, 3000, "Value Must Be Between -3000 & 3000"); });
    connect(txtHeight_P, &QLineEdit::editingFinished, this, [this, &b] {
        AllowanceEntered(txtHeight_P, b.HeightP, 1000, "Value Must Be Between -1000 & 1000");
    });
    connect(txtHeight_C, &QLineEdit::editingFinished, this, [this, &b] {
        AllowanceEntered(txtHeight_C, b.HeightC, 1000, "Value Must Be Between -1000 & 1000");
    });
    ConnectDelay(this, Text6, Vscr2, st_.marking.MotorDelay);
    connect(Command1, &QPushButton::clicked, this, [this] {
        HomeTwice(st_);
        FocusMain();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        LoadMarkingParameters(st_);
        Refresh(st_);
        FocusMain();
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        ParkMotor(st_);
        FocusMain();
    });
    connect(cmdMark, &QPushButton::clicked, this, [this] {
        if (st_.marking.Panel.Running)
            StopManualMarking(st_);
        else
            RunManualMarking(st_);
    });
    connect(Command4, &QPushButton::clicked, this, [this] {
        if (st_.marking.Panel.Running) return;
        MarkAndInit(st_);
        FocusMain();
    });

    // The load.
    ReadPanelFile(st_);
    for (QWidget* w : std::initializer_list<QWidget*>{txtFocus, txtHeight_P, txtHeight_C, Text6, Vscr2})
        w->setEnabled(false);
    if (st_.marking.MotorDelay) {
        Text6->setText(QString::number(*st_.marking.MotorDelay));
        Vscr2->setValue(*st_.marking.MotorDelay);
    }
    ShowState();
}

void frmMarkPanel::ShowState() {
    showing_ = true;
    const auto& b = st_.marking.Panel;
    const std::pair<QCheckBox*, int> boxes[] = {
        {chktable, b.Table}, {chkLower, b.Lower}, {chkc16, b.C16},   {chkc8M, b.C8M},
        {chkUpper, b.Upper}, {chkp16, b.P16},     {chkp8M, b.P8M},   {chkCenter, b.Center},
        {chkTik, b.Tik},     {Chkwave, b.Wave},   {chkLine, b.Line}, {chkMin, b.Min},
    };
    for (const auto& [check, v] : boxes) {
        check->setChecked(v != 0);
        check->setEnabled(b.All == 0);
    }
    chkAll->setChecked(b.All != 0);
    // A box being edited keeps its text: the focus in it, or its edit not yet checked (a marking
    // activity checks a box it left only when it has ended).
    for (auto [box, text] : {std::pair{txtFocus, b.Focus}, {txtHeight_P, b.HeightP}, {txtHeight_C, b.HeightC}})
        if (!box->hasFocus() && !box->isModified()) box->setText(text);
    const int index = cmbTrial->findText(b.Trial);
    if (index >= 0) cmbTrial->setCurrentIndex(index);
    cmdMark->setText(b.Running ? "&STOP" : "&START");
    cmdMark->setStyleSheet(b.Running ? "background-color: red;" : "background-color: #00c000;");
    Label5->setText(b.Message);
    showing_ = false;
    update();
}

void frmMarkPanel::AllowanceEntered(QLineEdit* box, QString& value, double limit, const QString& message) {
    static bool telling = false;
    if (telling || showing_) return;
    const QString text = box->text();
    bool ok = false;
    const double v = num::ReadNumber(text, &ok);
    if ((ok || text.trimmed().isEmpty()) && v >= -limit && v <= limit) {
        value = text;
        box->setModified(false);
        return;
    }
    telling = true;
    st_.Ask().Message(message);
    telling = false;
    box->setText(value);
    box->setFocus();
}

void frmMarkPanel::FocusMain() {
    if (st_.core.StartupDoneFlag) st_.View().Focus();
}

bool frmMarkPanel::KeyPress(QWidget* w, QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (w == Text6) return false;
        focusNextChild();
        return true;
    }
    if (e->key() == Qt::Key_Escape) {
        st_.core.CancelFlag = -1;
        LaserOffOnEscape(st_);
        return true;
    }
    // The boxes and the list keep what is typed into them.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) return false;
    const int code = CommandCode(e);
    if (code < 0) return false;
    Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(code));
    return true;
}

bool frmMarkPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (w == Label3 || w == Label4) {
            const bool on = !Text6->isEnabled();
            for (QWidget* x : std::initializer_list<QWidget*>{txtFocus, txtHeight_P, txtHeight_C, Text6})
                x->setEnabled(on);
            if (w == Label3) Vscr2->setEnabled(on);
        }
    }
    if (event->type() == QEvent::KeyPress && w != this) return KeyPress(w, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease && w != this && !qobject_cast<QLineEdit*>(w) &&
        !qobject_cast<QComboBox*>(w)) {
        keyReleaseEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMarkPanel::keyPressEvent(QKeyEvent* e) {
    if (!KeyPress(this, e)) QWidget::keyPressEvent(e);
}

void frmMarkPanel::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    FocusMain();
    HandShortcut(st_, e);
}

void frmMarkPanel::mousePressEvent(QMouseEvent* e) {
    if (st_.marking.MotorDelay) {
        Text6->setText(QString::number(*st_.marking.MotorDelay));
        Vscr2->setValue(*st_.marking.MotorDelay);
    }
    QWidget::mousePressEvent(e);
}

void frmMarkPanel::moveEvent(QMoveEvent* e) {
    st_.marking.Panel.Left = x() * 15;
    st_.marking.Panel.Top = y() * 15;
    QWidget::moveEvent(e);
}

void frmMarkPanel::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    if (!WritePanelFile(st_))
        st_.Ask().Message("\"Panel.txt\" could not be written; the manual marking settings are not kept.",
                          MessageTitle, PromptIcon::Warning);
}

void frmMarkPanel::closeEvent(QCloseEvent* e) {
    Unload();
    e->accept();
    st_.windows.Release<frmMarkPanel>();
}

// ---- The operator's input during a run ----

namespace {

// What a piece of the operator's input is: none, the start of one (a press, a key, a wheel turn, a
// shortcut, a close: refused ones are told), or what follows a start (a release, a held key's
// auto-repeat, a modifier key pressed on its way to a chord: dropped silently when refused).
// Pointer moves and hovering act on nothing (a drag, a move with a button down, is refused as its
// press is); a focus change waits for the activity's end (see RunInputGate).
enum class InputKind { None, Start, Follow };

bool ModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return true;
    default: return false;
    }
}

InputKind KindOf(const QEvent* e, bool keyRepeats) {
    switch (e->type()) {
    case QEvent::KeyPress:
        return keyRepeats || ModifierKey(static_cast<const QKeyEvent*>(e)->key()) ? InputKind::Follow
                                                                                  : InputKind::Start;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
    case QEvent::Close: return InputKind::Start;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease: return InputKind::Follow;
    default: return InputKind::None;
    }
}

bool IsKeyEvent(const QEvent* e) {
    const QEvent::Type t = e->type();
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride;
}

// Whether a key's event repeats a key held down. The window system marks a held key's repeats, but
// now and then gives one as a plain release and press; those two come at one moment, which no
// operator's release and new press do: a press at the very moment of its key's last release
// repeats it.
class KeyRepeats {
public:
    // Notes a key's event (a release's moment) and says whether it repeats the held key.
    bool Repeats(const QKeyEvent& k) {
        const int key = HeldKeyOf(k);
        if (k.type() == QEvent::KeyRelease) {
            if (!k.isAutoRepeat()) lastRelease_[key] = k.timestamp();
            return k.isAutoRepeat();
        }
        if (k.isAutoRepeat()) return true;
        const auto released = lastRelease_.find(key);
        return k.timestamp() != 0 && released != lastRelease_.end() && released->second == k.timestamp();
    }

private:
    std::map<int, quint64> lastRelease_;
};

// The window a receiver of events belongs to: its own when it is a widget, else that of the first
// widget among its parents; none for objects outside every window (the application's, the
// controller link's, the signals').
QWidget* WindowOf(QObject* o) {
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o)) return w->window();
    return nullptr;
}

// A mouse release that is dropped still ends the press it follows: a button it would have clicked
// is no longer shown pressed.
void EndPress(QObject* watched) {
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
}

// A release on a scroll bar or a slider only ends what its press began (a repeat, a drag) and sets
// no value: it always passes, so that nothing goes on repeating.
bool OnlyEndsPress(QObject* watched, QEvent* e) {
    return e->type() == QEvent::MouseButtonRelease && qobject_cast<QAbstractSlider*>(watched);
}

// A popup (a menu, a list's drop-down) that is not part of the activity's own box, nor `kept`.
bool ForeignPopup(const QWidget* w, const QWidget* kept = nullptr) {
    if (!w || w->windowType() != Qt::Popup || w == kept) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || !w->parentWidget() || w->parentWidget()->window() != modal;
}

// The popups that stand, closed, but `kept`: nothing else holds the keyboard or the mouse while an
// activity runs.
void CloseForeignPopups(const QWidget* kept = nullptr) {
    for (QWidget* popup = QApplication::activePopupWidget(); ForeignPopup(popup, kept);) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        if (next == popup) {
            popup->hide();
            next = QApplication::activePopupWidget();
            if (next == popup) break;
        }
        popup = next;
    }
}

// The same once the event under way has been delivered (a popup closed under a press would hand the
// press on to what lies below it): at the next turn of the event loop, while `context` stands.
void CloseForeignPopupsSoon(QObject* context, const QWidget* kept) {
    QMetaObject::invokeMethod(
        context,
        [kept = QPointer<const QWidget>(kept), keep = kept != nullptr] {
            if (keep && !kept) return;
            CloseForeignPopups(kept);
        },
        Qt::QueuedConnection);
}

// Whether a popup that stands holds the pointer (as the window system gives a popup the pointer
// on its show).
void GrabPointer(QWidget* popup, bool grab) {
    if (popup && popup->isVisible() && popup->windowHandle())
        popup->windowHandle()->setMouseGrabEnabled(grab);
}

// After an activity the keys and mouse buttons still down when it ended (pressed before it or
// during it) do nothing until they are pressed anew: their releases and the keys' repeats are
// dropped where they reach a widget (a repeat that would reach a shortcut comes as a plain key,
// which is dropped). A button's watch ends with its release; a key's with its next press, which
// acts. One watch serves every activity's end.
class ReleaseEater : public QObject {
public:
    static void Watch(Qt::MouseButtons buttons, const std::set<int>& keys) {
        static QPointer<ReleaseEater> watching;
        if (!watching || watching->done_) watching = new ReleaseEater;
        watching->buttons_ |= buttons;
        watching->keys_.insert(keys.begin(), keys.end());
        watching->FinishWhenDone();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Every key's release is noted, for the repeats that come as a plain release and press.
        const bool repeats = IsKeyEvent(e) && repeats_.Repeats(*static_cast<QKeyEvent*>(e));
        if (!qobject_cast<QWidget*>(watched)) return false;
        bool eaten = false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: buttons_ &= ~static_cast<QMouseEvent*>(e)->button(); break;
        case QEvent::MouseButtonRelease:
            if (const Qt::MouseButton b = static_cast<QMouseEvent*>(e)->button(); buttons_ & b) {
                buttons_ &= ~b;
                EndPress(watched);
                eaten = !OnlyEndsPress(watched, e);
            }
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto held = keys_.find(HeldKeyOf(*static_cast<QKeyEvent*>(e)));
            if (held == keys_.end()) break;
            if (e->type() != QEvent::KeyRelease && !repeats) {
                // Pressed anew: the key is the operator's again.
                keys_.erase(held);
                break;
            }
            // A shortcut's repeat is taken as a plain key, which comes next and is dropped.
            if (e->type() == QEvent::ShortcutOverride) e->accept();
            eaten = true;
            break;
        }
        default: break;
        }
        FinishWhenDone();
        return eaten;
    }

private:
    ReleaseEater() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    void FinishWhenDone() {
        if (done_ || buttons_ != Qt::NoButton || !keys_.empty()) return;
        done_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
    }

    bool done_ = false;
    Qt::MouseButtons buttons_ = Qt::NoButton;
    std::set<int> keys_;
    KeyRepeats repeats_;
};

class RunInputGate : public QObject {
public:
    explicit RunInputGate(Station& st)
        : st_(st), fileMenu_(st.View().FileMenu()), exitItem_(st.View().ExitItem()) {
        // A menu or a drop-down that stands as the activity begins would take its stops; the File
        // menu stays, for its Exit.
        CloseForeignPopups(fileMenu_);
        LeavePointerSoon();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RunInputGate() override {
        QCoreApplication::instance()->removeEventFilter(this);
        // A File menu that still stands is a menu as any other again.
        GrabPointer(fileMenu_, true);
    }
    RunInputGate(const RunInputGate&) = delete;
    RunInputGate& operator=(const RunInputGate&) = delete;

    // The end of the activity. The input the window system still holds for the station (what came
    // while the activity took no look) is read now and dropped; then the work held meanwhile is
    // handed on (it runs when the event loop next runs) and the releases of presses made before or
    // during the activity are eaten.
    void End() {
        ending_ = true;
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(this);
        std::set<std::pair<QObject*, int>> posted;
        for (const auto& [object, id] : heldTimers_)
            if (object && posted.insert({object.data(), id}).second)
                QCoreApplication::postEvent(object.data(), new QTimerEvent(id));
        for (const auto& [widget, reason] : heldFocusOuts_)
            if (widget && widget != QApplication::focusWidget() && posted.insert({widget.data(), -1}).second)
                QCoreApplication::postEvent(widget.data(), new QFocusEvent(QEvent::FocusOut, reason));
        const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        const std::set<int> keys = KeysHeld();
        if (buttons != Qt::NoButton || !keys.empty()) ReleaseEater::Watch(buttons, keys);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const bool repeats = IsKeyEvent(e) && repeats_.Repeats(*static_cast<QKeyEvent*>(e));
        // STOP's own keys stop the sequence at their press, as a click on STOP does.
        if (!ending_ && !repeats && StopKey(watched, e)) {
            StopManualMarking(st_);
            return true;
        }
        switch (e->type()) {
        case QEvent::Timer:
            if (!Held(watched)) return false;
            heldTimers_.push_back({watched, static_cast<QTimerEvent*>(e)->timerId()});
            return true;
        case QEvent::SockAct:
        case QEvent::SockClose:
            // A socket of another window (the UDP window's) is read after the activity: its
            // notifier fires again as long as something is waiting.
            return Held(watched);
        case QEvent::FocusOut:
            // A box left during the activity checks its value when the activity has ended.
            if (auto* w = qobject_cast<QWidget*>(watched); w && !OfModal(w)) {
                heldFocusOuts_.push_back({w, static_cast<QFocusEvent*>(e)->reason()});
                return true;
            }
            return false;
        case QEvent::Show:
            // Nothing opens while the activity runs but the File menu: another menu or a drop-down
            // shown is closed.
            if (auto* w = qobject_cast<QWidget*>(watched); !ending_ && w && w == fileMenu_.data())
                LeavePointerSoon();
            else if (!ending_ && ForeignPopup(w, fileMenu_))
                CloseForeignPopupsSoon(w, fileMenu_);
            return false;
        case QEvent::Hide:
            // The File menu takes the pointer again as a popup over it closes.
            if (auto* w = qobject_cast<QWidget*>(watched); !ending_ && w && w != fileMenu_.data() &&
                                                           w->windowType() == Qt::Popup && fileMenu_ &&
                                                           fileMenu_->isVisible())
                LeavePointerSoon();
            return false;
        case QEvent::ShortcutOverride:
            // A held key's repeat reaches no shortcut: it comes as a plain key, refused silently.
            if (repeats && qobject_cast<QWidget*>(watched)) {
                e->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            // Esc is the activity's stop wherever it goes, also where a menu or a box holds the
            // keyboard.
            if (!ending_ && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
                qobject_cast<QWidget*>(watched)) {
                st_.core.CancelFlag = -1;
                LaserOffOnEscape(st_);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && !ending_ && PressBesidePopup(w, static_cast<QMouseEvent*>(e)))
                return true;
            break;
        case QEvent::MouseMove:
            // On the File menu the pointer picks only Exit: no other item, no submenu, no other menu
            // of the bar.
            if (fileMenu_ && watched == fileMenu_) return !Allowed(watched, e) || ending_;
            break;
        default: break;
        }
        // A drag (a move with a button down) is refused where its press would be.
        if (e->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton &&
            qobject_cast<QWidget*>(watched))
            return !Allowed(watched, e) || ending_;
        const InputKind kind = KindOf(e, repeats);
        if (kind == InputKind::None || OnlyEndsPress(watched, e)) return false;
        // Input read after the activity's last look is dropped where it reaches a widget (a close
        // stays as the gate decides it).
        const bool widget = qobject_cast<QWidget*>(watched) != nullptr;
        if (Allowed(watched, e) && (!ending_ || !widget || e->type() == QEvent::Close)) return false;
        if (kind == InputKind::Start && !ending_) Refused(e);
        if (e->type() == QEvent::MouseButtonRelease) EndPress(watched);
        // Input that another menu or a drop-down took: it closes, and holds nothing. The File menu
        // stays for its Exit, but Esc there closes it as it stops the activity.
        if (widget && !ending_) {
            QWidget* top = static_cast<QWidget*>(watched)->window();
            const bool esc =
                e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
            if (ForeignPopup(top, esc ? nullptr : fileMenu_.data()))
                CloseForeignPopupsSoon(top, esc ? nullptr : fileMenu_.data());
        }
        // A refused close keeps the window open.
        if (e->type() == QEvent::Close) e->ignore();
        return true;
    }

private:
    static bool OfModal(const QWidget* w) {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && w->window() == modal;
    }
    // Work of another room's window: a timer or a socket of a window other than the marking
    // windows, the popup menus and a box that holds the activity; also while the station ends (its
    // end waits for the activity on a watch of its own, no window's).
    bool Held(QObject* o) const {
        const QWidget* w = WindowOf(o);
        if (!w || qobject_cast<const QMenu*>(w) || OfModal(w)) return false;
        return w != st_.windows.Find<mark11>() && w != st_.windows.Find<frmMarkPanel>();
    }
    // The widget belongs to the main window (its menus included).
    bool OfMainWindow(const QWidget* w) const {
        for (; w; w = w->parentWidget())
            if (st_.View().Is(w)) return true;
        return false;
    }
    // A window of the marking table or the main window: Esc there is its own Esc, which asks a run
    // to stop.
    bool StopsOnEsc(const QWidget* w) const {
        const QWidget* top = w->window();
        return (OfMainWindow(w) && top->windowType() != Qt::Popup) || top == st_.windows.Find<mark11>() ||
               top == st_.windows.Find<frmMarkPanel>();
    }

    // The File menu, open during the activity, leaves the pointer to the window system (once it has
    // taken it as it opens, and while the activity lasts): a click on a window's frame (the main
    // window's close box) reaches the window manager, and a press on another of the station's
    // windows still comes to the menu, where the gate judges it.
    void LeavePointerSoon() {
        if (!fileMenu_ || !fileMenu_->isVisible()) return;
        QMetaObject::invokeMethod(
            this, [this] { GrabPointer(fileMenu_, ending_); }, Qt::QueuedConnection);
    }

    // The main window's menu bar.
    bool OfMenuBar(const QWidget* w) const { return qobject_cast<const QMenuBar*>(w) && OfMainWindow(w); }
    // The File menu's title on the main window's menu bar lies at `pos` on `w`.
    bool OnFileTitle(const QWidget* w, const QPoint& pos) const {
        auto* bar = qobject_cast<const QMenuBar*>(w);
        return fileMenu_ && bar && OfMenuBar(bar) && bar->actionAt(pos) == fileMenu_->menuAction();
    }
    // The File menu's Exit item lies at `pos` (on the menu).
    bool OnExit(const QPoint& pos) const {
        return fileMenu_ && exitItem_ && fileMenu_->actionAt(pos) == exitItem_;
    }
    // A key that takes the File menu's Exit: its mnemonic, or Return while Exit is the item chosen.
    bool TakesExit(const QKeyEvent& k) const {
        if (!fileMenu_ || !exitItem_) return false;
        if (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter)
            return fileMenu_->activeAction() == exitItem_;
        const QKeySequence mnemonic = QKeySequence::mnemonic(exitItem_->text());
        return !mnemonic.isEmpty() && mnemonic[0].key() == k.key();
    }
    // The manual window's STOP while its sequence runs.
    bool IsStop(const QWidget* w) const {
        const frmMarkPanel* p = st_.windows.Find<frmMarkPanel>();
        return w && p && w == p->cmdMark && st_.marking.Panel.Running;
    }
    // A key of STOP's own: its mnemonic (Alt+S, which started the sequence), or Space, Enter or
    // Return on STOP itself, where the focus is.
    bool StopKey(QObject* watched, const QEvent* e) const {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!IsStop(w)) return false;
        if (e->type() == QEvent::Shortcut) {
            const auto* s = static_cast<const QShortcutEvent*>(e);
            return !s->isAmbiguous() &&
                   s->key() == QKeySequence::mnemonic(static_cast<const QAbstractButton*>(w)->text());
        }
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<const QKeyEvent*>(e);
        const bool click =
            k->key() == Qt::Key_Space || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        return click && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    // A press beside the popup that stands, which the window system hands to the popup: the popup
    // closes, as it would, and the press acts on what it fell on as the gate judges it there. The
    // manual window's STOP stops the sequence, the File menu's own title only closes it, the rest
    // is refused. (A click on a window's frame does not come here: the File menu leaves the
    // pointer to the window system, and the main window's close box acts as it does.)
    bool PressBesidePopup(QWidget* w, QMouseEvent* e) {
        if (!w->isWindow() || !ForeignPopup(w) || w->rect().contains(e->position().toPoint())) return false;
        const QPoint at = e->globalPosition().toPoint();
        CloseForeignPopupsSoon(w, nullptr);
        QWidget* under = QApplication::widgetAt(at);
        if (IsStop(under))
            StopManualMarking(st_);
        else if (!under || !OnFileTitle(under, under->mapFromGlobal(at)))
            Refused(e);
        return true;
    }

    bool Allowed(QObject* watched, QEvent* e) const {
        // Input reaches the windows through their widgets: the window system's own objects pass it on.
        auto* w = qobject_cast<QWidget*>(watched);
        // Of the shortcuts, only the File menu's own opens it.
        if (e->type() == QEvent::Shortcut)
            return w && fileMenu_ && OfMenuBar(w) &&
                   static_cast<QShortcutEvent*>(e)->key() == QKeySequence::mnemonic(fileMenu_->title());
        if (!w) return true;
        // A message of the activity's own holds it until it is answered: it takes its answer.
        if (OfModal(w)) return true;
        // The File menu: of the operator's input only what takes its Exit acts (its close is judged
        // as any window's).
        if (fileMenu_ && w == fileMenu_) {
            switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: return TakesExit(*static_cast<QKeyEvent*>(e));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: return OnExit(static_cast<QMouseEvent*>(e)->position().toPoint());
            case QEvent::Close: break;
            default: return false;
            }
        }
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && StopsOnEsc(w);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // The manual window's STOP while its sequence runs; the File menu's title opens it.
            if (IsStop(w)) return true;
            return e->type() != QEvent::MouseMove &&
                   OnFileTitle(w, static_cast<QMouseEvent*>(e)->position().toPoint());
        case QEvent::Close:
            // The main window's close box ends the station (which stops the run first); a close
            // the station itself asks for is not the operator's.
            return OfMainWindow(w) || !e->spontaneous();
        default: return false;
        }
    }

    void Refused(QEvent* e) {
        // Esc meant for another window is the run's Esc all the same (asked as it came).
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) return;
        auto& m = st_.marking;
        if (m.InputRefusalTold) return;
        m.InputRefusalTold = true;
        const QString why = MachineCommandRefusal(st_, GuardedCommand::OperatorInput);
        if (!m.RefusalLine)
            m.RefusalLine = MarkingState::RefusalShown{why, m.StatusText, m.StatusShown, m.Panel.Message};
        m.Panel.Message = why;
        ShowMarkingStatus(st_, why);
        st_.Ask().Beep();
    }

    Station& st_;
    // The main window's File menu and its Exit, which ends the station (the activity first).
    QPointer<QMenu> fileMenu_;
    QPointer<QAction> exitItem_;
    bool ending_ = false;
    std::vector<std::pair<QPointer<QObject>, int>> heldTimers_;
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusReason>> heldFocusOuts_;
    KeyRepeats repeats_;
};

// What the deadman's stop says: the run's status line and the manual window's message line.
void TellLaserDeadman(Station& st) {
    const QString why = QString("LASER OFF by its deadman: no step for %1 s while it was on. The run stopped.")
                            .arg(QString::number(LaserDeadmanBound.count() / 1000.0));
    st.marking.Panel.Message = why;
    ShowMarkingStatus(st, why);
    st.Ask().Beep();
}

}  // namespace

// ---- Services ----

namespace marking {

RunHold::RunHold(Station& st) : st_(st) {
    if (st_.marking.HoldDepth > 0) {
        ++st_.marking.HoldDepth;
        return;
    }
    // A laser left on by '5' goes off before the activity does anything.
    if (LaserIsOn(st_)) LaserOffAtPort(st_);
    ++st_.marking.HoldDepth;
    // The activity's stop is its own: a cancel request left from before it (an Esc with no run
    // going) stops nothing of it.
    st_.core.CancelFlag = 0;
    // The lines show this activity's state from its start: what an earlier one left there (its
    // end, a deadman's stop) goes.
    if (auto& m = st_.marking; m.StatusShown || !m.StatusText.isEmpty() || !m.Panel.Message.isEmpty()) {
        m.StatusText.clear();
        m.StatusShown = false;
        m.Panel.Message.clear();
        Refresh(st_);
    }
    st_.core.CancelOwnedByRun = true;
    ArmLaserDeadman(st_);
    if (QCoreApplication::instance()) gate_ = std::make_unique<RunInputGate>(st_);
}

RunHold::~RunHold() {
    if (--st_.marking.HoldDepth > 0) return;
    // Every way out of an activity leaves the laser off.
    if (LaserIsOn(st_)) LaserOffAtPort(st_);
    if (gate_ && std::uncaught_exceptions() == 0) static_cast<RunInputGate*>(gate_.get())->End();
    gate_.reset();
    const bool tripped = LaserDeadmanTripped(st_);
    DisarmLaserDeadman(st_);
    st_.core.CancelOwnedByRun = false;
    if (tripped) TellLaserDeadman(st_);
}

void EndRefusalLine(Station& st) {
    auto& m = st.marking;
    const auto told = std::exchange(m.RefusalLine, std::nullopt);
    if (!told) return;
    if (m.StatusText == told->Line) {
        m.StatusText = told->StatusBefore;
        m.StatusShown = told->StatusShownBefore;
    }
    if (m.Panel.Message == told->Line) m.Panel.Message = told->MessageBefore;
    Refresh(st);
}

void PassRunEvents(Station& st) {
    // The activity's hold gates the input; a look outside any hold has a gate of its own.
    std::optional<RunInputGate> gate;
    if (st.marking.HoldDepth == 0) gate.emplace(st);
    QCoreApplication::processEvents();
}

void Refresh(Station& st) {
    if (auto* w = st.windows.Find<mark11>()) w->ShowState();
    if (auto* w = st.windows.Find<frmMarkPanel>()) w->ShowState();
    Tell(st.seams.MarkingRefresh);
}

}  // namespace marking

void ReadLastPositionFile(Station& st) {
    QByteArray bytes;
    if (!textfile::ReadRegularFile(st.FilePath("last.txt"), bytes, 64 * 1024, nullptr)) return;
    static const QRegularExpression separators("[\\s,]+");
    const QStringList items = textfile::DecodeCp1252(bytes).split(separators, Qt::SkipEmptyParts);
    auto& m = st.marking;
    for (int i = 0; i < 6 && i < items.size(); ++i) {
        bool ok = false;
        const double v = items[i].toDouble(&ok);
        if (!ok || !std::isfinite(v)) continue;
        switch (i) {
        case 0: m.Position.MarkAngle = v; break;
        case 1: m.Position.MarkHeight = v; break;
        case 2: m.Position.MarkFocus = v; break;
        case 3: m.FocusOffset = v; break;
        case 4:
            if (v >= 2 && v <= 500) m.MarkingDelay = num::NearestInt(v);
            break;
        default:
            if (v >= 2 && v <= 500) m.MotorDelay = num::NearestInt(v);
            break;
        }
    }
}

void LoadMarkingWindowValues(Station& st) {
    auto& c = st.core;
    auto& m = st.marking;
    c.PhaseIndex[1] = 0;
    c.PhaseIndex[2] = 0;
    m.Position = {0, -5000, 5000};
    LoadMarkingParameters(st);
    ReadLastPositionFile(st);
    Delay(st, BaseDelay(st));
    Delay(st, BaseDelay(st));
    m.LaserOffFlag = 1;
    SetLaserBit(st, false);
    if (c.MarkingOption == 1) {
        m.DangerShown = false;
        m.Labels.Laser = "START LASER";
    }
    Refresh(st);
}

void UnloadMarkingWindowValues(Station& st) {
    st.marking.LaserOffFlag = 1;
    st.marking.DangerShown = false;
    st.marking.Labels.Laser = "START LASER";
    WriteMarkingWindowPortBytes(st);
    if (!WriteLastPositionFile(st))
        st.Ask().Message("\"last.txt\" could not be written; the marking table's last position is not kept.",
                         MessageTitle, PromptIcon::Warning);
}

bool ToggleLaserMarkWindow(Station& st, bool checked, int left, int top) {
    if (checked) {
        if (auto* w = st.windows.Find<mark11>()) w->hide();
        return false;
    }
    mark11& w = st.windows.Get<mark11>(st);
    w.move(left, top);
    if (st.core.MarkingOption == 1) w.show();
    return st.core.MarkingOption == 1;
}

void ShowMarkingWindows(Station& st, bool show) {
    if (st.core.MarkingOption != 1) return;
    mark11& m = st.windows.Get<mark11>(st);
    frmMarkPanel& p = st.windows.Get<frmMarkPanel>(st);
    m.setVisible(show);
    p.setVisible(show);
}

QPoint ManualMarkingWindowPlace(Station& st) { return st.windows.Get<frmMarkPanel>(st).pos(); }

void UnloadManualMarkingWindow(Station& st) {
    if (auto* w = st.windows.Find<frmMarkPanel>()) {
        w->Unload();
        st.windows.Release<frmMarkPanel>();
    }
}
