#include "bruting/auto_form5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "bruting/auto_form3.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "bruting/panel_controls.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

void PanelPicture::mousePressEvent(QMouseEvent* e) {
    if (isEnabled()) emit pressed(e->button());
}

void PanelPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (!isEnabled()) return;
    emit released();
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void PanelPicture::mouseDoubleClickEvent(QMouseEvent*) {
    if (isEnabled()) emit doubleClicked();
}

void FeedScrollBar::mousePressEvent(QMouseEvent* e) {
    // The buttons the bar acts on; a second button pressed during a press is the bar's own affair.
    if (heldBy_ == Qt::NoButton && (e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton)) {
        pressedBy_ = e->button();
        heldBy_ = pressedBy_;
        emit pressed();
    }
    QScrollBar::mousePressEvent(e);
}

void FeedScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    if (heldBy_ != Qt::NoButton && e->button() == pressedBy_) {
        heldBy_ = Qt::NoButton;
        emit released();
    }
    QScrollBar::mouseReleaseEvent(e);
}

void FeedScrollBar::EndPress() {
    heldBy_ = Qt::NoButton;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), mapToGlobal(QPointF()), pressedBy_, Qt::NoButton,
                        Qt::NoModifier);
    QScrollBar::mouseReleaseEvent(&release);
}

namespace {

// Our own drawing of a panel picture: its name as a caption, lit when the name ends in "_".
QPixmap DrawnPicture(const QString& name) {
    const bool lit = name.endsWith('_');
    const QString caption = (lit ? name.chopped(1) : name).toUpper();
    // Wide enough for the whole caption ("MOVE-FORWARD").
    const int width = std::max(64, QFontMetrics(QFont()).horizontalAdvance(caption) + 10);
    QPixmap pm(width, 28);
    pm.fill(lit ? QColor(120, 200, 120) : QColor(200, 200, 200));
    QPainter p(&pm);
    p.setPen(lit ? Qt::black : QColor(90, 90, 90));
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    p.drawText(pm.rect(), Qt::AlignCenter, caption);
    return pm;
}

PanelPicture* Picture(QWidget* parent, const QString& name) {
    auto* w = new PanelPicture(parent);
    w->setObjectName(name);
    w->setAlignment(Qt::AlignCenter);
    return w;
}

}  // namespace

void ShowPanelPicture(Station& st, QWidget* w, const QString& name) {
    if (!w) return;
    w->setProperty("Picture", name);
    QPixmap pm = QPixmap::fromImage(ReadPictureFile(st.FilePath("\\images\\" + name + ".jpg")));
    if (pm.isNull()) pm = DrawnPicture(name);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setPixmap(pm);
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setIcon(QIcon(pm));
        button->setIconSize(pm.size());
    }
}

void ShowMotorFrame(Station&, QWidget* w, int frame) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || frame < 1 || frame > 16) return;
    label->setProperty("Frame", frame);
    // Sixteen frames of a turning wheel.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 2));
    p.drawEllipse(2, 2, 28, 28);
    p.translate(16, 16);
    p.rotate(frame * 22.5);
    p.setPen(QPen(Qt::blue, 3));
    p.drawLine(0, 0, 0, -13);
    label->setPixmap(pm);
}

