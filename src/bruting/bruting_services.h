#pragma once
// Services of the bruting machine control: the side panel and the bruting panel.
#include <QColor>
#include <QString>

#include "core/station.h"

class Auto_Form3;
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
// Click handling of the mode boxes ModeAuto, ModeCut, ModeZoet (the dispatchers set the box and
// then run its click handling).
void ModeAuto_Click(Station& st);
void ModeCut_Click(Station& st);
void ModeZoet_Click(Station& st);
// Command2 ("Normal": ZOOM / NORMAL) and Command3 ("Opaque") of the bruting panel.
void ToggleZoomButton(Station& st);
void ToggleOpaqueButton(Station& st);
// Side panel: Command10 ("LOAD ZUZ"), Command11 ("P_ON"/"P_OFF"), Command12 ("R_ON"/"R_OFF")
// and their captions, the image Lreset, the result-line box Text10, the angle-offset label
// Label33 and the table-edit border of RIRPara(5).
void LoadZuzClick(Station& st);
void TogglePlanButton(Station& st);
void ToggleRearPlanButton(Station& st);
QString PlanButtonCaption(Station& st);
QString RearPlanButtonCaption(Station& st);
void FeedCounterResetClick(Station& st);
void FocusResultLineBox(Station& st);
void ShowAngleOffset(Station& st);
void SetTableEditBorder(Station& st, bool on);
