#pragma once
// The operator side panel.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <map>

#include "bruting/bruting_state.h"
#include "bruting/side_panel_widgets.h"

// ---- Register holders ----
#include <array>
enum class KeyCommand;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
// ---- end of register holders ----
class QFrame;
class QProgressBar;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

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
// A caption button (a button or a button label) showing a state: caption and back colour.
struct CommandButtonState;
void ShowCommandButton(QWidget* button, const CommandButtonState& show);
// The speed step of the side panel's and the bruting panel's speed buttons: the next level
// (SLOW, MED, FAST, SLOW, ...) shown on `button`, its command character sent.
void StepSpeedButton(Station& st, QWidget* button);

// The side panel is a view of the bruting state's side-panel part: it shows the state, and its
// handlers forward the operator's clicks to the bruting room's rules.
class Auto_Form3 : public QWidget, public SidePanelView {
    Q_OBJECT
public:
    explicit Auto_Form3(Station& st);
    ~Auto_Form3() override;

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
    QLabel* Label33 = nullptr;  // the angle offset
    // Element 1: the stone angle; 0 and 2..11 the view and plan values of the refresh.
    std::array<QLabel*, 12> Label5{};
    // Blinks the speed label at FAST.
    QTimer* Timer1 = nullptr;

    void Command8_Click();
    void Command13_Click();
    void Command14_Click();
    void Command6_Click();
    void Command31_Click();
    void Timer1_Timer();

    // ---- Pages ----
    std::array<PanelButtonLabel*, 2> Image1{};  // page switch: 0 main parameters, 1 results
    std::array<QLabel*, 2> TabImage{};          // marker of the page shown
    QFrame* Param1 = nullptr;                   // main parameter page
    QFrame* Param2 = nullptr;                   // results page, a window on the tall Pic2
    DragPicture* Pic2 = nullptr;
    // Results page: further result boxes, the arrows (by EditState index) and the steppers.
    QLineEdit* ScDiaM = nullptr;
    QLineEdit* ScDia2 = nullptr;
    QLineEdit* ScGRD1 = nullptr;
    std::array<QLineEdit*, 3> Text9{};
    std::map<int, QToolButton*> ArrowUp, ArrowDown;
    std::map<int, QSpinBox*> cont_;
    // Main page: two-click distance captions and values, the magnifier button, remaining amount.
    std::array<PanelButtonLabel*, 4> Label1{};
    std::array<MouseLabel*, 4> Label2{};
    QPushButton* CommandButton1 = nullptr;
    QLineEdit* TxtPix = nullptr;
    // Marker lines 1..8 beside the box of the quantity edited (element 0 unused; made by the
    // first field highlight).
    std::array<QFrame*, 9> Line1{};

    // ---- Machine frame (Frame1 1) and the link frame (Frame1 0) ----
    std::array<ClickFrame*, 2> Frame1{};
    LockBox* Mic11 = nullptr;
    QLineEdit* Mic12 = nullptr;
    LockBox* OfftimeVal = nullptr;
    LockBox* ZoetTimeVal_text = nullptr;
    QProgressBar* FeedPBar = nullptr;
    QLineEdit* tmic = nullptr;
    QLineEdit* TMICL = nullptr;
    QLineEdit* FeedMotorVal_text = nullptr;
    PanelButtonLabel* Lreset = nullptr;
    std::array<PanelButtonLabel*, 3> Label9{};  // start, reset, pause of the bruting run
    QPushButton* Command7 = nullptr;            // plan turn " FLIP" / "FLIP" / "ZER0"
    QPushButton* Command9 = nullptr;            // "NORM" / "ZOOM"
    QPushButton* Command10 = nullptr;           // "LOAD ZUZ"
    QPushButton* Command11 = nullptr;           // "P_ON" / "P_OFF"
    QPushButton* Command12 = nullptr;           // "R_ON" / "R_OFF"

    // ---- Tools picture ----
    QFrame* Picture3 = nullptr;
    PanelButtonLabel* Label4 = nullptr;  // "X" hides the frames, "Y" shows them
    PanelButtonLabel* lblprice = nullptr;
    PanelButtonLabel* ImageEntry = nullptr;
    PanelButtonLabel* BtnPSave = nullptr;
    PanelButtonLabel* BtnPLOAD = nullptr;
    PanelButtonLabel* ImgReports = nullptr;