Auto_Form5::~Auto_Form5() {
    // A panel released and deleted later may already have a successor that shows the run.
    if (&st_.BrutingPanel() == this) st_.SetBrutingPanel(nullptr);
    // A jog or feed scroll held as the panel goes holds the machine no longer.
    st_.bruting.Look.JogBackOn = st_.bruting.Look.JogForwardOn = false;
    ReleaseMachine(st_, MachineActor::Jog);
    FeedScrollReleased(st_);
    // The controls are deleted after this window's own part is gone: from now on their events
    // and signals must reach none of its handlers.
    delete findChild<QObject*>("BoxEvents", Qt::FindDirectChildrenOnly);
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

Auto_Form5::Auto_Form5(Station& st) : st_(st) {
    setObjectName("Auto_Form5");
    setWindowTitle("Bruting panel");
    BuildRunControls();
    BuildMotorControls();
    CreateRegisterHolders(*this);
    LayOutControls();
    CreatePanelControls(*this, st);
    TightenLayouts();
    ShowLoadPictures();
    ConnectHandlers();
    // The panel sees every key pressed in it before the control that has the focus.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    LoadPanel();
    {
        // Before the held values: the job bar's value lies within the maximum this shows.
        const QSignalBlocker quiet(FeedCont);
        ShowWorkingValues();
    }
    BindRegisterHolders(st, 'B', *this);
    ShowRunLook();
    ShowRunTimes();
    ShowProcessTimer();
    st.SetBrutingPanel(this);
}

QLabel* Auto_Form5::StateLabel(const QString& name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    SetBackColour(l, QColor(230, 227, 229));
    SetForeColour(l, QColor(40, 87, 196));
    return l;
}

// The run buttons are pictures: they never take the keyboard, so that space and the letters
// reach the dispatcher instead of clicking the button that last had the focus.
QPushButton* Auto_Form5::RunButton(const QString& name) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The run: speed button, state boxes, run buttons, mode, direction and state.
void Auto_Form5::BuildRunControls() {
    Command31 = new QPushButton("SLOW", this);
    Command31->setObjectName("Command31");
    SetBackColour(Command31, SpeedLevelState(7).Colour);
    ScAlt1 = StateLabel("ScAlt1");
    ScAlt2 = StateLabel("ScAlt2");
    ScAlt3 = StateLabel("ScAlt3", st_.bruting.BrutingRunState());
    ScEndTime = StateLabel("ScEndTime", "10:10");
    BtnStart = RunButton("BtnStart");
    BtnPause = RunButton("BtnPause");
    BtnReset = RunButton("BtnReset");
    BtnPause->setEnabled(false);
    for (int i = 0; i < 2; ++i) {
        Label9[i] = Picture(this, QString("Label9(%1)").arg(i));
        Label9[i]->setMinimumWidth(60);
    }
    Label9[0]->setText("START");
    SetBackColour(Label9[0], QColor(150, 255, 150));
    Label9[1]->setText("STOP");
    SetBackColour(Label9[1], QColor(255, 150, 150));
    Label9[1]->hide();
    Command1 = RunButton("Command1");
    Command1->setText("Command1");
    Command1->hide();
    TProcess = new QTimer(this);
    TProcess->setObjectName("TProcess");
    TProcess->setInterval(1000);
    Picture1 = MakeRotationDial(st_, this);

    // The run: mode, direction and state, the buttons.
    FrmProcess = new QFrame(this);
    FrmProcess->setObjectName("FrmProcess");
    FrmProcess->setFrameShape(QFrame::StyledPanel);
    modAuto = Picture(FrmProcess, "modAuto");
    modCut = Picture(FrmProcess, "modCut");
    modzoet = Picture(FrmProcess, "modzoet");
    ZtimeVal = StateLabel("ZtimeVal", "0");
    TxtMyPix = new QLineEdit("1", this);
    TxtMyPix->setObjectName("TxtMyPix");
    TxtMyPix->hide();
}

// Motors, feed, lift and jog.
void Auto_Form5::BuildMotorControls() {
    Panelm01 = new QFrame(this);
    Panelm01->setObjectName("Panelm01");
    Panelm02 = new QFrame(this);
    Panelm02->setObjectName("Panelm02");
    MOSpd = StateLabel("MOSpd");
    FeedCont = new FeedScrollBar(Qt::Horizontal, Panelm02);
    FeedCont->setObjectName("FeedCont");
    FeedCont->setRange(-100, 100);
    FeedMotorVal_text = new QLineEdit("0", Panelm02);
    FeedMotorVal_text->setObjectName("FeedMotorVal_text");
    tmic = new QLineEdit(Panelm02);
    tmic->setObjectName("tmic");
    TMICL = new QLineEdit(Panelm02);
    TMICL->setObjectName("TMICL");
    M2Pic = Picture(this, "M2Pic");
    M3Pic = Picture(Panelm02, "M3Pic");
    take_for = Picture(this, "take_for");
    take_back = Picture(this, "take_back");
    lreset = Picture(Panelm02, "lreset");
    for (int i = 0; i < 3; ++i) {
        forw[i] = Picture(this, QString("forw(%1)").arg(i));
        revr[i] = Picture(this, QString("revr(%1)").arg(i));
        ShowPanelPicture(st_, forw[i], QString("f%1").arg(i + 1));
        ShowPanelPicture(st_, revr[i], QString("r%1").arg(i + 1));
    }
    FeedSteps = new QListWidget(this);
    FeedSteps->setObjectName("FeedSteps");
    for (int i = 1; i <= 100; ++i) FeedSteps->addItem(QString::number(i));
    FeedSteps->hide();
    FeedSteps->installEventFilter(this);
    tmic->installEventFilter(this);
    auto timer = [this](const QString& name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        return t;
    };
    Tmoto1 = timer("Tmoto1", 100);
    Tmoto2 = timer("Tmoto2", 100);
    Timer1 = timer("Timer1", 10);
    Timer2 = timer("Timer2", 10);
}

// The run on top, the motors below it.
void Auto_Form5::LayOutControls() {
    auto* grid = new QGridLayout(ScrollingPage(this));
    Grid = grid;
    auto* process = new QGridLayout(FrmProcess);
    auto* m1 = new QGridLayout(Panelm01);
    auto* m2 = new QGridLayout(Panelm02);
    auto* holders = findChild<QWidget*>("RegisterHolders", Qt::FindDirectChildrenOnly);
    process->addWidget(ModeAuto, 0, 0);
    process->addWidget(ModeCut, 1, 0);
    process->addWidget(ModeZoet, 2, 0);
    process->addWidget(modAuto, 0, 1);
    process->addWidget(modCut, 1, 1);
    process->addWidget(modzoet, 2, 1);
    process->addWidget(OpnAuto, 0, 2);
    process->addWidget(OpnCut, 1, 2);
    process->addWidget(OpnZoet, 2, 2);
    grid->addWidget(FrmProcess, 0, 0, 3, 2);
    grid->addWidget(ScAlt1, 0, 2);
    grid->addWidget(ScAlt2, 1, 2);
    grid->addWidget(ScAlt3, 2, 2);
    grid->addWidget(ScStartTime, 0, 3);
    grid->addWidget(ScEndTime, 1, 3);
    grid->addWidget(TxtTTime, 2, 3);
    grid->addWidget(BtnStart, 3, 0);
    grid->addWidget(BtnPause, 3, 1);
    grid->addWidget(BtnReset, 3, 2);
    grid->addWidget(Command31, 3, 3);
    grid->addWidget(Label9[0], 4, 0);
    grid->addWidget(Label9[1], 4, 1);
    grid->addWidget(ZTime, 4, 2);
    grid->addWidget(ZtimeVal, 4, 3);
    grid->addWidget(LBCyCle, 5, 0, 1, 4);
    m1->addWidget(new QLabel("M1", Panelm01), 0, 0);
    m1->addWidget(MOne, 0, 1);
    m1->addWidget(MOSpd, 0, 2);
    grid->addWidget(Panelm01, 6, 0, 1, 3);
    grid->addWidget(M2Pic, 7, 0);
    grid->addWidget(MTwo, 7, 1, 1, 2);
    m2->addWidget(M3Pic, 0, 0);
    m2->addWidget(FeedCont, 0, 1, 1, 2);
    m2->addWidget(FeedMotorVal_text, 0, 3);
    m2->addWidget(lreset, 1, 0);
    m2->addWidget(tmic, 1, 1);
    m2->addWidget(TMICL, 1, 2);
    grid->addWidget(Panelm02, 8, 0, 1, 4);
    grid->addWidget(take_for, 9, 0);
    grid->addWidget(take_back, 9, 1);
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(forw[i], 10, i);
        grid->addWidget(revr[i], 11, i);
    }
    grid->addWidget(FeedSteps, 6, 3, 4, 1);
    grid->addWidget(Picture1, 10, 3, 2, 1);
    if (holders) holders->hide();
}

