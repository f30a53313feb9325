/*
 * Builds the fitting window and keeps its controls and the workspace's fields in step in both
 * directions. The constructor loads the workspace, creates the controls, wires their signals and
 * then fills them, and each step relies on what the one before it made. An edit or button press
 * writes a field or calls a workspace function, and many handlers then run ShowFields to copy the
 * fields back into the controls. The showing_ flag is set during that copy, so the change signals
 * it causes are not taken for edits by the operator. Moves and resizes store the window's geometry
 * in the workspace, where the constructor reads its starting place.
 */
#include "mapping3d/frm_shape_fitter.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/station.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"

namespace {

// Hands the same pointer back, so a control can be created, named and stored in one expression.
// QObject::findChild searches by this object name, so a changed name changes how the control is
// looked up.
template <class W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Like the helpers below, this makes a control without a parent. Build must put it into a layout,
// which gives it the parent that later deletes it.
QLineEdit* Box(const QString& name) { return Named(new QLineEdit, name); }
QPushButton* Button(const QString& name, const QString& caption) {
    return Named(new QPushButton(caption), name);
}
// A new QSpinBox accepts 0 to 99 and clamps anything else, so the range is set here before a value
// can arrive.
QSpinBox* Spin(const QString& name, int lo, int hi) {
    auto* s = Named(new QSpinBox, name);
    s->setRange(lo, hi);
    return s;
}
QScrollBar* Slider(const QString& name, int lo, int hi) {
    auto* s = Named(new QScrollBar(Qt::Horizontal), name);
    s->setRange(lo, hi);
    return s;
}

// A label that runs `clicked` when pressed.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A plain callback instead of a Qt signal, so the class needs no Q_OBJECT macro and can stay
    // local to this file. It may be empty, which the handler tests before calling it.
    std::function<void()> clicked;

protected:
    // Reacts to the press, not the release. The base handler is not called, so the event stays
    // accepted and does not travel on to the parent widget.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && clicked) clicked();
    }
};

}  // namespace

frmShapeFitter::frmShapeFitter(Station& st) : st_(st) {
    setObjectName("frmShapeFitter");
    setWindowTitle("Fitting - ORVIK");
    // Must come first: the later steps read st.mapping3d.Fitting, and the constructor dereferences
    // it below.
    LoadFittingWorkspace(st);
    Build();
    // Wired before the first ShowFields, so that first fill already emits into live handlers;
    // showing_ is what keeps them quiet.
    Connect();
    ShowFields();
    // Taken as a copy because a move event makes KeepPlace overwrite the stored rectangle, which
    // could otherwise change between the move and the resize.
    const QRect place = st.mapping3d.Fitting->F.Place;
    // A null QRect has zero width and zero height, which here means no place is stored, and the
    // window system picks the position. With 800 by 600 stored at (100, 50), the window moves to
    // (100, 50) and takes that size only when LockSize is on.
    if (!place.isNull()) {
        move(place.topLeft());
        if (st.mapping3d.Fitting->F.LockSize && place.width() > 0 && place.height() > 0) resize(place.size());
    }
}

