// The bruting run: START, PAUSE and RESET of the bruting panel, its mode boxes and the
// reset-time question.
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QVBoxLayout>
#include <utility>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "records/database_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QColor RestBack = BrutingPanelLook::RestBack;
const QColor RestFore = BrutingPanelLook::RestFore;
const QColor StartBack(150, 255, 150);
const QColor StopBack(255, 150, 150);

// Sets a mode box from code; a change runs the box's click handling, as an operator's would.
void SetBox(Station& st, int line, bool ticked, void (*click)(Station&)) {
    if (ModeTicked(st, line) == ticked) return;
    SetHeldValue(st, line, ticked ? "1" : "0");
    click(st);
}

void ModePictures(Station& st, bool autoOn, bool zoetOn, bool cutOn) {
    auto& k = st.bruting.Look;
    k.AutoLit = autoOn;
    k.ZoetLit = zoetOn;
    k.CutLit = cutOn;
    ShowRunLook(st);
}

struct ModeRow {
    int16_t Mode = 0;
    int DirectionLine = 0;
    QString Caption;
};

// The first row of the mode table that matches the held mode boxes, with the given ZOET phase.
bool MatchModeRow(Station& st, int16_t zoetPhase, ModeRow& row) {
    using namespace RegisterLine;
    const int cut = HeldChoice(st, ModeCut), autoV = HeldChoice(st, ModeAuto), zoet = HeldChoice(st, ModeZoet);
    if (cut == 1)
        row = {2, CutDirection, "CUT"};
    else if (autoV == 1 && zoet == 1 && zoetPhase == 0)
        row = {1, AutoDirection, "AUTO"};
    else if (autoV == 1 && zoet == 1)
        row = {3, ZoetDirection, "ZOET"};
    else if (autoV == 0 && zoet == 1)
        row = {3, ZoetDirection, "ZOET"};
    else if (autoV == 1 && zoet == 0)
        row = {1, AutoDirection, "AUTO"};
    else
        return false;
    return true;
}

void ApplyModeRow(Station& st, const ModeRow& row) {
    st.bruting.BrutMode = row.Mode;
    st.bruting.DirectionOption = static_cast<int16_t>(HeldChoice(st, row.DirectionLine));
    SetRunModeCaption(st, row.Caption);
}

// The side panel's run images, its reports picture and its speed and slide labels.
void SideRunImages(Station& st, bool start, bool reset, bool pause) {
    st.bruting.SideRunImages = {start, reset, pause};
    ShowSidePanelRunLook(st);
}

void SideReports(Station& st, bool enabled) {
    st.bruting.SideReportsEnabled = enabled;
    ShowSidePanelRunLook(st);
}

void SideSpeedCaption(Station& st, const QString& caption, const QColor& back) {
    st.bruting.SideSpeed = {caption, back};
    ShowSidePanelRunLook(st);
}

void SideSlideCaption(Station& st, const QString& caption, const QColor& fore) {
    st.bruting.SideSlide = {caption, fore};
    ShowSidePanelRunLook(st);
}

// ScAlt1..ScAlt3 (index 0..2) back in their resting colours.
void RestColours(Station& st, int alert, bool fore) {
    auto& k = st.bruting.Look;
    k.AlertBack[alert] = RestBack;
    if (fore) k.AlertFore[alert] = RestFore;
}

// The manual controls that the register editor's boxes take away during a run.
void ManualControls(Station& st, bool runStarting) {
    auto& k = st.bruting.Look;
    const struct {
        int Line;
        bool& Enabled;
    } controls[] = {{RegisterLine::M3MoveEnbDis, k.FeedScrollEnabled},
                    {RegisterLine::M2MoveEnbDis, k.M2FrameEnabled},
                    {RegisterLine::M1MoveEnbDis, k.M1FrameEnabled}};
    for (const auto& c : controls) {
        if (!runStarting)
            c.Enabled = true;
        else if (HeldRegisterNumber(st, c.Line) == 1)
            c.Enabled = false;
    }
}

