#include "core/register/auto_form10.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/core_services.h"
#include "core/register/register_file.h"
#include "core/register/register_transfer.h"
#include "core/register/register_services.h"
#include "platform/sqlite_services.h"

namespace {

QStringList Numbers(int from, int to) {
    QStringList l;
    for (int i = from; i <= to; ++i) l << QString::number(i);
    return l;
}

// ---- Controls of the editor's frames ----

// A captioned frame with a form of rows, added to a column of frames.
QFormLayout* Frame(QBoxLayout* into, QWidget* parent, const QString& caption) {
    auto* box = new QGroupBox(caption, parent);
    auto* form = new QFormLayout(box);
    into->addWidget(box);
    return form;
}
void Edit(QFormLayout* form, QLineEdit*& member, const char* name, const QString& caption = QString(),
          const QString& tip = QString()) {
    member = new QLineEdit(form->parentWidget());
    member->setObjectName(name);
    if (!tip.isEmpty()) member->setToolTip(tip);
    form->addRow(caption, member);
}
void Combo(QFormLayout* form, QComboBox*& member, const char* name, const QString& caption,
           const QStringList& items) {
    member = new QComboBox(form->parentWidget());
    member->setObjectName(name);
    member->setEditable(true);
    member->addItems(items);
    form->addRow(caption, member);
}
void Check(QFormLayout* form, QCheckBox*& member, const char* name, const QString& caption) {
    member = new QCheckBox(caption, form->parentWidget());
    member->setObjectName(name);
    form->addRow(member);
}
// A scroll bar from 0 to max, with the box that shows its value when valueName is given.
void Scroll(QFormLayout* form, QScrollBar*& member, const char* name, const QString& caption, int max,
            int value, QLineEdit*& valueBox, const char* valueName) {
    member = new QScrollBar(Qt::Horizontal, form->parentWidget());
    member->setObjectName(name);
    member->setRange(0, max);
    member->setValue(value);
    form->addRow(caption, member);
    if (valueName) Edit(form, valueBox, valueName);
}
QPushButton* Button(QFormLayout* form, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, form->parentWidget());
    b->setObjectName(name);
    return b;
}
// Two columns of frames on a page.
std::pair<QVBoxLayout*, QVBoxLayout*> PageColumns(QWidget* page) {
    auto* columns = new QHBoxLayout(page);
    auto* first = new QVBoxLayout;
    auto* second = new QVBoxLayout;
    columns->addLayout(first);
    columns->addLayout(second);
    return {first, second};
}

}  // namespace

Auto_Form10::Auto_Form10(Station& st) : st_(st) {
    setObjectName("Auto_Form10");
    setWindowTitle("SETTING REGISTRY");
    BuildMenu();
    // The frames scroll where the screen is lower (or narrower) than they need.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("EditorScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* central = new QWidget(scroll);
    setCentralWidget(scroll);
    auto* top = new QHBoxLayout(central);
    auto* outside = new QVBoxLayout;
    auto* tabs = new QVBoxLayout;
    top->addLayout(outside);
    top->addLayout(tabs, 1);
    BuildOutsideFrames(outside, central);
    BuildTabs(tabs, central);
    BuildGeneralPage();
    BuildAdvancePage();
    scroll->setWidget(central);
    LoadWindow();
    ConnectHandlers();
    BindRegisterHolders(st, 'E', *this);
    // As large as its frames need; the placement of a window shown makes it smaller where the
    // screen is, and the frames then scroll.
    resize(central->sizeHint() + QSize(0, menuBar()->sizeHint().height()));
}

void Auto_Form10::BuildMenu() {
    QMenu* file = menuBar()->addMenu("&File");
    MnuSave = file->addAction("&Save");
    MnuSave->setObjectName("MnuSave");
    file->addSeparator();
    MnuBackup = file->addAction("Take &Back-up");
    MnuBackup->setObjectName("MnuBackup");
    MnuLoadDefault = file->addAction("&Load Default");
    MnuLoadDefault->setObjectName("MnuLoadDefault");
    file->addSeparator();
    MnuExit = file->addAction("E&xit");
    MnuExit->setObjectName("MnuExit");
}