// Tight margins and spacing: the panel then fits beside the side panel on a 1920 x 1080 screen
// and below the main window on a 1600 x 1200 one.
void Auto_Form5::TightenLayouts() {
    for (QLayout* l : findChildren<QLayout*>()) {
        l->setContentsMargins(3, 2, 3, 2);
        l->setSpacing(2);
    }
    layout()->setContentsMargins(0, 0, 0, 0);
    Grid->setContentsMargins(4, 4, 4, 4);
    Grid->setSpacing(3);
}

// The run's pictures at load.
void Auto_Form5::ShowLoadPictures() {
    for (QWidget* w :
         {static_cast<QWidget*>(BtnStart), static_cast<QWidget*>(BtnPause), static_cast<QWidget*>(BtnReset)})
        w->setMinimumSize(70, 34);
    // The run's own pictures follow the state (ShowRunLook).
    ShowPanelPicture(st_, lreset, "reset");
}

void Auto_Form5::ConnectHandlers() {
    connect(Command31, &QPushButton::clicked, this, &Auto_Form5::Command31_Click);
    connect(BtnStart, &QPushButton::clicked, this, [this] { BtnStart_Click(st_); });
    connect(BtnPause, &QPushButton::clicked, this, [this] { BtnPause_Click(st_); });
    connect(BtnReset, &QPushButton::clicked, this, [this] { BtnReset_Click(st_); });
    for (int i = 0; i < 2; ++i)
        connect(Label9[i], &PanelPicture::clicked, this, [this, i] { Label9_Click(i); });
    // A mode box's handler runs on the operator's click; code that sets a box runs it itself.
    connect(ModeAuto, &QCheckBox::clicked, this, [this] { ModeAuto_Click(st_); });
    connect(ModeCut, &QCheckBox::clicked, this, [this] { ModeCut_Click(st_); });
    connect(ModeZoet, &QCheckBox::clicked, this, [this] { ModeZoet_Click(st_); });
    connect(modAuto, &PanelPicture::clicked, this, [this] {
        ModeAuto->setChecked(true);
        ModeAuto_Click(st_);
    });
    connect(modCut, &PanelPicture::clicked, this, [this] {
        ModeCut->setChecked(true);
        ModeCut_Click(st_);
    });
    connect(modzoet, &PanelPicture::clicked, this, [this] {
        if (ModeAuto->isChecked()) {
            ModeAuto->setChecked(false);
            ModeAuto_Click(st_);
        }
        ModeZoet->setChecked(true);
        ModeZoet_Click(st_);
    });
    connect(MOne, &QScrollBar::valueChanged, this, &Auto_Form5::MOne_Change);
    connect(MTwo, &QScrollBar::valueChanged, this, &Auto_Form5::MTwo_Change);
    connect(FeedCont, &QScrollBar::valueChanged, this, &Auto_Form5::FeedCont_Change);
    connect(FeedCont, &FeedScrollBar::pressed, this, [this] { FeedScrollPressed(st_); });
    connect(FeedCont, &FeedScrollBar::released, this, [this] { FeedScrollReleased(st_); });
    // The operator's edits of the boxes are the state's values.
    connect(FeedMotorVal_text, &QLineEdit::textChanged, this,
            [this](const QString& text) { st_.bruting.PanelFeed = num::ReadNumber(text); });
    connect(TxtMyPix, &QLineEdit::textChanged, this,
            [this](const QString& text) { st_.bruting.MyPixLimit = num::ReadNumber(text); });
    connect(ZoetTimeVal_text, &QLineEdit::textChanged, this,
            [this](const QString& text) { st_.bruting.PanelSafety = num::ReadNumber(text); });
    connect(CHKMyAuto, &QCheckBox::toggled, this, [this](bool on) { st_.bruting.MyAutoOn = on; });
    connect(lreset, &PanelPicture::clicked, this, &Auto_Form5::lreset_Click);
    connect(Tmoto1, &QTimer::timeout, this, &Auto_Form5::Tmoto1_Timer);
    connect(Tmoto2, &QTimer::timeout, this, &Auto_Form5::Tmoto2_Timer);
    connect(M2Pic, &PanelPicture::pressed, this, [this](Qt::MouseButton b) {
        if (b == Qt::LeftButton) M2Pic_MouseDown();
    });
    connect(M3Pic, &PanelPicture::pressed, this, [this](Qt::MouseButton b) {
        if (b == Qt::RightButton) ShowFeedSteps();
    });
    connect(FeedSteps, &QListWidget::itemDoubleClicked, this, [this] { FeedSteps_DblClick(); });
    connect(take_for, &PanelPicture::pressed, this, [this](Qt::MouseButton) { LiftFeed(st_, true); });
    connect(take_back, &PanelPicture::clicked, this, [this] { LiftFeed(st_, false); });
    for (int i = 0; i < 3; ++i) {
        // The jog pictures show pressed while their jog runs (ShowRunLook), however it ends.
        connect(forw[i], &PanelPicture::pressed, this,
                [this, i](Qt::MouseButton button) { JogPressed(st_, false, i, button); });
        connect(forw[i], &PanelPicture::released, this, &Auto_Form5::StopJog);
        connect(revr[i], &PanelPicture::pressed, this,
                [this, i](Qt::MouseButton button) { JogPressed(st_, true, i, button); });
        connect(revr[i], &PanelPicture::released, this, &Auto_Form5::StopJog);
    }
    connect(Timer2, &QTimer::timeout, this, [this] { JogTick(st_, false, st_.bruting.JogIndex); });
    connect(Timer1, &QTimer::timeout, this, [this] { JogTick(st_, true, st_.bruting.JogIndex); });
    LBCyCle->installEventFilter(this);
    LBCyCle->setCursor(Qt::PointingHandCursor);
    ConnectProcessTimer(st_, *this);
}