// PAUSE step 9 and RESET step 9.
void EnableAfterRun(Station& st) {
    auto& k = st.bruting.Look;
    k.FilesEnabled = true;
    k.StartEnabled = true;
    k.PauseEnabled = false;
    SideReports(st, true);
    ManualControls(st, false);
    ShowRunLook(st);
    st.View().StateChanged(MainViewPart::SettingsMenus);
}

}  // namespace

namespace {
// Set while a lost line pauses the running job: its PAUSE says nothing more than the loss's notice.
bool PausingForLostLine = false;
}  // namespace

int32_t LiftFeedByMode(Station& st) {
    int line = 0;
    switch (st.bruting.BrutMode) {
    case 1: line = RegisterLine::AutoLift; break;
    case 2: line = RegisterLine::CutLift; break;
    case 3: line = RegisterLine::ZoetLift; break;
    default: return 0;
    }
    const int32_t pulses = num::NearestInt(HeldRegisterNumber(st, line));
    if (pulses <= 0) return 0;
    if (!PausingForLostLine && !ControllerLinkOpen(st) && st.core.LinkLost) {
        // The lift is a move away from the wheel: a line that was lost is tried again for it.
        if (!ControllerLineBack(st)) {
            qCWarning(BrutingLog).noquote() << "bruting run: the lift of" << pulses
                                            << "pulses does not go:" << ControllerLineDown(st);
            TellOncePerCommand(st,
                               ControllerLineDown(st) + ", so the feed does not lift.\n" +
                                   "Check the line and the controller, then lift the feed with MOVE-BACK.",
                               "Controller link");
            return 0;
        }
    }
    return PulseMotorSteps(st, pulses, 0, FeedPulseDelay(st));
}