void Auto_Form10::BuildOutsideFrames(QVBoxLayout* outside, QWidget* central) {
    Check(Frame(outside, central, "Old Card"), chk_oldcard, "chk_oldcard", "Old Card");
    Check(Frame(outside, central, "WEIGHT LABEL"), chkwtlabel, "chkwtlabel", "Show Label");
    QFormLayout* f = Frame(outside, central, "LIBRARY");
    Edit(f, TxtLibrarySel, "TxtLibrarySel", "Selected");
    Combo(f, CmbLibrary, "CmbLibrary", "Library", {});
    CmbLibrary->setEditable(false);
    f = Frame(outside, central, "CLASS DEFINATIONS");
    Combo(f, TxtLaboratory, "TxtLaboratory", "Laboratory", {"RIR2005", "GIA2005"});
    BtnClass = Button(f, "...", "BtnClass");
    f->addRow(BtnClass);
    Edit(f, TxtClassFile, "TxtClassFile");
    Check(f, CHKBothData, "CHKBothData", "Suggest RIR + GIA Lab Data");
    Edit(Frame(outside, central, "PARAMETER FILE"), TxtParameter, "TxtParameter");
    Edit(Frame(outside, central, "PROGRAM FILE"), TxtProgram, "TxtProgram");
    outside->addStretch();
}

void Auto_Form10::BuildTabs(QVBoxLayout* tabs, QWidget* central) {
    TabStrip1 = new QTabBar(central);
    TabStrip1->setObjectName("TabStrip1");
    TabStrip1->addTab("General");
    TabStrip1->addTab("Advance");
    tabs->addWidget(TabStrip1);
    Picture6 = new QWidget(central);
    Picture6->setObjectName("Picture6");
    Picture5 = new QWidget(central);
    Picture5->setObjectName("Picture5");
    tabs->addWidget(Picture6, 1);
    tabs->addWidget(Picture5, 1);
}