// The panel's load.
void Auto_Form5::LoadPanel() {
    st_.core.SpeedLevel = 7;
    ResetMotorIcons(st_);
    SetJobText(st_, "tmic", "0.208333");
}

void Auto_Form5::StopJog() { EndJog(st_); }

void Auto_Form5::StopMotorsAfterLoad() {
    if (!st_.core.StartupDoneFlag) return;
    st_.bruting.Look.M1IconOn = false;
    st_.bruting.Look.M2IconOn = false;
    ShowRunLook();
    RotateM1(st_, 0);
    RotateM2(st_, 0);
    M1SpeedChanged(st_);
    M2SpeedChanged(st_);
    BtnReset_Click(st_);
}

void Auto_Form5::Command31_Click() { StepSpeedButton(st_, Command31); }

void Auto_Form5::Label9_Click(int index) {
    auto& k = st_.bruting.Look;
    if (index == 1) {
        BtnReset_Click(st_);
        ShowZoomNormal(st_, *this);
        k.StartCaption = "START";
        k.StartCaptionBack = QColor(150, 255, 150);
        k.StopCaptionShown = false;
        ShowRunLook();
        return;
    }
    const QString caption = k.StartCaption;
    if (caption == "START") {
        ShowZoomNormal(st_, *this);
        BtnStart_Click(st_);
        k.StartCaption = "PAUSE";
        k.StartCaptionBack = QColor(255, 130, 2);
    } else if (caption == "PAUSE") {
        BtnPause_Click(st_);
        k.StartCaption = "START";
        k.StartCaptionBack = QColor(150, 255, 150);
    } else {
        return;
    }
    k.StopCaption = "STOP";
    k.StopCaptionBack = QColor(255, 150, 150);
    k.StopCaptionShown = true;
    ShowRunLook();
}

