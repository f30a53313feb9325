// The controls of the bruting panel and the side panel that hold settings register lines, and
// the small windows of the machine control that hold the rest.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

#include "bruting/auto_form1.h"
#include "bruting/auto_form17.h"
#include "bruting/auto_form18.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/register/register_services.h"

namespace {

// The holders sit in one frame of their own, which the panel places.
QGridLayout* HolderFrame(QWidget& w) {
    // The grid is installed on the new frame, so grid->parentWidget() leads back to that frame,
    // and the helpers below rely on this to give captions and scroll bars their parent. The parent
    // chain from w to the frame makes Qt delete them all with the window.
    auto* frame = new QWidget(&w);
    frame->setObjectName("RegisterHolders");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(2, 2, 2, 2);
    return grid;
}

template <typename T>
T* Add(QGridLayout* grid, T* control, const QString& name) {
    control->setObjectName(name);
    // The cell comes from the item count, so it has to be read before the caption goes in, and
    // each call must add exactly two items. The seventh control finds 12 items: cell 6, row 1,
    // caption in column 4 and control in column 5. A single item added directly would put the
    // pairs after it out of step.
    const int cell = grid->count() / 2;  // a caption and its control per cell, four cells a row
    grid->addWidget(new QLabel(name, grid->parentWidget()), cell / 4, (cell % 4) * 2);
    grid->addWidget(control, cell / 4, (cell % 4) * 2 + 1);
    return control;
}

QScrollBar* Scroll(QGridLayout* grid, const QString& name, int min, int max) {
    auto* sb = Add(grid, new QScrollBar(Qt::Horizontal, grid->parentWidget()), name);
    // A new scroll bar stands at 0, and setRange pulls the value into the range, so with a minimum
    // of 1 it starts at 1.
    sb->setRange(min, max);
    return sb;
}

}  // namespace

void CreateRegisterHolders(Auto_Form5& w) {
    QGridLayout* g = HolderFrame(w);
    QWidget* f = g->parentWidget();
    w.MOne = Scroll(g, "MOne", 1, 1500);
    w.MTwo = Scroll(g, "MTwo", 1, 300);
    w.ModeAuto = Add(g, new QCheckBox("AUTO", f), "ModeAuto");
    w.ModeCut = Add(g, new QCheckBox("CUT", f), "ModeCut");
    w.ModeZoet = Add(g, new QCheckBox("ZOET", f), "ModeZoet");
    // The loop runs over the addresses of the members because it has to store the new boxes in
    // them. The first item added to an empty combo box becomes the current one, so these start on
    // Alternate.
    for (QComboBox** list : {&w.OpnAuto, &w.OpnCut, &w.OpnZoet}) {
        *list = new QComboBox(f);
        (*list)->addItems({"Alternate", "Forward", "Reverse"});
    }
    Add(g, w.OpnAuto, "OpnAuto");
    Add(g, w.OpnCut, "OpnCut");
    Add(g, w.OpnZoet, "OpnZoet");
    w.ZTime = Add(g, new QProgressBar(f), "ZTime");
    w.ZTime->setRange(0, 100);
    // A new progress bar has no value yet and shows no percentage; setting 0 gives it one.
    w.ZTime->setValue(0);
    w.ScStartTime = Add(g, new QLabel(f), "ScStartTime");
    w.TxtTTime = Add(g, new QLabel(f), "TxtTTime");
    w.LBCyCle = Add(g, new QLabel(f), "LBCyCle");
    // These three get no control: they are kept on the window as properties by name, starting at
    // 0.
    for (const char* counter : {"MotoCnt1", "MotoCnt2", "MotoCnt3"}) w.setProperty(counter, 0);
}

