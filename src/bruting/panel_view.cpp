// The bruting panel as a view of the bruting state: it shows the working values, the run's times
// and look; its handlers write the operator's changes back into the state.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

namespace {

// Leaves a null label alone, so the time labels may be shown before ConnectProcessTimer has made
// them.
void ShowText(QLabel* label, const QString& text) {
    if (label && label->text() != text) label->setText(text);
}

// A box shows a number of the state only when it reads another: the operator's own spelling of
// the same number stays.
void ShowNumber(QLineEdit* box, double value) {
    // With the state at 1.5, a box where the operator typed "1.50" keeps that text, since both
    // read as one number.
    if (box && num::ReadNumber(box->text()) != value) box->setText(num::GeneralText(value));
}

// A picture is drawn again only when it changes: each drawing reads its file.
void ShowPicture(Station& st, QWidget* w, const QString& name) {
    if (w && w->property("Picture").toString() != name) ShowPanelPicture(st, w, name);
}

// A widget without the Frame property reads as 0, so a first call with frame 0 draws nothing.
void ShowFrame(Station& st, QWidget* w, int frame) {
    if (w && w->property("Frame").toInt() != frame) ShowMotorFrame(st, w, frame);
}

void ShowBack(QWidget* w, const QColor& back) {
    if (BackColour(w) != back) SetBackColour(w, back);
}

void ShowColours(QWidget* w, const QColor& back, const QColor& fore) {
    ShowBack(w, back);
    if (ForeColour(w) != fore) SetForeColour(w, fore);
}

// Touches the timer only on a difference: setting the interval of a running QTimer, or starting it
// again, begins its wait anew. A 500 ms timer refreshed every 200 ms would otherwise never fire.
void FollowTimer(QTimer* t, bool on, int interval) {
    if (t->interval() != interval) t->setInterval(interval);
    if (on != t->isActive()) on ? t->start() : t->stop();
}

// The feed box's colours by the side the feed scroll stands on: forward green, back red, none
// white.
void ShowFeedColours(QLineEdit* box, int v) {
    SetForeColour(box, v > 0 ? QColor(0, 255, 0) : v < 0 ? QColor(255, 255, 0) : QColor(255, 0, 0));
    SetBackColour(box, v > 0 ? QColor(0, 128, 0) : v < 0 ? QColor(255, 0, 0) : QColor(255, 255, 255));
}

void Enable(QWidget* w, bool on) {
    if (w) w->setEnabled(on);
}

}  // namespace

// Copies one way, from the state to the widgets. SetZTimeMaximum, for one, calls this after
// storing a new maximum, which is how the job bar's range follows the estimate.
void Auto_Form5::ShowWorkingValues() {
    const auto& r = st_.bruting;
    ShowText(ScAlt1, r.RunModeCaption);
    ShowText(ScAlt2, r.RunDirectionCaption);
    ShowText(ScAlt3, r.BrutingRunState());
    ShowNumber(FeedMotorVal_text, r.PanelFeed);
    ShowNumber(TxtMyPix, r.MyPixLimit);
    ShowNumber(ZoetTimeVal_text, r.PanelSafety);
    if (CHKMyAuto && CHKMyAuto->isChecked() != r.MyAutoOn) CHKMyAuto->setChecked(r.MyAutoOn);
    ShowText(ZtimeVal, num::Format(r.ZTimeShown, u"0"));
    // The held maximum is a fraction while the bar takes whole numbers; anything below 0 becomes
    // an empty range at 0.
    const int zMaximum = std::max(0, num::NearestInt(st_.held.ZTimeMaximum));
    if (ZTime->maximum() != zMaximum) ZTime->setMaximum(zMaximum);
    // The scroll shows the state: its change handling ran when the state changed.
    const QSignalBlocker quiet(FeedCont);
    // The range goes in before the value, because setValue cuts a value to the range in force.
    // Narrowing the range may itself move the bar, which the blocker keeps from FeedCont_Change,
    // and the comparison below then sees the moved value.
    FeedCont->setRange(r.FeedScrollMin, r.FeedScrollMax);
    if (FeedCont->value() != r.FeedScroll) {
        FeedCont->setValue(r.FeedScroll);
        // With the signals blocked FeedCont_Change does not run, so its colouring of the box is
        // done here.
        ShowFeedColours(FeedMotorVal_text, r.FeedScroll);
    }
}

