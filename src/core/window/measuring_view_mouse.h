#pragma once
// The measuring view's mouse: hover test, drag edits, the two-click distance and its feed move,
// double-click placement; the magnifier, the cursor image and the main window's small labels.
#include <QPointF>
#include <QString>
#include <QtCore/qnamespace.h>
#include <array>
#include <cstdint>

class Station;
class main1;
class QMouseEvent;

// Button codes of the mouse handlers: left 1, right 2, middle 4 (added for the buttons held).
int MouseButtonCode(Qt::MouseButtons buttons);

// ---- The measuring view piicture1 (positions in view pixels) ----
// (MeasuringViewPress and ShowMainWeightLabel are in main_window_services.h.)
void MeasuringViewMove(Station& st, int button, int shift, double x, double y);
void MeasuringViewRelease(Station& st, int button, int shift, double x, double y);
void MeasuringViewDblClick(Station& st);
void MeasuringViewClick(Station& st);
// The form's key-up before the shortcut keys: shows the main window again after a window that
// another menu item opened.
void MainWindowKeyUpReshow(Station& st);

// The line under the pointer: its edit state (0 none) and the hover label's caption. Lines are
// tested in a fixed order and the last match wins; a line is hit closer than 20 pixels.
struct HoverHit {
    int16_t State = 0;
    QString Caption;
};
HoverHit HoverHitTest(const Station& st, double x, double y, double viewWidth, double viewHeight);
// The hover test as the pointer moves: HoverState, the hover label Label4 and the cursor image.
void Mousedown1(Station& st, double x, double y);
// A double-click on the hover label takes its line for editing.
void HoverLabelDblClick(Station& st);
// The feed move of a two-click measurement: the readout's Y distance (yText, mm) in feed steps,
// tens sent as ten-step moves, the rest as single steps, reported as sent. A manual move of the
// feed (refused while anyone else holds the machine). False when the step box or the holder of
// the machine refused the move.
bool TwoClickFeedMove(Station& st, const QString& yText);
// The two-click readout from `from` to `to`: distance, angle, X and Y ("00.000 mm", "0.0'").
std::array<QString, 4> TwoClickReadout(const Station& st, QPointF from, QPointF to);

// ---- Controls of the main window (main_labels.cpp) ----
void CreateMeasuringViewControls(Station& st, main1& w);
// The cursor image Cur_img shows image `index` of the image list, when the list has one. The
// index shown, 0 for none.
void ShowCursorImage(Station& st, int index);
int CursorImageIndex(const Station& st);
// The hover label Label4: caption, and placed at `pos` unless pos is null.
void SetHoverLabel(Station& st, const QString& caption, const QPointF* pos = nullptr);
// The magnifier shows the frame round (x, y) of the view twenty-fold.
void RefreshMagnifier(Station& st, double x, double y);
// The centre alignment from the two picks (captions of cen_x1 and cen_x2): asks, and on Yes
// moves the side-view centre and plan 0 to their midpoint. A pick without a number is refused.
void AlignCentreFromPicks(Station& st, const QString& pick1, const QString& pick2);
// Clicks on the main window's labels.
void Label9_Click(Station& st, int index);
void label10_Click(Station& st, int index);
void Label_com_Click(Station& st, int index);
void Label3_Click(Station& st);