// The side panel's holders are its own result boxes, job scroll bars and move-step list: made
// here with their names, placed by the panel's layout.
void CreateRegisterHolders(Station& st, Auto_Form3& w) {
    auto named = [](auto* control, const QString& name) {
        control->setObjectName(name);
        return control;
    };
    // Events this bar handles run under a SafetyEdit ask, so whatever its signals set off
    // meanwhile counts as the operator's edit. OffTime below is a plain scroll bar without that.
    w.ZoetTime =
        named(new AmountControl<QScrollBar>(st, AmountAsker::SafetyEdit, Qt::Horizontal, &w), "ZoetTime");
    w.ZoetTime->setRange(0, 250);
    w.OffTime = named(new QScrollBar(Qt::Horizontal, &w), "OffTime");
    w.OffTime->setRange(1, 60);
    w.MoveStep = named(new QComboBox(&w), "MoveStep");
    w.MoveStep->addItems(MoveStepChoices());
    QLineEdit** boxes[] = {
        &w.ScDia,          &w.ScDiaDevi, &w.ScDiaSym,   &w.ScBotA,       &w.ScBotADD,  &w.ScBotACut,
        &w.ScBotH,         &w.ScBotHMm,  &w.ScBotHCut,  &w.ScCrnA,       &w.ScCrnADD,  &w.ScCrnACut,
        &w.ScCrnH,         &w.ScCrnHMm,  &w.ScCrnHCut,  &w.ScTbl,        &w.ScTblMm,   &w.ScTblCut,
        &w.ScGrd,          &w.ScGrdMm,   &w.ScGrdCut,   &w.ScTht,        &w.ScThtMm,   &w.ScThtCut,
        &w.ScActH,         &w.ScActHMm,  &w.ScActHDash, &w.ScActHDashmm, &w.ScStar,    &w.ScUpper,
        &w.ScHalves,       &w.ScTL,      &w.ScCuletO,   &w.ScCL,         &w.ScCLDash,  &w.ScLG,
        &w.ScLGSix,        &w.ScUG,      &w.ScUGSix,    &w.ScKnife,      &w.ScTilt,    &w.ScSpread,
        &w.ScDeduc,        &w.ScCharni,  &w.ScSize,     &w.ScShape,      &w.ScWeight,  &w.ScCutOver,
        &w.ScDiaMin,       &w.ScDiaMax,  &w.ScDiaDev,   &w.ScMainTbl,    &w.ScMainTht, &w.ScMainActH,
        &w.ScMainActHDash, &w.ScMainTL,  &w.ScMainCL,   &w.ScMainClDash};
    // Entry i must name entry i of boxes: index 3 is ScBotA in both. The static_assert compares
    // only the lengths, so two swapped names would still compile and give two boxes each other's
    // object name.
    const char* names[] = {
        "ScDia",     "ScDiaDevi",   "ScDiaSym",  "ScBotA",    "ScBotADD",   "ScBotACut",      "ScBotH",
        "ScBotHMm",  "ScBotHCut",   "ScCrnA",    "ScCrnADD",  "ScCrnACut",  "ScCrnH",         "ScCrnHMm",
        "ScCrnHCut", "ScTbl",       "ScTblMm",   "ScTblCut",  "ScGrd",      "ScGrdMm",        "ScGrdCut",
        "ScTht",     "ScThtMm",     "ScThtCut",  "ScActH",    "ScActHMm",   "ScActHDash",     "ScActHDashmm",
        "ScStar",    "ScUpper",     "ScHalves",  "ScTL",      "ScCuletO",   "ScCL",           "ScCLDash",
        "ScLG",      "ScLGSix",     "ScUG",      "ScUGSix",   "ScKnife",    "ScTilt",         "ScSpread",
        "ScDeduc",   "ScCharni",    "ScSize",    "ScShape",   "ScWeight",   "ScCutOver",      "ScDiaMin",
        "ScDiaMax",  "ScDiaDev",    "ScMainTbl", "ScMainTht", "ScMainActH", "ScMainActHDash", "ScMainTL",
        "ScMainCL",  "ScMainClDash"};
    static_assert(std::size(boxes) == std::size(names));
    for (size_t i = 0; i < std::size(boxes); ++i) *boxes[i] = named(new QLineEdit(&w), names[i]);
    // These are boxes the wheel can step, unlike the plain ones above, named ScMainP(0) to
    // ScMainP(4).
    for (int i = 0; i < 5; ++i) w.ScMainP[i] = named(new WheelBox(&w), QString("ScMainP(%1)").arg(i));
    w.LKTbl = named(new QCheckBox("Table", &w), "LKTbl");
    for (int i = 0; i < static_cast<int>(w.RIRPara.size()); ++i)
        w.RIRPara[i] = named(new MouseLabel(&w), QString("RIRPara(%1)").arg(i));
}

// With make false this only looks for the window, and the result is null when it does not stand.
// An unlisted letter gives null in both modes, so callers have to check either way. A new letter
// needs a case in both switches, or it would work in one mode only.
QWidget* BrutingRegisterHolder(Station& st, char holder, bool make) {
    if (!make) {
        switch (holder) {
        case 'B': return st.windows.Find<Auto_Form5>();
        case 'S': return st.windows.Find<Auto_Form3>();
        case 'L': return st.windows.Find<Auto_Form1>();
        case 'D': return st.windows.Find<Auto_Form17>();
        case 'A': return st.windows.Find<Auto_Form18>();
        default: return nullptr;
        }
    }
    // B and S go through their own getters, the other three straight through the window store.
    switch (holder) {
    case 'B': return &GetAuto_Form5(st);
    case 'S': return &GetAuto_Form3(st);
    case 'L': return &st.windows.Get<Auto_Form1>(st);
    case 'D': return &st.windows.Get<Auto_Form17>(st);
    case 'A': return &st.windows.Get<Auto_Form18>(st);
    default: return nullptr;
    }
}