void Auto_Form5::ShowProcessTimer() {
    // Starting a QTimer that already runs begins its interval anew, so a call during a run puts
    // the next tick off by a whole interval.
    if (st_.bruting.ProcessTimerOn())
        TProcess->start();
    else
        TProcess->stop();
}

// TotalTime fills these fields on a tick and then calls here; EndBrutingRun calls after setting
// the time left to zero. XXT1 counts from the run's start, XXT2 from the job's.
void Auto_Form5::ShowRunTimes() {
    const auto& r = st_.bruting;
    ShowText(ScEndTime, r.ScEndTime);
    ShowText(Label7, r.XXT1);
    ShowText(Label5, r.XXT2);
    ShowText(Txttime_left, r.TimeLeft);
    ShowText(Label1, r.TimeLeft);
}

// Compares the state's look with the copy kept from the last call. A widget changed directly, past
// the look, is not put back until its own field changes, so changes belong in the state's Look.
void Auto_Form5::ShowRunLook() {
    const auto& r = st_.bruting;
    const BrutingPanelLook& k = r.Look;
    // Only what changed since the panel last showed the look: the tick shows it several times a
    // second.
    const bool all = !lookShown_;
    // A reference, not a copy: shownLook_ must stay as it was until the last comparison below is
    // done.
    const BrutingPanelLook& was = shownLook_;
    auto changed = [all](const auto& now, const auto& before) { return all || !(now == before); };

    if (changed(k.StartEnabled, was.StartEnabled)) Enable(BtnStart, k.StartEnabled);
    if (changed(k.PauseEnabled, was.PauseEnabled)) Enable(BtnPause, k.PauseEnabled);
    if (changed(k.FilesEnabled, was.FilesEnabled))
        for (QWidget* w : {static_cast<QWidget*>(LBOptimize), static_cast<QWidget*>(BtnSave),
                           static_cast<QWidget*>(BtnLoad)})
            Enable(w, k.FilesEnabled);
    if (changed(k.FeedScrollEnabled, was.FeedScrollEnabled)) Enable(FeedCont, k.FeedScrollEnabled);
    if (changed(k.M2FrameEnabled, was.M2FrameEnabled)) Enable(Panelm02, k.M2FrameEnabled);
    if (changed(k.M1FrameEnabled, was.M1FrameEnabled)) Enable(Panelm01, k.M1FrameEnabled);
    if (changed(k.LiftEnabled, was.LiftEnabled)) {
        Enable(take_back, k.LiftEnabled);
        Enable(take_for, k.LiftEnabled);
    }
    if (changed(k.SpeedButtonEnabled, was.SpeedButtonEnabled)) Enable(Command31, k.SpeedButtonEnabled);
    if (changed(k.ScanButtonShown, was.ScanButtonShown)) Command1->setVisible(k.ScanButtonShown);

    // One text decides all three pictures, so at most one button is drawn active; any other text
    // leaves all three at rest.
    const QString run = r.RunPictures();
    if (changed(run, shownRunPictures_)) {
        // The start picture's plain name is the active one, the reverse of the mode pictures
        // below, where the underscore means lit.
        ShowPicture(st_, BtnStart, run == "RUNNING" ? "start" : "start_");
        ShowPicture(st_, BtnPause, run == "PAUSE" ? "Pause" : "Pause_");
        ShowPicture(st_, BtnReset, run == "RESET" ? "Stop" : "Stop_");
    }
    if (changed(k.StartCaption, was.StartCaption)) ShowText(Label9[0], k.StartCaption);
    if (changed(k.StartCaptionBack, was.StartCaptionBack)) ShowBack(Label9[0], k.StartCaptionBack);
    if (changed(k.StopCaption, was.StopCaption)) ShowText(Label9[1], k.StopCaption);
    if (changed(k.StopCaptionBack, was.StopCaptionBack)) ShowBack(Label9[1], k.StopCaptionBack);
    if (changed(k.StopCaptionShown, was.StopCaptionShown)) Label9[1]->setVisible(k.StopCaptionShown);
    if (changed(k.AutoLit, was.AutoLit)) ShowPicture(st_, modAuto, k.AutoLit ? "auto_" : "auto");
    if (changed(k.ZoetLit, was.ZoetLit)) ShowPicture(st_, modzoet, k.ZoetLit ? "zoet_" : "zoet");
    if (changed(k.CutLit, was.CutLit)) ShowPicture(st_, modCut, k.CutLit ? "cut_" : "cut");
    // The order must match the alert numbers ChangeAlert uses: 0 for the mode, 1 for the
    // direction, 2 for the run state. Its swap of their colours on each call makes them blink.
    QLabel* alerts[] = {ScAlt1, ScAlt2, ScAlt3};
    for (int i = 0; i < 3; ++i)
        if (changed(k.AlertBack[i], was.AlertBack[i]) || changed(k.AlertFore[i], was.AlertFore[i]))
            ShowColours(alerts[i], k.AlertBack[i], k.AlertFore[i]);

    if (changed(k.M2Frame, was.M2Frame)) ShowFrame(st_, M2Pic, k.M2Frame);
    if (changed(k.M3Frame, was.M3Frame)) ShowFrame(st_, M3Pic, k.M3Frame);
    // Called every time, without the look's comparison: FollowTimer checks the timer itself, so
    // one that was started or stopped elsewhere falls back in line.
    FollowTimer(Tmoto1, k.M1IconOn, k.M1IconInterval);
    FollowTimer(Tmoto2, k.M2IconOn, k.M2IconInterval);
    // Passing the timer's own interval leaves it unchanged; only on and off follow the look.
    FollowTimer(Timer1, k.JogBackOn, Timer1->interval());
    FollowTimer(Timer2, k.JogForwardOn, Timer2->interval());
    for (int i = 0; i < 3; ++i) {
        // JogIndex is not part of the look, so these are worked out each time and ShowPicture
        // skips the unchanged ones. A forward jog with index 1 gives "f1", "f2_", "f3".
        ShowPicture(st_, forw[i], QString(k.JogForwardOn && r.JogIndex == i ? "f%1_" : "f%1").arg(i + 1));
        ShowPicture(st_, revr[i], QString(k.JogBackOn && r.JogIndex == i ? "r%1_" : "r%1").arg(i + 1));
    }
    if (changed(k.M1SpeedText, was.M1SpeedText)) ShowText(MOSpd, k.M1SpeedText);
    // 1 presses the forward picture, 2 the back one; any other value shows both released.
    if (changed(k.LiftPressed, was.LiftPressed)) {
        ShowPicture(st_, take_for, k.LiftPressed == 1 ? "Move-Forward_" : "Move-Forward");
        ShowPicture(st_, take_back, k.LiftPressed == 2 ? "Rectract-Back_" : "Rectract-Back");
    }
    // The two time buttons write -1 or 0 here, and TotalTime uses the same value to choose which
    // time goes into the register.
    if (changed(r.TimeDisplayMode, shownTimeMode_)) {
        const bool bruting = r.TimeDisplayMode == -1;
        ShowPicture(st_, BtnRealTime, bruting ? "real_" : "real");
        ShowPicture(st_, BtnActualTime, bruting ? "total" : "total_");
    }
    if (changed(k.CycleCaption, was.CycleCaption)) ShowText(LBCyCle, k.CycleCaption);
    if (changed(k.CycleTip, was.CycleTip)) LBCyCle->setToolTip(k.CycleTip);
    // Kept only after every comparison. A return added above would leave the old copy, and the
    // next call would show the same changes again.
    shownLook_ = k;
    shownRunPictures_ = run;
    shownTimeMode_ = r.TimeDisplayMode;
    lookShown_ = true;
}