// Creates every control once and hands it to a layout; the values come later from ShowFields.
// Connect uses these pointers without testing them, so a control that is wired there has to be
// created here.
void frmShapeFitter::Build() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    setCentralWidget(central);

    fraShapeParms = Named(new QGroupBox("Shape Parameters"), "fraShapeParms");
    auto* shape = new QFormLayout(fraShapeParms);
    cboShapeType = Named(new QComboBox, "cboShapeType");
    // The order of ShapeTypeLines sets the row numbers. ShapeTypeClick receives such a row and
    // ShowFields selects by ShapeTypeRow, so lines must not be filtered or sorted on the way in.
    for (const ShapeTypeLine& l : ShapeTypeLines) cboShapeType->addItem(l.Text, l.Code);
    shape->addRow("Ty&pe", cboShapeType);
    txtTopAngle = Box("txtTopAngle");
    txtBottomAngle = Box("txtBottomAngle");
    txtGirdle = Box("txtGirdle");
    txtCrownHt = Box("txtCrownHt");
    txtTaper = Box("txtTaper");
    txtAspectRatio = Box("txtAspectRatio");
    txtcorner = Box("txtcorner");
    txtnnn1 = Box("txtnnn1");
    txtRadius = Box("txtRadius");
    shape->addRow("&Top ", txtTopAngle);
    shape->addRow("&Bot", txtBottomAngle);
    shape->addRow("&Grd", txtGirdle);
    shape->addRow("&Hgt", txtCrownHt);
    shape->addRow("&Tilt", txtTaper);
    shape->addRow("&L/W Ratio", txtAspectRatio);
    shape->addRow("", txtcorner);
    shape->addRow("", txtnnn1);
    shape->addRow("", txtRadius);
    cmdCrtShape = Button("cmdCrtShape", "Create Shape");
    // Given a widget without a label, addRow lets it span both columns.
    shape->addRow(cmdCrtShape);
    lblSFObjWeight = Named(new QLabel, "lblSFObjWeight");
    lblSFShpWt = Named(new QLabel, "lblSFShpWt");
    lblSFYield = Named(new QLabel, "lblSFYield");
    lblSFDiam = Named(new QLabel, "lblSFDiam");
    shape->addRow("Row-Wt", lblSFObjWeight);
    shape->addRow("Cal-Wgt", lblSFShpWt);
    shape->addRow("Yield:", lblSFYield);
    shape->addRow("Dia", lblSFDiam);
    grid->addWidget(fraShapeParms, 0, 0, 2, 1);

    fraFitting = Named(new QGroupBox("Fitting && Results"), "fraFitting");
    auto* fit = new QVBoxLayout(fraFitting);
    cmdQuickFit = Button("cmdQuickFit", "Quick Fit- \"&J\"");
    cmdFindBest = Button("cmdFindBest", "Full-Fit ");
    cmdAdjShift = Button("cmdAdjShift", "Check for Fit");
    cmdShapeSave = Button("cmdShapeSave", "Save");
    cmdRstCfg = Button("cmdRstCfg", "Restore");
    cmdDelResult = Button("cmdDelResult", "Delete");
    cmdCancelFit = Button("cmdCancelFit", "Cancel Fit");
    for (QPushButton* b :
         {cmdQuickFit, cmdFindBest, cmdAdjShift, cmdShapeSave, cmdRstCfg, cmdDelResult, cmdCancelFit})
        fit->addWidget(b);
    lstResults = Named(new QListWidget, "lstResults");
    fit->addWidget(lstResults);
    grid->addWidget(fraFitting, 0, 1);

    fraPosShape = Named(new QGroupBox("Position Shape"), "fraPosShape");
    auto* pos = new QGridLayout(fraPosShape);
    const char* presets[7] = {"Top", "Front", "Bottom", "Side", "User", "30 degrees", "Option1"};
    // The index is the preset number passed to optPreset_Click and compared with the Preset field,
    // so the captions must keep their order. Button 3, for example, is "Side" and is named
    // OPTPRESET(3).
    for (int i = 0; i < 7; ++i) {
        OPTPRESET[i] = Named(new QRadioButton(presets[i]), QString("OPTPRESET(%1)").arg(i));
        pos->addWidget(OPTPRESET[i], i, 0);
    }
    scrViewRotX = Spin("scrViewRotX", -180, 180);
    scrViewRotY = Spin("scrViewRotY", -180, 180);
    scrViewRotZ = Spin("scrViewRotZ", -180, 180);
    // Only a starting range: ShowFields replaces it with the limits held in the workspace.
    scrY = Spin("scrY", -150, 150);
    scrShapeRotX = Spin("scrShapeRotX", -32768, 32767);
    scrShapeRotY = Spin("scrShapeRotY", -32768, 32767);
    scrShapeRotZ = Spin("scrShapeRotZ", -32768, 32767);
    scrEnlarge = Box("scrEnlarge");
    // Counts rows for columns 1 and 2. The eight captioned fields take rows 0 to 7 and the five
    // widgets after them rows 8 to 12, beside the presets in column 0.
    int row = 0;
    for (auto [w, caption] :
         std::initializer_list<std::pair<QWidget*, const char*>>{{scrViewRotX, "X Rotation"},
                                                                 {scrViewRotY, "Y Rotation"},
                                                                 {scrViewRotZ, "Z Rotation"},
                                                                 {scrY, ""},
                                                                 {scrShapeRotX, "Rotation"},
                                                                 {scrShapeRotY, ""},
                                                                 {scrShapeRotZ, ""},
                                                                 {scrEnlarge, "Siz&e:"}}) {
        pos->addWidget(new QLabel(caption), row, 1);
        // The row advances only here, after the label has been placed, so caption and field share
        // a row.
        pos->addWidget(w, row++, 2);
    }
    cmdJogFit = Button("cmdJogFit", "Jog Fit");
    cmdPosFit = Button("cmdPosFit", "Full Fit");
    cmdPosReset = Button("cmdPosReset", "Reset Rot.");
    cmdPosResetShift = Button("cmdPosResetShift", "Reset Shift");
    chkPosFWP = Named(new QCheckBox("Fit while Positioning"), "chkPosFWP");
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdJogFit, cmdPosFit, cmdPosReset, cmdPosResetShift, chkPosFWP})
        pos->addWidget(w, row++, 2);
    grid->addWidget(fraPosShape, 1, 1);

    fraSettings = Named(new QGroupBox("Settings"), "fraSettings");
    auto* set = new QFormLayout(fraSettings);
    txtDensity = Box("txtDensity");
    set->addRow("Density", txtDensity);
    scrResolution = Slider("scrResolution", 1, 20);
    scrPlaneHt = Slider("scrPlaneHt", 1, 50);
    scrLightBGCutoff = Slider("scrLightBGCutoff", 0, 255);
    scrDarkBGCutoff = Slider("scrDarkBGCutoff", 0, 255);
    set->addRow("Resolution", scrResolution);
    set->addRow("Plane Height", scrPlaneHt);
    set->addRow("Light Background", scrLightBGCutoff);
    set->addRow("Dark Background", scrDarkBGCutoff);
    cmdSettingsOK = Button("cmdSettingsOK", "OK");
    set->addRow(cmdSettingsOK);
    grid->addWidget(fraSettings, 2, 0);

    fraFitSettings = Named(new QGroupBox("Fitting Options"), "fraFitSettings");
    auto* opt = new QGridLayout(fraFitSettings);
    chkFitCourseRot = Named(new QCheckBox("Course Rotation"), "chkFitCourseRot");
    chkFitFineRot = Named(new QCheckBox("Fine Rotation"), "chkFitFineRot");
    chkFitFindInit = Named(new QCheckBox("Find Initial Position"), "chkFitFindInit");
    chkFinalJog = Named(new QCheckBox("Final Shift Adjustment"), "chkFinalJog");
    chkFitWhilePos = Named(new QCheckBox("Fit While Positioning"), "chkFitWhilePos");
    // Starts again for the options grid: the five check boxes fill rows 0 to 4, the shift locks go
    // in row 5, the rotation locks in row 6, the two radio buttons in row 7 and the OK button in
    // row 8.
    row = 0;
    for (QCheckBox* b : {chkFitCourseRot, chkFitFineRot, chkFitFindInit, chkFinalJog, chkFitWhilePos})
        opt->addWidget(b, row++, 0, 1, 4);
    const char* axes[3] = {"X", "Y", "Z"};
    opt->addWidget(new QLabel("Shift:"), row, 0);
    opt->addWidget(new QLabel("Rotation:"), row + 1, 0);
    // Column 0 holds the captions, so axis a goes into column a + 1. The object names end in the
    // axis letter, as in chkLockShiftX.
    for (int a = 0; a < 3; ++a) {
        chkLockShift[a] = Named(new QCheckBox(axes[a]), QString("chkLockShift") + axes[a]);
        chkLockRot[a] = Named(new QCheckBox(axes[a]), QString("chkLockRot") + axes[a]);
        opt->addWidget(chkLockShift[a], row, a + 1);
        opt->addWidget(chkLockRot[a], row + 1, a + 1);
    }
    // The loop used row and row + 1 without advancing, so both are skipped here.
    row += 2;
    optFitOption[0] = Named(new QRadioButton("Binary Search"), "optFitOption(0)");
    optFitOption[1] = Named(new QRadioButton("Full Fit"), "optFitOption(1)");
    opt->addWidget(optFitOption[0], row, 0, 1, 2);
    opt->addWidget(optFitOption[1], row++, 2, 1, 2);
    cmdFitOptions = Button("cmdFitOptions", "OK");
    opt->addWidget(cmdFitOptions, row, 0);
    grid->addWidget(fraFitSettings, 2, 1);

    fraObjProps = Named(new QGroupBox("Object Properties"), "fraObjProps");
    auto* obj = new QFormLayout(fraObjProps);
    txtObjDesc = Box("txtObjDesc");
    txtObjComments = Box("txtObjComments");
    lblWeight = Named(new QLabel, "lblWeight");
    lblLoadedFrom = Named(new QLabel("-"), "lblLoadedFrom");
    obj->addRow("Description:", txtObjDesc);
    obj->addRow("Comments:", txtObjComments);
    obj->addRow("Loaded From:", lblLoadedFrom);
    obj->addRow("Weight:", lblWeight);
    grid->addWidget(fraObjProps, 3, 0);

    fraCreateRough = Named(new QGroupBox("3D Object Creation"), "fraCreateRough");
    auto* create = new QVBoxLayout(fraCreateRough);
    create->addWidget(new QLabel("Drag the red line to the required base position. Click Go when ready."));
    cmdCreateGo = Button("cmdCreateGo", "OK");
    create->addWidget(cmdCreateGo);
    grid->addWidget(fraCreateRough, 3, 1);

    picDisplay = Named(new QLabel, "picDisplay");
    // The fixed size keeps the layout steady whatever pixmap is set later, and while there is
    // none.
    picDisplay->setFixedSize(FittingDisplayWidth, FittingDisplayHeight);
    grid->addWidget(picDisplay, 0, 2, 3, 1);
    auto* own = new QHBoxLayout;
    convertto = Button("convertto", "Shape Ref");
    cmdTestFit = Button("cmdTestFit", "Test Fit");
    cmdTestPlane = Button("cmdTestPlane", "Test Plane");
    Check1 = Named(new QCheckBox("Debug"), "Check1");
    scrPlaneNo = Spin("scrPlaneNo", 1, 32767);
    auto* label52 = new ClickLabel("Label52");
    // Captures this and reads st_ at the time of the press, so the label needs no Station of its
    // own.
    label52->clicked = [this] { Label52_Click(st_); };
    Label52 = Named(static_cast<QLabel*>(label52), "Label52");
    lblText = Named(new QLabel, "lblText");
    for (QWidget* w : std::initializer_list<QWidget*>{convertto, cmdTestFit, cmdTestPlane, Check1, scrPlaneNo,
                                                      Label52, lblText})
        own->addWidget(w);
    grid->addLayout(own, 3, 2);

    StatusPanel = Named(new QLabel("Status"), "STATUS");
    YieldPanel = Named(new QLabel, "YIELD");
    RoughPanel = Named(new QLabel, "ROUGH");
    ShapePanel = Named(new QLabel, "SHAPE");
    // The list order is the order from left to right in the status bar, and differs from the order
    // of creation above.
    for (QLabel* l : {RoughPanel, ShapePanel, YieldPanel, StatusPanel}) statusBar()->addWidget(l);
    statusBar()->setObjectName("StatusBar1");

    QMenu* file = menuBar()->addMenu("&File");
    mnuOpen = file->addAction("&Open");
    mnuOpen->setObjectName("MnuOpen");
    // The five entries start as bare numbers, "1." to "5."; ShowFields adds the text for those
    // that have a recent item. The index is what mnuRecent_Click receives.
    for (int i = 0; i < 5; ++i) {
        mnuRecent[i] = file->addAction(QString::number(i + 1) + ".");
        mnuRecent[i]->setObjectName(QString("mnuRecent(%1)").arg(i));
    }
    mnuExit = file->addAction("E&xit");
    QMenu* settings = menuBar()->addMenu("&Settings");
    hidere = settings->addAction("Hide &Results");
    hidere->setObjectName("hidere");
    mnusetbase = settings->addAction("&Lock Size");
    mnusetbase->setObjectName("mnusetbase");
    mnusetbase->setCheckable(true);
    mnuSettings = settings->addAction("&Image Settings");
    mnuSettings->setObjectName("mnuSettings");
    mnuFitSettings = settings->addAction("&Fittiing Settings");
    mnuFitSettings->setObjectName("mnuFitSettings");
    QMenu* viewMenu = menuBar()->addMenu("&Views");
    const char* viewCaptions[7] = {"&Top-View",          "&Front-View",       "&Bottom-View", "&Side-View",
                                   "&Tilted Front View", "&Tilted Side View", "&Reset-View"};
    // These entries share their numbering with the preset buttons: views[4] and OPTPRESET[4] both
    // end in optPreset_Click with 4, though their captions differ.
    for (int i = 0; i < 7; ++i) {
        views[i] = viewMenu->addAction(viewCaptions[i]);
        views[i]->setObjectName(QString("views(%1)").arg(i));
    }
    menuBar()->addMenu("&Grab");
    menuBar()->addMenu("&Detect Dege");
}