void Auto_Form10::BuildGeneralPage() {
    const auto [g1, g2] = PageColumns(Picture6);
    QWidget* page = Picture6;
    QFormLayout* f = Frame(g1, page, "M4 MOTOR");
    Combo(f, TxtM4Dir, "TxtM4Dir", "Direction Signal", {"0", "1"});
    Edit(f, TxtM4Steps, "TxtM4Steps", "Steps", "Number of Steps");
    Edit(f, TxtM4Speed, "TxtM4Speed", "Speed", "Speed in Milliseconds");
    Check(Frame(g1, page, "FIND HEIGHT"), ChkFindHgt, "ChkFindHgt", "Capture Photo");
    f = Frame(g1, page, "BRIGHTNESS / CONTRAST");
    Scroll(f, ScBright, "ScBright", "Brightness", 255, 100, ScBrightVal, "ScBrightVal");
    Scroll(f, ScContrast, "ScContrast", " Contrast", 255, 200, ScContrastVal, "ScContrastVal");
    Scroll(Frame(g1, page, "BACK LIGHT"), ScBackLight, "ScBackLight", "", 100, 100, ScBackLightVal,
           "ScBackLightVal");
    Scroll(Frame(g1, page, "FRONT LIGHT"), ScFrontLight, "ScFrontLight", "", 100, 100, ScFrontLightVal,
           "ScFrontLightVal");
    Check(Frame(g1, page, "SCREEN SETTINGS"), CHKSDiamond, "CHKSDiamond", "Small Diamond");
    const QString moveSteps = QString("Move Steps(%1)").arg(QChar(0xB5));
    f = Frame(g2, page, "M1 MOTOR");
    Combo(f, M1_Signal, "M1_Signal", "Direction Signal", {"0", "1"});
    Edit(f, M1SpdMin, "M1SpdMin", "Minimum Speed");
    Edit(f, M1SpdMax, "M1SpdMax", "Maximum Speed");
    Edit(f, TxtM1Multi, "TxtM1Multi", "Speed Multiplier");
    Combo(f, M1MoveSteps, "M1MoveSteps", moveSteps, {"8", "4", "2", "1"});
    Edit(f, TxtM1Dly, "TxtM1Dly", "Delay Time");
    f = Frame(g2, page, "M2 MOTOR");
    Combo(f, M2_Signal, "M2_Signal", "Direction Signal", {"0", "1"});
    Edit(f, M2SpdMin, "M2SpdMin", "Minimum Speed");
    Edit(f, M2SpdMax, "M2SpdMax", "Maximum Speed");
    Edit(f, TxtM2Multi, "TxtM2Multi", "Speed Multiplier");
    Combo(f, M2MoveSteps, "M2MoveSteps", moveSteps, {"8", "4", "2", "1"});
    f = Frame(g2, page, "M3 MOTOR");
    Combo(f, M3_Signal, "M3_Signal", "Direction Signal", {"0", "1"});
    Edit(f, FeedMSteps, "FeedMSteps", "Feed Steps", "Can't Change - Automatic");
    Edit(f, TxtStepMulti, "TxtStepMulti", "Feed-Step Multiplier", "Calibration of Microns Movements");
    Edit(f, TxtOffMulti, "TxtOffMulti", "Offtime Multiplier");
    Combo(f, M3MoveSteps, "M3MoveSteps", moveSteps, {"8", "4", "2", "1"});
    Edit(f, TxtM2MoveBack, "TxtM2MoveBack", "Move Backward");
    Edit(f, TxtM2MoveFor, "TxtM2MoveFor", "Move Forward");
    f = Frame(g2, page, "SPEED VARIANTS");
    Edit(f, TxtSv1, "TxtSv1", "Speed Variant 1");
    Edit(f, TxtSv2, "TxtSv2", "SSpeed Variant 2");
    f = Frame(g2, page, "CONNECTOR SETTING");
    Combo(f, CmbConect1, "CmbConect1", "Connector 1", Numbers(1, 9));
    Combo(f, CmbConect2, "CmbConect2", "Connector 2", Numbers(1, 9));
}

