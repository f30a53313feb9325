#pragma once
// The bruting panel's small controls: the computations behind them, usable without the panel.
#include <QString>

class Station;
class Auto_Form5;

// The guide-line options of the panel: 0 TABLE, 1 PAVILION, 2 CROWN.
enum GuideLineOption { GuideTable = 0, GuidePavilion = 1, GuideCrown = 2 };

// Places the guide line of plan 0 for the view of option (YLineAngle, the plan's turn and the
// X-line) and remembers the option in BrutTargetOption.
void PlaceGuideLine(Station& st, int option);
// Places the brut line m microns outside the bruted plan's girdle edge, across the girdle in the
// plan's pose; with general setting slot 39 at 1 from the X-line by the chosen guide-line option
// (none chosen: the line stays).
void PlaceBrutLine(Station& st, double m);
// The text of "My Auto"'s pixel box after leaving it: a text that is no number gets the
// remembered text back; a value above 10 or below 1 becomes "1".
QString MyPixAfterLeaving(const QString& text, const QString& remembered);
// A box text that is a number as a whole (blanks around it allowed).
bool IsBoxNumber(const QString& text);

// The panel's handlers, as the controls and the key dispatchers run them.
void Command2_Click(Station& st, Auto_Form5& w);
// Command2 back to "NORMAL" with the zoom picture cleared (run START, run STOP).
void ShowZoomNormal(Station& st, Auto_Form5& w);
void Command3_Click(Station& st);
void Option1_Click(Station& st, int index);
void ZoetTimeVal_text_LostFocus(Station& st, Auto_Form5& w);
void ZoetTimeVal_text_Enter(Station& st, Auto_Form5& w);
void ZoetTime_Change(Station& st, Auto_Form5& w);
void OfftimeVal_LostFocus(Station& st, Auto_Form5& w);
void BtnLoad_Click(Station& st, Auto_Form5& w);
void LBOptimize_Click(Station& st);
// The run-time scan button (Command1 while a run runs).
void RunTimeScan(Station& st);