void frmShapeFitter::Connect() {
    // The lambdas below that capture st by reference refer to the Station itself, not to this
    // local name, so they stay valid after Connect returns for as long as the Station lives.
    Station& st = st_;
    // Ties a button to a workspace command. The command runs first and ShowFields after it, so the
    // controls show what the command left in the fields. The function pointer is captured by
    // value, since run is gone once this lambda returns.
    auto click = [this](QPushButton* b, void (*run)(Station&)) {
        connect(b, &QPushButton::clicked, this, [this, run] {
            run(st_);
            ShowFields();
        });
    };
    click(convertto, convertto_Click);
    click(cmdCrtShape, cmdCrtShape_Click);
    click(cmdQuickFit, cmdQuickFit_Click);
    click(cmdFindBest, cmdFindBest_Click);
    // The same command as cmdFindBest, offered a second time in the position group.
    click(cmdPosFit, cmdFindBest_Click);
    click(cmdAdjShift, cmdAdjShift_Click);
    click(cmdJogFit, cmdJogFit_Click);
    click(cmdTestFit, cmdTestFit_Click);
    click(cmdTestPlane, cmdTestPlane_Click);
    click(cmdShapeSave, cmdShapeSave_Click);
    click(cmdRstCfg, cmdRstCfg_Click);
    click(cmdDelResult, cmdDelResult_Click);
    click(cmdPosReset, cmdPosReset_Click);
    click(cmdPosResetShift, cmdPosResetShift_Click);
    click(cmdCancelFit, CancelFitClick);
    connect(cmdCreateGo, &QPushButton::clicked, this, [this] {
        // Cleared before InitCreate so that the call does not start with an abort left over from
        // earlier.
        st_.core.AbortFlag = 0;
        InitCreate(st_);
        ShowFields();
    });
    connect(cmdSettingsOK, &QPushButton::clicked, this, [this] {
        // Only the visibility flag changes here, and ShowFields then hides the group. The values
        // were already stored while the operator edited them, so there is nothing to collect on
        // OK.
        st_.mapping3d.Fitting->F.SettingsFrame = false;
        ShowFields();
    });
    connect(cmdFitOptions, &QPushButton::clicked, this, [this] {
        st_.mapping3d.Fitting->F.FitSettingsFrame = false;
        ShowFields();
    });
    // The activated signal comes only from a choice by the operator, so the setCurrentIndex in
    // ShowFields does not lead back here.
    connect(cboShapeType, &QComboBox::activated, this, [this](int row) { ShapeTypeClick(st_, row); });
    // Text boxes: what the operator typed goes into the fields.
    auto edit = [this](QLineEdit* box, QString FittingFields::*field) {
        connect(box, &QLineEdit::textEdited, this,
                [this, box, field] { st_.mapping3d.Fitting->F.*field = box->text(); });
    };
    edit(txtTopAngle, &FittingFields::TopAngle);
    edit(txtBottomAngle, &FittingFields::BottomAngle);
    edit(txtGirdle, &FittingFields::Girdle);
    edit(txtCrownHt, &FittingFields::CrownHt);
    edit(txtTaper, &FittingFields::Taper);
    edit(txtAspectRatio, &FittingFields::AspectRatio);
    edit(txtcorner, &FittingFields::Corner);
    edit(txtnnn1, &FittingFields::nnn1);
    edit(txtRadius, &FittingFields::Radius);
    edit(scrEnlarge, &FittingFields::Enlarge);
    edit(txtDensity, &FittingFields::Density);
    // Comes on Return or when the box loses focus, by which time the textEdited handler has
    // already put the text into the field.
    connect(txtRadius, &QLineEdit::editingFinished, this, [this] { txtRadius_Validate(st_); });
    connect(txtDensity, &QLineEdit::editingFinished, this, [this] { txtDensity_Validate(st_, false); });
    // Description and comments are not stored on each keystroke; until editing ends, the typed
    // words exist only in the box.
    connect(txtObjDesc, &QLineEdit::editingFinished, this,
            [this] { SetObjectDescription(st_, txtObjDesc->text()); });
    connect(txtObjComments, &QLineEdit::editingFinished, this,
            [this] { SetObjectComments(st_, txtObjComments->text()); });
    // View and shape rotations, plane fields.
    auto spin = [this](QSpinBox* box, std::function<void(int)> run) {
        connect(box, &QSpinBox::valueChanged, this, [this, run](int v) {
            // QSpinBox also emits valueChanged for setValue and setRange. Without this test the
            // refresh would run the action again and call ShowFields from within itself.
            if (showing_) return;
            run(v);
            ShowFields();
        });
    };
    for (int a = 0; a < 3; ++a) {
        // The temporary array picks the box for axis a: 0 is X, 1 is Y, 2 is Z. The lambda copies
        // a, because the loop variable is gone when the signal arrives.
        spin(std::array{scrViewRotX, scrViewRotY, scrViewRotZ}[a], [&st, a](int v) {
            SetViewRotation(st, a, v);
            Draw_Shape(st);
        });
        spin(std::array{scrShapeRotX, scrShapeRotY, scrShapeRotZ}[a],
             [&st, a](int v) { SetShapeRotation(st, a, v); });
    }
    spin(scrY, [&st](int v) { SetPlaneField(st, v); });
    spin(scrPlaneNo, [&st](int v) { SetPlaneNumber(st, v); });
    for (int i = 0; i < 7; ++i) {
        connect(OPTPRESET[i], &QRadioButton::clicked, this, [this, i] {
            optPreset_Click(st_, i);
            ShowFields();
        });
        connect(views[i], &QAction::triggered, this, [this, i] {
            optPreset_Click(st_, i);
            ShowFields();
        });
    }
    // Stores the bar's value and does nothing more. Bars clamp to their range, and showing_ stops
    // a clamped value from being written back: a Resolution of 25 is shown as 20, but the field
    // keeps 25 until the bar is moved.
    auto slider = [this](QScrollBar* s, int FittingFields::*field) {
        connect(s, &QScrollBar::valueChanged, this, [this, field](int v) {
            if (!showing_) st_.mapping3d.Fitting->F.*field = v;
        });
    };
    slider(scrResolution, &FittingFields::Resolution);
    slider(scrPlaneHt, &FittingFields::PlaneHt);
    slider(scrLightBGCutoff, &FittingFields::LightBGCutoff);
    slider(scrDarkBGCutoff, &FittingFields::DarkBGCutoff);
    // Fitting options.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             chkFitCourseRot, chkFitFineRot, chkFitFindInit, chkFinalJog, chkLockShift[0], chkLockShift[1],
             chkLockShift[2], chkLockRot[0], chkLockRot[1], chkLockRot[2], optFitOption[0], optFitOption[1]})
        connect(b, &QAbstractButton::clicked, this, [this] { OptionsFromBoxes(); });
    connect(chkFitWhilePos, &QCheckBox::clicked, this, [this](bool on) {
        // setChecked does not emit clicked, so the twin boxes can set each other without looping.
        chkPosFWP->setChecked(on);
        OptionsFromBoxes();
    });
    connect(chkPosFWP, &QCheckBox::clicked, this, [this](bool on) {
        // Has to come before OptionsFromBoxes, which reads chkFitWhilePos and not chkPosFWP; in
        // the other order the old state would be stored.
        chkFitWhilePos->setChecked(on);
        OptionsFromBoxes();
    });
    connect(Check1, &QCheckBox::clicked, this, [this](bool on) { st_.mapping3d.Fitting->F.Debug = on; });
    // Results list of the window (never filled): its click enables Restore and Delete.
    connect(lstResults, &QListWidget::itemClicked, this, [this] { FitResultListClick(st_); });
    connect(lstResults, &QListWidget::itemDoubleClicked, this, [this] { cmdRstCfg_Click(st_); });
    // Menus.
    connect(mnuOpen, &QAction::triggered, this, [this] {
        MnuOpen_Click(st_);
        ShowFields();
    });
    for (int i = 0; i < 5; ++i)
        connect(mnuRecent[i], &QAction::triggered, this, [this, i] {
            mnuRecent_Click(st_, i);
            ShowFields();
        });
    connect(mnuExit, &QAction::triggered, this, [this] { UnloadFittingWorkspace(st_); });
    connect(hidere, &QAction::triggered, this, [this] {
        HideResultsToggle(st_);
        ShowFields();
    });
    // The action is checkable, so on is its state after the toggle. ShowFields may call setChecked
    // on it without coming here, as that does not emit triggered.
    connect(mnusetbase, &QAction::triggered, this,
            [this](bool on) { st_.mapping3d.Fitting->F.LockSize = on; });
    connect(mnuSettings, &QAction::triggered, this, [this] {
        ShowPanels(st_, 256);
        ShowFields();
    });
}

