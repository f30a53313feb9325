#pragma once
// Bruting-panel and side-panel state.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

// The bruting panel as the run reaches it: the panel shows the state's working values through it.
// This base shows nothing, as while no panel is made; the panel puts itself in place while it
// stands (Station::BrutingPanel).
class BrutingPanelView {
public:
    BrutingPanelView() = default;
    BrutingPanelView(const BrutingPanelView&) = delete;
    BrutingPanelView& operator=(const BrutingPanelView&) = delete;
    virtual ~BrutingPanelView() = default;

    virtual bool Exists() const { return false; }
    // The working values: the mode, direction and run-state captions, the feed box and scroll,
    // the "My Auto" limit and the job time. A scroll moved by this runs its handler, as an
    // operator's move would.
    virtual void ShowWorkingValues() {}
    // The run's times: the end time, the bruting and total times, the time left.
    virtual void ShowRunTimes() {}
    // The process timer runs while the run runs; turned on, it starts its second anew.
    virtual void ShowProcessTimer() {}
    // How the run looks: the run buttons and their captions, the lit mode pictures, the alert
    // colours, the motor icons and their timers, the jog timers, the enabled controls.
    virtual void ShowRunLook() {}
};

// The side panel as the bruting room reaches it: the panel shows the side panel's part of the
// bruting state through it. This base shows nothing, as while no side panel is made; the panel
// puts itself in place while it stands (Station::SidePanel).
class SidePanelView {
public:
    SidePanelView() = default;
    SidePanelView(const SidePanelView&) = delete;
    SidePanelView& operator=(const SidePanelView&) = delete;
    virtual ~SidePanelView() = default;

    virtual bool Exists() const { return false; }
    // The switches: the plan display Command11 and Command12, the plan turn Command7, the zoom
    // caption Command9, the frames' switch Label4 and the frames, the two-click labels Label2.
    virtual void ShowSwitches() {}
    // The run's images, the reports picture, the machine labels and the feed bar.
    virtual void ShowRunLook() {}
    // The job's amounts (st.core.Job) in their boxes Mic11, ZoetTimeVal_text, FeedMotorVal_text
    // and OfftimeVal.
    virtual void ShowJobAmounts() {}
};

// How the bruting panel shows the run; a panel made later shows it as the run left it.
struct BrutingPanelLook {
    static inline const QColor RestBack{230, 227, 229};
    static inline const QColor RestFore{40, 87, 196};

    bool StartEnabled = true, PauseEnabled = false;
    bool FilesEnabled = true;  // LBOptimize, BtnSave, BtnLoad
    // The manual controls a run can take away: the feed scroll and the M2 and M1 frames.
    bool FeedScrollEnabled = true, M2FrameEnabled = true, M1FrameEnabled = true;
    bool LiftEnabled = true;         // take_back, take_for
    bool SpeedButtonEnabled = true;  // Command31
    bool ScanButtonShown = false;    // Command1, the run-time scan
    // Label9(0) and Label9(1), the text form of the run buttons.
    QString StartCaption = "START";
    QColor StartCaptionBack{150, 255, 150};
    QString StopCaption = "STOP";
    QColor StopCaptionBack{255, 150, 150};
    bool StopCaptionShown = false;
    // The lit mode pictures.
    bool AutoLit = false, ZoetLit = false, CutLit = false;
    // ScAlt1..ScAlt3: mode, direction and run state, blinking while a run runs.
    std::array<QColor, 3> AlertBack{RestBack, RestBack, RestBack};
    std::array<QColor, 3> AlertFore{RestFore, RestFore, RestFore};
    // The motor icons: the frames shown, and the timers that turn M1's and M2's.
    int M2Frame = 1, M3Frame = 1;
    bool M1IconOn = false, M2IconOn = false;
    int M1IconInterval = 100, M2IconInterval = 100;
    // The jog under way: Timer1 jogs back, Timer2 forward, and the jog picture of JogIndex that
    // way shows pressed.
    bool JogBackOn = false, JogForwardOn = false;
    // The lift picture pressed: 0 none, 1 take_for, 2 take_back.
    int LiftPressed = 0;
    QString M1SpeedText;  // MOSpd
    // LBCyCle: the cycle file's name and, as its tool tip, the whole path.
    QString CycleCaption;
    QString CycleTip;
};

