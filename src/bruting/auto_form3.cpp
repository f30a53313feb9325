/*
 * Builds the side panel and keeps its widgets in step with the shared station state. The
 * constructor makes and lays out the controls, indexes them by object name, connects the handlers
 * and then installs the key filter. Edits in the job boxes go into the job's amounts, and a
 * refused edit is replaced by the text the state holds. The main boxes mirror result boxes, from
 * which ApplyMainParameters fills entry 0 of the plans. In the other direction, ShowRunLook,
 * ShowJobAmounts and ShowResultPanel bring the state back to the widgets. Command keys and icon
 * presses are handed on after the focus has gone to the main window.
 */
#include "bruting/auto_form3.h"
#include "bruting/dianm.h"

#include <array>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCursor>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "bruting/auto_form1.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

namespace {

const QColor Green200(0, 200, 0);
const QColor Red200(200, 0, 0);

// The job's amounts and the boxes that show them.
std::array<std::pair<QLineEdit*, JobAmount*>, 4> AmountBoxes(Auto_Form3& w, Station& st) {
    // The pairs hold the panel's current box pointers and addresses inside the station's job, so
    // this may be called only once BuildMachineFrame has made the boxes.
    JobAmounts& job = st.core.Job;
    return {{{w.Mic11, &job.Target}, {w.ZoetTimeVal_text, &job.Safety}, {w.FeedMotorVal_text, &job.Fed},
             {w.OfftimeVal, &job.OffTime}}};
}

}  // namespace

// ---- Small widgets ----

PanelButtonLabel::PanelButtonLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setCursor(Qt::PointingHandCursor);
}

// A click needs the left button to be released inside the label, so dragging off the label before
// letting go cancels it.
void PanelButtonLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// A label does not paint its own background by default, so the palette colour would stay invisible
// without the automatic fill.
void SetBackColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QColor BackColour(const QWidget* w) { return w->palette().color(w->backgroundRole()); }

void SetForeColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), colour);
    w->setPalette(p);
}

QColor ForeColour(const QWidget* w) { return w->palette().color(w->foregroundRole()); }

// ---- What the buttons show and send ----

CommandButtonState NextRotationState(const QString& caption) {
    // Whatever is not ROTATE, an empty caption included, turns to ROTATE, so repeated calls
    // alternate between ROTATE and STILL.
    if (caption != "ROTATE") return {"ROTATE", Green200, true};
    return {"STILL", Red200, false};
}

CommandButtonState NextSlideState(const QString& caption) {
    if (caption != "SLIDE") return {"SLIDE", Green200, true};
    return {"STILL", Red200, false};
}

int16_t NextSpeedLevel(int16_t level) {
    // The sum is made in int, so the largest int16_t value cannot wrap round before the range
    // test. The levels run 7, 8, 9 and back to 7: from 9 the sum is 10, which is out of range.
    const int next = level + 1;
    // A level outside 7..9 (never after start-up) starts again at SLOW, so that the button never
    // asks the machine for another speed.
    if (next > 9 || next < 7) return 7;
    return static_cast<int16_t>(next);
}

// The default branch also takes levels that are neither medium nor fast, so a caption and a colour
// come back for whatever number is passed.
CommandButtonState SpeedLevelState(int16_t level) {
    switch (level) {
    case MachineSpeed::Medium: return {"MED", QColor(Qt::yellow)};
    case MachineSpeed::Fast: return {"FAST", QColor(Qt::red)};
    default: return {"SLOW", QColor(Qt::green)};
    }
}

void ShowCommandButton(QWidget* button, const CommandButtonState& show) {
    // Setting the Qt property "text" works for push buttons and labels alike, which share no base
    // class with a setText of its own.
    button->setProperty("text", show.Caption);
    SetBackColour(button, show.Colour);
}

void StepSpeedButton(Station& st, QWidget* button) {
    // The operator's manual controls move the machine only while nobody holds it.
    if (RefuseMachineOutput(st, MachineOutput::Command)) return;
    // The level is a reference into the station state: the state moves first, then the button, and
    // the machine is told last. A refusal above returns before this, so level, caption and machine
    // speed stay as they were.
    int16_t& level = st.core.SpeedLevel;
    level = NextSpeedLevel(level);
    const CommandButtonState show = SpeedLevelState(level);
    ShowCommandButton(button, show);
    SetMachineSpeed(st, level);
}

// ---- The panel ----

