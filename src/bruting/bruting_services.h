#pragma once
// Services of the bruting machine control: the side panel and the bruting panel.
#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QString>

#include "core/station.h"

class Auto_Form3;
class QWidget;
class Auto_Form5;

Auto_Form3& GetAuto_Form3(Station& st);
Auto_Form5& GetAuto_Form5(Station& st);
// The colours of the side panel's weight and cut boxes (ScWeight, ScCutOver).
void SetWeightBoxColours(Station& st, const QColor& fore, const QColor& back);

// The bruting panel's RESET, as the start-up, Exit and unload run it.
void BtnReset_Click(Station& st);
// The rotation dial on the bruting panel (made with the panel) is drawn again. Nothing while there
// is no bruting panel.
void drawcir(Station& st);
// Shows the angle texts of the last encoder frame in the side panel.
void ShowEncoderAngle(Station& st, const QString& angleText, const QString& stoneAngleText);
// Shows the controller receive buffer in the side panel's hidden box.
void ShowReceiveBuffer(Station& st);

// ---- Side-panel buttons that work the machine ----
// RESET (Command8): when the port is open, the encoder reset and the angles back to 0.
void SidePanelReset(Station& st);
// Rotation (Command13), slide (Command14), probe (Command6) and speed (Command31) of the side
// panel, and the speed button (Command31) of the bruting panel: the clicks as the key
// dispatcher and the other windows press them.
void ToggleRotation(Station& st);
void ToggleSlide(Station& st);
void ToggleProbe(Station& st);
void StepSidePanelSpeed(Station& st);
void StepBrutingPanelSpeed(Station& st);

// What a caption button shows, and for rotation and slide whether the machine's switch is on.
struct CommandButtonState {
    QString Caption;
    QColor Colour;
    bool On = false;
};
// The rotation and slide labels: the next state after a click on the given caption.
CommandButtonState NextRotationState(const QString& caption);
CommandButtonState NextSlideState(const QString& caption);
// The speed level after a click (7 SLOW, 8 MED, 9 FAST, then 7 again).
int16_t NextSpeedLevel(int16_t level);
// The caption and back colour of a speed level.
CommandButtonState SpeedLevelState(int16_t level);

// ---- The bruting run (the bruting panel) ----
// The run's mode from the mode boxes: BrutMode, DirectionOption and ScAlt1 when a row of the mode
// table matches (true), nothing changed otherwise.
bool ResolveBrutingMode(Station& st);
// The run's state after an event (START, START done, PAUSE, RESET) in the state `now`.
RunState NextRunState(RunState now, RunEvent event, bool startupDone);
// The one way the run's state changes: the next state, shown on the bruting panel (the run-state
// caption, the process timer, the run buttons' pictures).
void ChangeRunState(Station& st, RunEvent event);
// The reset-time question FrmMSG1, shown modally by START.
void AskResetTime(Station& st);
// The cycle label LBCyCle: the operator picks a cycle file, which becomes the current one
// (UseCycleFile: TxtCycle and the label's tool tip set, the cycle table loaded; an empty path
// does nothing).
void LBCyCle_Click(Station& st);
void UseCycleFile(Station& st, const QString& path);

// ---- The running job ----
// One tick of the process timer TProcess: once a second while a run runs.
void ProcessTick(Station& st);
// The cycle steps: CUT chooses the cycle row by the amount left to cut, AUTO the row and the
// motor speeds by the excess (and may end the run). An empty cycle table chooses nothing.
void CutStep(Station& st);
void AutoStep(Station& st);
// The feed after each off-time: forward feeds, then (ScFeedDown above 0) one reverse move.
void OffTimeFeed(Station& st);
// Blinks the status labels ScAlt1..ScAlt3.
void ChangeAlert(Station& st);
// The time labels: end time, bruting time, total time and time left.
void TotalTime(Station& st);
// The end of a run: lift, RESET, the end picture; fromAutoStep leaves the run buttons to RESET.
void EndBrutingRun(Station& st, bool fromAutoStep);
// What a lost line left unsure of the stone's count, told (notice and bruting log) at the job's end,
// after it (a loss seen later, told with what the end told) or as the stone's count ends.
void TellFeedCountUnsure(Station& st, FeedCountUnsureTelling when);
// ---- The mark of a job under way (job_mark.cpp) ----
// A job's count outlives the station: from START to its end a mark in the program folder names the
// stone and the most the job may have fed, written durably ahead of the feeds that pass it.
// As the station starts, before anything moves the feed: a mark the last run left (Exit, a kill, a
// power cut during a job) is told in a notice with the stone's key, what the job fed and "Measure
// the stone.", and the first START of a job asks about it.
void TellJobNotEnded(Station& st);
// Exit (or the close box) while a job runs or pauses asks first, No by default, naming the fed
// amount the station will not know after it: true when the station may end.
bool ExitAgreedWithJobUnderWay(Station& st);
// The JobFedMayReach event: the mark is written again before the fed amount may pass what it says.
void NoteJobFedMayReach(Station& st, double fedMicrons);
// The photo scan at the end of a run: does nothing.
void BrutingPhotoScan(Station& st);
// The time display buttons: TxtTTime shows the bruting time (BtnRealTime) or the total time.
void BtnRealTime_Click(Station& st);
void BtnActualTime_Click(Station& st);
// Seconds as hours, minutes and seconds, each at least two digits, joined by ":".
QString HoursMinutesSeconds(int64_t seconds);
// The clock of the job: the wall clock, or the manual clock that a test moves. Moving the manual
// clock by n seconds ticks the process timer once a second while it is on.
QDateTime JobClockNow(const Station& st);
void UseManualJobClock(Station& st, const QDateTime& start);
void AdvanceJobClock(Station& st, int seconds);
// ScStartTime shows the run's start, which the run keeps whole.
void ShowRunStartTime(Station& st, const QDateTime& start);
// The bruting log: one line for the run as it is, in the day's file of the data folder, on the
// disk when it answers true.
bool AppendBrutingLog(Station& st);
// The day's bruting log file: the data folder (the program folder until "LOAD ZUZ" sets one) and
// the date as yyyyMMdd with ".txt".
QString BrutingLogPath(Station& st, const QDate& day);