// ---- The panel's handlers ----

// The operator's move of a speed scroll: the held speed, then in force.
void Auto_Form5::MOne_Change() {
    SetHeldValue(st_, RegisterLine::M1Speed, QString::number(MOne->value()));
    M1SpeedChanged(st_);
}

void Auto_Form5::MTwo_Change() {
    SetHeldValue(st_, RegisterLine::M2Speed, QString::number(MTwo->value()));
    M2SpeedChanged(st_);
}

void Auto_Form5::FeedCont_Change() {
    // At least 1, since a step of 0 would leave the bar's arrows without effect. It is read on
    // each change, so a new held step counts from the next move.
    FeedCont->setSingleStep(std::max<int>(1, num::ToInt16(HeldMoveStep(st_))));
    // A move that does not go, or whose held press has ended, lets the bar's press go: it repeats
    // no more.
    if (!FeedScrollTurned(st_, FeedCont->value(), FeedCont->HeldBy())) FeedCont->EndPress();
    ShowFeedColours(FeedMotorVal_text, FeedCont->value());
}

void Auto_Form5::lreset_Click() {
    auto& r = st_.bruting;
    ShowPanelPicture(st_, lreset, "reset_");
    Delay(st_, 20);
    // Stays at -1 while the values below are cleared and goes back to 0 at the end; an early
    // return in between would leave it set.
    r.FeedResetFlag = -1;
    SetMotorCounter(st_, RegisterLine::MotorCounter3, 1);
    r.Look.M3Frame = 1;
    ShowRunLook();
    // ZTimeValue reads this register line, so the job bar's value starts again from 0 while its
    // maximum stays.
    SetHeldValue(st_, RegisterLine::JobTime, "0");
    SetZTimeShown(st_, 0);
    // RunAutoStep enters the ZOET phase from its cycle rows only when this is 0, so clearing it
    // lets that switch happen again.
    r.ZoetPhase = 0;
    SetPanelFeed(st_, 0);
    SetFeedScroll(st_, 0);
    // The next off-time feed waits its full time: with an off time of 5 and a multiplier of 1, it
    // comes on the fifth counted tick.
    r.OffTimeCounter = 0;
    r.FeedResetFlag = 0;
    ShowPanelPicture(st_, lreset, "reset");
}

