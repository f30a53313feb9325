/*
 * Declares a window that holds no fitting data of its own: apart from the control pointers it has
 * only a reference to the Station and one flag. The pointers start as null, are filled by Build
 * and wired by Connect, both run once from the constructor, and after that Qt's parent objects own
 * the controls. They are public, so other code can reach a control directly, but a value set that
 * way lasts only until ShowFields next copies the fields over it.
 */
#pragma once
// The fitting window: the never-shown view of the fitting workspace. Its controls show the
// workspace's fields and write them back from the operator's edits; its buttons and menus run
// the workspace's commands.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <array>

class Station;

class frmShapeFitter : public QMainWindow {
    Q_OBJECT
public:
    // Keeps a reference to the Station, which must therefore outlive the window, and loads the
    // fitting workspace into it.
    explicit frmShapeFitter(Station& st);

    // Shows the workspace's fields in the controls.
    void ShowFields();

    // Shape parameters.
    QGroupBox* fraShapeParms = nullptr;
    // Its row numbers follow ShapeTypeLines, and each item carries the type's code as its data.
    QComboBox* cboShapeType = nullptr;
    QLineEdit *txtTopAngle = nullptr, *txtBottomAngle = nullptr, *txtGirdle = nullptr, *txtCrownHt = nullptr,
              *txtTaper = nullptr, *txtAspectRatio = nullptr, *txtcorner = nullptr, *txtnnn1 = nullptr,
              *txtRadius = nullptr;
    QPushButton* cmdCrtShape = nullptr;
    QLabel *lblSFObjWeight = nullptr, *lblSFShpWt = nullptr, *lblSFYield = nullptr, *lblSFDiam = nullptr;
    // Fitting and results.
    QGroupBox* fraFitting = nullptr;
    QPushButton *cmdQuickFit = nullptr, *cmdFindBest = nullptr, *cmdAdjShift = nullptr,
                *cmdShapeSave = nullptr, *cmdRstCfg = nullptr, *cmdDelResult = nullptr,
                *cmdCancelFit = nullptr;
    QListWidget* lstResults = nullptr;
    // Position shape.
    QGroupBox* fraPosShape = nullptr;
    // Indexed by preset number, the same numbering as views below.
    std::array<QRadioButton*, 7> OPTPRESET{};
    QSpinBox *scrViewRotX = nullptr, *scrViewRotY = nullptr, *scrViewRotZ = nullptr, *scrY = nullptr;
    QSpinBox *scrShapeRotX = nullptr, *scrShapeRotY = nullptr, *scrShapeRotZ = nullptr;
    // A text box despite its prefix; its content is kept as text.
    QLineEdit* scrEnlarge = nullptr;
    QPushButton *cmdJogFit = nullptr, *cmdPosFit = nullptr, *cmdPosReset = nullptr,
                *cmdPosResetShift = nullptr;
    // Mirrors chkFitWhilePos; a click on either sets both.
    QCheckBox* chkPosFWP = nullptr;
    // Settings.
    QGroupBox* fraSettings = nullptr;
    QLineEdit* txtDensity = nullptr;
    QScrollBar *scrResolution = nullptr, *scrPlaneHt = nullptr, *scrLightBGCutoff = nullptr,
               *scrDarkBGCutoff = nullptr;
    QPushButton* cmdSettingsOK = nullptr;
    // Fitting options.
    QGroupBox* fraFitSettings = nullptr;
    QCheckBox *chkFitCourseRot = nullptr, *chkFitFineRot = nullptr, *chkFitFindInit = nullptr,
              *chkFinalJog = nullptr, *chkFitWhilePos = nullptr;
    // Index 0 is X, 1 is Y and 2 is Z.
    std::array<QCheckBox*, 3> chkLockShift{}, chkLockRot{};
    // Index 0 is the binary search and 1 the full fit; both may be off.
    std::array<QRadioButton*, 2> optFitOption{};
    QPushButton* cmdFitOptions = nullptr;
    // Object properties, rough creation.
    QGroupBox *fraObjProps = nullptr, *fraCreateRough = nullptr;
    QLineEdit *txtObjDesc = nullptr, *txtObjComments = nullptr;
    QLabel *lblWeight = nullptr, *lblLoadedFrom = nullptr;
    QPushButton* cmdCreateGo = nullptr;
    // The display and the window's own controls.
    QLabel* picDisplay = nullptr;
    QPushButton *convertto = nullptr, *cmdTestFit = nullptr, *cmdTestPlane = nullptr;
    QCheckBox* Check1 = nullptr;
    QSpinBox* scrPlaneNo = nullptr;
    QLabel *Label52 = nullptr, *lblText = nullptr;
    QLabel *StatusPanel = nullptr, *YieldPanel = nullptr, *RoughPanel = nullptr, *ShapePanel = nullptr;
    // Menus.
    QAction* mnuOpen = nullptr;
    // A fixed number of slots, matched by position to the workspace's recent list.
    std::array<QAction*, 5> mnuRecent{};
    QAction *mnuExit = nullptr, *hidere = nullptr, *mnusetbase = nullptr, *mnuSettings = nullptr,
            *mnuFitSettings = nullptr;
    std::array<QAction*, 7> views{};

protected:
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Build();
    void Connect();
    // Called from both event handlers, so moving and resizing store the place in the same way.
    void KeepPlace();
    void OptionsFromBoxes();
    Station& st_;
    // True only while ShowFields fills the controls. Handlers for signals that also come from
    // code, such as valueChanged, must test it and return.
    bool showing_ = false;
};