void Auto_Form10::BuildAdvancePage() {
    const auto [a1, a2] = PageColumns(Picture5);
    QWidget* page = Picture5;
    QLineEdit* noBox = nullptr;
    QFormLayout* f = Frame(a1, page, "PHOTO SCAN");
    Combo(f, PhotoNum, "PhotoNum", "Number of Photos", Numbers(1, 20));
    Edit(f, PhotoTTime, "PhotoTTime", "Take photo after");
    f->addRow(new QLabel("sec.", f->parentWidget()));
    f = Frame(a1, page, "SAVE DATA");
    Edit(f, TxtLastRecord, "TxtLastRecord", "LAST RECORD");
    Edit(f, TxtSaveMDB, "TxtSaveMDB");
    BtnSaveMDB = Button(f, "...", "BtnSaveMDB");
    f->addRow(BtnSaveMDB);
    Edit(f, TxtRcRec, "TxtRcRec");
    f = Frame(a1, page, "REPORT SETTINGS");
    Edit(f, TxtRecentRpt, "TxtRecentRpt", "Recents");
    Edit(f, TxtRptZoom, "TxtRptZoom", "Zoom Factor (%)");
    f = Frame(a1, page, "BRUTING CYCLE");
    Edit(f, TxtCycle, "TxtCycle");
    BtnCycle = Button(f, "...", "BtnCycle");
    BtnDCys = Button(f, "Default", "BtnDCys");
    BtnNewCycle = Button(f, "New", "BtnNewCycle");
    f->addRow(BtnCycle);
    f->addRow(BtnDCys);
    f->addRow(BtnNewCycle);
    f = Frame(a1, page, "ENABLE / DISABLE PANEL");
    Check(f, CHKM3MoveEnbDis, "CHKM3MoveEnbDis", "Feed(M3) Motor");
    Check(f, CHKM2MoveEnbDis, "CHKM2MoveEnbDis", "Stroke(M2) Motor");
    Check(f, CHKM1MoveEnbDis, "CHKM1MoveEnbDis", "Main(M1) Motor");
    Check(Frame(a1, page, "STOP MOTOR( Only-Dual)"), CHKM2Stop, "CHKM2Stop", "Stroke Motor(M2)");
    f = Frame(a2, page, "MODE CHOICE");
    Check(f, CHKShowAuto, "CHKShowAuto", "Automatic Mode");
    Check(f, CHKShowCut, "CHKShowCut", "Cutting Mode");
    Check(f, CHKShowZoet, "CHKShowZoet", "Zoeting Mode");
    f = Frame(a2, page, "RESET PROCESS TIME");
    ChkAlwaysAsk = new QRadioButton("Always &ask me.", f->parentWidget());
    ChkAlwaysAsk->setObjectName("ChkAlwaysAsk");
    ChkAlwaysReset = new QRadioButton("Always &Reset time.", f->parentWidget());
    ChkAlwaysReset->setObjectName("ChkAlwaysReset");
    f->addRow(ChkAlwaysAsk);
    f->addRow(ChkAlwaysReset);
    f = Frame(a2, page, "PHOTO TAKING");
    Check(f, CHKCutPhotoSc, "CHKCutPhotoSc", "Cutting Mode");
    Check(f, CHKZoetPhotoSc, "CHKZoetPhotoSc", "Zoeting Mode");
    f = Frame(a2, page, "DUAL CYCLE");
    Scroll(f, DutyTime, "DutyTime", "Cycle Time", 1000, 20, DutyTimeVal, "DutyTimeVal");
    Scroll(f, DutyCycle, "DutyCycle", "Cycle Ratio(Forward / Reverse)", 100, 50, noBox, nullptr);
    Edit(f, ScDuty1, "ScDuty1");
    Edit(f, ScDuty2, "ScDuty2");
    f = Frame(a2, page, "FEED MOTOR - UP/DOWN");
    Scroll(f, ScFeedUp, "ScFeedUp", "Feed Up", 20, 20, TxtFeedUp, "TxtFeedUp");
    Scroll(f, ScFeedDown, "ScFeedDown", "Feed Down", 20, 20, TxtFeedDown, "TxtFeedDown");
    f = Frame(a2, page, "LIFT AT PROCESS END");
    Edit(f, TxtAutoLift, "TxtAutoLift", "Auto Stop Mode");
    Edit(f, TxtCutLift, "TxtCutLift", "Cutting Mode");
    Edit(f, TxtZoetLift, "TxtZoetLift", "Zoetting Mode");
    f = Frame(a2, page, "TIME LIMITS");
    Edit(f, TxtMaxOffTime, "TxtMaxOffTime", "Maximum OffTime");
    Edit(f, TxtMaxZoetTime, "TxtMaxZoetTime", "Maximum ZoetTime");
    PhotoTTime->setText(lastPhotoTime_);
}

// Load: the reset-time option from line 136, the "General" page.
void Auto_Form10::LoadWindow() {
    if (HeldRegisterText(st_, RegisterLine::AlwaysResetTime).trimmed() == "1")
        ChkAlwaysReset->setChecked(true);
    else
        ChkAlwaysAsk->setChecked(true);
    TabStrip1_Click(0);
}