// The side panel's feed bar FeedPBar: a range and a value that change as a progress bar's do (a
// range that leaves the value outside puts it at Minimum - 1, no progress shown; a value outside
// the range is not taken).
struct FeedBarValues {
    int Minimum = 0, Maximum = 100, Value = 0;

    void SetRange(int minimum, int maximum) {
        if (minimum == Minimum && maximum == Maximum) return;
        Minimum = minimum;
        Maximum = std::max(minimum, maximum);
        if (Value < int64_t(Minimum) - 1 || Value > Maximum) Value = Minimum == INT32_MIN ? INT32_MIN : Minimum - 1;
    }
    void SetMinimum(int minimum) { SetRange(minimum, std::max(Maximum, minimum)); }
    void SetMaximum(int maximum) { SetRange(std::min(Minimum, maximum), maximum); }
    void SetValue(int value) {
        if ((value > Maximum || value < Minimum) && (Maximum != 0 || Minimum != 0)) return;
        Value = value;
    }
};

// The bruting run, one state. What the run-state label ScAlt3 reads, whether the run is active
// (other windows refuse line edits while it is), whether the process timer ticks and the
// pictures of the run buttons all follow it; ChangeRunState makes every change.
enum class RunState : int8_t {
    Design,    // "START", the label's caption at load: no run yet
    Starting,  // START under way: active, the RUNNING pictures, the process timer not yet on
    Running,   // "RUNNING": the process timer ticks the run
    Paused,    // "PAUSE"
    Reset,     // "RESET"
};
// What changes the run's state: START from its first step, START done (the run runs unless it
// already ended), PAUSE, RESET (the end of a run included).
enum class RunEvent : int8_t { Start, Started, Pause, Reset };

struct BrutingState {
    QDateTime JobStartTime;
    bool ZuzBatchMissingReported = false;  // "LOAD ZUZ" told once that "zuz.bat" is missing
    double OffTimeMultiplier = 1;
    RunState Run = RunState::Design;
    // The state START came from: the run-state caption stays its caption until the run runs.
    RunState RunStartedFrom = RunState::Design;
    // "START", "RUNNING", "PAUSE" or "RESET", as the bruting panel's ScAlt3 shows the state.
    static QString RunStateCaption(RunState s) {
        switch (s) {
        case RunState::Design: return "START";
        case RunState::Starting: return QString();
        case RunState::Running: return "RUNNING";
        case RunState::Paused: return "PAUSE";
        case RunState::Reset: return "RESET";
        }
        return QString();
    }
    QString BrutingRunState() const {
        return RunStateCaption(Run == RunState::Starting ? RunStartedFrom : Run);
    }
    // From START until the next PAUSE or RESET.
    bool BrutingRunActive() const { return Run == RunState::Starting || Run == RunState::Running; }
    // The process timer ticks the run once a second (on the job clock, when that is manual).
    bool ProcessTimerOn() const { return Run == RunState::Running; }
    // The run buttons' pictures: "RUNNING", "PAUSE" or "RESET".
    QString RunPictures() const {
        return Run == RunState::Starting ? QString("RUNNING")
               : Run == RunState::Design ? QString("RESET")
                                         : RunStateCaption(Run);
    }
    bool ProbeOn = false;

