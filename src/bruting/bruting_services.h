#pragma once
// Services of the bruting machine control: the side panel and the bruting panel.
#include <QColor>
#include <QPoint>
#include <QString>

#include "core/station.h"

class Auto_Form3;
class QWidget;
class Auto_Form5;

Auto_Form3& GetAuto_Form3(Station& st);
Auto_Form5& GetAuto_Form5(Station& st);

// The bruting panel's RESET, as the start-up, Exit and unload run it.
void BtnReset_Click(Station& st);
// Shows the angle texts of the last encoder frame in the side panel.
void ShowEncoderAngle(Station& st, const QString& angleText, const QString& stoneAngleText);
// Shows the controller receive buffer in the side panel's hidden box.
void ShowReceiveBuffer(Station& st);

// ---- Side-panel buttons that send command characters ----
// RESET (Command8): when the port is open, "C" and the angles back to 0.
void SidePanelReset(Station& st);
// Rotation (Command13), slide (Command14), probe (Command6) and speed (Command31) of the side
// panel, and the speed button (Command31) of the bruting panel: the clicks as the key
// dispatcher and the other windows press them.
void ToggleRotation(Station& st);
void ToggleSlide(Station& st);
void ToggleProbe(Station& st);
void StepSidePanelSpeed(Station& st);
void StepBrutingPanelSpeed(Station& st);

// What a caption button shows and sends.
struct CommandButtonState {
    QString Caption;
    QColor Colour;
    char Command;
};
// The rotation and slide labels: the next state after a click on the given caption.
CommandButtonState NextRotationState(const QString& caption);
CommandButtonState NextSlideState(const QString& caption);
// The speed level after a click (7 SLOW, 8 MED, 9 FAST, then 7 again).
int16_t NextSpeedLevel(int16_t level);
// The caption, back colour and command character of a speed level.
CommandButtonState SpeedLevelState(int16_t level);

// ---- Bruting-panel and side-panel operations the key dispatchers press ----
// START, PAUSE of the bruting panel.
void BtnStart_Click(Station& st);
void BtnPause_Click(Station& st);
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
// Command2 ("Normal": ZOOM / NORMAL) and Command3 ("Opaque") of the bruting panel.
void ToggleZoomButton(Station& st);
void ToggleOpaqueButton(Station& st);
// Side panel: Command10 ("LOAD ZUZ"), Command11 ("P_ON"/"P_OFF"), Command12 ("R_ON"/"R_OFF")
// and their captions, the image Lreset, the result-line box Text10, the angle-offset label
// Label33 and the table-edit border of RIRPara(5).
void LoadZuzClick(Station& st);
void TogglePlanButton(Station& st);
void ToggleRearPlanButton(Station& st);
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
// Copies the texts of the side panel's job boxes (Mic11, ZoetTimeVal_text, FeedMotorVal_text)
// into the result panel state, where the proportion refresh reads them. Without a side panel the
// state keeps its texts.
void CollectSidePanelTexts(Station& st);
// Shows the result panel state (texts and colours) in the side panel, when there is one.
void ShowResultPanel(Station& st);
// Copies the main parameter boxes into the result boxes and plan slot 0, then runs the change
// check. Each step on its own.
void ApplyMainParameters(Station& st);

// One pasted plan record: the stone identification and the five values the plan takes.
struct PastedPlanRecord {
    QString Entry;             // field 1
    double DiameterMm = 0;     // field 8
    double CrownHeight = 0;    // field 10
    double CrownAngle = 0;     // field 11
    double PavilionAngle = 0;  // field 14
    double Girdle = 0;         // field 16
};
// Reads a record as the side panel's paste box takes it: after the last "]", fields ended by
// ";" (a trailing text without ";" is no field), up to the first empty field. False, with the
// reason in problem, when field 1 is missing or one of the fields 8, 10, 11, 14, 16 is missing
// or not a number.
bool ParsePlanRecord(const QString& text, PastedPlanRecord& record, QString* problem = nullptr);
// The record paste: parses the text; a good record goes into the current plan (and its field 1
// into the Entry Window's entry box), then the proportions are refreshed. A bad one is
// reported and changes nothing. True when the record was taken.
bool PastePlanRecord(Station& st, const QString& text);