void Auto_Form10::ConnectHandlers() {
    connect(MnuSave, &QAction::triggered, this, &Auto_Form10::MnuSave_Click);
    connect(MnuBackup, &QAction::triggered, this, &Auto_Form10::MnuBackup_Click);
    connect(MnuLoadDefault, &QAction::triggered, this, &Auto_Form10::MnuLoadDefault_Click);
    connect(MnuExit, &QAction::triggered, this, &Auto_Form10::MnuExit_Click);
    connect(TabStrip1, &QTabBar::tabBarClicked, this, &Auto_Form10::TabStrip1_Click);
    connect(ChkAlwaysAsk, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetHeldRegisterText(st_, RegisterLine::AlwaysResetTime, "0");
    });
    connect(ChkAlwaysReset, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetHeldRegisterText(st_, RegisterLine::AlwaysResetTime, "1");
    });
    connect(CHKShowAuto, &QCheckBox::stateChanged, this, &Auto_Form10::CHKShowAuto_Click);
    connect(CHKShowCut, &QCheckBox::stateChanged, this, &Auto_Form10::CHKShowCut_Click);
    connect(CHKShowZoet, &QCheckBox::stateChanged, this, &Auto_Form10::CHKShowZoet_Click);
    connect(CmbLibrary, &QComboBox::activated, this, &Auto_Form10::CmbLibrary_Click);
    connect(TxtLaboratory, &QComboBox::activated, this, &Auto_Form10::TxtLaboratory_Click);
    connect(TxtCycle, &QLineEdit::textChanged, this, &Auto_Form10::TxtCycle_Change);
    // A cycle file typed whose path the register cannot hold is refused as the typing ends: the box
    // shows the file the register keeps again.
    connect(TxtCycle, &QLineEdit::editingFinished, this, [this] {
        if (RefuseCycleFilePath(st_, TxtCycle->text()))
            SetHeldValue(st_, RegisterLine::BrutingCycleFile,
                         CycleFileOfRegisterText(st_, RegisterValue(st_, RegisterLine::BrutingCycleFile)));
    });
    connect(TxtMaxOffTime, &QLineEdit::textChanged, this, &Auto_Form10::TxtMaxOffTime_Change);
    connect(TxtMaxZoetTime, &QLineEdit::textChanged, this, &Auto_Form10::TxtMaxZoetTime_Change);
    connect(ScFeedUp, &QScrollBar::valueChanged, this, &Auto_Form10::ScFeedUp_Change);
    connect(ScFeedDown, &QScrollBar::valueChanged, this,
            [this](int v) { TxtFeedDown->setText(QString::number(v)); });
    connect(ScBackLight, &QScrollBar::valueChanged, this,
            [this](int v) { ScBackLightVal->setText(QString::number(v)); });
    connect(ScFrontLight, &QScrollBar::valueChanged, this,
            [this](int v) { ScFrontLightVal->setText(QString::number(v)); });
    connect(ScBright, &QScrollBar::valueChanged, this,
            [this](int v) { ScBrightVal->setText(QString::number(v)); });
    connect(ScContrast, &QScrollBar::valueChanged, this,
            [this](int v) { ScContrastVal->setText(QString::number(v)); });
    connect(DutyTime, &QScrollBar::valueChanged, this, &Auto_Form10::DutyTime_Change);
    connect(DutyCycle, &QScrollBar::valueChanged, this, &Auto_Form10::DutyCycle_Change);
    connect(FeedMSteps, &QLineEdit::editingFinished, this, &Auto_Form10::FeedMSteps_Check);
    // The feed pulse delay holds the window while the feed moves: it has an upper bound.
    connect(TxtM4Speed, &QLineEdit::editingFinished, this, [this] {
        double v = 0;
        if (reg::WholeNumber(TxtM4Speed->text(), v) && v >= 0 && v <= program::MaxFeedDelay &&
            v == std::floor(v))
            return;
        ShowInformation(
            st_, QString("The feed speed must be a whole number from 0 to %1.").arg(program::MaxFeedDelay));
        TxtM4Speed->selectAll();
        TxtM4Speed->setFocus();
    });
    connect(PhotoTTime, &QLineEdit::textChanged, this, &Auto_Form10::PhotoTTime_Change);
    connect(BtnDCys, &QPushButton::clicked, this, &Auto_Form10::BtnDCys_Click);
    connect(BtnCycle, &QPushButton::clicked, this, [this] { PickSettingsFile(1); });
    connect(BtnNewCycle, &QPushButton::clicked, this, [this] { Tell(st_.events.NewCycleWanted); });
    connect(BtnClass, &QPushButton::clicked, this, [this] { PickSettingsFile(3); });
    connect(BtnSaveMDB, &QPushButton::clicked, this, [this] { PickSettingsFile(4); });
}