    // ---- The bruting run ----
    int16_t BrutMode = 0;         // 0 no run mode, 1 AUTO, 2 CUT, 3 ZOET
    int16_t ZoetPhase = 0;        // 1 once an AUTO+ZOET run has reached its ZOET phase
    int16_t DirectionOption = 0;  // 0 alternate by duty cycle, 1 forward, 2 reverse
    int16_t CLKCancel = 0;        // the reset-time question was answered with CANCEL
    double ScanEdgeMin = 0;
    // The run-time scan: the farthest edge of the photo scan and the microns left to brut.
    double ScanEdgeMax = 0;
    double RemainingMicrons = 0;  // microns left: Mic11 - safety - fed, fractions kept
    double M1Speed = 0, M2Speed = 0, M1SpeedSet = 0, M2SpeedSet = 0;
    int32_t OffTimeCounter = 0;
    int32_t DutyCounter = 0;
    // ---- Motors ----
    int16_t M1Direction = 0;  // 0 forward, 1 reverse
    QString MTwoTag = "0";    // the stroke-motor speed the next ramp starts from
    int32_t LastHandValue = 0;
    int16_t FeedResetFlag = 0;
    int16_t JogIndex = 0;
    // The pulses of the present jog tick still to send.
    int64_t JogPulsesLeft = 0;
    // A jog or lift press with a step count of 0 has been told in this press.
    bool JogRefusalTold = false;
    // The feed scroll's mouse press under way: the steps it moved the feed (the first is the press's
    // own, as a click's; a step more is a move made while it is held), and whether it holds the
    // machine (from its first step more until its release).
    struct ScrollPressState {
        int Steps = 0;
        bool Held = false;
    } ScrollPress;

    // ---- Side panel ----
    // The bruting panel's target option Option1: -1 none chosen, 0 TABLE, 1 PAVILION, 2 CROWN.
    int16_t BrutTargetOption = -1;
    // Plan 0 and plan 1 (the rear plan) displayed: Command11 reads "P_ON" / "P_OFF" and Command12
    // "R_ON" / "R_OFF" after them.
    bool PlanOn = true;
    bool RearPlanOn = true;
    // Command7, the plan turn: " FLIP" at load, "FLIP" after a turn to 90, "ZER0" after one to
    // 270; "LOAD ZUZ" puts "ZERO" before its turn.
    QString TurnCaption = " FLIP";
    // Command9 reads "ZOOM" (true) or "NORM".
    bool SideZoom = false;
    // Label4 reads "X" while the frames Frame1 0 and 1 are shown (true), "Y" while they are hidden.
    bool SideFramesShown = true;
    // The two-click distance values Label2 are enabled (EditState 100) or not.
    bool TwoClickOn = false;
    // The machine buttons: the rotation Command13 and the slide Command14 (their text colour) and the
    // speed Command31 (its back colour). An invalid colour leaves the button's own.
    struct ButtonLook {
        QString Caption;
        QColor Colour;
    };
    ButtonLook SideRotation{"STILL", QColor(200, 0, 0)};
    ButtonLook SideSlide{"SLIDE", QColor()};
    ButtonLook SideSpeed{"SLOW", QColor(Qt::green)};
    FeedBarValues FeedBar;
    // The run images Label9 (start, reset, pause) and the reports picture, as the run leaves them.
    std::array<bool, 3> SideRunImages{true, true, false};
    bool SideReportsEnabled = true;
    // The main parameter box that last got the focus (-1 none).
    int16_t LastMainBox = -1;
    // The text of a box put into editing look, to restore an entry out of range.
    QString RememberedBoxText;
    // Run times that the results database reads and its row displays write back, kept by each
    // tick of a bruting run: the caption of the end-time label ScEndTime, and XXT1 (time since
    // the start) and XXT2 (total process time) as "hh:mm:ss".
    QString ScEndTime;
    QString XXT1;
    QString XXT2;
    // A daily log that could not be written has been reported in this run.
    bool DailyLogFailureReported = false;