// Rebuilds the whole option set from the boxes on each click, not just the one that changed. An
// option added to FittingOptions must be read here as well, or each click would pass on its
// default value.
void frmShapeFitter::OptionsFromBoxes() {
    if (showing_) return;
    FittingOptions o;
    o.CourseRot = chkFitCourseRot->isChecked();
    o.FineRot = chkFitFineRot->isChecked();
    o.FindInit = chkFitFindInit->isChecked();
    o.FinalJog = chkFinalJog->isChecked();
    o.FitWhilePos = chkFitWhilePos->isChecked();
    for (int a = 0; a < 3; ++a) {
        o.LockShift[a] = chkLockShift[a]->isChecked();
        o.LockRot[a] = chkLockRot[a]->isChecked();
    }
    // Turns the two radio buttons into one number: 0 for Binary Search, 1 for Full Fit, and -1
    // when neither is on, a state ShowFields can display.
    o.FitOption = optFitOption[0]->isChecked() ? 0 : optFitOption[1]->isChecked() ? 1 : -1;
    SetFitOptions(st_, o);
}

// Copies everything from the fields to the controls, whichever field changed. Setting a control to
// the value it already has emits no change signal, so repeated calls are cheap and may follow any
// command.
void frmShapeFitter::ShowFields() {
    // Leaves before showing_ is set. A return added further down would have to clear the flag
    // first, or later edits in the spin boxes and bars would be ignored.
    if (!st_.mapping3d.Fitting) return;
    const FittingWorkspace& ws = *st_.mapping3d.Fitting;
    const FittingFields& f = ws.F;
    showing_ = true;
    cboShapeType->setCurrentIndex(f.ShapeTypeRow);
    auto text = [](QLineEdit* box, const QString& t) {
        // Setting the text moves the cursor to the end and drops the undo history, so a box that
        // already shows the right text is left alone while the operator types.
        if (box->text() != t) box->setText(t);
    };
    text(txtTopAngle, f.TopAngle);
    text(txtBottomAngle, f.BottomAngle);
    text(txtGirdle, f.Girdle);
    text(txtCrownHt, f.CrownHt);
    text(txtTaper, f.Taper);
    text(txtAspectRatio, f.AspectRatio);
    text(txtcorner, f.Corner);
    text(txtnnn1, f.nnn1);
    text(txtRadius, f.Radius);
    text(scrEnlarge, f.Enlarge);
    text(txtDensity, f.Density);
    text(txtObjDesc, f.ObjDesc);
    text(txtObjComments, f.ObjComments);
    txtTaper->setEnabled(f.TaperEnabled);
    txtAspectRatio->setEnabled(f.AspectRatioEnabled);
    lblSFObjWeight->setText(f.ObjWeight);
    lblSFShpWt->setText(f.ShapeWeight);
    lblSFYield->setText(f.Yield);
    lblSFDiam->setText(f.Diameter);
    lblWeight->setText(f.Weight);
    lblText->setText(f.PlaneText);
    StatusPanel->setText(f.Status.isEmpty() ? QStringLiteral("Status") : f.Status);
    YieldPanel->setText(f.YieldPanel);
    RoughPanel->setText(f.RoughOk ? "Object loaded" : "No object loaded");
    ShapePanel->setText(f.ShapeOk ? "Shape Loaded" : "");
    scrViewRotX->setValue(f.ViewRotX);
    scrViewRotY->setValue(f.ViewRotY);
    scrViewRotZ->setValue(f.ViewRotZ);
    // The two limits may come in either order. With PlaneYMin 50 and PlaneYMax -50 the range
    // becomes -50 to 50, whereas a direct setRange(50, -50) would leave only the value 50.
    scrY->setRange(std::min(f.PlaneYMin, f.PlaneYMax), std::max(f.PlaneYMin, f.PlaneYMax));
    // Set after the range, since the box would clamp a value that lies outside its old limits.
    scrY->setValue(f.PlaneY);
    scrPlaneNo->setValue(f.PlaneNo);
    scrShapeRotX->setValue(f.ShapeRotX);
    scrShapeRotY->setValue(f.ShapeRotY);
    scrShapeRotZ->setValue(f.ShapeRotZ);
    // The preset buttons exclude each other, so checking the matching one clears the one that was
    // on before.
    for (int i = 0; i < 7; ++i) OPTPRESET[i]->setChecked(i == f.Preset);
    scrResolution->setValue(f.Resolution);
    scrPlaneHt->setValue(f.PlaneHt);
    scrLightBGCutoff->setValue(f.LightBGCutoff);
    scrDarkBGCutoff->setValue(f.DarkBGCutoff);
    const FittingOptions& o = f.Options;
    chkFitCourseRot->setChecked(o.CourseRot);
    chkFitFineRot->setChecked(o.FineRot);
    chkFitFindInit->setChecked(o.FindInit);
    chkFinalJog->setChecked(o.FinalJog);
    chkFitWhilePos->setChecked(o.FitWhilePos);
    // Both boxes show the same option, so they are filled from the same field.
    chkPosFWP->setChecked(o.FitWhilePos);
    for (int a = 0; a < 3; ++a) {
        chkLockShift[a]->setChecked(o.LockShift[a]);
        chkLockRot[a]->setChecked(o.LockRot[a]);
    }
    // An exclusive group does not let its checked button be cleared. Exclusion is lifted for the
    // two lines below so that a FitOption of -1 can leave both off, and is restored afterwards for
    // the operator's clicks.
    for (QRadioButton* b : optFitOption) b->setAutoExclusive(false);
    optFitOption[0]->setChecked(o.FitOption == 0);
    optFitOption[1]->setChecked(o.FitOption == 1);
    for (QRadioButton* b : optFitOption) b->setAutoExclusive(true);
    Check1->setChecked(f.Debug);
    fraFitting->setVisible(f.FittingFrame);
    fraSettings->setVisible(f.SettingsFrame);
    fraFitSettings->setVisible(f.FitSettingsFrame);
    fraCreateRough->setVisible(f.CreateFrame);
    cmdRstCfg->setEnabled(f.RestoreEnabled);
    cmdDelResult->setEnabled(f.DeleteEnabled);
    // The caption names what the next click does, so it reads "Show" while the results are hidden.
    hidere->setText(f.HideResults ? "Show &Results" : "Hide &Results");
    hidere->setCheckable(true);
    hidere->setChecked(f.HideResults);
    mnusetbase->setChecked(f.LockSize);
    for (int i = 0; i < 5; ++i) {
        // Recent may hold fewer than five entries, and the test keeps the index inside the list.
        // Entry 0 with the text "abc" is shown as "1. abc".
        if (i < ws.Recent.size()) {
            mnuRecent[i]->setVisible(true);
            mnuRecent[i]->setText(QString::number(i + 1) + ". " + ws.Recent[i]);
        }
    }
    // With no image in the workspace the label keeps the picture it already has.
    if (!ws.Display.isNull()) picDisplay->setPixmap(QPixmap::fromImage(ws.Display));
    // From here on, value changes count as the operator's again.
    showing_ = false;
}

// Remembers the window's place after each move or resize. A minimized or maximized window is
// skipped, so the stored rectangle stays the one from its normal state, and nothing is stored once
// the workspace is gone.
void frmShapeFitter::KeepPlace() {
    if (st_.mapping3d.Fitting && !isMinimized() && !isMaximized())
        st_.mapping3d.Fitting->F.Place = geometry();
}

void frmShapeFitter::moveEvent(QMoveEvent* e) {
    // The base class handles the event first; only then is the geometry recorded.
    QMainWindow::moveEvent(e);
    KeepPlace();
}

void frmShapeFitter::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    KeepPlace();
}
