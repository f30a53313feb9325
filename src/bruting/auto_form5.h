#pragma once
// The bruting panel.
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <array>

#include "bruting/bruting_state.h"

// ---- Register holders ----
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QScrollBar;
// ---- end of register holders ----
class QFrame;
class QLineEdit;
class QRadioButton;
class QListWidget;
class QTimer;

class Station;

// A picture that acts on a press, a release, a click and a double click (the panel's image
// buttons, motor icons and jog images).
class PanelPicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void pressed(Qt::MouseButton button);
    void released();
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// The feed scroll: a mouse press on it (an arrow or its page held, which repeats its step; the
// slider dragged) is said as it begins and as it is released, before the bar's own handling, so
// that its moves are cut before anything else the release does.
class FeedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;
    // The button of the mouse press under way on the bar, from its press until its release or
    // EndPress: none for a key, the wheel or code.
    Qt::MouseButtons HeldBy() const { return heldBy_; }
    // Lets the press go as its release would: the bar stops repeating.
    void EndPress();

signals:
    void pressed();
    void released();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Qt::MouseButton pressedBy_ = Qt::NoButton;
    Qt::MouseButtons heldBy_ = Qt::NoButton;
};

class QGridLayout;

class Auto_Form5 : public QWidget, public BrutingPanelView {
    Q_OBJECT
public:
    explicit Auto_Form5(Station& st);
    ~Auto_Form5() override;

    bool Exists() const override { return true; }
    void ShowWorkingValues() override;
    void ShowRunTimes() override;
    void ShowProcessTimer() override;
    void ShowRunLook() override;
    // The part of the load that works the motors (after start-up only); GetAuto_Form5 runs it.
    void StopMotorsAfterLoad();

    // The grid of the panel's controls, on the page that scrolls on a low screen.
    QGridLayout* Grid = nullptr;
    // Speed level: "SLOW" / "MED" / "FAST".
    QPushButton* Command31 = nullptr;
    // The run mode, the direction and the run state ("START", "RUNNING", "PAUSE" or "RESET").
    QLabel* ScAlt1 = nullptr;
    QLabel* ScAlt2 = nullptr;
    QLabel* ScAlt3 = nullptr;
    QLabel* ScEndTime = nullptr;
    QPushButton* BtnStart = nullptr;
    QPushButton* BtnPause = nullptr;
    QPushButton* BtnReset = nullptr;
    // The text form of the run buttons: "START" / "PAUSE" and "STOP".
    std::array<PanelPicture*, 2> Label9{};
    // Shown while a run runs.
    QPushButton* Command1 = nullptr;
    QFrame* FrmProcess = nullptr;
    PanelPicture* modAuto = nullptr;
    PanelPicture* modCut = nullptr;
    PanelPicture* modzoet = nullptr;
    QLabel* ZtimeVal = nullptr;
    QLineEdit* TxtMyPix = nullptr;
    QTimer* TProcess = nullptr;
    // The time display: BtnRealTime shows the bruting time in TxtTTime, BtnActualTime the total
    // job time; Label7 (bruting time), Label5 (total time), Label1 and Txttime_left (time left).
    PanelPicture* BtnRealTime = nullptr;
    PanelPicture* BtnActualTime = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Txttime_left = nullptr;

    // ---- Motors, feed, lift and jog ----
    QFrame* Panelm01 = nullptr;
    QFrame* Panelm02 = nullptr;
    QLabel* MOSpd = nullptr;
    FeedScrollBar* FeedCont = nullptr;
    QLineEdit* FeedMotorVal_text = nullptr;
    QLineEdit* tmic = nullptr;
    QLineEdit* TMICL = nullptr;
    PanelPicture* M2Pic = nullptr;
    PanelPicture* M3Pic = nullptr;
    PanelPicture* take_for = nullptr;
    PanelPicture* take_back = nullptr;
    PanelPicture* lreset = nullptr;
    std::array<PanelPicture*, 3> forw{};
    std::array<PanelPicture*, 3> revr{};
    QListWidget* FeedSteps = nullptr;
    QTimer* Tmoto1 = nullptr;
    QTimer* Tmoto2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    // The rotation dial (drawcir): the encoder angle's hand over 15- and 45-degree ticks.
    QWidget* Picture1 = nullptr;