    // ---- The bruting panel's working values; the panel shows them when it is made ----
    QString RunModeCaption;       // ScAlt1: "AUTO", "CUT", "ZOET" or nothing
    QString RunDirectionCaption;  // ScAlt2: "FORWARD", "REVERSE" or nothing
    // The feed scroll FeedCont: its position, and its range, which widens as the feed goes on.
    int32_t FeedScroll = 0, FeedScrollMin = -100, FeedScrollMax = 100;
    double PanelFeed = 0;   // the panel's own feed box FeedMotorVal_text
    double MyPixLimit = 1;  // TxtMyPix: the excess at which a "My Auto" run ends
    double PanelSafety = 0;  // the panel's own safety box ZoetTimeVal_text, microns
    double ZTimeShown = 0;  // ZtimeVal: the job bar's value, whole
    // The time left of the job (Txttime_left and Label1): "hh:mm:ss", or "--:--:--" while one feed
    // removes nothing. Label7 and Label5 show XXT1 and XXT2.
    QString TimeLeft;

    // ---- The running job: the process timer and the cycle steps ----
    // The clock of the job: the wall clock, or (JobClockManual) a clock that moves only when
    // AdvanceJobClock moves it; then the process timer's own timer ticks nothing.
    bool JobClockManual = false;
    QDateTime JobClockTime;
    // The instant ScStartTime shows (the run's start), held whole so that a run over midnight
    // counts on; invalid until a start in this program run.
    QDateTime RunStartTime;
    int16_t ChartCounter = 0;      // ticks since the last chart repaint, 0..5
    int16_t FeedPhaseCounter = 0;  // position inside the up and down feeds
    int32_t CurrentRowThreshold = 0;
    int32_t RemainingRowsTime = 0;
    // -1: the time box shows the bruting time; 0: the total job time.
    int16_t TimeDisplayMode = 0;
    // A bruting log that could not be written has been reported in this run.
    bool BrutingLogFailureReported = false;
    // A job started and not yet ended by RESET: its PAUSEs and its end write bruting-log lines.
    bool JobOpen = false;
    // The running job's move on the line that its steps wait for: none, its way back to the
    // stone's cut place (ComeBackToTheCut), or its end's lift (EndBrutingRun), after which it
    // scans and resets. The tick does not feed while a move is on the line.
    enum class JobMoveStep : int8_t { None, ComingBack, Ending };
    JobMoveStep JobMove = JobMoveStep::None;
    // While PAUSE's lift is on the line: the feed's place it takes the feed to (a STOP that cuts it
    // lifts the rest).
    std::optional<int64_t> PauseLiftTo;
    // "My Auto" (CHKMyAuto): the run ends at the operator's own excess limit MyPixLimit.
    bool MyAutoOn = false;
    // The mark of the job under way (bruting/job_mark.cpp), from its START to its end: whether a
    // job has one, the stone, mode and START it names, the most it says the job's fed amount may
    // reach (what the fed counter read when it was written is in the file), and whether a write
    // that failed was told in this job.
    struct JobMarkState {
        bool Active = false;
        QString Stone, Mode, Started;
        double FedUpTo = 0;
        bool FailureTold = false;
    };
    JobMarkState Mark;
    // What the mark a run left said of a job it did not end (Exit, a kill, a power cut): read as
    // the station starts, told, and asked at the first START of a new job, which ends it.
    struct JobNotEnded {
        QString Stone;         // the stone's key as the Entry Window had it
        QString Mode;          // "CUT", "AUTO", "ZOET"
        QString Started;       // the job's START, "dd/MM/yyyy HH:mm:ss"
        double FedRead = 0;    // the fed counter when the mark was last written
        double FedUpTo = 0;    // the most the job may have fed
        bool AtExit = false;   // written by the station's end (Exit, the close box, a signal)
        bool Paused = false;   // the job was paused then
        QString Unreadable;    // why the mark could not be read (its figures are then unknown)
    };
    std::optional<JobNotEnded> NotEnded;
    BrutingPanelLook Look;
};