void Auto_Form10::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        MnuExit_Click();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void Auto_Form10::MnuSave_Click() {
    SaveRegister(st_);
    CollectRegisterValues(st_);
    ShowRegisterValues(st_);
}

void Auto_Form10::MnuBackup_Click() { TakeRegisterBackup(st_); }

void Auto_Form10::MnuLoadDefault_Click() {
    // The register's safety, off time and feed are a running job's.
    if (RefuseMachineCommand(st_, GuardedCommand::RegisterLoad)) return;
    RestoreRegister(st_);
}

void Auto_Form10::MnuExit_Click() { hide(); }

void Auto_Form10::TabStrip1_Click(int tab) {
    Picture6->setVisible(tab == 0);
    Picture5->setVisible(tab != 0);
    if (TabStrip1->currentIndex() != tab) TabStrip1->setCurrentIndex(tab);
}

namespace {
// A mode offered or not: the bruting panel's box and direction list follow.
void OfferMode(Station& st, bool offered, const char* box, const char* list) {
    auto* b = qobject_cast<QCheckBox*>(reg::FindControl(st, 'B', box));
    QWidget* l = reg::FindControl(st, 'B', list);
    if (!b || !l) return;
    if (!offered) b->setChecked(false);
    b->setEnabled(offered);
    l->setEnabled(offered);
}
}  // namespace

void Auto_Form10::CHKShowAuto_Click() {
    OfferMode(st_, CHKShowAuto->checkState() == Qt::Checked, "ModeAuto", "OpnAuto");
}

void Auto_Form10::CHKShowCut_Click() {
    const bool on = CHKShowCut->checkState() == Qt::Checked;
    OfferMode(st_, on, "ModeCut", "OpnCut");
    st_.core.CuttingModeOff = on ? 0 : 1;
}

void Auto_Form10::CHKShowZoet_Click() {
    OfferMode(st_, CHKShowZoet->checkState() == Qt::Checked, "ModeZoet", "OpnZoet");
}

void Auto_Form10::CmbLibrary_Click() { TxtLibrarySel->setText(CmbLibrary->currentText()); }

void ShowLibraryNames(Station& st, const QStringList& names) {
    Auto_Form10& editor = st.windows.Get<Auto_Form10>(st);
    QComboBox* list = editor.CmbLibrary;
    list->clear();
    list->addItems(names);
    if (names.isEmpty()) return;
    const QString kept = editor.TxtLibrarySel->text().trimmed();
    int chosen = -1;
    for (int i = 0; i < names.size() && chosen < 0; ++i)
        if (names[i].compare(kept, Qt::CaseInsensitive) == 0) chosen = i;
    if (chosen >= 0) {
        list->setCurrentIndex(chosen);
        return;
    }
    list->setCurrentIndex(0);
    editor.CmbLibrary_Click();
}

