#pragma once
// The operator side panel.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>

// ---- Register holders ----
#include <array>
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
// ---- end of register holders ----

class Station;

// A label that acts as a button: its caption is the state it shows.
class PanelButtonLabel : public QLabel {
    Q_OBJECT
public:
    explicit PanelButtonLabel(const QString& caption, QWidget* parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The back colour and the text colour of a label or button.
void SetBackColour(QWidget* w, const QColor& colour);
QColor BackColour(const QWidget* w);
void SetForeColour(QWidget* w, const QColor& colour);
QColor ForeColour(const QWidget* w);

class Auto_Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form3(Station& st);

    // RESET.
    QPushButton* Command8 = nullptr;
    // Rotation: "ROTATE" / "STILL".
    PanelButtonLabel* Command13 = nullptr;
    // Slide: "SLIDE" / "STILL".
    PanelButtonLabel* Command14 = nullptr;
    // Probe: "Probe ON" / "Probe OFF", with its text box.
    QPushButton* Command6 = nullptr;
    QLineEdit* Text11 = nullptr;
    // Speed level: "SLOW" / "MED" / "FAST".
    PanelButtonLabel* Command31 = nullptr;
    // The receive buffer of the controller link (hidden).
    QLineEdit* label31 = nullptr;
    // The angle of the last encoder count.
    QLabel* label32 = nullptr;
    // Element 1: the stone angle.
    std::array<QLabel*, 2> Label5{};
    // Blinks the speed label at FAST.
    QTimer* Timer1 = nullptr;

    void Command8_Click();
    void Command13_Click();
    void Command14_Click();
    void Command6_Click();
    void Command31_Click();
    void Timer1_Timer();

private:
    Station& st_;

    // ---- Register holders: controls that hold settings register lines ----
public:
    QScrollBar* ZoetTime = nullptr;
    QScrollBar* OffTime = nullptr;  // minimum 1
    QComboBox* MoveStep = nullptr;  // move steps 1 .. 100
    // Result boxes.
    QLineEdit* ScDia = nullptr;
    QLineEdit* ScDiaDevi = nullptr;
    QLineEdit* ScDiaSym = nullptr;
    QLineEdit* ScBotA = nullptr;
    QLineEdit* ScBotADD = nullptr;
    QLineEdit* ScBotACut = nullptr;
    QLineEdit* ScBotH = nullptr;
    QLineEdit* ScBotHMm = nullptr;
    QLineEdit* ScBotHCut = nullptr;
    QLineEdit* ScCrnA = nullptr;
    QLineEdit* ScCrnADD = nullptr;
    QLineEdit* ScCrnACut = nullptr;
    QLineEdit* ScCrnH = nullptr;
    QLineEdit* ScCrnHMm = nullptr;
    QLineEdit* ScCrnHCut = nullptr;
    QLineEdit* ScTbl = nullptr;
    QLineEdit* ScTblMm = nullptr;
    QLineEdit* ScTblCut = nullptr;
    QLineEdit* ScGrd = nullptr;
    QLineEdit* ScGrdMm = nullptr;
    QLineEdit* ScGrdCut = nullptr;
    QLineEdit* ScTht = nullptr;
    QLineEdit* ScThtMm = nullptr;
    QLineEdit* ScThtCut = nullptr;
    QLineEdit* ScActH = nullptr;
    QLineEdit* ScActHMm = nullptr;
    QLineEdit* ScActHDash = nullptr;
    QLineEdit* ScActHDashmm = nullptr;
    QLineEdit* ScStar = nullptr;
    QLineEdit* ScUpper = nullptr;
    QLineEdit* ScHalves = nullptr;
    QLineEdit* ScTL = nullptr;
    QLineEdit* ScCuletO = nullptr;
    QLineEdit* ScCL = nullptr;
    QLineEdit* ScCLDash = nullptr;
    QLineEdit* ScLG = nullptr;
    QLineEdit* ScLGSix = nullptr;
    QLineEdit* ScUG = nullptr;
    QLineEdit* ScUGSix = nullptr;
    QLineEdit* ScKnife = nullptr;
    QLineEdit* ScTilt = nullptr;
    QLineEdit* ScSpread = nullptr;
    QLineEdit* ScDeduc = nullptr;
    QLineEdit* ScCharni = nullptr;
    QLineEdit* ScSize = nullptr;
    QLineEdit* ScShape = nullptr;
    QLineEdit* ScWeight = nullptr;
    QLineEdit* ScCutOver = nullptr;
    QLineEdit* ScDiaMin = nullptr;
    QLineEdit* ScDiaMax = nullptr;
    QLineEdit* ScDiaDev = nullptr;
    // Main parameter boxes.
    std::array<QLineEdit*, 5> ScMainP{};
    QLineEdit* ScMainTbl = nullptr;
    QLineEdit* ScMainTht = nullptr;
    QLineEdit* ScMainActH = nullptr;
    QLineEdit* ScMainActHDash = nullptr;
    QLineEdit* ScMainTL = nullptr;
    QLineEdit* ScMainCL = nullptr;
    QLineEdit* ScMainClDash = nullptr;
    QCheckBox* LKTbl = nullptr;  // table lock
    std::array<QLabel*, 2> RIRPara{};
    // ---- end of register holders ----
};

// ---- Register holders ----
void CreateRegisterHolders(Auto_Form3& w);
// ---- end of register holders ----