void Auto_Form5::Tmoto1_Timer() {
    int cnt = MotorCounter(st_, RegisterLine::MotorCounter1);
    // Forward, 15 becomes 16 and is stored as 0; backward, 2 becomes 1 and is stored as 16, and a
    // count of 0 goes to 16 too.
    if (st_.bruting.M1Direction == 0) {
        cnt += 1;
        if (cnt > 16) cnt = 16;
        if (cnt == 16) cnt = 0;
    } else {
        cnt -= 1;
        if (cnt <= 0) cnt = 1;
        if (cnt == 1) cnt = 16;
    }
    SetMotorCounter(st_, RegisterLine::MotorCounter1, cnt);
}

void Auto_Form5::Tmoto2_Timer() {
    int cnt = MotorCounter(st_, RegisterLine::MotorCounter2) + 1;
    if (cnt > 15) cnt = 16;
    // The frame is shown before the count wraps: from 15 the picture shows frame 16, 0 is stored,
    // and the next tick shows frame 1.
    st_.bruting.Look.M2Frame = cnt;
    ShowRunLook();
    if (cnt == 16) cnt = 0;
    SetMotorCounter(st_, RegisterLine::MotorCounter2, cnt);
}

void Auto_Form5::M2Pic_MouseDown() {
    // The operator's manual controls move the machine only while nobody holds it.
    if (RefuseMachineOutput(st_, MachineOutput::Command)) return;
    // At mode 0 ChangeAlert leaves the first alert's colours alone, so it stops blinking.
    st_.bruting.BrutMode = 0;
    if (st_.bruting.Look.M2IconOn)
        RotateM2(st_, 0);
    else
        M2SpeedIncrement(st_);
    FocusMainAfterStartup(st_);
}