namespace {

// Result texts on the panel: boxes and labels, which paint their text with different roles.
void SetBoxFore(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

// Line edits paint their background with Base and labels with Window, so both roles are set and
// the caller need not know which kind it has.
void SetBoxBack(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

const QColor EditGrey(230, 227, 229);

// A caption beside a box (no name of its own).
QLabel* Caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Gives the widget back, so that naming fits into the expression that creates it. The name matters
// beyond display: ResultControl finds widgets by it.
template <typename T>
T* Named(T* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Box must be constructible from a text and a parent. The width limit of 90 can be lifted
// afterwards, as BuildRecordRow does for Text10.
template <typename Box = QLineEdit>
Box* NewBox(QWidget* parent, const QString& name, const QString& text = QString()) {
    auto* b = Named(new Box(text, parent), name);
    b->setMaximumWidth(90);
    return b;
}

// Clicks a control of another window: a button is clicked, any other control gets a left press
// and release at its centre.
void ClickControl(QWidget* w) {
    if (!w) return;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // QAbstractButton::click does nothing on a disabled button, so a disabled start or pause
        // button is respected here.
        b->click();
        return;
    }
    const QPointF c(w->width() / 2.0, w->height() / 2.0);
    // Qt reports the buttons still held after the event: the left one for the press, none for the
    // release. Both events are sent synchronously, so the objects may live on the stack, and the
    // centre lies within the widget, as a release handler that checks its position needs.
    QMouseEvent press(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Gives null when the bruting panel or the named child is not found. Callers rely on that:
// ClickControl returns on null and MoveStep_Click tests the result of its cast.
QWidget* BrutingPanelControl(Station& st, const char* name) {
    QWidget* panel = st.windows.Find<Auto_Form5>();
    return panel ? panel->findChild<QWidget*>(name) : nullptr;
}

// The twelve main boxes and the result boxes they mirror.
constexpr const char* MainPairs[12][2] = {
    {"ScMainP(0)", "ScDia"},      {"ScMainP(1)", "ScBotA"}, {"ScMainP(2)", "ScCrnA"},
    {"ScMainP(3)", "ScCrnH"},     {"ScMainP(4)", "ScGrd"},  {"ScMainTbl", "ScTbl"},
    {"ScMainTht", "ScTht"},       {"ScMainTL", "ScTL"},     {"ScMainCL", "ScCL"},
    {"ScMainClDash", "ScCLDash"}, {"ScMainActH", "ScActH"}, {"ScMainActHDash", "ScActHDash"}};

// The flag gives the direction: true copies results into the main boxes, false copies main boxes
// into the results. Both sides are looked up by object name, and a pair with a side that is absent
// or no line edit is skipped.
void CopyBoxes(const Auto_Form3& w, bool mainFromResults) {
    for (const auto& pair : MainPairs) {
        auto* main = qobject_cast<QLineEdit*>(w.ResultControl(pair[0]));
        auto* result = qobject_cast<QLineEdit*>(w.ResultControl(pair[1]));
        if (!main || !result) continue;
        if (mainFromResults)
            main->setText(result->text());
        else
            result->setText(main->text());
    }
}

}  // namespace

Auto_Form3::~Auto_Form3() {
    // Withdraws the registration only if it is this window's own; another panel registered in the
    // meantime keeps its place.
    if (&st_.SidePanel() == this) st_.SetSidePanel(nullptr);
    // The controls are deleted after this window's own part is gone: from now on their signals
    // and the application's focus changes must reach none of its handlers.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    for (QObject* child : findChildren<QObject*>()) child->blockSignals(true);
}

// The order of steps matters. The build methods only re-parent controls such as ScMainP, RIRPara
// and OffTime, so these must exist before BuildLayout. The name index needs the finished layout,
// and the event filters are installed once the controls are there to receive them.
Auto_Form3::Auto_Form3(Station& st) : st_(st) {
    setObjectName("Auto_Form3");
    setWindowTitle("Auto_form3");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);

    // The controller link's buttons and labels.
    Command8 = new QPushButton("RESET", this);
    Command8->setObjectName("Command8");
    Command13 = new PanelButtonLabel("STILL", this);
    Command13->setObjectName("Command13");
    SetForeColour(Command13, Red200);
    Command14 = new PanelButtonLabel("SLIDE", this);
    Command14->setObjectName("Command14");
    Command6 = new QPushButton("Probe Off", this);
    Command6->setObjectName("Command6");
    Text11 = new QLineEdit(this);
    Text11->setObjectName("Text11");
    Command31 = new PanelButtonLabel("SLOW", this);
    Command31->setObjectName("Command31");
    SetBackColour(Command31, SpeedLevelState(7).Colour);
    label31 = new QLineEdit(this);
    label31->setObjectName("label31");
    label32 = new QLabel(this);
    Label33 = new QLabel(num::GeneralText(st.core.AngleOffset), this);
    Label33->setObjectName("Label33");
    label32->setObjectName("label32");
    for (int i = 0; i < static_cast<int>(Label5.size()); ++i) {
        Label5[i] = new QLabel(this);
        Label5[i]->setObjectName(QString("Label5(%1)").arg(i));
    }
    Label5[1]->setText(num::GeneralText(st.core.StoneAngle));
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The timer is only prepared here; Command31_Click starts and stops it. At one change per 500
    // ms, a full turn from red to white and back takes a second.
    Timer1->setInterval(500);

    CreateRegisterHolders(st, *this);
    BuildLayout();
    // The search goes through nested children too, so controls inside the frames and pages are
    // indexed. A widget created or named after this loop is not found by ResultControl.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) resultControls_[w->objectName()] = w;
    ConnectHandlers();
    // The job's amounts are the state's: the boxes show what the state holds (an amount not set
    // yet takes the number its box starts with), and an edit in a box goes back into its amount
    // as the number the text reads. The texts of the boxes the bruting log reads go back into
    // the result panel's texts.
    for (const auto& [box, job] : AmountBoxes(*this, st)) {
        // A plain pointer is copied out because a structured binding cannot be captured portably
        // in a lambda. It points into the station's job, not into the local array, so it outlives
        // this loop.
        JobAmount* amount = job;
        // Mic11 is built with the text "1", for example, so a target that is not set yet takes the
        // number read from that. An amount that is already set wins over its box, which
        // ShowJobAmounts corrects further down.
        if (amount->Shown == AmountShown::NotSet) TypeJobAmount(*amount, box->text());
        // The fed counter gets its own handler after the loop, because its edits can be refused
        // and also discard the remembered cut.
        if (box == FeedMotorVal_text) continue;
        if (box == OfftimeVal) {
            connect(box, &QLineEdit::textChanged, this, [amount](const QString& text) { TypeJobAmount(*amount, text); });
            continue;
        }
        // The target and the safety: a running job's change only as its own edit (or, for the
        // target, a measurement) asks; any other text is put back, the safety's scroll bar too.
        const GuardedCommand change = box == Mic11 ? GuardedCommand::TargetChange : GuardedCommand::SafetyChange;
        connect(box, &QLineEdit::textChanged, this, [this, amount, change](const QString& text) {
            // False means the edit was refused. ShowJobAmounts then writes the held text with the
            // box's signals blocked, so putting it back does not start this handler again.
            if (TypeGuardedJobAmount(st_, *amount, text, change)) return;
            ShowJobAmounts();
            if (change == GuardedCommand::SafetyChange) ShowSafetyOnScroll();
        });
    }
    // The fed counter is the job's own while a job runs or pauses (the box is read-only then): a
    // text put into it meanwhile is refused and the box shows the count again.
    connect(FeedMotorVal_text, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The refusal must come before the amount is touched, since the running job counts in the
        // same Fed value. An accepted edit replaces the count and then drops what is remembered
        // about the stone's cut.
        if (RefuseMachineCommand(st_, GuardedCommand::FedCounterEdit)) return ShowJobAmounts();
        TypeJobAmount(st_.core.Job.Fed, text);
        ForgetStoneCut(st_);
    });
    ShowJobAmounts();
    ShowRunLook();
    // The name is copied into the handler, so each of the three boxes writes its own entry of the
    // panel texts. That keeps the stored text current when the operator types or the program sets
    // the box.
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{ScMainActH, ScActHDash, tmic})
        connect(box, &QLineEdit::textChanged, this,
                [&st, name = box->objectName()](const QString& text) { st.stonemodel.Panel.Text[name] = text; });
    // The filter goes on the children, not on the panel itself, whose own keys come through
    // keyPressEvent. Children added later would not have their keys previewed.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    // Load: the main page with the result values, the position icon marked.
    Image1_Click(0);
    RIRPara[6]->setFrameShape(QFrame::Box);
    st.SetSidePanel(this);
    ShowSwitches();
    // Changing a window flag hides a Qt widget, so the panel has to be shown after this point.
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    st.View().OnBlinkTick(this, [this] { BlinkAlarmBoxes(st_); });
    BindRegisterHolders(st, 'S', *this);
}

// The calls run from top to bottom of the page, since each method appends its part to the same
// vertical layout.
void Auto_Form3::BuildLayout() {
    auto* outer = new QVBoxLayout(ScrollingPage(this));
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    BuildPageTabs(outer);
    BuildMainPage(outer);
    BuildResultsPage(outer);
    BuildLinkFrame(outer);
    BuildMachineFrame(outer);
    BuildToolsPicture(outer);
    BuildRecordRow(outer);
    BuildStatusBoxes(outer);
}

void Auto_Form3::BuildPageTabs(QVBoxLayout* outer) {
    auto* tabs = new QHBoxLayout;
    const char* tabCaptions[2] = {"Main", "Results"};
    for (int i = 0; i < 2; ++i) {
        Image1[i] = Named(new PanelButtonLabel(tabCaptions[i], this), QString("Image1(%1)").arg(i));
        // The triangle marks the open page: Image1_Click shows the one beside it and hides the
        // other.
        TabImage[i] = Named(new QLabel(QString::fromUtf8("\u25bc"), this), QString("TabImage(%1)").arg(i));
        tabs->addWidget(TabImage[i]);
        tabs->addWidget(Image1[i]);
    }
    outer->addLayout(tabs);
}

// Main parameter page: the five typed values with their icons, the mirrored values, the diameter
// extremes and the two-click distance.
void Auto_Form3::BuildMainPage(QVBoxLayout* outer) {
    Param1 = Named(new QFrame(this), "Param1");
    Param1->setFrameShape(QFrame::StyledPanel);
    auto* g1 = new QGridLayout(Param1);
    g1->setSpacing(2);
    // The captions follow the order of ScMainP: diameter, pavilion angle, crown angle, crown
    // height, girdle. The first five MainPairs and the names in ApplyMainParameters use the same
    // order, so a change here has to be made there too.
    const char* mainCaptions[5] = {"Dia mm", "Pav A", "Crn A", "Crn H", "Girdle"};
    static const char* const iconCaptions[9] = {"B", "T", "D", "G", "H", "L", "P", "X", "["};
    for (int i = 0; i < 9; ++i) {
        RIRPara[i]->setParent(Param1);
        RIRPara[i]->setText(iconCaptions[i]);
        RIRPara[i]->setAlignment(Qt::AlignCenter);
        RIRPara[i]->setMinimumWidth(18);
        // Without mouse tracking, move events come only while a button is held, and the icons
        // could not react to a mere hover.
        RIRPara[i]->setMouseTracking(true);
    }
    for (int i = 0; i < 5; ++i) {
        ScMainP[i]->setParent(Param1);
        g1->addWidget(RIRPara[i], i, 0);
        g1->addWidget(Caption(mainCaptions[i], Param1), i, 1);
        g1->addWidget(ScMainP[i], i, 2);
    }
    const std::pair<const char*, QLineEdit*> mirrored[] = {
        {"Table", ScMainTbl},  {"T.Ht", ScMainTht},   {"TL", ScMainTL},          {"CL", ScMainCL},
        {"CL'", ScMainClDash}, {"Act H", ScMainActH}, {"Act H'", ScMainActHDash}};
    int row = 0;
    for (const auto& [cap, box] : mirrored) {
        box->setParent(Param1);
        g1->addWidget(Caption(cap, Param1), row, 3);
        g1->addWidget(box, row++, 4);
    }
    for (int i = 5; i < 9; ++i) g1->addWidget(RIRPara[i], 5, i - 5);
    TxtPix = NewBox(Param1, "TxtPix");
    const std::pair<const char*, QLineEdit*> dias[] = {
        {"Dia Min", ScDiaMin}, {"Dia Max", ScDiaMax}, {"Dia Dev", ScDiaDev}, {"Left", TxtPix}};
    // The diameter boxes take rows 7 to 10 in columns 1 and 2, beside the four distance values in
    // columns 3 and 4. The magnifier button fills row 11 across five columns.
    row = 7;
    for (const auto& [cap, box] : dias) {
        box->setParent(Param1);
        g1->addWidget(Caption(cap, Param1), row, 1);
        g1->addWidget(box, row++, 2);
    }
    const char* distCaptions[4] = {"  D =", "  A =", "  X =", "  Y ="};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = Named(new PanelButtonLabel(distCaptions[i], Param1), QString("Label1(%1)").arg(i));
        Label2[i] = Named(new MouseLabel("0", Param1), QString("Label2(%1)").arg(i));
        // A disabled widget gets no mouse events, so a double click cannot move the feed from
        // here. ShowSwitches enables these labels while the two-click distance is on.
        Label2[i]->setEnabled(false);
        g1->addWidget(Label1[i], 7 + i, 3);
        g1->addWidget(Label2[i], 7 + i, 4);
    }
    CommandButton1 = Named(new QPushButton("Mouse Locked", Param1), "CommandButton1");
    g1->addWidget(CommandButton1, 11, 0, 1, 5);
    outer->addWidget(Param1);
}

