#include "bruting/auto_form3.h"

#include <QGridLayout>
#include <QMouseEvent>

#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/main1.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QColor Green200(0, 200, 0);
const QColor Red200(200, 0, 0);

void FocusMainWindow(Station& st) {
    if (st.windows.Main) {
        st.windows.Main->activateWindow();
        st.windows.Main->setFocus();
    }
}

}  // namespace

// ---- Small widgets ----

PanelButtonLabel::PanelButtonLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setCursor(Qt::PointingHandCursor);
}

void PanelButtonLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void SetBackColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QColor BackColour(const QWidget* w) { return w->palette().color(w->backgroundRole()); }

void SetForeColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), colour);
    w->setPalette(p);
}

QColor ForeColour(const QWidget* w) { return w->palette().color(w->foregroundRole()); }

// ---- What the buttons show and send ----

CommandButtonState NextRotationState(const QString& caption) {
    if (caption != "ROTATE") return {"ROTATE", Green200, 'I'};
    return {"STILL", Red200, 'H'};
}

CommandButtonState NextSlideState(const QString& caption) {
    if (caption != "SLIDE") return {"SLIDE", Green200, 'K'};
    return {"STILL", Red200, 'J'};
}

int16_t NextSpeedLevel(int16_t level) {
    const int next = level + 1;
    // A level outside 7..9 (never after start-up) starts again at SLOW, so that the button never
    // sends another command character.
    if (next > 9 || next < 7) return 7;
    return static_cast<int16_t>(next);
}

CommandButtonState SpeedLevelState(int16_t level) {
    switch (level) {
    case 8: return {"MED", QColor(Qt::yellow), '8'};
    case 9: return {"FAST", QColor(Qt::red), '9'};
    default: return {"SLOW", QColor(Qt::green), '7'};
    }
}

// ---- The panel ----

Auto_Form3::Auto_Form3(Station& st) : st_(st) {
    setObjectName("Auto_Form3");
    setWindowTitle("Side panel");
    auto* grid = new QGridLayout(this);

    Command8 = new QPushButton("RESET", this);
    Command8->setObjectName("Command8");
    Command13 = new PanelButtonLabel("STILL", this);
    Command13->setObjectName("Command13");
    SetForeColour(Command13, Red200);
    Command14 = new PanelButtonLabel("SLIDE", this);
    Command14->setObjectName("Command14");
    Command6 = new QPushButton("Probe Off", this);
    Command6->setObjectName("Command6");
    Text11 = new QLineEdit(this);
    Text11->setObjectName("Text11");
    Command31 = new PanelButtonLabel("SLOW", this);
    Command31->setObjectName("Command31");
    SetBackColour(Command31, SpeedLevelState(7).Colour);
    label31 = new QLineEdit(this);
    label31->setObjectName("label31");
    label32 = new QLabel(this);
    label32->setObjectName("label32");
    for (int i = 0; i < static_cast<int>(Label5.size()); ++i) {
        Label5[i] = new QLabel(this);
        Label5[i]->setObjectName(QString("Label5(%1)").arg(i));
    }
    Label5[1]->setText(num::GeneralText(st.core.StoneAngle));
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);

    grid->addWidget(Label5[1], 0, 0);
    grid->addWidget(label32, 0, 1);
    grid->addWidget(Label5[0], 0, 2);
    grid->addWidget(Command8, 1, 0);
    grid->addWidget(Command13, 1, 1);
    grid->addWidget(Command14, 1, 2);
    grid->addWidget(Command31, 2, 0);
    grid->addWidget(Command6, 2, 1);
    grid->addWidget(Text11, 2, 2);
    grid->addWidget(label31, 3, 0, 1, 3);
    label31->setVisible(false);
    Text11->setVisible(false);

    connect(Command8, &QPushButton::clicked, this, &Auto_Form3::Command8_Click);
    connect(Command13, &PanelButtonLabel::clicked, this, &Auto_Form3::Command13_Click);
    connect(Command14, &PanelButtonLabel::clicked, this, &Auto_Form3::Command14_Click);
    connect(Command6, &QPushButton::clicked, this, &Auto_Form3::Command6_Click);
    connect(Command31, &PanelButtonLabel::clicked, this, &Auto_Form3::Command31_Click);
    connect(Timer1, &QTimer::timeout, this, &Auto_Form3::Timer1_Timer);
    CreateRegisterHolders(*this);
    if (auto* holders = findChild<QWidget*>("RegisterHolders", Qt::FindDirectChildrenOnly))
        grid->addWidget(holders, 4, 0, 1, 3);
}