void Auto_Form5::keyPressEvent(QKeyEvent* e) {
    // Every key pressed in the panel goes to the command dispatcher as it is.
    const QString text = e->text();
    if (text.size() == 1 && text[0].unicode() < 256) {
        Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(text[0].unicode()));
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Auto_Form5::PreviewKey(QWidget* w, QKeyEvent* e) {
    if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
    const QString text = e->text();
    if (text.size() != 1) return false;
    const char16_t c = text[0].unicode();
    // Characters and Esc; Enter, Tab, Backspace and Delete stay with the control.
    if ((c < 32 && c != 27) || c == 127 || c >= 256) return false;
    // A box takes the digits and the point of a number typed into it: they would step the plan
    // as command keys.
    const auto* box = qobject_cast<QLineEdit*>(w);
    if (box && !box->isReadOnly() && ((c >= '0' && c <= '9') || c == '.')) return false;
    Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(c));
    return true;
}

bool Auto_Form5::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FeedSteps) {
        if (e->type() == QEvent::FocusOut) {
            FeedSteps_LostFocus();
        } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            FeedSteps->hide();
            return true;
        }
    } else if (watched == tmic && e->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        ShowFeedSteps();
        return true;
    } else if (watched == LBCyCle && e->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        LBCyCle_Click(st_);
        return true;
    }
    // Every other key pressed in the panel is a command key, whatever control has the focus: a
    // box or button never takes it (space in a box pauses and leaves the box's value).
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
        PreviewKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(watched, e);
}

Auto_Form5& GetAuto_Form5(Station& st) {
    if (Auto_Form5* w = st.windows.Find<Auto_Form5>()) return *w;
    Auto_Form5& w = st.windows.Get<Auto_Form5>(st);
    w.StopMotorsAfterLoad();
    return w;
}

bool BrutingRunRunning(const Station& st) { return st.bruting.Run == RunState::Running; }

QPoint BrutingPanelPosition(Station& st) { return GetAuto_Form5(st).pos(); }

void StepBrutingPanelSpeed(Station& st) { GetAuto_Form5(st).Command31_Click(); }

void LBCyCle_Click(Station& st) {
    // A running or paused job keeps the cycle its START took: refused before a file is asked for
    // (UseCycleFile refuses it again).
    if (RefuseMachineCommand(st, GuardedCommand::CycleLoad)) return;
    Auto_Form5& b = GetAuto_Form5(st);
    const QString path = QFileDialog::getOpenFileName(&b, "Select a bruting cycle file", st.ProgramFolder(),
                                                      "Cycle Files (*.CYS)");
    UseCycleFile(st, path);
}

void UseCycleFile(Station& st, const QString& path) {
    if (path.isEmpty()) return;
    // A running or paused job keeps the cycle its START took.
    if (RefuseMachineCommand(st, GuardedCommand::CycleLoad)) return;
    if (RefuseCycleFilePath(st, path)) return;
    SetHeldRegisterText(st, RegisterLine::BrutingCycleFile, path);
    st.bruting.Look.CycleTip = path;
    ShowRunLook(st);
    OpenCycleFile(st, path);
    LoadCycleFile(st, QString());
}