void Auto_Form10::TxtLaboratory_Click() {
    const QString lab = TxtLaboratory->currentText();
    QString crown, bottom;
    if (lab == "RIR2005") {
        crown = QString("Click To Get RIR Crown%1 W.R.T.Bottom").arg(QChar(0xB0));
        bottom = QString("Click To Get RIR Bottom%1 W.R.T.Crown").arg(QChar(0xB0));
    } else if (lab == "IGA2005") {
        crown = QString("Click To Get IGA Crown%1 W.R.T.Bottom").arg(QChar(0xB0));
        bottom = QString("Click To Get IGA Bottom%1 W.R.T.Crown").arg(QChar(0xB0));
    } else {
        return;
    }
    if (QWidget* p0 = reg::FindControl(st_, 'S', "RIRPara(0)")) p0->setToolTip(crown);
    if (QWidget* p1 = reg::FindControl(st_, 'S', "RIRPara(1)")) p1->setToolTip(bottom);
}

void Auto_Form10::TxtCycle_Change() {
    const QString path = TxtCycle->text();
    const int cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    if (cut < 0) return;
    // The bruting panel shows the cycle's name, and the whole path as its tool tip.
    const QString name = path.mid(cut + 1);
    st_.bruting.Look.CycleCaption = name.left(std::max<qsizetype>(0, name.size() - 4));
    st_.bruting.Look.CycleTip = path;
    st_.BrutingPanel().ShowRunLook();
}

namespace {
// A time limit box sets the maximum of its scroll bar on the side panel and on the bruting
// panel (once that is made).
void SetTimeLimit(Station& st, const QString& text, const char* bar, int notANumber) {
    QWidget* bruting = MadeRegisterHolderWindow(st, 'B');
    for (QScrollBar* sb : {qobject_cast<QScrollBar*>(reg::FindControl(st, 'S', bar)),
                           bruting ? bruting->findChild<QScrollBar*>(bar) : nullptr}) {
        if (!sb) continue;
        double v = 0;
        if (!reg::WholeNumber(text, v)) {
            sb->setMaximum(notANumber);
            continue;
        }
        bool ok = false;
        const int16_t n = num::ToInt16(v, &ok);
        if (ok && v <= 32000) sb->setMaximum(n);
    }
}
}  // namespace

void Auto_Form10::TxtMaxOffTime_Change() { SetTimeLimit(st_, TxtMaxOffTime->text(), "OffTime", 60); }

void Auto_Form10::TxtMaxZoetTime_Change() {
    if (num::ReadNumber(TxtMaxZoetTime->text()) == 0) {
        TxtMaxZoetTime->setText("1");
        return;
    }
    SetTimeLimit(st_, TxtMaxZoetTime->text(), "ZoetTime", 2000);
}

void Auto_Form10::ScFeedUp_Change() {
    // A job's Feed Up is the one its START took: the operator's move of the scroll is refused and
    // the scroll put back, so Feed Down keeps its range.
    if (st_.held.ShowingValue == 0 && !MachineCommandRefusal(st_, GuardedCommand::JobFigureEdit).isEmpty()) return;
    const int up = ScFeedUp->value();
    TxtFeedUp->setText(QString::number(up));
    if (up < ScFeedDown->value()) {
        if (up == 0) {
            ScFeedDown->setMaximum(0);
            ScFeedDown->setValue(0);
        } else {
            ScFeedDown->setValue(up - 1);
        }
    }
    if (up == 0) {
        ScFeedDown->setValue(0);
        ScFeedDown->setMaximum(0);
    } else {
        ScFeedDown->setMaximum(up - 1);
    }
}

void Auto_Form10::DutyTime_Change() {
    DutyTimeVal->setText(QString::number(DutyTime->value()));
    DutyCycle_Change();
}

void Auto_Form10::DutyCycle_Change() {
    const int r = DutyCycle->value();
    const int t = DutyTime->value();
    const int forward = num::NearestInt(r * t / 100.0);
    ScDuty1->setText(QString("%1% Forward: %2").arg(r).arg(forward));
    ScDuty2->setText(QString("%1% Reverse: %2").arg(100 - r).arg(t - forward));
}