namespace {

void ZeroJobBars(Station& st) {
    st.bruting.OffTimeCounter = 0;
    st.bruting.DutyCounter = 0;
    SetHeldValue(st, RegisterLine::JobTime, "0");
    SetZTimeShown(st, 0);
}

// The run's mode and amounts as the diagnostic log gives them.
QString RunSummary(const Station& st) {
    const QString mode = st.bruting.RunModeCaption.isEmpty() ? QString("none") : st.bruting.RunModeCaption;
    return QString("mode %1, job %2 microns (safety %3), fed %4 microns, cycle \"%5\"")
        .arg(mode, num::GeneralText(st.core.Job.Target.Value),
             num::GeneralText(st.core.Job.Safety.Value),
             num::GeneralText(st.core.Job.Fed.Value), st.bruting.Look.CycleCaption);
}

// The first steps of PAUSE and RESET (`state`): the run is logged and stops, the machine goes
// slow, the panel's buttons offer START again. Answers whether the station is past its start-up;
// before, the steps end here.
bool StopRunSteps(Station& st, const QString& state) {
    auto& k = st.bruting.Look;
    auto& r = st.bruting;
    const bool pause = state == "PAUSE";
    const bool active = st.bruting.BrutingRunActive();
    const bool paused = st.bruting.Run == RunState::Paused;
    // The diagnostic log has the pause of a running job and the end of every job, one paused
    // before its RESET too.
    if (pause ? active : active || r.JobOpen)
        qCInfo(BrutingLog).noquote() << (pause ? "bruting run paused:" : "bruting run ends (RESET):")
                                     << RunSummary(st);
    ChangeRunState(st, pause ? RunEvent::Pause : RunEvent::Reset);
    // The bruting log: a line for a PAUSE of a running job and one for the RESET that ends a job;
    // a RESET that ends none (no START since the last job's end: start-up's, a second one at
    // Exit) writes none, so a job's end is logged once.
    const bool logged = (pause ? active && r.JobOpen : r.JobOpen) && AppendBrutingLog(st);
    // The end of a job: its mark goes once that line is on the disk (a START that went no further
    // logs none), or stays for the next start where the station ends with the job.
    if (!pause) EndJobMark(st, logged || !r.JobOpen, paused);
    if (!pause) r.JobOpen = false;
    EndJog(st);
    SideRunImages(st, true, state == "PAUSE", false);
    SideSpeedCaption(st, "SLOW", QColor(0, 255, 0));
    SetMachineSpeed(st, MachineSpeed::Slow);
    SwitchSlide(st, false);
    k.SpeedButtonEnabled = true;
    k.ScanButtonShown = false;
    k.StartCaption = "START";
    k.StartCaptionBack = StartBack;
    if (state == "PAUSE") {
        k.StopCaption = "STOP";
        k.StopCaptionBack = StopBack;
    }
    k.LiftEnabled = true;
    ShowRunLook(st);
    if (!st.core.StartupDoneFlag) return false;
    // STOP leaves the feed a whole lift of its mode back from where the job cut: one that cuts
    // PAUSE's lift short lifts the rest of it (the feed's place never stands behind the feed, so
    // the rest is never short); after PAUSE's whole lift it lifts nothing more.
    if (const auto pauseLiftTo = std::exchange(r.PauseLiftTo, std::nullopt); !pause && pauseLiftTo) {
        const int64_t rest = st.core.Gate.FeedPlace - *pauseLiftTo;
        if (rest > 0) {
            qCInfo(BrutingLog) << "bruting run: STOP cut PAUSE's lift; the feed lifts the rest of it," << rest
                               << "pulses";
            PulseMotorSteps(st, static_cast<int32_t>(std::min<int64_t>(rest, INT32_MAX)), 0, FeedPulseDelay(st));
        }
        return true;
    }
    const int64_t from = st.core.Gate.FeedPlace;
    const int32_t lifted = LiftFeedByMode(st);
    if (pause && lifted > 0) {
        // Until PAUSE's lift has ended, a STOP that cuts it lifts the rest.
        r.PauseLiftTo = from - lifted;
        AfterFeedMoves(st, [&st](const FeedMovesEnd&) { st.bruting.PauseLiftTo.reset(); });
    }
    return true;
}

// The motors stand still.
void StopMotors(Station& st) {
    RotateM2(st, 0);
    RotateM1(st, 0);
    WritePortByte(st);
}

// The last steps of START (the stroke motor on, the slide moving) and of PAUSE and RESET (the
// stroke motor off, the slide still); the keys go back to the main window.
void SlideSteps(Station& st, bool sliding) {
    SwitchStrokeMotor(st, sliding);
    if (sliding)
        SideSlideCaption(st, "SLIDE", QColor(0, 255, 0));
    else
        SideSlideCaption(st, "STILL", QColor(200, 0, 0));
    SwitchSlide(st, sliding);
    FocusMainAfterStartup(st);
}

// RESET from its step 1 up to the point where it ends.
void ResetSteps(Station& st) {
    auto& r = st.bruting;
    if (!StopRunSteps(st, "RESET")) return;
    r.Look.M1IconOn = false;
    r.Look.M2IconOn = false;
    ShowRunLook(st);
    StopMotors(st);
    r.BrutMode = 0;
    SetHeldRegisterText(st, RegisterLine::M3Direction, "0");
    SetHeldValue(st, RegisterLine::MotorCounter3, "0");
    EnableAfterRun(st);
    r.ScEndTime = JobClockNow(st).time().toString("HH:mm:ss");
    st.BrutingPanel().ShowRunTimes();
    RestColours(st, 0, true);
    RestColours(st, 1, true);
    SetRunModeCaption(st, "");
    SetRunDirectionCaption(st, "");
    RestColours(st, 2, false);
    ShowRunLook(st);
    ZeroJobBars(st);
    r.ZoetPhase = 0;
    SetFeedScroll(st, 0);
    ResetMotorIcons(st);
    AppendDailyLog(st);
    SlideSteps(st, false);
}

// The reset-time question.
class FrmMSG1 : public QDialog {
public:
    FrmMSG1(Station& st, QWidget* parent) : QDialog(parent), st_(st) {
        setObjectName("FrmMSG1");
        setWindowTitle("GirvoMat Information");
        auto* v = new QVBoxLayout(this);
        auto* lblinfo = new QLabel("DO YOU WANT TO RESET \"TIME\" ?", this);
        lblinfo->setObjectName("lblinfo");
        v->addWidget(lblinfo);
        reset_ = new QRadioButton("Always &Reset time.", this);
        reset_->setObjectName("OptReset");
        ask_ = new QRadioButton("Always &ask me for that.", this);
        ask_->setObjectName("OptAsk");
        (HeldRegisterNumber(st, RegisterLine::AlwaysResetTime) == 1 ? reset_ : ask_)->setChecked(true);
        reset_->hide();
        ask_->hide();
        v->addWidget(reset_);
        v->addWidget(ask_);
        auto* row = new QHBoxLayout;
        auto* yes = new QPushButton("&YES", this);
        auto* no = new QPushButton("&NO", this);
        auto* cancel = new QPushButton("&CANCEL", this);
        yes->setObjectName("CmdYes");
        no->setObjectName("CmdNo");
        cancel->setObjectName("CmdCancel");
        no->setDefault(true);
        for (QPushButton* b : {yes, no, cancel}) row->addWidget(b);
        v->addLayout(row);
        connect(yes, &QPushButton::clicked, this, &FrmMSG1::Yes);
        connect(no, &QPushButton::clicked, this, &FrmMSG1::No);
        connect(cancel, &QPushButton::clicked, this, [this] {
            st_.bruting.CLKCancel = 1;
            accept();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Y) return Yes();
        if (e->key() == Qt::Key_N || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return No();
        // Esc closes the question and changes nothing.
        QDialog::keyPressEvent(e);
    }

private:
    void Yes() {
        ShowRunStartTime(st_, JobClockNow(st_));
        st_.bruting.JobStartTime = st_.bruting.RunStartTime;
        accept();
    }
    void No() {
        SetHeldRegisterText(st_, RegisterLine::AlwaysResetTime, reset_->isChecked() ? "1" : "0");
        accept();
    }

    Station& st_;
    QRadioButton* reset_ = nullptr;
    QRadioButton* ask_ = nullptr;
};

// "a, b and c".
QString SaidTogether(const QStringList& parts) {
    if (parts.size() < 2) return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(", ") + " and " + parts.last();
}

// A new job whose feed stands behind the stone's cut place comes back to it on its own only over
// the moves the station vouches for: the last job's own lifts, its STOP's, a paused job's lent
// moves. After a move away from the wheel with no job, a measurement or a stone loaded, the stone
// on the machine may be another: START asks, No by default (Enter and Esc), and No starts the job
// from where the feed stands, as a new stone's job does. False when START goes no further: the
// station began to end, or another took the machine, while the question stood.
bool AskWhetherTheStoneIsTheSame(Station& st, const JobFeedFigures& figures) {
    const StoneCutDoubts since = StoneCutInDoubt(st);
    if (!since.Any()) return true;
    const int64_t behind = StoneCutBehind(st);
    QStringList what;
    if (since.FeedMovedBack) what << "the feed was moved back with no job running";
    if (since.StoneMeasured) what << "a stone was measured";
    if (since.StoneLoaded) what << "a stone was loaded";
    const double fed = st.core.Job.Fed.Value;
    const double left = st.core.Job.Target.Value - st.core.Job.Safety.Value - fed;
    const QString text =
        QString(
            "The feed stands %1 pulses (%2 mm) back from where the last job cut the stone, and since that "
            "job %3.\nIs the same stone still on the machine?\n\nYes: the feed comes back the %1 pulses "
            "to the stone's cut place, then the job cuts its %4 microns left.\nNo: the job starts from "
            "where the feed stands, as a new stone's job does, and cuts its %4 microns left there (the "
            "feed counter keeps its %5 microns fed until \"R\" resets the feed counters for a new "
            "stone).")
            .arg(behind)
            .arg(num::GeneralText(
                     num::RoundTo(static_cast<double>(behind) * figures.PulseMicrons() / 1000, 2)),
                 SaidTogether(what), num::GeneralText(left), num::GeneralText(fed));
    const bool same = st.Ask().Ask(text, "Bruting run", PromptIcon::Question,
                                   PromptButtons::YesNoDefaultNo) == PromptAnswer::Yes;
    qCInfo(BrutingLog).noquote()
        << QString(
               "bruting run: asked whether the same stone is on the machine (the feed "
               "%1 pulses behind the stone's cut place; since the last job %2): %3")
               .arg(behind)
               .arg(SaidTogether(what), same ? "Yes, the feed comes back to the stone's cut place"
                                             : "No, the job starts from where the feed stands");
    if (!same) ForgetStoneCut(st);
    if (st.core.End != StationEnd::NotAsked) return false;
    return !RefuseMachineCommand(st, GuardedCommand::JobStart);
}

}  // namespace

int HeldChoice(Station& st, int line) { return num::NearestInt(HeldRegisterNumber(st, line)); }

bool ModeTicked(Station& st, int line) { return HeldChoice(st, line) == 1; }

void FocusMainAfterStartup(Station& st) {
    if (!st.core.StartupDoneFlag) return;
    // A click on the panel made it the active window: the keys go back to the main window.
    st.View().Activate();
    st.View().Focus();
}

void AskResetTime(Station& st) {
    FrmMSG1 question(st, MadeRegisterHolderWindow(st, 'B'));
    question.exec();
}

bool ResolveBrutingMode(Station& st) {
    ModeRow row;
    if (!MatchModeRow(st, st.bruting.ZoetPhase, row)) return false;
    ApplyModeRow(st, row);
    return true;
}

RunState NextRunState(RunState now, RunEvent event, bool startupDone) {
    const bool active = now == RunState::Starting || now == RunState::Running;
    switch (event) {
    case RunEvent::Start: return RunState::Starting;
    case RunEvent::Started: return now == RunState::Starting ? RunState::Running : now;
    case RunEvent::Pause:
    case RunEvent::Reset:
        // Before start-up is done PAUSE and RESET change only the labels: with no run, the state
        // (the design state "START" at start-up) stays.
        if (!startupDone && !active) return now;
        return event == RunEvent::Pause ? RunState::Paused : RunState::Reset;
    }
    return now;
}

void ChangeRunState(Station& st, RunEvent event) {
    auto& r = st.bruting;
    const RunState before = r.Run;
    const RunState after = NextRunState(before, event, st.core.StartupDoneFlag);
    if (after == RunState::Starting && before != RunState::Starting) r.RunStartedFrom = before;
    r.Run = after;
    if (after == before) return;
    // A job has ended: a refusal told about it would no longer be true, and the stone's cut place
    // holds for the next job while the fed counter keeps what this one left.
    if (after == RunState::Reset && before != RunState::Design) {
        EndJobRefusalNotice(st);
        EndJobFeed(st);
    }
    st.BrutingPanel().ShowWorkingValues();
    st.BrutingPanel().ShowProcessTimer();
    ShowRunLook(st);
    // The side panel's fed counter takes typing only while no job runs or pauses.
    ShowSidePanelRunLook(st);
}

void BtnStart_Click(Station& st) {
    auto& r = st.bruting;
    auto& k = r.Look;
    // A job starts, or resumes, only while nobody else holds the machine.
    if (RefuseMachineCommand(st, GuardedCommand::JobStart)) return;
    const MachineAsk job(st, MachineActor::BrutingJob);
    // The analyser has no run: START is its key "A".
    if (st.core.MachineModel == 0) {
        StartMachineRun(st);
        Tell(st.events.Commands.CommandWanted, KeyCommand::RunReset);
        return;
    }
    // The mode first: with no mode ticked START changes nothing and sends nothing.
    const bool resume = r.Run == RunState::Paused;
    ModeRow row;
    if (!MatchModeRow(st, resume ? r.ZoetPhase : int16_t(0), row)) return;
    // The cycle steps need a row of the cycle table.
    if (st.core.Cycle.Count <= 0) {
        st.Ask().Message("The bruting cycle has no rows, so no run can start.\nChoose a cycle file first.",
                         "Bruting cycle", PromptIcon::Warning);
        return;
    }
    if (!resume) {
        // What the station told of the last job and of the stone's last count (what a lost line left
        // unsure: "Measure the stone.") is over once a new job is asked for; what this START tells
        // stands.
        EndJobRefusalNotice(st);
        st.Ask().EndNotice("Fed counter");
        // A job the last run did not end: its stone may still be on the machine, and the fed counter
        // then takes what that job may have fed before the amounts are weighed.
        if (!AskAboutTheJobNotEnded(st)) return;
    }
    // A job of any mode ends once nothing is left of its amount to cut. The fed counter keeps what
    // the last job fed until the feed counters are reset, so a job that starts with nothing left
    // would end at once: it does not start, and the operator is told.
    const double target = st.core.Job.Target.Value, safety = st.core.Job.Safety.Value;
    const double toCut = target - safety;
    const double fed = st.core.Job.Fed.Value;
    if (toCut <= 0) {
        // No amount to cut at all: the target is what to set, not the feed counters.
        st.Ask().Message(QString("Nothing is left to cut: the job's target of %1 microns is not above its "
                                 "safety of %2 microns, so the run does not start.\nSet the target (the "
                                 "bruting line or the \"Microns\" box), then START.")
                             .arg(num::GeneralText(target), num::GeneralText(safety)),
                         "Bruting run", PromptIcon::Information);
        return;
    }
    // The fed counter says what the wheel has cut of the stone: below 0 it would cut past the target.
    if (fed < 0) {
        st.Ask().Message(
            QString("The feed counter (the side panel's microns fed, beside its \"0\") reads %1: "
                    "it must be 0 or more. Type the microns already cut, or press \"R\" to reset "
                    "the feed counters for a new stone.\nThe run does not start.")
                .arg(Excerpt(JobAmountText(st.core.Job.Fed).trimmed())),
            "Bruting run", PromptIcon::Warning);
        return;
    }
    if (toCut - fed <= 0) {
        // A paused job keeps its counters until RESET ends it.
        const QString reset = resume ? QString("press RESET to end this job and \"R\" to reset the feed counters")
                                     : QString("press \"R\" to reset the feed counters");
        st.Ask().Message(QString("Nothing is left to cut: the job has %1 microns to cut and the feed "
                                 "counter holds %2 microns fed, so the run does not start.\nFor a new "
                                 "stone %3, then START.")
                             .arg(num::GeneralText(toCut), num::GeneralText(fed), reset),
                         "Bruting run", PromptIcon::Information);
        return;
    }
    // A new job's feed is fixed at its START and holds until the job ends; a resume keeps it.
    JobFeedFigures figures;
    if (!resume && !TakeJobFeedFigures(st, row.Mode, figures)) return;
    // Nothing of a run goes into a line that is down (lost, or not opened as the station started).
    if (!ControllerLineBack(st)) {
        const QString why = ControllerLineProblem(st);
        st.Ask().Message(ControllerLineDown(st) + ", so the run does not start.\n" +
                             (why.isEmpty() ? QString() : why + "\n") +
                             "Check the line and the controller, then press START again.",
                         "Controller link", PromptIcon::Warning);
        return;
    }

    // A new job behind the stone's cut place comes back to it only where the station can vouch for
    // the stone, or the operator does.
    if (!resume && !AskWhetherTheStoneIsTheSame(st, figures)) return;

    // The run is active from here, and the run buttons show it running.
    const RunState startedFrom = r.Run;
    if (!resume) {
        FixJobFeed(st, figures);
        // The job's mark is on the disk before the job moves the feed.
        MarkJobUnderWay(st, row.Caption);
    } else {
        JobCutsAgain(st);
    }
    EndJog(st);
    ChangeRunState(st, RunEvent::Start);
    k.ScanButtonShown = true;
    ShowRunLook(st);
    SideRunImages(st, false, true, true);
    SideSpeedCaption(st, "STOP", QColor(0, 0, 255));
    StartMachineRun(st);
    k.SpeedButtonEnabled = false;
    k.StartCaption = "PAUSE";
    k.StartCaptionBack = QColor(255, 106, 2);
    k.StopCaption = "STOP";
    k.StopCaptionBack = StopBack;
    HideBusyCover(st);
    k.LiftEnabled = false;
    ShowRunLook(st);
    ResetBrutingChartKind(st);
    r.OffTimeCounter = 0;
    SetRunDirectionCaption(st, "FORWARD");
    if (!resume) {
        r.ZoetPhase = 0;
        SetPanelFeed(st, 0);
        ResetBrutingChart(st);
    }
    r.BrutMode = 0;
    ApplyModeRow(st, row);
    CloseRecordsBrowser(st);
    r.OffTimeMultiplier = 1;
    r.ZoetPhase = 0;
    if (!resume) {
        r.CLKCancel = 0;
        r.BrutingLogFailureReported = false;
        if (HeldRegisterNumber(st, RegisterLine::AlwaysResetTime) == 1)
            ShowRunStartTime(st, JobClockNow(st));
        else
            AskResetTime(st);
        if (r.CLKCancel == 1) {
            BtnReset_Click(st);
            return;
        }
        // The daily log's lines of a START name the state it enters.
        AppendDailyLog(st, "RUNNING");
        r.ScanEdgeMin = 0;
        // The new job's times from its start, as its ticks take them on: a job that ends at its
        // first second logs these, not the last job's.
        TotalTime(st);
        SetHeldValue(st, RegisterLine::TotalTime, "");
        ZeroJobBars(st);
        SetPanelFeed(st, 0);
        SetFeedScroll(st, 0);
        ResetMotorIcons(st);
        r.M1SpeedSet = 0;
        r.M2SpeedSet = 0;
    } else {
        // A resumed job's times from now on, as a fresh one's: a job that ends at its first second
        // logs these, not the pause's.
        TotalTime(st);
    }
    if (startedFrom != RunState::Reset) AppendDailyLog(st, "RUNNING");
    r.JobOpen = true;
    ManualControls(st, true);
    k.FilesEnabled = false;
    k.StartEnabled = false;
    k.PauseEnabled = true;
    ShowRunLook(st);
    SideReports(st, false);
    st.View().StateChanged(MainViewPart::SettingsMenus);
    // An empty or zero limit of "My Auto" becomes 1.
    if (r.MyPixLimit == 0) SetMyPixLimit(st, 1);
    k.M1IconOn = true;
    ShowRunLook(st);
    const bool reverse = r.DirectionOption == 2;
    SetRunDirectionCaption(st, reverse ? "REVERSE" : "FORWARD");
    ChangeM1Direction(st, reverse);
    M2SpeedIncrement(st);
    r.M1SpeedSet = r.M1Speed;
    r.M2SpeedSet = r.M2Speed;
    k.PauseEnabled = true;
    ShowRunLook(st);
    if (HeldChoice(st, RegisterLine::ModeCut) != 0) CutStep(st);
    if (HeldChoice(st, RegisterLine::ModeAuto) != 0) AutoStep(st);
    // An AUTO step that found nothing left ended the run: its end lifts, then resets (the run is
    // over, and the slide stays still).
    if (r.JobMove == BrutingState::JobMoveStep::Ending) return;
    // A feed left behind the stone's cut place (a lift, a move back, the last job's end) comes back
    // to it in one move, cutting nothing, before the job cuts.
    if (r.Run == RunState::Starting) ComeBackToTheCut(st);
    // The run runs, and the process timer ticks it. An AUTO step that found nothing left ended
    // the run there and then (its RESET stopped the motors): the run is over, and the slide stays
    // still.
    ChangeRunState(st, RunEvent::Started);
    if (r.Run != RunState::Running) return;
    qCInfo(BrutingLog).noquote() << (resume ? "bruting run resumes:" : "bruting run starts:")
                                 << RunSummary(st);
    SlideSteps(st, true);
    RefreshProportions(st);
}

void BtnPause_Click(Station& st) {
    // The move on the line stops between characters first, whatever else PAUSE does.
    CutFeedMoves(st);
    const MachineAsk job(st, MachineActor::BrutingJob);
    auto& r = st.bruting;
    // With no job running, PAUSE (space once the process-over cover is gone, say) does what its
    // greyed button does: nothing. Before start-up is done it sets the labels.
    if (st.core.StartupDoneFlag && !r.BrutingRunActive()) return;
    if (!StopRunSteps(st, "PAUSE")) return;
    r.BrutMode = 0;
    StopMotors(st);
    EnableAfterRun(st);
    for (int alert = 0; alert < 3; ++alert) RestColours(st, alert, true);
    ShowRunLook(st);
    AppendDailyLog(st);
    SlideSteps(st, false);
}

void PauseJobOnItsWayBack(Station& st) {
    auto& r = st.bruting;
    if (r.JobMove != BrutingState::JobMoveStep::ComingBack || !r.BrutingRunActive()) return;
    // Cut short, the way back would leave the job feeding the rest of it in air at the feed's pace:
    // the job pauses where Esc stops the feed, with no lift, and START comes back the rest.
    qCInfo(BrutingLog) << "bruting run: Esc during the way back to the stone's cut place: the job pauses where "
                          "the feed stands";
    r.BrutMode = 0;
    BtnPause_Click(st);
}

void PauseBrutingRunForLostLine(Station& st) {
    if (!BrutingRunRunning(st)) return;
    // The pause's lift cannot go into the line that went: the job's mode stays, so that the STOP
    // after it lifts as a STOP of the running job does.
    const int16_t mode = st.bruting.BrutMode;
    PausingForLostLine = true;
    BtnPause_Click(st);
    PausingForLostLine = false;
    st.bruting.BrutMode = mode;
}

void BtnReset_Click(Station& st) {
    // The move on the line stops between characters first, whatever else STOP does.
    CutFeedMoves(st);
    const MachineAsk job(st, MachineActor::BrutingJob);
    ResetSteps(st);
    // The side panel's RESET last: the encoder goes back to 0.
    SidePanelReset(st);
}

void ModeAuto_Click(Station& st) {
    using namespace RegisterLine;
    if (ModeTicked(st, ModeAuto)) {
        SetBox(st, ModeZoet, true, ModeZoet_Click);
        SetBox(st, ModeCut, false, ModeCut_Click);
        st.bruting.BrutMode = 1;
        SetRunModeCaption(st, "AUTO");
        ModePictures(st, true, true, false);
    }
    const int a = HeldChoice(st, ModeAuto), z = HeldChoice(st, ModeZoet), c = HeldChoice(st, ModeCut);
    if (a == 1 && z == 1)
        SetRunModeCaption(st, "AUTO");
    else if (z == 1 && a == 0 && c == 0)
        SetRunModeCaption(st, "ZOET");
    else if (a == 0 && z == 0 && c == 0)
        SetRunModeCaption(st, "");
    FocusMainAfterStartup(st);
}

void ModeCut_Click(Station& st) {
    using namespace RegisterLine;
    if (ModeTicked(st, ModeCut)) {
        SetBox(st, ModeZoet, false, ModeZoet_Click);
        SetBox(st, ModeAuto, false, ModeAuto_Click);
        st.bruting.BrutMode = 2;
        SetRunModeCaption(st, "CUT");
        ModePictures(st, false, false, true);
    }
    if (HeldChoice(st, ModeAuto) == 0 && HeldChoice(st, ModeZoet) == 0 && HeldChoice(st, ModeCut) == 0) {
        SetRunModeCaption(st, "");
        ModePictures(st, false, false, false);
    }
    FocusMainAfterStartup(st);
}

void ModeZoet_Click(Station& st) {
    using namespace RegisterLine;
    if (ModeTicked(st, ModeZoet)) {
        SetBox(st, ModeCut, false, ModeCut_Click);
        st.bruting.BrutMode = 3;
        SetRunModeCaption(st, "ZOET");
        ModePictures(st, false, true, false);
    }
    const int a = HeldChoice(st, ModeAuto), z = HeldChoice(st, ModeZoet), c = HeldChoice(st, ModeCut);
    if (a == 1 && z == 1) {
        SetRunModeCaption(st, "AUTO");
        ModePictures(st, true, true, false);
    } else if (z == 1 && a == 0 && c == 0) {
        SetRunModeCaption(st, "ZOET");
        ModePictures(st, false, true, false);
    } else if (a == 0 && z == 0 && c == 0) {
        SetRunModeCaption(st, "");
        ModePictures(st, false, false, false);
    }
    FocusMainAfterStartup(st);
}

void StartBrutingJob(Station& st, BrutingMode mode, int option) {
    using namespace RegisterLine;
    const bool cut = mode == BrutingMode::Cut;
    SetBox(st, ModeZoet, !cut, ModeZoet_Click);
    SetBox(st, ModeAuto, false, ModeAuto_Click);
    SetBox(st, ModeCut, cut, ModeCut_Click);
    SetHeldValue(st, cut ? CutDirection : ZoetDirection, QString::number(option));
    // The register editor can take the CUT mode away.
    if (cut && st.core.CuttingModeOff != 0) return;
    (cut ? ModeCut_Click : ModeZoet_Click)(st);
    if (!BrutingRunRunning(st)) BtnStart_Click(st);
}
