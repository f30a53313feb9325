#pragma once
// The register editor "SETTING REGISTRY". It is made hidden by the first show of the register
// values and stays for the whole run: its controls are the live settings that other windows read.
#include <QMainWindow>
#include <array>
#include <functional>

class Station;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSqlQuery;
class QTabBar;
class QVBoxLayout;

class Auto_Form10 : public QMainWindow {
    Q_OBJECT
public:
    explicit Auto_Form10(Station& st);

    // Outside the tabs.
    QCheckBox* chk_oldcard = nullptr;
    QCheckBox* chkwtlabel = nullptr;
    QLineEdit* TxtLibrarySel = nullptr;
    QComboBox* CmbLibrary = nullptr;
    QComboBox* TxtLaboratory = nullptr;
    QPushButton* BtnClass = nullptr;
    QLineEdit* TxtClassFile = nullptr;
    QCheckBox* CHKBothData = nullptr;
    QLineEdit* TxtParameter = nullptr;
    QLineEdit* TxtProgram = nullptr;

    QTabBar* TabStrip1 = nullptr;
    QWidget* Picture6 = nullptr;  // "General"
    QWidget* Picture5 = nullptr;  // "Advance"

    // General.
    QComboBox* TxtM4Dir = nullptr;
    QLineEdit* TxtM4Steps = nullptr;
    QLineEdit* TxtM4Speed = nullptr;
    QCheckBox* ChkFindHgt = nullptr;
    QScrollBar* ScBright = nullptr;
    QLineEdit* ScBrightVal = nullptr;
    QScrollBar* ScContrast = nullptr;
    QLineEdit* ScContrastVal = nullptr;
    QScrollBar* ScBackLight = nullptr;
    QLineEdit* ScBackLightVal = nullptr;
    QScrollBar* ScFrontLight = nullptr;
    QLineEdit* ScFrontLightVal = nullptr;
    QComboBox* M1_Signal = nullptr;
    QLineEdit* M1SpdMin = nullptr;
    QLineEdit* M1SpdMax = nullptr;
    QLineEdit* TxtM1Multi = nullptr;
    QComboBox* M1MoveSteps = nullptr;
    QLineEdit* TxtM1Dly = nullptr;
    QComboBox* M2_Signal = nullptr;
    QLineEdit* M2SpdMin = nullptr;
    QLineEdit* M2SpdMax = nullptr;
    QLineEdit* TxtM2Multi = nullptr;
    QComboBox* M2MoveSteps = nullptr;
    QComboBox* M3_Signal = nullptr;
    QLineEdit* FeedMSteps = nullptr;
    QLineEdit* TxtStepMulti = nullptr;
    QLineEdit* TxtOffMulti = nullptr;
    QComboBox* M3MoveSteps = nullptr;
    QLineEdit* TxtM2MoveBack = nullptr;
    QLineEdit* TxtM2MoveFor = nullptr;
    QLineEdit* TxtSv1 = nullptr;
    QLineEdit* TxtSv2 = nullptr;
    QComboBox* CmbConect1 = nullptr;
    QComboBox* CmbConect2 = nullptr;
    QCheckBox* CHKSDiamond = nullptr;

    // Advance.
    QComboBox* PhotoNum = nullptr;
    QLineEdit* PhotoTTime = nullptr;
    QLineEdit* TxtLastRecord = nullptr;
    QLineEdit* TxtSaveMDB = nullptr;
    QPushButton* BtnSaveMDB = nullptr;
    QLineEdit* TxtRcRec = nullptr;
    QLineEdit* TxtRecentRpt = nullptr;
    QLineEdit* TxtRptZoom = nullptr;
    QLineEdit* TxtCycle = nullptr;
    QPushButton* BtnCycle = nullptr;
    QPushButton* BtnDCys = nullptr;
    QPushButton* BtnNewCycle = nullptr;
    QCheckBox* CHKM3MoveEnbDis = nullptr;
    QCheckBox* CHKM2MoveEnbDis = nullptr;
    QCheckBox* CHKM1MoveEnbDis = nullptr;
    QCheckBox* CHKM2Stop = nullptr;
    QCheckBox* CHKShowAuto = nullptr;
    QCheckBox* CHKShowCut = nullptr;
    QCheckBox* CHKShowZoet = nullptr;
    QRadioButton* ChkAlwaysAsk = nullptr;
    QRadioButton* ChkAlwaysReset = nullptr;
    QCheckBox* CHKCutPhotoSc = nullptr;
    QCheckBox* CHKZoetPhotoSc = nullptr;
    QScrollBar* DutyTime = nullptr;
    QLineEdit* DutyTimeVal = nullptr;
    QScrollBar* DutyCycle = nullptr;
    QLineEdit* ScDuty1 = nullptr;
    QLineEdit* ScDuty2 = nullptr;
    QScrollBar* ScFeedUp = nullptr;
    QLineEdit* TxtFeedUp = nullptr;
    QScrollBar* ScFeedDown = nullptr;
    QLineEdit* TxtFeedDown = nullptr;
    QLineEdit* TxtAutoLift = nullptr;
    QLineEdit* TxtCutLift = nullptr;
    QLineEdit* TxtZoetLift = nullptr;
    QLineEdit* TxtMaxOffTime = nullptr;
    QLineEdit* TxtMaxZoetTime = nullptr;

    // Menu "&File".
    QAction* MnuSave = nullptr;
    QAction* MnuBackup = nullptr;
    QAction* MnuLoadDefault = nullptr;
    QAction* MnuExit = nullptr;

    // Handlers.
    void MnuSave_Click();
    void MnuBackup_Click();
    void MnuLoadDefault_Click();
    void MnuExit_Click();
    void TabStrip1_Click(int tab);
    void CHKShowAuto_Click();
    void CHKShowCut_Click();
    void CHKShowZoet_Click();
    void CmbLibrary_Click();
    void TxtLaboratory_Click();
    void TxtCycle_Change();
    void TxtMaxOffTime_Change();
    void TxtMaxZoetTime_Change();
    void ScFeedUp_Change();
    void DutyCycle_Change();
    void DutyTime_Change();
    // Accepts a numeric feed-step text; otherwise tells the operator and keeps the focus.
    bool FeedMSteps_Check();
    void PhotoTTime_Change();
    void BtnDCys_Click();
    // The file picker: 1 bruting cycle file, 3 class definition database, 4 records database.
    void PickSettingsFile(int kind);
    // What the picker does with a chosen path.
    void UsePickedSettingsFile(int kind, const QString& path);
    // Opens a class definition database and fills "Laboratory" from its LABTable.
    void SetClassMDB(const QString& path);
    // Opens a records database and shows its last record number.
    void SetSaveMDB(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildMenu();
    void BuildOutsideFrames(QVBoxLayout* outside, QWidget* central);
    void BuildTabs(QVBoxLayout* tabs, QWidget* central);
    void BuildGeneralPage();
    void BuildAdvancePage();
    void LoadWindow();
    void ConnectHandlers();
    // Opens a picked database read-only and runs one fixed query; a file without the query's
    // table or column is reported as not that kind of file. True when take had the rows.
    bool QueryEditorDatabase(const QString& path, const QString& query, const QString& notThatFile,
                             const std::function<void(QSqlQuery&)>& take);

    Station& st_;
    QString lastPhotoTime_ = "20";
    bool adjustingPhotoTime_ = false;
};
