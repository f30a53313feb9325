#pragma once
// The bruting panel.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// ---- Register holders ----
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QScrollBar;
// ---- end of register holders ----

class Station;

class Auto_Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form5(Station& st);

    // Speed level: "SLOW" / "MED" / "FAST".
    QPushButton* Command31 = nullptr;
    // The run state: "START", "RUNNING", "PAUSE" or "RESET".
    QLabel* ScAlt3 = nullptr;
    QPushButton* BtnReset = nullptr;
    // The rotation dial (drawcir): the encoder angle's hand over 15- and 45-degree ticks.
    QWidget* Picture1 = nullptr;

    void Command31_Click();

private:
    Station& st_;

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
};

// The rotation dial widget, and its drawing: ticks every 15 degrees (grey) and 45 degrees
// (white) and a light-green hand at `encoderAngle`, 0 degrees straight below the centre.
QWidget* MakeRotationDial(Station& st, QWidget* parent);
class QPainter;
void PaintRotationDial(QPainter& p, const QSize& size, double encoderAngle);

// ---- Register holders ----
void CreateRegisterHolders(Auto_Form5& w);
// ---- end of register holders ----