// Results page: a window on the tall picture Pic2, which the mouse drags up and down.
void Auto_Form3::BuildResultsPage(QVBoxLayout* outer) {
    Param2 = Named(new QFrame(this), "Param2");
    Param2->setFrameShape(QFrame::StyledPanel);
    Param2->setMinimumHeight(300);
    Pic2 = Named(new DragPicture(Param2), "Pic2");
    auto* g2 = new QGridLayout(Pic2);
    g2->setSpacing(1);
    ScDiaM = NewBox(Pic2, "ScDiaM");
    ScDia2 = NewBox(Pic2, "ScDia2");
    ScGRD1 = NewBox(Pic2, "ScGRD1");
    for (int i = 0; i < 3; ++i) Text9[i] = NewBox(Pic2, QString("Text9(%1)").arg(i));
    // An arrow of 0 means the row has no arrow buttons. Another number names both buttons, is
    // their key in ArrowUp and ArrowDown, and ends up as the edit state in Arrow_Click: the BOT
    // row's 3 makes ArrowUp(3), which sets EditState to 3.
    struct ResultRow {
        const char* caption;
        std::vector<QWidget*> boxes;
        int arrow;
    };
    // The table copies the box pointers at this moment, so ScDiaM, ScDia2, ScGRD1 and the Text9
    // boxes must have been made above it.
    const ResultRow rows[] = {
        {"DIA", {ScDia, ScDiaM, ScDia2}, 2},
        {"Dev / L", {ScDiaDevi, ScDiaSym}, 0},
        {"Min Max", {Text9[0], Text9[1], Text9[2]}, 0},
        {"TBL", {ScTbl, ScTblMm, ScTblCut}, 43},
        {"BOT", {ScBotA, ScBotADD, ScBotACut}, 3},
        {"P.HGT", {ScBotH, ScBotHMm, ScBotHCut}, 0},
        {"TOP", {ScCrnA, ScCrnADD, ScCrnACut}, 4},
        {"HGT", {ScCrnH, ScCrnHMm, ScCrnHCut}, 5},
        {"GRD", {ScGrd, ScGrdMm, ScGrdCut}, 6},
        {"GRD'", {ScGRD1}, 0},
        {"T.HT", {ScTht, ScThtMm, ScThtCut}, 0},
        {"ACT H", {ScActH, ScActHMm}, 0},
        {"ACT H'", {ScActHDash, ScActHDashmm}, 0},
        {"TL CL CL'", {ScTL, ScCL, ScCLDash}, 0},
        {"UG LG", {ScUG, ScLG}, 0},
        {"UG6 LG6", {ScUGSix, ScLGSix}, 0},
        {"Star Upper", {ScStar, ScUpper}, 0},
        {"Halves Culet", {ScHalves, ScCuletO, ScKnife}, 0},
        {"Size Charni", {ScSize, ScCharni}, 0},
        {"Tilt", {ScTilt}, 0},
        {"Spread Ded", {ScSpread, ScDeduc}, 0},
    };
    int row = 0;
    for (const auto& r : rows) {
        if (r.arrow != 0) {
            auto* up = Named(new QToolButton(Pic2), QString("ArrowUp(%1)").arg(r.arrow));
            up->setArrowType(Qt::UpArrow);
            auto* down = Named(new QToolButton(Pic2), QString("ArrowDown(%1)").arg(r.arrow));
            down->setArrowType(Qt::DownArrow);
            ArrowUp[r.arrow] = up;
            ArrowDown[r.arrow] = down;
            g2->addWidget(up, row, 0);
            g2->addWidget(down, row, 1);
        }
        g2->addWidget(Caption(r.caption, Pic2), row, 2);
        int col = 3;
        for (QWidget* b : r.boxes) {
            b->setParent(Pic2);
            g2->addWidget(b, row, col++);
        }
        ++row;
    }
    // The 21 result rows used grid rows 0 to 20, so row is now 21 and the table lock and the two
    // spin boxes come below them.
    LKTbl->setParent(Pic2);
    g2->addWidget(LKTbl, row, 2);
    for (int i : {1, 7}) {
        cont_[i] = Named(new QSpinBox(Pic2), QString("cont_(%1)").arg(i));
        g2->addWidget(cont_[i], row, i == 1 ? 3 : 4);
    }
    // No layout of Param2 manages this picture, which is what lets it be dragged. It therefore has
    // to be sized to its contents and placed by hand.
    Pic2->adjustSize();
    Pic2->move(0, 0);
    outer->addWidget(Param2);
}

// Frame 0: the controller link.
void Auto_Form3::BuildLinkFrame(QVBoxLayout* outer) {
    Frame1[0] = Named(new ClickFrame(this), "Frame1(0)");
    Frame1[0]->setFrameShape(QFrame::StyledPanel);
    auto* f0 = new QGridLayout(Frame1[0]);
    f0->setSpacing(2);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label5[1], label32, Label5[0], Label5[2], Command8, Command13,
                                         Command14, Command31, Command6, Text11, label31})
        w->setParent(Frame1[0]);
    f0->addWidget(Label5[1], 0, 0);
    f0->addWidget(label32, 0, 1);
    f0->addWidget(Label5[0], 0, 2);
    f0->addWidget(Label5[2], 0, 3);
    f0->addWidget(Command8, 1, 0);
    f0->addWidget(Command13, 1, 1);
    f0->addWidget(Command14, 1, 2);
    f0->addWidget(Command31, 2, 0);
    f0->addWidget(Command6, 2, 1);
    f0->addWidget(Text11, 2, 2);
    f0->addWidget(label31, 3, 0, 1, 4);
    // Fills a grid of four columns from row 4 on: label 3 goes to row 4, column 0, label 7 to row
    // 5, column 0, and label 11 to row 6, column 0. Row 7 stays free for Label33.
    for (int i = 3; i < 12; ++i) {
        Label5[i]->setParent(Frame1[0]);
        f0->addWidget(Label5[i], 4 + (i - 3) / 4, (i - 3) % 4);
    }
    Label33->setParent(Frame1[0]);
    f0->addWidget(Label33, 7, 0);
    label31->setVisible(false);
    // The first switch to probe mode makes this box visible. Switching the probe off later only
    // disables it, so it stays on the page.
    Text11->setVisible(false);
    outer->addWidget(Frame1[0]);
}

