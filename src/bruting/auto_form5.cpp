#include "bruting/auto_form5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "records/database_services.h"
#include "core/machine/machine_services.h"

Auto_Form5::Auto_Form5(Station& st) : st_(st) {
    setObjectName("Auto_Form5");
    setWindowTitle("Bruting panel");
    auto* grid = new QGridLayout(this);

    Command31 = new QPushButton("SLOW", this);
    Command31->setObjectName("Command31");
    SetBackColour(Command31, SpeedLevelState(7).Colour);
    ScAlt3 = new QLabel(st.bruting.BrutingRunState, this);
    ScAlt3->setObjectName("ScAlt3");
    BtnReset = new QPushButton("RESET", this);
    BtnReset->setObjectName("BtnReset");
    grid->addWidget(ScAlt3, 0, 0);
    grid->addWidget(Command31, 0, 1);
    grid->addWidget(BtnReset, 1, 0);
    Picture1 = MakeRotationDial(st, this);
    grid->addWidget(Picture1, 1, 1);

    connect(Command31, &QPushButton::clicked, this, &Auto_Form5::Command31_Click);
    connect(BtnReset, &QPushButton::clicked, this, [this] { BtnReset_Click(st_); });

    CreateRegisterHolders(*this);
    if (auto* holders = findChild<QWidget*>("RegisterHolders", Qt::FindDirectChildrenOnly))
        grid->addWidget(holders, 2, 0, 1, 2);

    // The panel's load.
    st.core.SpeedLevel = 7;
}

void Auto_Form5::Command31_Click() { StepSpeedButton(st_, Command31); }

Auto_Form5& GetAuto_Form5(Station& st) { return st.windows.Get<Auto_Form5>(st); }

namespace {

// Sets a mode box; a change runs the box's click handling.
void SetModeBox(Station& st, QCheckBox* box, bool ticked, void (*click)(Station&)) {
    if (!box || box->isChecked() == ticked) return;
    box->setChecked(ticked);
    click(st);
}

}  // namespace

bool BrutingRunRunning(const Station& st) { return st.bruting.BrutingRunState == "RUNNING"; }

void StartBrutingJob(Station& st, BrutingMode mode, int option) {
    Auto_Form5& b = GetAuto_Form5(st);
    const bool cut = mode == BrutingMode::Cut;
    SetModeBox(st, b.ModeZoet, !cut, ModeZoet_Click);
    SetModeBox(st, b.ModeAuto, false, ModeAuto_Click);
    SetModeBox(st, b.ModeCut, cut, ModeCut_Click);
    (cut ? b.OpnCut : b.OpnZoet)->setCurrentIndex(option);
    if (cut && !b.ModeCut->isEnabled()) return;
    (cut ? ModeCut_Click : ModeZoet_Click)(st);
    if (!BrutingRunRunning(st)) BtnStart_Click(st);
}

QPoint BrutingPanelPosition(Station& st) { return GetAuto_Form5(st).pos(); }

void StepBrutingPanelSpeed(Station& st) { GetAuto_Form5(st).Command31_Click(); }

void BtnReset_Click(Station& st) {
    // Every motion stops: speed SLOW, slide off, stroke motor off.
    if (ControllerLinkOpen(st)) {
        for (char c : {'7', 'J', '2', 'J'}) SendMachineCommand(st, c);
    }
    st.bruting.BrutingRunActive = 0;
    st.bruting.BrutingRunState = "RESET";
    if (Auto_Form5* panel = st.windows.Find<Auto_Form5>()) {
        ShowCommandButton(panel->Command31, SpeedLevelState(7));
        panel->ScAlt3->setText(st.bruting.BrutingRunState);
    }
    AppendDailyLog(st);
    // The encoder goes back to 0 through the side panel's RESET.
    SidePanelReset(st);
}