// ---- Motor commands ----
// The stroke motor M2 on (not 0) or off; nothing before start-up is done.
void RotateM2(Station& st, int16_t onOff);
// The main motor M1: a start (the step count M1MoveSteps) or a stop (0), through the stroke-motor
// switch, which it hands the caller's value.
void RotateM1(Station& st, int16_t onOff);
// The stroke-motor ramp from the MTwo tag up to MTwo's value, in steps of 50.
void M2SpeedIncrement(Station& st);
// One forward (RotateM3) or reverse (RotateM3Rev) feed move: the whole pulses of FeedMSteps x
// M3MoveSteps (the job's own while a job holds the machine); the move step drives the feed icon
// and the feed scroll only. The pulses sent.
int32_t RotateM3(Station& st, int16_t moveStep);
int32_t RotateM3Rev(Station& st, int32_t moveStep);
// Widens the feed scroll's range around its value by a move step.
void FeedMaxMin(Station& st, int16_t moveStep);
// The direction change of the main motor (OpnForward: reverse false, OpnReverse: true).
void ChangeM1Direction(Station& st, bool reverse);
// The job's fed amount changed outside the run's own feed (a manual move on a paused job's loan):
// the panels show it and the figures that follow it.
void ShowJobFed(Station& st);
// The lift images: take_for (forward, MOVE-FORWARD) and take_back, a manual move of the feed.
void LiftFeed(Station& st, bool forward);
// A press of `button` on a jog image: forw (reverse false) or revr with index i. The jog holds the
// machine until EndJog (its release, START, PAUSE, RESET, a refused pulse) and only while the
// window system says the button is down (its release may go to another window); false, told, when
// another holds it.
bool JogPressed(Station& st, bool reverse, int index, Qt::MouseButton button);
void EndJog(Station& st);
// One tick of a held jog image.
void JogTick(Station& st, bool reverse, int index);
// The Tmoto1 / Tmoto2 interval for a speed scroll value (200 for M1, 50 for M2 as factor).
int MotorIconInterval(int factor, int value);