// Frame 1: the machine job values and counters.
void Auto_Form3::BuildMachineFrame(QVBoxLayout* outer) {
    Frame1[1] = Named(new ClickFrame(this), "Frame1(1)");
    Frame1[1]->setFrameShape(QFrame::StyledPanel);
    auto* f1 = new QGridLayout(Frame1[1]);
    f1->setSpacing(2);
    // NewBox passes just a text and a parent. This control also takes the station and the kind of
    // edit it asks for, so it is made directly and gets its width limit separately.
    Mic11 = Named(new AmountControl<LockBox>(st_, AmountAsker::TargetEdit, "1", Frame1[1]), "Mic11");
    Mic11->setMaximumWidth(90);
    Mic12 = NewBox(Frame1[1], "Mic12", "1");
    OfftimeVal = NewBox<LockBox>(Frame1[1], "OfftimeVal");
    ZoetTimeVal_text =
        Named(new AmountControl<LockBox>(st_, AmountAsker::SafetyEdit, QString(), Frame1[1]), "ZoetTimeVal_text");
    ZoetTimeVal_text->setMaximumWidth(90);
    tmic = NewBox(Frame1[1], "tmic", "0.000");
    TMICL = NewBox(Frame1[1], "TMICL", "000");
    FeedMotorVal_text = NewBox(Frame1[1], "FeedMotorVal_text", "000");
    FeedPBar = Named(new QProgressBar(Frame1[1]), "FeedPBar");
    FeedPBar->setRange(0, 100);
    FeedPBar->setValue(0);
    OffTime->setParent(Frame1[1]);
    ZoetTime->setParent(Frame1[1]);
    // The two texts are taken from the scroll bars before the handlers are connected, so nothing
    // reacts yet. The constructor later reads them as the starting numbers of amounts that are not
    // set.
    OfftimeVal->setText(QString::number(OffTime->value()));
    ZoetTimeVal_text->setText(QString::number(ZoetTime->value()));
    f1->addWidget(Caption("Microns", Frame1[1]), 0, 0);
    f1->addWidget(Mic11, 0, 1);
    f1->addWidget(Mic12, 0, 2);
    f1->addWidget(Caption("Off time", Frame1[1]), 1, 0);
    f1->addWidget(OfftimeVal, 1, 1);
    f1->addWidget(OffTime, 1, 2, 1, 2);
    f1->addWidget(Caption("Zoet", Frame1[1]), 2, 0);
    f1->addWidget(ZoetTimeVal_text, 2, 1);
    f1->addWidget(ZoetTime, 2, 2, 1, 2);
    f1->addWidget(FeedPBar, 3, 0, 1, 4);
    f1->addWidget(tmic, 4, 0);
    f1->addWidget(TMICL, 4, 1);
    f1->addWidget(FeedMotorVal_text, 4, 2);
    Lreset = Named(new PanelButtonLabel("0", Frame1[1]), "Lreset");
    f1->addWidget(Lreset, 4, 3);
    const char* runIcons[3] = {">", "[]", "||"};
    for (int i = 0; i < 3; ++i) {
        Label9[i] = Named(new PanelButtonLabel(runIcons[i], Frame1[1]), QString("Label9(%1)").arg(i));
        f1->addWidget(Label9[i], 5, i);
    }
    // This is only the look at the start; ShowRunLook sets the visibility of the three icons from
    // SideRunImages.
    Label9[2]->setVisible(false);
    Command7 = Named(new QPushButton(" FLIP", Frame1[1]), "Command7");
    Command9 = Named(new QPushButton("NORM", Frame1[1]), "Command9");
    Command10 = Named(new QPushButton("LOAD ZUZ", Frame1[1]), "Command10");
    Command11 = Named(new QPushButton("P_ON", Frame1[1]), "Command11");
    Command12 = Named(new QPushButton("R_ON", Frame1[1]), "Command12");
    f1->addWidget(Command7, 6, 0);
    f1->addWidget(Command9, 6, 1);
    f1->addWidget(Command10, 6, 2);
    f1->addWidget(Command11, 7, 0);
    f1->addWidget(Command12, 7, 1);
    outer->addWidget(Frame1[1]);
}

void Auto_Form3::BuildToolsPicture(QVBoxLayout* outer) {
    Picture3 = Named(new QFrame(this), "Picture3");
    auto* tools = new QGridLayout(Picture3);
    tools->setSpacing(2);
    MoveStep->setParent(Picture3);
    ScWeight->setParent(Picture3);
    ScWeight->setText("0");
    ScWeight->setToolTip("Estimated Weight in Carats");
    ScCutOver->setParent(Picture3);
    ScShape->setParent(Picture3);
    Label4 = Named(new PanelButtonLabel("X", Picture3), "Label4");
    lblprice = Named(new PanelButtonLabel("$", Picture3), "lblprice");
    ImageEntry = Named(new PanelButtonLabel("Entry", Picture3), "ImageEntry");
    BtnPSave = Named(new PanelButtonLabel("Save", Picture3), "BtnPSave");
    BtnPLOAD = Named(new PanelButtonLabel("Cam", Picture3), "BtnPLOAD");
    ImgReports = Named(new PanelButtonLabel("Rep", Picture3), "ImgReports");
    tools->addWidget(MoveStep, 0, 0);
    tools->addWidget(ScWeight, 0, 1);
    tools->addWidget(ScCutOver, 0, 2);
    tools->addWidget(ScShape, 0, 3);
    tools->addWidget(Label4, 1, 0);
    tools->addWidget(lblprice, 1, 1);
    tools->addWidget(ImageEntry, 1, 2);
    tools->addWidget(BtnPSave, 1, 3);
    tools->addWidget(BtnPLOAD, 1, 4);
    tools->addWidget(ImgReports, 1, 5);
    outer->addWidget(Picture3);
}

void Auto_Form3::BuildRecordRow(QVBoxLayout* outer) {
    auto* rec = new QGridLayout;
    Text10 = NewBox<ClickBox>(this, "Text10");
    // Lifts the limit NewBox has set, so that the paste box can stretch over its four columns.
    Text10->setMaximumWidth(QWIDGETSIZE_MAX);
    TxtRec = NewBox(this, "TxtRec");
    Command4 = Named(new QPushButton("&Go", this), "Command4");
    Command5 = Named(new QPushButton("&Save", this), "Command5");
    Command3 = Named(new QPushButton("&V- Data", this), "Command3");
    RecDirectPrv = Named(new QPushButton("<", this), "RecDirectPrv(1)");
    RecDirectNxt = Named(new QPushButton(">", this), "RecDirectNxt(2)");
    Command1 = Named(new QPushButton("Prn &1", this), "Command1");
    Command2 = Named(new QPushButton("Prn &2", this), "Command2");
    Image55 = Named(new PanelButtonLabel("Paste", this), "Image55");
    rec->addWidget(Text10, 0, 0, 1, 4);
    rec->addWidget(Image55, 0, 4);
    rec->addWidget(TxtRec, 1, 0);
    rec->addWidget(Command4, 1, 1);
    rec->addWidget(Command5, 1, 2);
    rec->addWidget(RecDirectPrv, 1, 3);
    rec->addWidget(RecDirectNxt, 1, 4);
    rec->addWidget(Command3, 2, 0);
    rec->addWidget(Command1, 2, 1);
    rec->addWidget(Command2, 2, 2);
    outer->addLayout(rec);
}

void Auto_Form3::BuildStatusBoxes(QVBoxLayout* outer) {
    auto* status = new QGridLayout;
    // The entries are addresses of the member pointers, so the loop both creates the boxes and
    // stores them in Text1 to Text8. They stand in two rows of four: index 5, Text6, goes to row
    // 1, column 1.
    ClickBox** texts[8] = {&Text1, &Text2, &Text3, &Text4, &Text5, &Text6, &Text7, &Text8};
    for (int i = 0; i < 8; ++i) {
        *texts[i] = NewBox<ClickBox>(this, QString("Text%1").arg(i + 1));
        (*texts[i])->setReadOnly(true);
        status->addWidget(*texts[i], i / 4, i % 4);
    }
    Text4->setText("VAC ON");
    outer->addLayout(status);
}