    // ---- Record row ----
    ClickBox* Text10 = nullptr;  // record paste
    QLineEdit* TxtRec = nullptr;
    QPushButton* Command4 = nullptr;      // "&Go"
    QPushButton* Command5 = nullptr;      // "&Save"
    QPushButton* Command3 = nullptr;      // "&V- Data"
    QPushButton* RecDirectPrv = nullptr;  // "<"
    QPushButton* RecDirectNxt = nullptr;  // ">"
    QPushButton* Command1 = nullptr;      // "Prn &1"
    QPushButton* Command2 = nullptr;      // "Prn &2"
    PanelButtonLabel* Image55 = nullptr;

    // ---- Status boxes ----
    ClickBox* Text1 = nullptr;
    ClickBox* Text2 = nullptr;
    ClickBox* Text3 = nullptr;
    ClickBox* Text4 = nullptr;
    ClickBox* Text5 = nullptr;
    ClickBox* Text6 = nullptr;
    ClickBox* Text7 = nullptr;
    ClickBox* Text8 = nullptr;

    // ---- Handlers ----
    void Image1_Click(int index);
    void MainBox_LostFocus(int index);
    void Mic11_Enter();
    void OffTime_Change();
    void OfftimeVal_Enter();
    void ZoetTime_Change();
    void ZoetTimeVal_text_Enter();
    void Lreset_Click();
    void Label9_Click(int index);
    // The view: the switches, and the run's images and the reports picture, as the bruting state
    // holds them.
    bool Exists() const override { return true; }
    void ShowSwitches() override;
    void ShowRunLook() override;
    void ShowJobAmounts() override;
    // The safety's scroll bar at the job's safety (after a refused change).
    void ShowSafetyOnScroll();
    void Command7_Click();
    void Command9_Click();
    void Command11_Click();
    void Command12_Click();
    void MoveStep_Click();
    void Label4_Click();
    void ImgReports_Click();
    void lblprice_Click();
    void Command1_Click();
    void Command2_Click();
    void Text4_Click();
    void Text1_Click();
    void Label1_Click(int index);
    void CommandButton1_Click();
    void Text10_Paste();
    // "&Go" of the record row: the Entry Window's "&Go".
    void Command4_Click();
    void RIRPara_MouseDown(int index, Qt::MouseButton button);
    void RIRPara_DblClick(int index);
    void Arrow_Click(int index, bool up);
    // The look of an editable value box: mode 1 editing, mode 2 normal.
    void SetValueBoxMode(QLineEdit* box, int mode, bool locked);

    // The control of a result text by its name (box or label), null when there is none.
    QWidget* ResultControl(const QString& name) const;

protected:
    // Keys reach the panel before its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Station& st_;
    void BuildLayout();
    void BuildPageTabs(QVBoxLayout* outer);
    void BuildMainPage(QVBoxLayout* outer);
    void BuildResultsPage(QVBoxLayout* outer);
    void BuildLinkFrame(QVBoxLayout* outer);
    void BuildMachineFrame(QVBoxLayout* outer);
    void BuildToolsPicture(QVBoxLayout* outer);
    void BuildRecordRow(QVBoxLayout* outer);
    void BuildStatusBoxes(QVBoxLayout* outer);
    void ConnectHandlers();
    // The operator's key, or a command by name, to the key dispatchers; the main window takes the
    // focus first.
    void HandCommandKey(int16_t key);
    void HandCommand(KeyCommand command);
    bool PreviewKey(QWidget* w, QKeyEvent* k);
    void OnEnter(QLineEdit* box, void (Auto_Form3::*handler)() = nullptr);
    std::map<QString, QWidget*> resultControls_;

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
    std::array<WheelBox*, 5> ScMainP{};
    QLineEdit* ScMainTbl = nullptr;
    QLineEdit* ScMainTht = nullptr;
    QLineEdit* ScMainActH = nullptr;
    QLineEdit* ScMainActHDash = nullptr;
    QLineEdit* ScMainTL = nullptr;
    QLineEdit* ScMainCL = nullptr;
    QLineEdit* ScMainClDash = nullptr;
    QCheckBox* LKTbl = nullptr;            // table lock
    std::array<MouseLabel*, 9> RIRPara{};  // parameter icons
    // ---- end of register holders ----
};

// ---- Register holders ----
// The side panel's holders; the safety's scroll bar ZoetTime is the operator's edit of the job's
// safety (AmountControl).
void CreateRegisterHolders(Station& st, Auto_Form3& w);
// ---- end of register holders ----