void Auto_Form5::ShowFeedSteps() {
    const QString current = HeldRegisterText(st_, RegisterLine::FeedMSteps).trimmed();
    // The match is by exact text: a register reading "5" does not find an item "5.0", and the list
    // then keeps its earlier selection.
    const auto found = FeedSteps->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty()) FeedSteps->setCurrentItem(found.first());
    FeedSteps->show();
    FeedSteps->raise();
    // The list must hold the focus for FeedSteps_LostFocus to close it when the operator goes
    // elsewhere.
    FeedSteps->setFocus();
}

void Auto_Form5::FeedSteps_DblClick() {
    // A job's feed steps are its own until it ends.
    if (RefuseMachineCommand(st_, GuardedCommand::JobFigureEdit)) return FeedSteps->hide();
    if (QListWidgetItem* item = FeedSteps->currentItem()) {
        SetHeldRegisterText(st_, RegisterLine::FeedMSteps, item->text());
        // Feed steps times microns a step: 4 steps of 0.5 microns show 2.
        tmic->setText(num::GeneralText(num::ReadNumber(item->text()) * HeldMicronsPerFeedStep(st_)));
        Tell(st_.events.FeedSizeShown, tmic->text());
    }
    FeedSteps->hide();
}

void Auto_Form5::FeedSteps_LostFocus() {
    // A focus loss that arrives once the list is hidden, as after a double click, writes nothing
    // to the register.
    if (!FeedSteps->isVisible()) return;
    if (RefuseMachineCommand(st_, GuardedCommand::JobFigureEdit)) return FeedSteps->hide();
    if (QListWidgetItem* item = FeedSteps->currentItem())
        SetHeldRegisterText(st_, RegisterLine::FeedMSteps, item->text());
    FeedSteps->hide();
}

// Meant to run once for a panel: a second call would connect the timer again, so each timeout
// would tick the run twice, and would make a second set of labels.
void ConnectProcessTimer(Station& st, Auto_Form5& b) {
    // The wall clock's timer ticks the run; a manual clock ticks it itself.
    QObject::connect(b.TProcess, &QTimer::timeout, &b, [&st] {
        // AdvanceJobClock calls ProcessTick for each second it adds, so a tick from the timer as
        // well would count the run too fast.
        if (!st.bruting.JobClockManual) ProcessTick(st);
    });
    auto label = [&b](const char* name) {
        auto* l = new QLabel(&b);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    b.Label7 = label("Label7");
    b.Label5 = label("Label5");
    b.Label1 = label("Label1");
    b.Txttime_left = label("Txttime_left");
    for (PanelPicture** image : {&b.BtnRealTime, &b.BtnActualTime}) {
        *image = new PanelPicture(&b);
        (*image)->setAlignment(Qt::AlignCenter);
    }
    b.BtnRealTime->setObjectName("BtnRealTime");
    b.BtnActualTime->setObjectName("BtnActualTime");
    // The pair that ShowRunLook draws for a time mode other than -1.
    ShowPanelPicture(st, b.BtnRealTime, "real");
    ShowPanelPicture(st, b.BtnActualTime, "total_");
    // The panel is the connection's context, so the connection ends with it; the station is held
    // by reference and must outlive the panel.
    QObject::connect(b.BtnRealTime, &PanelPicture::clicked, &b, [&st] { BtnRealTime_Click(st); });
    QObject::connect(b.BtnActualTime, &PanelPicture::clicked, &b, [&st] { BtnActualTime_Click(st); });
    if (QGridLayout* grid = b.Grid) {
        // Read once before anything is added, because the grid grows with the first new widget and
        // the second row counts from the same start.
        const int row = grid->rowCount();
        grid->addWidget(b.BtnRealTime, row, 0);
        grid->addWidget(b.BtnActualTime, row, 1);
        grid->addWidget(b.Txttime_left, row, 2);
        grid->addWidget(b.Label7, row + 1, 0);
        grid->addWidget(b.Label5, row + 1, 1);
        grid->addWidget(b.Label1, row + 1, 2);
    }
}