void Auto_Form3::ConnectHandlers() {
    connect(Command8, &QPushButton::clicked, this, &Auto_Form3::Command8_Click);
    connect(Command13, &PanelButtonLabel::clicked, this, &Auto_Form3::Command13_Click);
    connect(Command14, &PanelButtonLabel::clicked, this, &Auto_Form3::Command14_Click);
    connect(Command6, &QPushButton::clicked, this, &Auto_Form3::Command6_Click);
    connect(Command31, &PanelButtonLabel::clicked, this, &Auto_Form3::Command31_Click);
    connect(Timer1, &QTimer::timeout, this, &Auto_Form3::Timer1_Timer);

    for (int i = 0; i < 2; ++i)
        connect(Image1[i], &PanelButtonLabel::clicked, this, [this, i] { Image1_Click(i); });
    // The index is copied by an init capture because the binding itself cannot be captured
    // portably. The handler keeps the value after the loop variable is gone.
    for (auto& [i, b] : ArrowUp)
        connect(b, &QToolButton::clicked, this, [this, i = i] { Arrow_Click(i, true); });
    for (auto& [i, b] : ArrowDown)
        connect(b, &QToolButton::clicked, this, [this, i = i] { Arrow_Click(i, false); });
    // The clicked signal comes from the operator's click and not from setChecked, so setting the
    // box by program leaves the edit state alone.
    connect(LKTbl, &QCheckBox::clicked, this, [this] { st_.core.EditState = EditStates::Table; });
    for (int i = 0; i < 4; ++i)
        connect(Label1[i], &PanelButtonLabel::clicked, this, [this, i] { Label1_Click(i); });
    connect(CommandButton1, &QPushButton::clicked, this, &Auto_Form3::CommandButton1_Click);

    // Main parameter boxes: the last one focused is remembered; leaving one, or pressing a mouse
    // button on it, applies the main values. The wheel steps the diameter by 0.01, the others by 1.
    for (int i = 0; i < 5; ++i) {
        WheelBox* box = ScMainP[i];
        box->Step = i == 0 ? 0.01 : 1;
        connect(box, &WheelBox::focusEntered, this,
                [this, i] { st_.bruting.LastMainBox = static_cast<int16_t>(i); });
        connect(box, &WheelBox::focusLeft, this, [this, i] { MainBox_LostFocus(i); });
        connect(box, &WheelBox::pressed, this, [this, i] { MainBox_LostFocus(i); });
    }
    for (int i = 0; i < static_cast<int>(RIRPara.size()); ++i) {
        connect(RIRPara[i], &MouseLabel::pressed, this,
                [this, i](Qt::MouseButton b) { RIRPara_MouseDown(i, b); });
        connect(RIRPara[i], &MouseLabel::doubleClicked, this, [this, i] { RIRPara_DblClick(i); });
        connect(RIRPara[i], &MouseLabel::hovered, this, [this, i] {
            // The frames are cleared first, so that after a hover just the icon under the mouse is
            // framed.
            for (QLabel* icon : RIRPara) icon->setFrameShape(QFrame::NoFrame);
            RIRPara[i]->setFrameShape(QFrame::Box);
        });
    }
    // A double click on a distance value moves the feed by it (the controller link's move).
    for (MouseLabel* l : Label2)
        connect(l, &MouseLabel::doubleClicked, this, [this] { MicronMoveSidePanel(st_); });
    for (ClickFrame* f : Frame1) connect(f, &ClickFrame::clicked, this, [this] { FocusMainWindow(st_); });

    // Enter in a box: its own action, then the focus moves on as with Tab. The record paste box
    // pastes, also while the probe is on.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        // These boxes are connected separately below. Connected here as well, one Enter would run
        // two handlers, and the focus could move on twice.
        if (box == Mic11 || box == OfftimeVal || box == ZoetTimeVal_text || box == Text10 || box == TxtRec)
            continue;
        if (qobject_cast<QAbstractSpinBox*>(box->parentWidget())) continue;  // a spin box's own editor
        OnEnter(box);
    }
    OnEnter(Mic11, &Auto_Form3::Mic11_Enter);
    OnEnter(OfftimeVal, &Auto_Form3::OfftimeVal_Enter);
    OnEnter(ZoetTimeVal_text, &Auto_Form3::ZoetTimeVal_text_Enter);
    OnEnter(TxtRec, &Auto_Form3::Command4_Click);
    connect(Text10, &QLineEdit::returnPressed, this, &Auto_Form3::Text10_Paste);
    connect(Text10, &ClickBox::clicked, this, &Auto_Form3::Text10_Paste);
    connect(Text4, &ClickBox::clicked, this, &Auto_Form3::Text4_Click);
    connect(Text1, &ClickBox::clicked, this, &Auto_Form3::Text1_Click);
    // Leaving the off time locks it; leaving the move-step list takes its step.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        // The signal reports focus changes throughout the application, with old null when no
        // widget had the focus. The pointers are only compared here, not followed.
        if (old == OfftimeVal) OfftimeVal->setReadOnly(true);
        if (old == MoveStep) MoveStep_Click();
    });

    // A moved bar writes its value into OfftimeVal, and that box's text change stores the amount
    // in the job. Code that sets the bar therefore reaches the job without storing anything
    // itself.
    connect(OffTime, &QScrollBar::valueChanged, this, &Auto_Form3::OffTime_Change);
    connect(ZoetTime, &QScrollBar::valueChanged, this, &Auto_Form3::ZoetTime_Change);
    connect(Lreset, &PanelButtonLabel::clicked, this, &Auto_Form3::Lreset_Click);
    for (int i = 0; i < 3; ++i)
        connect(Label9[i], &PanelButtonLabel::clicked, this, [this, i] { Label9_Click(i); });
    connect(Command7, &QPushButton::clicked, this, &Auto_Form3::Command7_Click);
    connect(Command9, &QPushButton::clicked, this, &Auto_Form3::Command9_Click);
    connect(Command11, &QPushButton::clicked, this, &Auto_Form3::Command11_Click);
    connect(Command12, &QPushButton::clicked, this, &Auto_Form3::Command12_Click);
    connect(Command10, &QPushButton::clicked, this, [this] { LoadZuzClick(st_); });

    // The record row works the Entry Window; its row-number box mirrors the window's.
    connect(Command4, &QPushButton::clicked, this, &Auto_Form3::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, [this] { ClickEntryButton(st_, EntryButton::Save); });
    connect(RecDirectPrv, &QPushButton::clicked, this,
            [this] { ClickEntryButton(st_, EntryButton::Previous); });
    connect(RecDirectNxt, &QPushButton::clicked, this, [this] { ClickEntryButton(st_, EntryButton::Next); });
    connect(Command3, &QPushButton::clicked, this, [this] { ToggleEntryWindow(st_); });
    connect(BtnPSave, &PanelButtonLabel::clicked, this, [this] { ToggleEntryWindow(st_); });
    connect(ImageEntry, &PanelButtonLabel::clicked, this, [this] { ShowEntryWindow(st_, false); });
    connect(TxtRec, &QLineEdit::textChanged, this,
            [this](const QString& t) { MirrorEntryRecordNumber(st_, t); });

    // The activated signal comes only from a choice by the user. A selection changed by program
    // does not arrive here, which is why StepMoveStep updates the step sizes itself.
    connect(MoveStep, &QComboBox::activated, this, [this](int) { MoveStep_Click(); });
    connect(Label4, &PanelButtonLabel::clicked, this, &Auto_Form3::Label4_Click);
    connect(BtnPLOAD, &PanelButtonLabel::clicked, this, [this] {
        QWidget& camera = st_.windows.Get<Auto_Form1>(st_);
        if (camera.isVisible()) {
            camera.hide();
            return;
        }
        camera.show();
    });
    connect(ImgReports, &PanelButtonLabel::clicked, this, &Auto_Form3::ImgReports_Click);
    connect(lblprice, &PanelButtonLabel::clicked, this, &Auto_Form3::lblprice_Click);
    connect(Command1, &QPushButton::clicked, this, &Auto_Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Auto_Form3::Command2_Click);
    connect(Image55, &PanelButtonLabel::clicked, this, &Auto_Form3::Text10_Paste);
}

// An unknown name gives null. The callers in this code either test the pointer or pass it through
// qobject_cast, which accepts null.
QWidget* Auto_Form3::ResultControl(const QString& name) const {
    const auto it = resultControls_.find(name);
    return it == resultControls_.end() ? nullptr : it->second;
}

// The focus moves before the key is announced, so a handler that focuses a box of its own has the
// last word. HandCommand keeps the same order.
void Auto_Form3::HandCommandKey(int16_t key) {
    FocusMainWindow(st_);
    Tell(st_.events.Commands.KeyPressed, key);
}

void Auto_Form3::HandCommand(KeyCommand command) {
    FocusMainWindow(st_);
    Tell(st_.events.Commands.CommandWanted, command);
}

void Auto_Form3::OnEnter(QLineEdit* box, void (Auto_Form3::*handler)()) {
    connect(box, &QLineEdit::returnPressed, this, [this, box, handler] {
        // While the probe is on, Enter does nothing here: neither the handler runs nor does the
        // focus move.
        if (st_.bruting.ProbeOn) return;
        if (handler) (this->*handler)();
        // The handler may already have sent the focus elsewhere, as OfftimeVal_Enter does with the
        // main window. Moving on regardless would take it away from there.
        if (box->hasFocus()) focusNextChild();
    });
}

bool Auto_Form3::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Returning true swallows the key, so the control never sees a key that the panel has taken.
    // The cast gives null for objects that are not widgets, and their events are passed on.
    if (w && event->type() == QEvent::KeyPress && PreviewKey(w, static_cast<QKeyEvent*>(event))) return true;
    return QWidget::eventFilter(watched, event);
}

// A key typed in any control of the panel, before the control has it; true when the panel took it.
bool Auto_Form3::PreviewKey(QWidget* w, QKeyEvent* k) {
    // The paste box must receive complete text, letters included, and with the probe on the
    // focused control gets its keys unfiltered. Both cases have to be settled before letters are
    // treated as commands.
    if (w == Text10 || st_.bruting.ProbeOn) return false;
    // An edit typed into the fed counter while a job runs or pauses is refused and told.
    if (w == FeedMotorVal_text && FeedMotorVal_text->isReadOnly()) {
        const QString typed = k->text();
        // Codes 46 to 59 run from the point over the slash and the ten digits to the colon and
        // semicolon, the same range that is left to the boxes below. Other characters are no edit
        // of the counter and go on as mode or command keys.
        const bool edit = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete ||
                          (!typed.isEmpty() && typed.at(0).unicode() >= 46 && typed.at(0).unicode() <= 59);
        if (edit && RefuseMachineCommand(st_, GuardedCommand::FedCounterEdit)) return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // A box acts on its own Enter (returnPressed); elsewhere Enter moves on as Tab does.
        if (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())) return false;
        // Enter in the step list goes back to the diameter box instead of the next control.
        if (w == MoveStep)
            ScMainP[0]->setFocus();
        else if (w->hasFocus())
            focusNextChild();
        return true;
    }
    const QString text = k->text();
    // Keys without text, such as arrows and function keys, stay with the control, and so do Tab
    // and combinations with Ctrl or Alt, so that focus moves and shortcuts keep working.
    if (text.isEmpty() || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
        return false;
    const char16_t ch = text.at(0).unicode();
    static const QString ModeKeys = "dbcthg";
    static const int ModeBoxes[6] = {0, 1, 2, 2, 3, 4};
    // The position of the letter picks the box: "t" is at index 3, where ModeBoxes holds 2, the
    // crown angle, which "c" at index 2 reaches too. The comparison respects case, so a capital
    // "D" is not found and goes on as a command key.
    if (const int i = ModeKeys.indexOf(QChar(ch)); i >= 0) {
        SetValueBoxMode(ScMainP[ModeBoxes[i]], 1, false);
        return true;
    }
    // Digits and the point are left to the focused box. A comma, 44, or a minus, 45, lies outside
    // this range and is sent as a command key instead.
    if (ch >= 46 && ch <= 59) return false;
    HandCommandKey(static_cast<int16_t>(ch));
    return true;
}