    void Command31_Click();
    void Label9_Click(int index);
    void MOne_Change();
    void MTwo_Change();
    void FeedCont_Change();
    void lreset_Click();
    void Tmoto1_Timer();
    void Tmoto2_Timer();
    void M2Pic_MouseDown();
    void FeedSteps_DblClick();
    void FeedSteps_LostFocus();
    void ShowFeedSteps();
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // A key pressed in a control of the panel, before the control has it: true when it went to
    // the command keys.
    bool PreviewKey(QWidget* w, QKeyEvent* e);

private:
    // The constructor's steps.
    QLabel* StateLabel(const QString& name, const QString& text = QString());
    QPushButton* RunButton(const QString& name);
    void BuildRunControls();
    void BuildMotorControls();
    void LayOutControls();
    void TightenLayouts();
    void ShowLoadPictures();
    void StopJog();
    void ConnectHandlers();
    void LoadPanel();

    Station& st_;
    // The run's look as the panel last showed it.
    BrutingPanelLook shownLook_;
    QString shownRunPictures_;
    int16_t shownTimeMode_ = 0;
    bool lookShown_ = false;

    // ---- Register holders: controls that hold settings register lines ----
public:
    QScrollBar* MOne = nullptr;  // main-motor M1 speed
    QScrollBar* MTwo = nullptr;  // stroke-motor M2 speed
    QCheckBox* ModeAuto = nullptr;
    QCheckBox* ModeCut = nullptr;
    QCheckBox* ModeZoet = nullptr;
    QComboBox* OpnAuto = nullptr;  // 0 alternate by duty cycle, 1 forward, 2 reverse
    QComboBox* OpnCut = nullptr;
    QComboBox* OpnZoet = nullptr;
    QProgressBar* ZTime = nullptr;  // its single-precision value is the property "SingleValue"
    QLabel* ScStartTime = nullptr;
    QLabel* TxtTTime = nullptr;
    QLabel* LBCyCle = nullptr;  // the cycle file's name; its tool tip the whole path
    // The motor position counters are the panel's properties "MotoCnt1".."MotoCnt3".
    // ---- end of register holders ----

    // ---- Small controls (panel_controls.cpp) ----
    QPushButton* Command2 = nullptr;  // zoom: "Normal", then "ZOOM" / "NORMAL"
    QPushButton* Command3 = nullptr;  // "Opaque"
    QWidget* Picture2 = nullptr;      // the zoom picture
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    std::array<QRadioButton*, 3> Option1{};  // TABLE, PAVILION, CROWN
    QFrame* Picture5 = nullptr;              // the panel's own safety and off-time boxes
    QLineEdit* ZoetTimeVal_text = nullptr;
    QLineEdit* OfftimeVal = nullptr;
    QScrollBar* ZoetTime = nullptr;
    QScrollBar* OffTime = nullptr;
    QLabel* Label2 = nullptr;
    PanelPicture* Mic11 = nullptr;  // shows "1"
    QCheckBox* CHKMyAuto = nullptr;
    QPushButton* BtnLoad = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* LBOptimize = nullptr;
    QPushButton* Command4 = nullptr;  // "Snap"
    QPushButton* Command7 = nullptr;  // handed on to the side panel
    QPushButton* Command8 = nullptr;
    QPushButton* Command10 = nullptr;
    QPushButton* Command11 = nullptr;
    QPushButton* Command12 = nullptr;
};

// Makes, places and connects the small controls (zoom, transparency, guide lines, the panel's
// safety and off-time boxes, "My Auto", the file buttons and the buttons handed on to the side
// panel).
void CreatePanelControls(Auto_Form5& w, Station& st);

// The rotation dial widget, and its drawing: ticks every 15 degrees (grey) and 45 degrees
// (white) and a light-green hand at `encoderAngle`, 0 degrees straight below the centre.
QWidget* MakeRotationDial(Station& st, QWidget* parent);
class QPainter;
void PaintRotationDial(QPainter& p, const QSize& size, double encoderAngle);

// ---- Register holders ----
void CreateRegisterHolders(Auto_Form5& w);
// ---- end of register holders ----