void Auto_Form3::Command8_Click() { SidePanelReset(st_); }

void Auto_Form3::Command13_Click() {
    const CommandButtonState next = NextRotationState(Command13->text());
    Command13->setText(next.Caption);
    SetForeColour(Command13, next.Colour);
    SendMachineCommand(st_, next.Command);
    RefreshProportions(st_);
    RedrawPlanOutlines(st_);
    FocusMainWindow(st_);
}

void Auto_Form3::Command14_Click() {
    const CommandButtonState next = NextSlideState(Command14->text());
    Command14->setText(next.Caption);
    SetForeColour(Command14, next.Colour);
    SendMachineCommand(st_, next.Command);
    RefreshProportions(st_);
    RedrawPlanOutlines(st_);
    FocusMainWindow(st_);
}

void Auto_Form3::Command6_Click() {
    bool& probeOn = st_.bruting.ProbeOn;
    if (probeOn) {
        probeOn = false;
        Command6->setText("Probe OFF");
        Text11->setEnabled(false);
        SendMachineCommand(st_, 'B');
        FocusMainWindow(st_);
    } else {
        probeOn = true;
        Command6->setText("Probe ON");
        Text11->setVisible(true);
        SendMachineCommand(st_, 'A');
        Text11->setEnabled(true);
        Text11->clear();
        Text11->setFocus();
    }
}

void Auto_Form3::Command31_Click() {
    int16_t& level = st_.core.SpeedLevel;
    level = NextSpeedLevel(level);
    const CommandButtonState show = SpeedLevelState(level);
    Command31->setText(show.Caption);
    SetBackColour(Command31, show.Colour);
    SendMachineCommand(st_, show.Command);
    if (level == 9)
        Timer1->start();
    else
        Timer1->stop();
    FocusMainWindow(st_);
}

void Auto_Form3::Timer1_Timer() {
    if (st_.core.SpeedLevel != 9) return;
    SetBackColour(Command31, BackColour(Command31) == QColor(Qt::red) ? QColor(Qt::white)
                                                                      : QColor(Qt::red));
}

// ---- Services ----

Auto_Form3& GetAuto_Form3(Station& st) {
    if (!st.windows.SidePanel) st.windows.SidePanel = std::make_unique<Auto_Form3>(st);
    return *st.windows.SidePanel;
}

void ShowEncoderAngle(Station& st, const QString& angleText, const QString& stoneAngleText) {
    Auto_Form3* panel = st.windows.SidePanel.get();
    if (!panel) return;
    panel->label32->setText(angleText);
    panel->Label5[1]->setText(stoneAngleText);
}

void ShowReceiveBuffer(Station& st) {
    if (Auto_Form3* panel = st.windows.SidePanel.get()) panel->label31->setText(st.core.ReceiveBuffer);
}

void SidePanelReset(Station& st) {
    if (ControllerLinkOpen(st)) {
        SendMachineCommand(st, 'C');
        st.core.EncoderAngle = 0;
        st.core.AngleOffset = 0;
        st.core.ViewAngle = 0;
        RefreshProportions(st);
    }
    FocusMainWindow(st);
    RedrawPlanOutlines(st);
}

void ToggleRotation(Station& st) { GetAuto_Form3(st).Command13_Click(); }
void ToggleSlide(Station& st) { GetAuto_Form3(st).Command14_Click(); }
void ToggleProbe(Station& st) { GetAuto_Form3(st).Command6_Click(); }
void StepSidePanelSpeed(Station& st) { GetAuto_Form3(st).Command31_Click(); }