// The filter sits on the children only, so this covers keys the panel receives itself, for example
// while it has the focus. A key that is not taken gets Qt's normal handling.
void Auto_Form3::keyPressEvent(QKeyEvent* e) {
    if (!PreviewKey(this, e)) QWidget::keyPressEvent(e);
}

// ---- Pages and main parameters ----

void Auto_Form3::Image1_Click(int index) {
    const bool main = index == 0;
    Param1->setVisible(main);
    TabImage[0]->setVisible(main);
    Param2->setVisible(!main);
    TabImage[1]->setVisible(!main);
    // The copy goes towards the page being opened. Opening the main page fills its boxes from the
    // results; opening the results page carries the main boxes' texts over, so values typed there
    // are not left behind.
    CopyBoxes(*this, main);
}

void Auto_Form3::MainBox_LostFocus(int) {
    // Before start-up is done the boxes are not yet filled completely, and applying them would put
    // unfinished values into the plans.
    if (!st_.core.StartupDoneFlag) return;
    // The plan values must be stored first, because the refresh then works from them.
    ApplyMainParameters(st_);
    RefreshProportions(st_);
}

void SetValueBoxMode(Station& st, QLineEdit* box, int mode, bool locked) {
    // An empty box is left alone altogether: it gets no focus, no colours and no change of its
    // lock.
    if (!st.core.StartupDoneFlag || !box || box->text().isEmpty()) return;
    // Mode 1 opens the box for editing with inverted colours and remembers its text before the
    // operator types; selecting it lets the first key replace it. Mode 2 restores the normal
    // colours. The lock at the end is set for other modes too.
    if (mode == 1) {
        box->setFocus();
        SetBoxBack(box, Qt::black);
        SetBoxFore(box, EditGrey);
        st.bruting.RememberedBoxText = box->text();
        box->selectAll();
    } else if (mode == 2) {
        SetBoxBack(box, EditGrey);
        SetBoxFore(box, Qt::black);
    }
    box->setReadOnly(locked);
}

// The member hides the free function of the same name, so the leading colons are needed to reach
// the one that takes the station.
void Auto_Form3::SetValueBoxMode(QLineEdit* box, int mode, bool locked) {
    ::SetValueBoxMode(st_, box, mode, locked);
}

void Auto_Form3::RIRPara_MouseDown(int index, Qt::MouseButton button) {
    using K = KeyCommand;
    // The list follows the icons and not the boxes: icon 0, "B", asks for the pavilion angle,
    // while box 0 holds the diameter. It has nine entries for the nine icons, so a new icon needs
    // a new entry.
    static const KeyCommand Commands[9] = {K::PavilionAngleEdit, K::CrownAngleEdit, K::DataKey,
                                           K::GirdleEdit,        K::CrownHeightEdit, K::LoadZuz,
                                           K::PositionEdit,      K::XLineEdit,       K::BrutingLineEdit};
    HandCommand(Commands[index]);
    if (index == 8 && button == Qt::RightButton) {
        // One table lock with Ctrl+T: the press turns it over, whoever set it.
        const bool on = st_.core.TableLock == 0;
        RIRPara[8]->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
        st_.core.TableLock = on ? 1 : 0;
    }
    // A right press on icons 0 and 1 pops up the main window's "Laborator&y" menu.
    if (index <= 1 && button == Qt::RightButton) st_.View().PopupLaboratoryMenu(QCursor::pos());
    // MainBox_LostFocus makes no use of its argument, so the indexes 5 to 8 are valid here
    // although there are five main boxes.
    MainBox_LostFocus(index);
}

void Auto_Form3::RIRPara_DblClick(int index) {
    static const int16_t States[6] = {EditStates::PavilionAngle, EditStates::CrownAngle,
                                      EditStates::Diameter,      EditStates::Girdle,
                                      EditStates::CrownHeight,   EditStates::Table};
    // The table has six entries, so this test has to come before the lookup. Icons 6 to 8 leave
    // the edit state alone and open no entry window.
    if (index >= 6) return;
    st_.core.EditState = States[index];
    st_.windows.Get<dianm>(st_).Form_Load(false);
}

void Auto_Form3::Arrow_Click(int index, bool up) {
    // The step command does not say which value is meant, so the edit state must be set before the
    // command is handed over.
    st_.core.EditState = static_cast<int16_t>(index);
    HandCommand(up ? KeyCommand::StepUp : KeyCommand::StepDown);
    FocusMainWindow(st_);
}

void Auto_Form3::Label1_Click(int) { ToggleTwoClickDistance(st_); }

void Auto_Form3::CommandButton1_Click() {
    // The caption follows the answer of the view and is not simply turned over: true gives "Mouse
    // Enabled", false gives "Mouse Locked". A renamed caption must be changed in the comparison as
    // well, since the text is also the argument of the call.
    const bool wasVisible = st_.View().ToggleMagnifier(CommandButton1->text() == "Mouse Locked");
    CommandButton1->setText(wasVisible ? "Mouse Enabled" : "Mouse Locked");
}

// ---- Machine frame ----

void Auto_Form3::Mic11_Enter() { TakeJobTarget(st_); }

void Auto_Form3::OffTime_Change() {
    if (OffTime->value() < OffTime->minimum()) OffTime->setValue(OffTime->minimum());
    OfftimeVal->setText(QString::number(OffTime->value()));
}

void Auto_Form3::OfftimeVal_Enter() {
    double v = num::ReadNumber(OfftimeVal->text());
    if (v < OffTime->minimum()) {
        v = OffTime->minimum();
        OfftimeVal->setText(QString::number(OffTime->minimum()));
    }
    // The limit of 2.0e9 keeps the number within int before it is converted. The scroll bar then
    // limits it to its own range: a typed 5e9 becomes 2.0e9 and then the bar's maximum. If the
    // bar's value changes, OffTime_Change writes the accepted number back into the box.
    OffTime->setValue(num::NearestInt(std::min(v, 2.0e9)));
    OfftimeVal->setReadOnly(true);
    if (st_.core.StartupDoneFlag) FocusMainWindow(st_);
}

void Auto_Form3::ZoetTime_Change() {
    // Changing the text runs the guarded handler at once, so the job's safety read further down is
    // the one that was accepted. After a refusal that handler has already put the bar and the box
    // back.
    ZoetTimeVal_text->setText(QString::number(ZoetTime->value()));
    if (num::ReadNumber(tmic->text()) > 0 || ZoetTime->value() > 0) {
        const double left = st_.core.Job.Target.Value - st_.core.Job.Safety.Value;
        // Nothing left to feed shows an empty bar (a range of 0..0 would be Qt's busy bar).
        const int maximum = num::NearestInt(std::clamp(left, -2.0e9, 2.0e9));
        // With a target of 50 and a safety of 10 the bar runs from 0 to 40. With a target of 5 and
        // a safety of 8 the difference is -3, so the range becomes 0 to 1 and the value is set to
        // 0.
        st_.bruting.FeedBar.SetRange(0, std::max(1, maximum));
        if (maximum <= 0) st_.bruting.FeedBar.SetValue(0);
        ShowRunLook();
    }
    // While the register is being shown at start-up the values are not yet complete; start-up
    // ends with a refresh of its own.
    if (st_.core.StartupDoneFlag) RefreshProportions(st_);
}

void Auto_Form3::ZoetTimeVal_text_Enter() {
    ZoetTimeVal_text->setReadOnly(true);
    // The clamp keeps the number within int. The new bar value runs ZoetTime_Change, and from
    // there the job's safety is asked for, so a typed entry and a moved bar take the same path.
    ZoetTime->setValue(num::NearestInt(std::clamp(num::ReadNumber(ZoetTimeVal_text->text()), -2.0e9, 2.0e9)));
    if (st_.core.StartupDoneFlag) FocusMainWindow(st_);
}

void Auto_Form3::Lreset_Click() { FeedCounterResetClick(st_); }