// ---- Bruting-panel and side-panel operations the key dispatchers press ----
// START, PAUSE of the bruting panel. START sends nothing and says so while the line to the
// controller is lost and cannot be opened again.
void BtnStart_Click(Station& st);
void BtnPause_Click(Station& st);
// A lost controller line pauses a running job as PAUSE does.
void PauseBrutingRunForLostLine(Station& st);
// Esc during a job's way back to the stone's cut place pauses the job where the feed stands, with
// no lift; nothing otherwise.
void PauseJobOnItsWayBack(Station& st);
// Click handling of the mode boxes ModeAuto, ModeCut, ModeZoet.
void ModeAuto_Click(Station& st);
void ModeCut_Click(Station& st);
void ModeZoet_Click(Station& st);
// The bruting panel's run state (BrutingRunState) is "RUNNING".
bool BrutingRunRunning(const Station& st);
// The jobs the keys start on the bruting panel.
enum class BrutingMode { Cut, Zoet };
// Ticks the mode's box alone (each box that changes runs its click handling), chooses entry
// `option` of the mode's option list (OpnCut, OpnZoet), runs the mode's click handling and
// presses START unless the panel is running. A CUT job stops after the option when its box is
// disabled.
void StartBrutingJob(Station& st, BrutingMode mode, int option);
// The bruting panel's position on the screen (the panel is made if need be).
QPoint BrutingPanelPosition(Station& st);
// The live bruting chart Auto_form4: the process timer's sixth-tick repaint adds a row
// (addRow); other repaints redraw the rows there are. Every START sets the chart kind back to
// the diameter chart; a fresh START also empties it.
void RepaintBrutingChart(Station& st, bool addRow);
void ResetBrutingChartKind(Station& st);
void ResetBrutingChart(Station& st);
// Command2 ("Normal": ZOOM / NORMAL) and Command3 ("Opaque") of the bruting panel.
void ToggleZoomButton(Station& st);
void ToggleOpaqueButton(Station& st);
// Side panel: Command10 ("LOAD ZUZ"), the image Lreset, the result-line box Text10, the
// angle-offset label Label33 and the table-edit border of RIRPara(5).
void LoadZuzClick(Station& st);
// The side panel's rules; the side panel shows the state they leave when it stands, and one made
// later shows it as it stands.
// Command11 ("P_ON"/"P_OFF", plan 0) and Command12 ("R_ON"/"R_OFF", plan 1): which plans the
// overlay shows (ShowBothPlansFlag), the plan slot and the plan mesh; then the shape class tables
// of the plan now current, its shape and the outlines.
void TogglePlanButton(Station& st);
void ToggleRearPlanButton(Station& st);
// Command7: a caption other than "FLIP" turns plans 0 to 2 to 90 and reads "FLIP"; "FLIP" turns them
// to 270 and reads "ZER0".
void TurnPlans(Station& st);
// Command9: "NORM" becomes "ZOOM"; "ZOOM" becomes "NORM" and clears the bruting panel's zoom
// picture.
void ToggleSideZoom(Station& st);
// Label4: "X" hides the frames Frame1 0 and 1 and reads "Y"; "Y" shows them and reads "X".
void ToggleSideFrames(Station& st);
// Label1: the two-click distance on (EditState 100, the values Label2 enabled) or off (EditState 1).
void ToggleTwoClickDistance(Station& st);
// Enter in Mic11: a negative target becomes 0; the bruting line lies the target inside plan 0's
// edge.
void TakeJobTarget(Station& st);
// Lreset: the job bar and the feed scroll to 0, the fed amount "0".
void FeedCounterResetClick(Station& st);
void FocusResultLineBox(Station& st);
void ShowAngleOffset(Station& st);
void SetTableEditBorder(Station& st, bool on);
// The side panel's off-time change handling: OffTime kept at its minimum or above, shown in
// OfftimeVal.
void OffTime_Change(Station& st);
// "+" and "-": the next (up) or previous entry of the side panel's move-step list MoveStep, the
// first after the last and the last before the first; the move step (and its tenth, the fine
// step) follows it.
void StepMoveStep(Station& st, bool up);
// The side panel's ZOET time bar ZoetTime moved by `dir` move steps; a value outside its range
// is refused.
void StepZoetTime(Station& st, int dir);
// The bruting window that holds register lines under a holder letter (B bruting panel, S side
// panel, L camera and light panel, D diameter calibration, A adjusting parameters): made on first
// use when make is set, otherwise null until made.
QWidget* BrutingRegisterHolder(Station& st, char holder, bool make = true);
// ---- Side panel: the feed label tmic, the field highlight and the two-click readout ----
// The press and double-click operations of the feed label tmic (button and shift codes as the
// mouse handlers give them: left 1, right 2; Shift 1, Ctrl 2, Alt 4).
void tmic_MouseDown(Station& st, int button, int shift, double x, double y);
void tmic_DblClick(Station& st);
// The caption of tmic; empty while there is no side panel.
QString FeedLabelText(Station& st);
// Marks the box of the quantity `editState` edits: all boxes back to plain (not bold, result
// boxes white, marker lines hidden), then the box of that quantity bold, its result box green and
// its marker line Line1 shown. Nothing while there is no side panel.
void ShowFieldHighlight(Station& st, int16_t editState);
// The two-click distance readout Label2 (0) distance, (1) angle, (2) X and (3) Y.
void ShowTwoClickReadout(Station& st, const QString texts[4]);

// ---- Side panel: result boxes, main parameters, record paste ----
// Shows the result panel state (texts and colours) in the side panel, when there is one.
void ShowResultPanel(Station& st);
// Copies the main parameter boxes into the result boxes and plan slot 0, then runs the change
// check. Each step on its own.
void ApplyMainParameters(Station& st);

// ---- Plan parameter popup dianm ----
// What the popup shows for an edit state: the current plan's value as text ("n/a" for a state
// without a parameter of its own), its label, and the side panel's result box whose level it
// takes (empty: it keeps its height).
struct ParameterPopupView {
    QString Text;
    QString Label;
    QString LevelBox;
};
ParameterPopupView ParameterPopupShows(const Station& st, int16_t editState);
// Stores the popup's text into the current plan for the edit state (bounds, table lock). A
// number out of bounds, or one that no parameter takes, stores nothing and the text is set back
// to the value shown; a text that is no number stores nothing. Returns the text the box ends
// with; number tells whether the text was a number.
QString StoreParameterPopupText(Station& st, int16_t editState, const QString& text, bool* number = nullptr);
// The popup for the current edit state, as the key "n" opens it: topmost once start-up is done,
// the focus in its box.
void ShowParameterPopup(Station& st);

// ---- Cycle Creator ----
// Shows the Cycle Creator modeless (the main window's "C&ycle Creater") or modal (the register
// editor's "New"); once start-up is done it stays on top of the other windows.
void ShowCycleCreator(Station& st);
void ShowCycleCreatorModal(Station& st);
// Loads a cycle file into the Cycle Creator's grid (the Creator is made hidden when need be).
void OpenCycleFile(Station& st, const QString& path);