bool Auto_Form10::FeedMSteps_Check() {
    double v = 0;
    if (reg::WholeNumber(FeedMSteps->text(), v)) return true;
    ShowInformation(st_, "Insert Only number");
    FeedMSteps->selectAll();
    FeedMSteps->setFocus();
    return false;
}

void Auto_Form10::PhotoTTime_Change() {
    if (adjustingPhotoTime_) return;
    const QString text = PhotoTTime->text();
    if (text.isEmpty()) return;
    double v = 0;
    QString keep = lastPhotoTime_;
    if (reg::WholeNumber(text, v)) keep = QString::number(num::NearestInt(v));
    lastPhotoTime_ = keep;
    if (keep != text) {
        adjustingPhotoTime_ = true;
        PhotoTTime->setText(keep);
        adjustingPhotoTime_ = false;
    }
}

void Auto_Form10::BtnDCys_Click() { WriteDefaultCycleFile(st_); }

void Auto_Form10::PickSettingsFile(int kind) {
    QString title, filter;
    switch (kind) {
    case 1:
        // A running or paused job keeps the cycle its START took: refused before a file is asked
        // for (UsePickedSettingsFile refuses it again).
        if (RefuseMachineCommand(st_, GuardedCommand::CycleLoad)) return;
        title = "Open Bruting Cycles";
        filter = "Bruting Cycle Files (*.CYS)";
        break;
    case 3:
        title = "Open Class Defination File";
        filter = "Class Defination Files(*.MDB)";
        break;
    case 4:
        title = "Save Records in";
        filter = "Save Records to(*.MDB)";
        break;
    default: return;
    }
    QFileDialog dialog(this, title, st_.ProgramFolder(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        UsePickedSettingsFile(kind, dialog.selectedFiles().first().trimmed());
    if (st_.core.StartupDoneFlag) st_.View().Activate();
}

void Auto_Form10::UsePickedSettingsFile(int kind, const QString& path) {
    switch (kind) {
    case 1:
        // A running or paused job keeps the cycle its START took.
        if (RefuseMachineCommand(st_, GuardedCommand::CycleLoad)) break;
        if (RefuseCycleFilePath(st_, path)) break;
        TxtCycle->setText(path);
        LoadCycleFile(st_, path);
        break;
    case 3: SetClassMDB(path); break;
    case 4: SetSaveMDB(path); break;
    default: break;
    }
}

bool Auto_Form10::QueryEditorDatabase(const QString& path, const QString& query, const QString& notThatFile,
                                      const std::function<void(QSqlQuery&)>& take) {
    if (!QFileInfo(path).isFile()) return false;
    SqliteFile base(path, SqliteFile::Access::ReadOnly);
    if (!base.IsOpen()) return false;
    QSqlQuery q(base.Db());
    if (!q.exec(query)) {
        if (IsMissingTableOrColumn(q.lastError()))
            st_.Ask().Message(notThatFile, QString(), PromptIcon::Information);
        return false;
    }
    take(q);
    return true;
}

void Auto_Form10::SetClassMDB(const QString& path) {
    QueryEditorDatabase(path, "Select * From LABTable", "Not a Class defination File", [&](QSqlQuery& q) {
        QStringList labs;
        while (q.next()) labs << q.value(0).toString();
        TxtLaboratory->clear();
        TxtLaboratory->addItems(labs);
        if (!labs.isEmpty()) TxtLaboratory->setCurrentIndex(0);
        TxtClassFile->setText(path);
    });
}

void Auto_Form10::SetSaveMDB(const QString& path) {
    QueryEditorDatabase(path, "Select * From Values0 order by  RecordNo", "Not a Records Saving File",
                        [&](QSqlQuery& q) {
                            const int field = q.record().indexOf("RecordNo");
                            QString last = "0";
                            while (q.next()) last = q.value(field).toString();
                            TxtSaveMDB->setText(path);
                            TxtLastRecord->setText(last);
                        });
}