void Auto_Form3::Label9_Click(int index) {
    // Icon 1 resets. The other two share one branch, where the run look decides and not the index:
    // while the start icon is set to show, the bruting panel's BtnStart is clicked, otherwise its
    // BtnPause.
    if (index == 1)
        BtnReset_Click(st_);
    else
        ClickControl(BrutingPanelControl(st_, st_.bruting.SideRunImages[0] ? "BtnStart" : "BtnPause"));
    if (st_.core.StartupDoneFlag) FocusMainWindow(st_);
}

void Auto_Form3::Command7_Click() { TurnPlans(st_); }

void Auto_Form3::Command9_Click() { ToggleSideZoom(st_); }

void Auto_Form3::Command11_Click() { TogglePlanButton(st_); }

void Auto_Form3::ShowSwitches() {
    const auto& b = st_.bruting;
    auto show = [](QAbstractButton* button, const QString& caption) {
        // Setting a caption only when it differs saves needless repainting, as this method may be
        // called when nothing has changed.
        if (button->text() != caption) button->setText(caption);
    };
    show(Command11, b.PlanOn ? "P_ON" : "P_OFF");
    show(Command12, b.RearPlanOn ? "R_ON" : "R_OFF");
    show(Command7, b.TurnCaption);
    show(Command9, b.SideZoom ? "ZOOM" : "NORM");
    Label4->setText(b.SideFramesShown ? "X" : "Y");
    // isVisibleTo asks whether the frame would show if the panel did. Plain isVisible is false for
    // every child of a hidden panel, as during construction, and would not tell which frames were
    // hidden on purpose.
    for (ClickFrame* frame : Frame1)
        if (frame->isVisibleTo(this) != b.SideFramesShown) frame->setVisible(b.SideFramesShown);
    for (MouseLabel* l : Label2) l->setEnabled(b.TwoClickOn);
}

void Auto_Form3::Command12_Click() { ToggleRearPlanButton(st_); }

// ---- Tools and record row ----

void Auto_Form3::MoveStep_Click() {
    const double step = num::ReadNumber(MoveStep->currentText());
    st_.core.MoveStepSize = static_cast<float>(step);
    // The fine step is a tenth of the chosen one: 0.5 gives 0.05. StepMoveStep computes the same
    // pair, so the two places have to agree.
    st_.core.FineStep = 0.1 * st_.core.MoveStepSize;
    if (auto* feed = qobject_cast<QAbstractSlider*>(BrutingPanelControl(st_, "FeedCont")))
        feed->setSingleStep(num::ToInt16(step));
}

void Auto_Form3::Label4_Click() { ToggleSideFrames(st_); }

namespace {
// The automatic report number must lie between 0 and 23 and no cancel may be pending; otherwise
// ImgReports_Click prints nothing and shows no message.
bool ReportsAllowed(const Station& st, int n) { return st.core.CancelFlag == 0 && n >= 0 && n <= 23; }
}  // namespace

void Auto_Form3::ImgReports_Click() {
    const int n = num::NearestInt(Setting(st_, GeneralSlot::AutoReport));
    if (ReportsAllowed(st_, n)) PrintReport(st_, n);
}

// The price image prints the same automatic report.
void Auto_Form3::lblprice_Click() { ImgReports_Click(); }

void Auto_Form3::Command1_Click() { PrintReport(st_, num::NearestInt(Setting(st_, GeneralSlot::Report1))); }
void Auto_Form3::Command2_Click() { PrintReport(st_, num::NearestInt(Setting(st_, GeneralSlot::Report2))); }

void Auto_Form3::Text4_Click() { HandCommand(KeyCommand::Space); }

void Auto_Form3::Text1_Click() {
    // Called directly and not through HandCommand, so the focus stays where it is. Without a
    // registered handler, a check for changed plans takes its place.
    if (st_.events.Commands.CommandWanted)
        st_.events.Commands.CommandWanted(KeyCommand::AxisOneSteppedToggle);
    else
        RefreshWhenPlanChanged(st_, ChangeCheckOrder::ShortcutKeys);
}

void Auto_Form3::Text10_Paste() {
    if (Text10->text().trimmed().isEmpty()) return;
    // The box is cleared only when the record was taken, so a text that was not taken stays there
    // for the operator to correct.
    if (TakePlanRecord(st_, Text10->text(), "Auto_form3")) Text10->clear();
}

void Auto_Form3::Command4_Click() { ClickEntryButton(st_, EntryButton::Go); }

void Auto_Form3::Command8_Click() { SidePanelReset(st_); }

void Auto_Form3::Command13_Click() { ToggleRotation(st_); }

void Auto_Form3::Command14_Click() { ToggleSlide(st_); }

void Auto_Form3::Command6_Click() {
    bool& probeOn = st_.bruting.ProbeOn;
    if (probeOn) {
        probeOn = false;
        Command6->setText("Probe OFF");
        Text11->setEnabled(false);
        SwitchProbe(st_, false);
        FocusMainWindow(st_);
    } else {
        // The flag is set before the focus moves to Text11, so that PreviewKey lets everything
        // typed there through instead of sending letters out as commands.
        probeOn = true;
        Command6->setText("Probe ON");
        Text11->setVisible(true);
        SwitchProbe(st_, true);
        // A disabled box cannot take the focus, so it has to be enabled before setFocus.
        Text11->setEnabled(true);
        Text11->clear();
        Text11->setFocus();
    }
}

void Auto_Form3::Command31_Click() {
    StepSpeedButton(st_, Command31);
    // The look is read back from the state, because the step may have been refused. In that case
    // the old level gives the old caption and colour again.
    const CommandButtonState shown = SpeedLevelState(st_.core.SpeedLevel);
    st_.bruting.SideSpeed = {shown.Caption, shown.Colour};
    // Level 9 blinks. StepSpeedButton has painted the new level's colour before the timer stops,
    // so a button left white by the last tick does not stay white.
    if (st_.core.SpeedLevel == 9)
        Timer1->start();
    else
        Timer1->stop();
    FocusMainWindow(st_);
}

void Auto_Form3::Timer1_Timer() {
    // The level is shared state and can change without this button, while the timer is stopped
    // only in Command31_Click. The test keeps a running timer from blinking at another level.
    if (st_.core.SpeedLevel != 9) return;
    // The colour now shown decides the next one: pure red turns white, and whatever else is there
    // turns red.
    SetBackColour(Command31, BackColour(Command31) == QColor(Qt::red) ? QColor(Qt::white) : QColor(Qt::red));
}

// ---- Services ----

Auto_Form3& GetAuto_Form3(Station& st) { return st.windows.Get<Auto_Form3>(st); }

void ShowEncoderAngle(Station& st, const QString& angleText, const QString& stoneAngleText) {
    Auto_Form3* panel = st.windows.Find<Auto_Form3>();
    if (!panel) return;
    panel->label32->setText(angleText);
    panel->Label5[1]->setText(stoneAngleText);
}

void ShowReceiveBuffer(Station& st) {
    if (Auto_Form3* panel = st.windows.Find<Auto_Form3>()) panel->label31->setText(st.core.ReceiveBuffer);
}

void SidePanelReset(Station& st) {
    // Encoder and held angles are set to zero together, before the refresh works with them.
    // Without an open link the angles keep their values, and only the focus and the redraw below
    // still happen.
    if (ControllerLinkOpen(st)) {
        ResetEncoder(st);
        st.core.EncoderAngle = 0;
        st.core.AngleOffset = 0;
        st.core.ViewAngle = 0;
        RefreshProportions(st);
    }
    FocusMainWindow(st);
    RedrawPlansAndDial(st);
}

void StepMoveStep(Station& st, bool up) {
    QComboBox* list = GetAuto_Form3(st).MoveStep;
    const int count = list->count();
    if (count == 0) return;
    // The choice wraps at both ends: with four steps, up from index 3 gives 0 and down from 0
    // gives 3. With nothing selected the index is -1, so up takes the first step and down the
    // last.
    int i = list->currentIndex();
    if (up)
        i = i + 1 <= count - 1 ? i + 1 : 0;
    else
        i = i > 0 ? i - 1 : count - 1;
    list->setCurrentIndex(i);
    auto& c = st.core;
    // Selecting by program does not send activated, so the step sizes are set here as well as in
    // MoveStep_Click.
    c.MoveStepSize = static_cast<float>(num::ReadNumber(list->currentText()));
    c.FineStep = 0.1 * c.MoveStepSize;
}

void StepZoetTime(Station& st, int dir) {
    QScrollBar* zoet = GetAuto_Form3(st).ZoetTime;
    // The sum is kept in double until the range test below, so a large step cannot overflow an
    // int. From 12, with dir -1 and a step of 5, the bar goes to 7.
    const double v = num::Nearest(zoet->value() + dir * static_cast<double>(st.core.MoveStepSize));
    // A value outside the scroll bar's range is refused.
    if (v < zoet->minimum() || v > zoet->maximum()) return;
    // The safety's own edit keys: the operator's edit of the job's safety.
    const AmountAsk ask(st, AmountAsker::SafetyEdit);
    // The ask object lives to the end of the function, so it is still in force while this call
    // runs ZoetTime_Change and, through the text box, the guarded edit of the safety.
    zoet->setValue(static_cast<int>(v));
}

void ToggleProbe(Station& st) { GetAuto_Form3(st).Command6_Click(); }
void StepSidePanelSpeed(Station& st) { GetAuto_Form3(st).Command31_Click(); }

// ---- Result panel and main parameters ----

void Auto_Form3::ShowRunLook() {
    const auto& r = st_.bruting;
    // The fed counter takes no typing while a job runs or pauses.
    const bool fedHeld = !MachineCommandRefusal(st_, GuardedCommand::FedCounterEdit).isEmpty();
    if (FeedMotorVal_text->isReadOnly() != fedHeld) FeedMotorVal_text->setReadOnly(fedHeld);
    for (int i = 0; i < 3; ++i) Label9[i]->setVisible(r.SideRunImages[i]);
    ImgReports->setEnabled(r.SideReportsEnabled);
    for (const auto& [button, look] : {std::pair{Command13, r.SideRotation}, std::pair{Command14, r.SideSlide}}) {
        if (button->text() != look.Caption) button->setText(look.Caption);
        // An invalid colour means that the state has none to show, and the button keeps the one it
        // has. The speed button below follows the same rule for its background.
        if (look.Colour.isValid() && ForeColour(button) != look.Colour) SetForeColour(button, look.Colour);
    }
    if (Command31->text() != r.SideSpeed.Caption) Command31->setText(r.SideSpeed.Caption);
    // A blinking button that is white at this moment goes back to the stored colour; the next tick
    // carries on from there.
    if (r.SideSpeed.Colour.isValid() && BackColour(Command31) != r.SideSpeed.Colour)
        SetBackColour(Command31, r.SideSpeed.Colour);
    const FeedBarValues& bar = r.FeedBar;
    // The range has to be set before the value, because QProgressBar ignores a value outside its
    // current range.
    if (FeedPBar->minimum() != bar.Minimum || FeedPBar->maximum() != bar.Maximum)
        FeedPBar->setRange(bar.Minimum, bar.Maximum);
    if (FeedPBar->value() != bar.Value) {
        // setValue would ignore a number below the minimum, so reset is what empties the bar. It
        // leaves the value one below the minimum: with a minimum of 0 a stored -1 then counts as
        // equal the next time, and nothing is repainted.
        if (bar.Value < bar.Minimum)
            FeedPBar->reset();
        else
            FeedPBar->setValue(bar.Value);
    }
}

void Auto_Form3::ShowSafetyOnScroll() {
    const int safety = num::NearestInt(std::clamp(st_.core.Job.Safety.Value, -2.0e9, 2.0e9));
    // This stops the circle between the bar and its box: a refused edit sets the bar, which
    // changes the text, whose handler may come back here.
    if (ZoetTime->value() == safety) return;
    // A maximum lowered under the job's safety is raised again, as the box's own entry does. The
    // change is not blocked: the register line the bar holds follows it.
    if (safety > ZoetTime->maximum()) ZoetTime->setMaximum(safety);
    // The maximum must be raised first, or the bar would cut the value off: a safety of 120
    // against a maximum of 100 would be shown as 100.
    ZoetTime->setValue(safety);
}

void Auto_Form3::ShowJobAmounts() {
    for (const auto& [box, amount] : AmountBoxes(*this, st_)) {
        const QString text = JobAmountText(*amount);
        // Setting an equal text would still move the cursor to the end while the operator types,
        // so it is skipped.
        if (box->text() == text) continue;
        // With signals on, showing an amount would count as an edit: it would be typed back into
        // the job, and for the fed counter it would also discard the remembered cut.
        const QSignalBlocker quiet(box);
        box->setText(text);
    }
}

void ShowSidePanelText(Station& st, const QString& name) {
    Auto_Form3* panel = st.windows.Find<Auto_Form3>();
    if (!panel) return;
    // The text is held as a copy, because setting a box can run the handler that writes the same
    // entry of the panel texts.
    const QString text = st.stonemodel.Panel.At(name);
    QWidget* w = panel->ResultControl(name);
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
        if (box->text() != text) box->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() != text) label->setText(text);
    }
}

void ShowResultPanel(Station& st) {
    Auto_Form3* panel = st.windows.Find<Auto_Form3>();
    if (!panel) return;
    const ResultPanelTexts& r = st.stonemodel.Panel;
    for (const auto& [name, text] : r.Text) {
        QWidget* w = panel->ResultControl(name);
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            // For the boxes whose edits are stored, setText writes back into the container this
            // loop walks through. The entry under that name already exists, so it is assigned
            // again and none is added.
            if (box->text() != text) box->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text() != text) label->setText(text);
        }
    }
    // Runs after the texts, so in a box that shows a job amount the job's own value has the last
    // word.
    panel->ShowJobAmounts();
    for (const auto& [name, colour] : r.Fore)
        if (QWidget* w = panel->ResultControl(name)) SetBoxFore(w, colour);
    for (const auto& [name, colour] : r.Back)
        if (QWidget* w = panel->ResultControl(name)) SetBoxBack(w, colour);
}

void ApplyMainParameters(Station& st) {
    Auto_Form3* panel = st.windows.Find<Auto_Form3>();
    if (!panel) return;
    // A main box without a number gets back the value shown before; the operator is told.
    static const char* const Names[5] = {"Diameter", "Pavilion angle", "Crown angle", "Crown height",
                                         "Girdle"};
    QStringList refused;
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        num::ReadNumber(panel->ScMainP[i]->text(), &ok);
        if (ok) continue;
        // The first five pairs stand in the order of ScMainP, so index i finds the matching result
        // box. With "abc" as pavilion angle and "41" in ScBotA, the main box gets "41" back and
        // the message names "Pavilion angle".
        auto* result = qobject_cast<QLineEdit*>(panel->ResultControl(MainPairs[i][1]));
        panel->ScMainP[i]->setText(result ? result->text() : QString());
        refused << Names[i];
    }
    // False copies from the main boxes into the results, which the plan values below are read
    // from. It must follow the loop above, or a text that is no number would be carried along.
    CopyBoxes(*panel, false);

    auto& p = st.stonemodel.Plans;
    auto number = [](const QLineEdit* box) { return num::ReadNumber(box->text()); };
    auto single = [&](const QLineEdit* box) { return static_cast<float>(number(box)); };
    // The plan holds its diameter in pixels: 6.5 mm at 100 pixels to a millimetre gives 650. The
    // angles, the crown height and the girdle are stored as typed, and only entry 0 is written.
    p.Diameter[0] = number(panel->ScDia) * st.definitions.PixelsPerMm;
    p.BottomAngle[0] = single(panel->ScBotA);
    p.TopAngle[0] = single(panel->ScCrnA);
    p.CrownHeight[0] = single(panel->ScCrnH);
    p.Girdle[0] = single(panel->ScGrd);
    // The table is not taken from the main page. The copy above has put ScMainTbl's text here, and
    // the model's own percentage now replaces it.
    panel->ScTbl->setText(SingleNumberText(st.stonemodel.TablePercent));

    // The message waits until the values are stored, so the plan already holds its new numbers
    // while the operator reads it.
    if (!refused.isEmpty())
        st.Ask().Message(refused.join(", ") + ": not a number. The value was left as it was.", "Auto_form3",
                         PromptIcon::Warning);
    // Without a registered command handler the check for changed plans is run directly, so changed
    // values still lead to a refresh.
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::ShortcutChangeCheck);
    else
        RefreshWhenPlanChanged(st, ChangeCheckOrder::ShortcutKeys);
}

// ---- What the key dispatchers press on the side panel ----

void FocusResultLineBox(Station& st) { GetAuto_Form3(st).Text10->setFocus(); }

void ShowAngleOffset(Station& st) {
    GetAuto_Form3(st).Label33->setText(num::GeneralText(st.core.AngleOffset));
}

void OffTime_Change(Station& st) {
    // With the panel present the value goes through the box, whose text handler stores it in the
    // job.
    if (Auto_Form3* side = st.windows.Find<Auto_Form3>()) return side->OffTime_Change();
    // Without the side panel the job's off time follows the held scroll value all the same.
    const int offTime = num::NearestInt(HeldRegisterNumber(st, RegisterLine::OffTime));
    // The off time is kept at 1 or more: a held 0 is stored as 1.
    StoreJobAmount(st.core.Job.OffTime, std::max(1, offTime), AmountShown::General);
}

// Sets the frame of icon 5 directly; a later hover over an icon moves the frame there.
void SetTableEditBorder(Station& st, bool on) {
    GetAuto_Form3(st).RIRPara[5]->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
}
