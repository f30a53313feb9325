/*
 * Moves settings between the numbered lines of a register and the Qt controls that show them, with
 * st.held as the working copy in between. On loading, ShowRegisterValues hands the line texts to
 * their controls and reads back what the controls accepted; a line whose control is absent is
 * checked and held directly. BindRegisterHolders joins a newly made window to this state: it shows
 * the held values and connects change signals, so that edits flow back. CollectRegisterValues
 * later passes the held values to the register image. Ranges must be set before the values they
 * limit, and ShowingValue is raised around SetHolder's and SetHeldValue's control writes so that
 * change handlers can tell them from an operator's edit.
 */
#include "core/register/register_transfer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

#include "core/register/auto_form10.h"
#include "core/register/auto_form12.h"
#include "core/core_services.h"
#include "core/register/register_file.h"
#include "core/register/register_services.h"

namespace reg {

namespace {

using K = HolderKind;

const std::vector<Holder> Table = {
    {0, 'B', "MOne", K::Scroll},
    {1, 'B', "MTwo", K::Scroll},
    {2, 'E', "ScFeedUp", K::Scroll},
    {3, 'E', "ScFeedDown", K::Scroll},
    {4, 'E', "DutyTime", K::Scroll},
    {5, 'E', "DutyCycle", K::Scroll},
    {6, 'S', "ZoetTime", K::Scroll},
    {7, 'S', "OffTime", K::Scroll},
    {8, 'B', "ModeAuto", K::Check},
    {9, 'B', "ModeCut", K::Check},
    {10, 'B', "ModeZoet", K::Check},
    {11, 'B', "OpnAuto", K::ListIndex},
    {12, 'B', "OpnCut", K::ListIndex},
    {13, 'B', "OpnZoet", K::ListIndex},
    {16, 'L', "ScrBright", K::Scroll},
    {17, 'L', "ScrContrast", K::Scroll},
    {18, 'S', "MoveStep", K::ListIndex},
    {19, 'E', "TxtM4Dir", K::Text},
    {20, 'E', "TxtM4Steps", K::Text},
    {21, 'E', "TxtM4Speed", K::Text},
    {28, 'D', "ScDiaMeasure", K::Text},
    {29, 'D', "ScDiaActual", K::Text},
    {31, 'E', "ScBright", K::Scroll},
    {32, 'E', "ScContrast", K::Scroll},
    {33, 'E', "ScBackLight", K::Scroll},
    {40, 'B', "ZTime", K::Progress},
    {41, 'B', "ScStartTime", K::Caption},
    {42, 'B', "TxtTTime", K::Caption},
    {45, 'B', "MotoCnt1", K::Property},
    {46, 'B', "MotoCnt2", K::Property},
    {47, 'B', "MotoCnt3", K::Property},
    {48, 'E', "M1_Signal", K::Text},
    {49, 'E', "M2_Signal", K::Text},
    {50, 'E', "M3_Signal", K::Text},
    {52, 'E', "FeedMSteps", K::Text},
    {53, 'E', "TxtOffMulti", K::Text},
    {54, 'S', "ScDia", K::Text},
    {55, 'S', "ScDiaDevi", K::Text},
    {56, 'S', "ScDiaSym", K::Text},
    {58, 'S', "ScBotA", K::Text},
    {59, 'S', "ScBotADD", K::Text},
    {60, 'S', "ScBotACut", K::Text},
    {62, 'S', "ScBotH", K::Text},
    {63, 'S', "ScBotHMm", K::Text},
    {64, 'S', "ScBotHCut", K::Text},
    {66, 'S', "ScCrnA", K::Text},
    {67, 'S', "ScCrnADD", K::Text},
    {68, 'S', "ScCrnACut", K::Text},
    {70, 'S', "ScCrnH", K::Text},
    {71, 'S', "ScCrnHMm", K::Text},
    {72, 'S', "ScCrnHCut", K::Text},
    {74, 'S', "ScTbl", K::Text},
    {75, 'S', "ScTblMm", K::Text},
    {76, 'S', "ScTblCut", K::Text},
    {78, 'S', "ScGrd", K::Text},
    {79, 'S', "ScGrdMm", K::Text},
    {80, 'S', "ScGrdCut", K::Text},
    {82, 'S', "ScTht", K::Text},
    {83, 'S', "ScThtMm", K::Text},
    {84, 'S', "ScThtCut", K::Text},
    {86, 'S', "ScActH", K::Text},
    {87, 'S', "ScActHMm", K::Text},
    {88, 'S', "ScActHDash", K::Text},
    {89, 'S', "ScActHDashmm", K::Text},
    {90, 'S', "ScStar", K::Text},
    {91, 'S', "ScUpper", K::Text},
    {92, 'S', "ScHalves", K::Text},
    {94, 'S', "ScTL", K::Text},
    {95, 'S', "ScCuletO", K::Text},
    {96, 'S', "ScCL", K::Text},
    {97, 'S', "ScCLDash", K::Text},
    {98, 'S', "ScLG", K::Text},
    {99, 'S', "ScLGSix", K::Text},
    {100, 'S', "ScUG", K::Text},
    {101, 'S', "ScUGSix", K::Text},
    {102, 'S', "ScKnife", K::Text},
    {103, 'S', "ScTilt", K::Text},
    {104, 'S', "ScSpread", K::Text},
    {105, 'S', "ScDeduc", K::Text},
    {106, 'S', "ScCharni", K::Text},
    {107, 'S', "ScSize", K::Text},
    {108, 'S', "ScShape", K::Text},
    {109, 'S', "ScWeight", K::Text},
    {110, 'S', "ScCutOver", K::Text},
    {114, 'S', "LKTbl", K::Check},
    {115, 'E', "TxtStepMulti", K::Text},
    {116, 'S', "ScMainP(0)", K::Text},
    {117, 'S', "ScDiaMin", K::Text},
    {118, 'S', "ScDiaMax", K::Text},
    {119, 'S', "ScDiaDev", K::Text},
    {120, 'E', "M1SpdMin", K::Text},
    {121, 'E', "M1SpdMax", K::Text},
    {122, 'E', "M2SpdMin", K::Text},
    {123, 'E', "M2SpdMax", K::Text},
    {124, 'E', "PhotoNum", K::Text},
    {125, 'E', "PhotoTTime", K::Text},
    {126, 'E', "TxtSv1", K::Text},
    {127, 'E', "TxtSv2", K::Text},
    {128, 'E', "TxtAutoLift", K::Text},
    {129, 'E', "TxtCutLift", K::Text},
    {130, 'E', "TxtZoetLift", K::Text},
    {131, 'E', "TxtM1Multi", K::Text},
    {132, 'E', "TxtM2Multi", K::Text},
    {133, 'E', "M1MoveSteps", K::Text},
    {134, 'E', "M2MoveSteps", K::Text},
    {135, 'E', "M3MoveSteps", K::Text},
    {139, 'E', "TxtM1Dly", K::Text},
    {140, 'E', "CHKM2Stop", K::Check},
    {141, 'E', "CHKCutPhotoSc", K::Check},
    {142, 'E', "CHKZoetPhotoSc", K::Check},
    {145, 'E', "TxtM2MoveBack", K::Text},
    {146, 'E', "CHKShowAuto", K::Check},
    {147, 'E', "CHKShowZoet", K::Check},
    {148, 'E', "CHKShowCut", K::Check},
    {149, 'E', "TxtCycle", K::Text},
    {150, 'E', "TxtProgram", K::Text},
    {151, 'E', "TxtMaxOffTime", K::Text},
    {152, 'E', "TxtMaxZoetTime", K::Text},
    {153, 'G', "CheckL(0)", K::Check},
    {154, 'G', "CheckB(0)", K::Check},
    {155, 'G', "Lines(0)", K::Colour},
    {156, 'G', "CmbLineStyle(0)", K::Text},
    {157, 'G', "CheckL(1)", K::Check},
    {158, 'G', "CheckB(1)", K::Check},
    {159, 'G', "Lines(1)", K::Colour},
    {160, 'G', "CmbLineStyle(1)", K::Text},
    {161, 'G', "CheckB(2)", K::Check},
    {162, 'G', "Lines(2)", K::Colour},
    {163, 'G', "CmbLineStyle(2)", K::Text},
    {164, 'G', "CheckB(3)", K::Check},
    {165, 'G', "Lines(3)", K::Colour},
    {166, 'G', "CmbLineStyle(3)", K::Text},
    {167, 'G', "CheckB(4)", K::Check},
    {168, 'G', "Lines(4)", K::Colour},
    {169, 'D', "Rat11", K::Text},
    {170, 'D', "Rat12", K::Text},
    {171, 'V', "TxtZeroPixel", K::Text},
    {172, 'V', "TxtAspRat", K::Text},
    {173, 'V', "TxtBWRat", K::Text},
    {174, 'E', "TxtRecentRpt", K::Text},
    {175, 'E', "TxtRptZoom", K::Text},
    {176, 'V', "TxtVideoS(0)", K::Text},
    {177, 'V', "TxtVideoS(1)", K::Text},
    {178, 'V', "TxtVideoS(2)", K::Text},
    {179, 'V', "TxtVideoS(3)", K::Text},
    {180, 'V', "TxtVideoP(0)", K::Text},
    {181, 'V', "TxtVideoP(1)", K::Text},
    {182, 'V', "TxtVideoP(2)", K::Text},
    {183, 'V', "TxtVideoP(3)", K::Text},
    {184, 'V', "TxtGrab(0)", K::Text},
    {185, 'V', "TxtGrab(1)", K::Text},
    {186, 'V', "TxtGrab(2)", K::Text},
    {187, 'V', "TxtGrab(3)", K::Text},
    {188, 'A', "ADJPara(0)", K::Text},
    {189, 'A', "ADJPara(1)", K::Text},
    {190, 'A', "ADJPara(2)", K::Text},
    {191, 'A', "ADJPara(3)", K::Text},
    {192, 'A', "ADJPara(4)", K::Text},
    {193, 'E', "TxtLastRecord", K::Text},
    {194, 'E', "TxtM2MoveFor", K::Text},
    {195, 'E', "CmbConect1", K::Text},
    {196, 'E', "CmbConect2", K::Text},
    {197, 'E', "TxtClassFile", K::Text},
    {198, 'E', "chkwtlabel", K::Check},
    {199, 'E', "ChkFindHgt", K::Check},
    {200, 'E', "CHKM3MoveEnbDis", K::Check},
    {201, 'E', "CHKM2MoveEnbDis", K::Check},
    {202, 'E', "CHKM1MoveEnbDis", K::Check},
    {203, 'E', "TxtParameter", K::Text},
    {204, 'E', "TxtLibrarySel", K::Text},
    {205, 'G', "CmbLineStyle(4)", K::Text},
    {206, 'G', "CheckB(5)", K::Check},
    {207, 'G', "Lines(5)", K::Colour},
    {208, 'G', "CmbLineStyle(5)", K::Text},
    {209, 'E', "ScFrontLight", K::Scroll},
    {210, 'E', "CHKSDiamond", K::Check},
    {211, 'E', "chk_oldcard", K::Check},
};

// Result boxes whose value is also shown in a main-parameter box of the side panel.
struct MainCopy {
    // The register line whose text is copied; each one used in MainCopies also has a Text row in
    // Table.
    int Line;
    // Object name of the box in window 'S' that receives the copy.
    const char* Box;
};
const MainCopy MainCopies[] = {
    {54, "ScMainP(0)"},     {58, "ScMainP(1)"}, {66, "ScMainP(2)"}, {70, "ScMainP(3)"},
    {78, "ScMainP(4)"},     {74, "ScMainTbl"},  {82, "ScMainTht"},  {86, "ScMainActH"},
    {88, "ScMainActHDash"}, {94, "ScMainTL"},   {96, "ScMainCL"},   {97, "ScMainClDash"},
};

// The register editor's lines that a bruting job takes at its START: Feed Up and Feed Down (2,
// 3), the feed direction signal (19), the motors' direction signals (48 to 50), the feed steps
// (52), the microns a feed step (115) and the feed pulses a feed step (135).
bool JobFigureLine(int line) {
    // BindRegisterHolders asks this when a control changes. A line added here becomes subject to
    // RefuseMachineCommand when an operator edits it, while values set through SetHolder or
    // SetHeldValue still pass.
    switch (line) {
    case RegisterLine::FeedRateUp:
    case RegisterLine::FeedRateDown:
    case RegisterLine::M4Dir:
    case 48:
    case 49:
    case 50:
    case RegisterLine::FeedMSteps:
    case RegisterLine::FeedStepMulti:
    case RegisterLine::M3MoveSteps: return true;
    default: return false;
    }
}

// Callers that pass null for problem get the refusal without its reason, so the checks below can
// call this unconditionally.
QString Fail(QString* problem, const QString& why) {
    if (problem) *problem = why;
    return why;
}

}  // namespace

// The reference and the row pointers from HolderOfLine stay valid while the program runs, as Table
// is constant.
const std::vector<Holder>& Holders() { return Table; }

// A plain scan; null is an ordinary answer and means that the line is held as text without a
// control. ShowRegisterValues dereferences the result for its range lines without a test, so those
// lines must keep their rows.
const Holder* HolderOfLine(int line) {
    for (const auto& h : Table)
        if (h.Line == line) return &h;
    return nullptr;
}

// Goes through RegisterHolderWindow, so asking for a control in window 'E' or 'G' gets that window
// as well. Null means either no window or no child of that name.
QWidget* FindControl(Station& st, char window, const QString& name) {
    QWidget* w = RegisterHolderWindow(st, window);
    if (!w) return nullptr;
    return w->findChild<QWidget*>(name);
}

// A Property row has no child control: its value lives on the window, which is returned in its
// place.
QWidget* HolderControl(Station& st, const Holder& h) {
    if (h.Kind == K::Property) return RegisterHolderWindow(st, h.Window);
    return FindControl(st, h.Window, h.Name);
}

namespace {

// The line's control while its window is made, else null.
QWidget* ShownHolderControl(Station& st, const Holder& h) {
    // Looks among the windows already made, so reading or setting a held value this way does not
    // bring a window into being. A Property row again yields the window itself.
    QWidget* w = MadeRegisterHolderWindow(st, h.Window);
    if (!w || h.Kind == K::Property) return w;
    return w->findChild<QWidget*>(h.Name);
}

}  // namespace

// Whole values below ten million are written as integers; the rest get seven significant digits,
// which hides the noise of widening to double. The single nearest 0.1 is about 0.1000000015 as a
// double and still gives "0.1", while 12000000 gives "1.2e+07".
QString SingleText(float x) {
    if (x == std::floor(x) && std::fabs(x) < 1e7f) return QString::number(static_cast<int64_t>(x));
    return QString::number(static_cast<double>(x), 'g', 7);
}

namespace {

// The kinds whose held value is always current: their controls tell each change, or (the bruting
// panel's job bar, time captions and motor counters) only the held value is ever written. The
// guide lines' colours are still written on their controls and are read back while they are shown.
bool HeldIsCurrent(HolderKind k) { return k != K::Colour; }

// The range of a line's value where no control shows it; false where only a control knows it.
bool StateRange(const Station& st, const Holder& h, int& lo, int& hi) {
    // The speed limits follow whatever SetSpeedRanges last stored, so they hold even before the
    // panel exists. On false, lo and hi are left untouched and the caller must not use them.
    switch (h.Line) {
    case RegisterLine::M1Speed: lo = st.held.M1SpeedMin, hi = st.held.M1SpeedMax; return true;
    case RegisterLine::M2Speed: lo = st.held.M2SpeedMin, hi = st.held.M2SpeedMax; return true;
    case RegisterLine::ZoetTime: lo = 0, hi = 250; return true;
    case RegisterLine::OffTime: lo = 1, hi = 60; return true;
    // Here -1 stands for no selection, as in QComboBox, and 0 to 2 are the three list positions.
    case RegisterLine::AutoDirection:
    case RegisterLine::CutDirection:
    case RegisterLine::ZoetDirection: lo = -1, hi = 2; return true;
    case RegisterLine::PositionStep:
        // Follows the size of the choice list: nine choices give -1 to 8.
        lo = -1, hi = static_cast<int>(MoveStepChoices().size()) - 1;
        return true;
    case RegisterLine::JobTime: lo = 0, hi = num::NearestInt(st.held.ZTimeMaximum); return true;
    default: return false;
    }
}

// Shows register text on a control. False when the control cannot take the text: it then keeps
// its value (or, out of range, the nearest value it can take) and problem says why.
bool ShowOnControl(Station& st, const Holder& h, QWidget* w, const QString& text, QString* problem) {
    // The caller raises ShowingValue or blocks signals around this call, because setting a control
    // can fire the handler that BindRegisterHolders connected. Each case tests the control's type
    // together with the text, so a control of the wrong class is refused in the same way as bad
    // text.
    switch (h.Kind) {
    case K::Scroll: {
        auto* sb = qobject_cast<QAbstractSlider*>(w);
        int16_t v = 0;
        bool ok = true;
        if (h.Line == RegisterLine::OffTime)
            v = num::ToInt16(num::ReadNumber(text), &ok);  // the leading number, 0 when none
        else
            ok = ToInt16Value(text, v);
        if (!sb || !ok) {
            Fail(problem, "not a number");
            return false;
        }
        // The slider is moved to the nearer end, yet the result is false so that the caller can
        // report the difference. With limits of 0 and 100, a text of "120" leaves 100 on the
        // control.
        if (v < sb->minimum() || v > sb->maximum()) {
            sb->setValue(std::clamp<int>(v, sb->minimum(), sb->maximum()));
            Fail(problem, QString("outside %1..%2").arg(sb->minimum()).arg(sb->maximum()));
            return false;
        }
        sb->setValue(v);
        return true;
    }
    case K::Check: {
        auto* cb = qobject_cast<QCheckBox*>(w);
        int16_t v = 0;
        if (!cb || !ToInt16Value(text, v) || v < 0 || v > 2) {
            Fail(problem, "not 0 or 1");
            return false;
        }
        // Value 2 is Qt's partly checked state, which belongs to a tristate box. A later 0 or 1
        // does not switch tristate off again.
        if (v == 2) cb->setTristate(true);
        cb->setCheckState(v == 0 ? Qt::Unchecked : v == 1 ? Qt::Checked : Qt::PartiallyChecked);
        return true;
    }
    case K::ListIndex: {
        auto* cmb = qobject_cast<QComboBox*>(w);
        int16_t v = 0;
        // A position of -1 is accepted and clears the selection; a list of three entries takes -1
        // to 2. Other positions are refused without moving the selection, since there is no
        // sensible nearest entry.
        if (!cmb || !ToInt16Value(text, v) || v < -1 || v >= cmb->count()) {
            Fail(problem, "not a position in the list");
            return false;
        }
        cmb->setCurrentIndex(v);
        return true;
    }
    case K::Text: {
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            le->setText(text);
            return true;
        }
        if (auto* cmb = qobject_cast<QComboBox*>(w)) {
            // Choosing the matching entry keeps the list position in step with the text. Free text
            // is accepted only where the combo box is editable; a fixed list refuses a text it
            // does not contain.
            const int i = cmb->findText(text);
            if (i >= 0) {
                cmb->setCurrentIndex(i);
                if (cmb->isEditable()) cmb->setEditText(text);
                return true;
            }
            if (cmb->isEditable()) {
                cmb->setEditText(text);
                return true;
            }
            Fail(problem, "not in the list");
            return false;
        }
        Fail(problem, "no text control");
        return false;
    }
    case K::Caption: {
        auto* lb = qobject_cast<QLabel*>(w);
        if (!lb) return false;
        lb->setText(text);
        return true;
    }
    case K::Progress: {
        auto* pb = qobject_cast<QProgressBar*>(w);
        double v = 0;
        if (!pb || !WholeNumber(text, v)) {
            Fail(problem, "not a number");
            return false;
        }
        const float f = static_cast<float>(v);
        const int n = num::NearestInt(f);
        // Tested before anything is written, because QProgressBar ignores a value outside its
        // range: the bar would stay put while SingleValue already held the new number. Unlike a
        // scroll bar, the bar is not moved to the nearer end.
        if (n < pb->minimum() || n > pb->maximum()) {
            Fail(problem, QString("outside %1..%2").arg(pb->minimum()).arg(pb->maximum()));
            return false;
        }
        // The bar itself keeps whole numbers only, so the unrounded figure travels with it as a
        // dynamic property, which ControlText reads back.
        pb->setProperty("SingleValue", f);
        pb->setValue(n);
        return true;
    }
    case K::Colour: {
        auto* line = qobject_cast<GuideLine*>(w);
        double v = 0;
        // The limits are tested on the double, before the cast, since converting a number outside
        // the 32-bit range is undefined.
        if (!line || !WholeNumber(text, v) || v < INT32_MIN || v > INT32_MAX) {
            Fail(problem, "not a colour");
            return false;
        }
        line->SetBorderColor(static_cast<int32_t>(num::Nearest(v)));
        return true;
    }
    case K::Property: {
        int16_t v = 0;
        if (!ToInt16Value(text, v)) {
            Fail(problem, "not a number");
            return false;
        }
        // Here w is the window itself, and h.Name is the property's name rather than an object
        // name.
        w->setProperty(h.Name, static_cast<int>(v));
        return true;
    }
    }
    return false;
}

// The control's value in the text form the register stores; empty and ok false when it is not
// the control the line expects.
QString ControlText(QWidget* w, const Holder& h, bool& ok) {
    // A control of an unexpected class breaks out to the end, where ok becomes false. The flag is
    // needed because an empty text is a valid content of a text box.
    ok = true;
    switch (h.Kind) {
    case K::Scroll:
        if (auto* sb = qobject_cast<QAbstractSlider*>(w)) return QString::number(sb->value());
        break;
    case K::Check:
        if (auto* cb = qobject_cast<QCheckBox*>(w)) {
            const auto s = cb->checkState();
            return s == Qt::Unchecked ? "0" : s == Qt::Checked ? "1" : "2";
        }
        break;
    case K::ListIndex:
        if (auto* cmb = qobject_cast<QComboBox*>(w)) return QString::number(cmb->currentIndex());
        break;
    case K::Text:
        if (auto* le = qobject_cast<QLineEdit*>(w)) return le->text();
        if (auto* cmb = qobject_cast<QComboBox*>(w)) return cmb->currentText();
        break;
    case K::Caption:
        if (auto* lb = qobject_cast<QLabel*>(w)) return lb->text();
        break;
    case K::Progress:
        if (auto* pb = qobject_cast<QProgressBar*>(w)) {
            const QVariant single = pb->property("SingleValue");
            // The stored single counts only while it still rounds to the bar's position. With 12.4
            // stored and the bar at 12 the text is "12.4"; if the bar has since been moved to 13,
            // the property is out of date and the text is "13".
            if (single.isValid() && num::NearestInt(single.toFloat()) == pb->value())
                return SingleText(single.toFloat());
            return QString::number(pb->value());
        }
        break;
    case K::Colour:
        if (auto* line = qobject_cast<GuideLine*>(w)) return QString::number(line->BorderColor());
        break;
    case K::Property: {
        const QVariant v = w->property(h.Name);
        // A property that has not been set yet reads as 0.
        return QString::number(v.isValid() ? v.toInt() : 0);
    }
    }
    ok = false;
    return {};
}

// Keeps register text as the line's held value.
void Store(Station& st, const Holder& h, const QString& text) {
    // The index operator creates the entry on first use. Text and Caption fill Text, the other
    // kinds fill Number, and StateText picks the member by the same split, so the two functions
    // must change together.
    HeldValue& v = st.held.Held[h.Line];
    if (h.Kind == K::Text || h.Kind == K::Caption)
        v.Text = text;
    else
        v.Number = text.toDouble();
}

// A control that does not fit its row leaves the held value as it was instead of storing an empty
// one.
void StoreControl(Station& st, const Holder& h, QWidget* w) {
    bool ok = false;
    const QString text = ControlText(w, h, ok);
    if (ok) Store(st, h, text);
}

// The reverse of Store. A progress value keeps its fraction, whereas the remaining number kinds
// hold whole values, so the cast to an integer loses nothing.
QString StateText(const Holder& h, const HeldValue& v) {
    switch (h.Kind) {
    case K::Text:
    case K::Caption: return v.Text;
    case K::Progress: return SingleText(static_cast<float>(v.Number));
    default: return QString::number(static_cast<int64_t>(v.Number));
    }
}

// Checks register text as the line's value where no control shows it, and keeps it.
bool StoreUnshown(Station& st, const Holder& h, const QString& text, QString* problem) {
    int lo = 0, hi = 0;
    // Without a known range a 16-bit value is held as it comes. If its window is made later,
    // BindRegisterHolders shows it on the control and holds what the control made of it.
    bool ranged = StateRange(st, h, lo, hi);
    switch (h.Kind) {
    case K::Scroll: {
        int16_t v = 0;
        bool ok = true;
        if (h.Line == RegisterLine::OffTime)
            v = num::ToInt16(num::ReadNumber(text), &ok);
        else
            ok = ToInt16Value(text, v);
        if (!ok) {
            Fail(problem, "not a number");
            return false;
        }
        // Mirrors the scroll bar: the nearest end is held and the result is still false. An
        // OffTime text of "75" is held as 60, with the problem "outside 1..60".
        if (ranged && (v < lo || v > hi)) {
            st.held.Held[h.Line].Number = std::clamp<int>(v, lo, hi);
            Fail(problem, QString("outside %1..%2").arg(lo).arg(hi));
            return false;
        }
        st.held.Held[h.Line].Number = v;
        return true;
    }
    case K::Check:
    case K::ListIndex:
    case K::Property: {
        int16_t v = 0;
        // Check boxes have the same limits on each line, so they need no entry in StateRange;
        // window properties are limited by their 16-bit size alone.
        if (h.Kind == K::Check) lo = 0, hi = 2, ranged = true;
        if (h.Kind == K::Property) ranged = false;
        // A refused value leaves the earlier held one in place, as a check box or list would keep
        // its state.
        if (!ToInt16Value(text, v) || (ranged && (v < lo || v > hi))) {
            Fail(problem, h.Kind == K::Check       ? "not 0 or 1"
                          : h.Kind == K::ListIndex ? "not a position in the list"
                                                   : "not a number");
            return false;
        }
        st.held.Held[h.Line].Number = v;
        return true;
    }
    case K::Text:
    case K::Caption: Store(st, h, text); return true;
    case K::Progress: {
        double v = 0;
        if (!WholeNumber(text, v)) {
            Fail(problem, "not a number");
            return false;
        }
        const float f = static_cast<float>(v);
        const int n = num::NearestInt(f);
        // The rounded figure is compared, as the bar would show it, but the unrounded one is held.
        if (ranged && (n < lo || n > hi)) {
            Fail(problem, QString("outside %1..%2").arg(lo).arg(hi));
            return false;
        }
        st.held.Held[h.Line].Number = f;
        return true;
    }
    case K::Colour: {
        double v = 0;
        if (!WholeNumber(text, v) || v < INT32_MIN || v > INT32_MAX) {
            Fail(problem, "not a colour");
            return false;
        }
        st.held.Held[h.Line].Number = static_cast<int32_t>(num::Nearest(v));
        return true;
    }
    }
    return false;
}

}  // namespace

// With a control present, the control has the final say and its resulting content is what gets
// held. Without one, StoreUnshown applies the checks it can make from the held state.
bool SetHolder(Station& st, const Holder& h, const QString& text, QString* problem) {
    QWidget* w = HolderControl(st, h);
    if (!w) return StoreUnshown(st, h, text, problem);
    // The station shows a value: not an operator's edit.
    ++st.held.ShowingValue;
    // Qt runs the connected handler during this call, in the same thread. With ShowingValue above
    // zero the handler skips the job check, so the station can update a figure that an operator
    // may not edit.
    const bool shown = ShowOnControl(st, h, w, text, problem);
    // A counter rather than a flag, so that a show started from inside another one does not end
    // the outer one's mark.
    --st.held.ShowingValue;
    // Done after a refusal too, so that the held value matches what the control now shows. It is
    // also what stores captions, progress, colours and properties, whose changes
    // BindRegisterHolders does not connect.
    StoreControl(st, h, w);
    return shown;
}

// Guide-line colours are first read from a window that is already made; other kinds come straight
// from the held state. A line that has not been held yet falls back to RegisterValue, and the
// lookup adds no entry.
QString HolderText(Station& st, const Holder& h) {
    if (!HeldIsCurrent(h.Kind))
        if (QWidget* w = ShownHolderControl(st, h)) StoreControl(st, h, w);
    const auto it = st.held.Held.find(h.Line);
    return it == st.held.Held.end() ? RegisterValue(st, h.Line) : StateText(h, it->second);
}

bool SetSpeedRanges(Station& st, const QString& m1Min, const QString& m1Max, const QString& m2Min,
                    const QString& m2Max) {
    // All four texts are converted before anything is stored, so one bad text cannot leave a
    // half-changed set of ranges.
    int16_t a = 0, b = 0, c = 0, d = 0;
    if (!ToInt16Value(m1Min, a) || !ToInt16Value(m1Max, b) || !ToInt16Value(m2Min, c) ||
        !ToInt16Value(m2Max, d))
        return false;
    auto& held = st.held;
    held.M1SpeedMin = a, held.M1SpeedMax = b, held.M2SpeedMin = c, held.M2SpeedMax = d;
    // The limits are already in st.held at this point, and setRange itself pulls the slider's
    // value inside them.
    if (auto* one = qobject_cast<QAbstractSlider*>(FindControl(st, 'B', "MOne"))) one->setRange(a, b);
    if (auto* two = qobject_cast<QAbstractSlider*>(FindControl(st, 'B', "MTwo"))) two->setRange(c, d);
    // A value outside its new range comes to its nearest end, as the scroll bar's does.
    for (int line : {RegisterLine::M1Speed, RegisterLine::M2Speed})
        if (const auto it = held.Held.find(line); it != held.Held.end()) {
            const bool one = line == RegisterLine::M1Speed;
            // The inner maximum keeps the upper end from falling below the lower, which std::clamp
            // requires. A minimum of 50 with a maximum of 20 gives 50 for both ends, as
            // QAbstractSlider::setRange also does.
            it->second.Number =
                std::clamp<double>(it->second.Number, one ? a : c, std::max(one ? a : c, one ? b : d));
        }
    return true;
}

// Reads the held list position, so it must run after that line has been held. With no valid
// selection the step is 0 and both earlier sizes stay. The choice "2.5" gives a MoveStepSize of
// 2.5 and a FineStep of 0.25.
void TakeMoveStep(Station& st) {
    const double step = HeldMoveStep(st);
    if (step == 0) return;
    st.core.MoveStepSize = static_cast<float>(step);
    st.core.FineStep = 0.1 * st.core.MoveStepSize;
}

}  // namespace reg

using namespace reg;

// The two editor windows come from st.windows and are returned as existing objects. Other letters
// are left to the RegisterHolder callback, and while none is set the answer is null, which sends
// SetHolder to StoreUnshown.
QWidget* RegisterHolderWindow(Station& st, char holder) {
    switch (holder) {
    case 'E': return &st.windows.Get<Auto_Form10>(st);
    case 'G': return &st.windows.Get<Auto_Form12>(st);
    default: return st.events.RegisterHolder ? st.events.RegisterHolder(holder, true) : nullptr;
    }
}

// Differs from RegisterHolderWindow in using Find instead of Get and in passing false to the
// callback. Both functions must map the letters alike, or a value could be shown in one window and
// read from another.
QWidget* MadeRegisterHolderWindow(Station& st, char holder) {
    switch (holder) {
    case 'E': return st.windows.Find<Auto_Form10>();
    case 'G': return st.windows.Find<Auto_Form12>();
    default: return st.events.RegisterHolder ? st.events.RegisterHolder(holder, false) : nullptr;
    }
}

// Turns the held position into its step: position 2 gives 2.5. Position -1, or one past the end,
// gives 0, which TakeMoveStep reads as no step chosen.
double HeldMoveStep(Station& st) {
    const int i = num::NearestInt(HeldRegisterNumber(st, RegisterLine::PositionStep));
    return i >= 0 && i < MoveStepChoices().size() ? num::ReadNumber(MoveStepChoices()[i]) : 0;
}

// The register keeps the position and not the text, so inserting or reordering entries would
// change the meaning of values already stored.
const QStringList& MoveStepChoices() {
    static const QStringList choices = {"1", "2", "2.5", "5", "10", "12.5", "25", "50", "100"};
    return choices;
}

// Meant to be called once for a made window: a second call would connect the handlers again. The
// connected handlers keep a reference to st, which therefore has to outlive the window's controls.
void BindRegisterHolders(Station& st, char holder, QWidget& window) {
    // The speed ranges go on before the values below, otherwise a held speed beyond the slider's
    // initial limits would be cut down and then held in that form.
    if (holder == 'B') {
        const auto& held = st.held;
        if (auto* one = window.findChild<QAbstractSlider*>("MOne"))
            one->setRange(held.M1SpeedMin, held.M1SpeedMax);
        if (auto* two = window.findChild<QAbstractSlider*>("MTwo"))
            two->setRange(held.M2SpeedMin, held.M2SpeedMax);
    }
    // The copies first: a main-parameter box that holds a line of its own then shows that line.
    if (holder == 'S')
        for (const auto& m : MainCopies)
            if (const auto it = st.held.Held.find(m.Line); it != st.held.Held.end())
                if (auto* box = window.findChild<QLineEdit*>(m.Box)) box->setText(it->second.Text);
    for (const Holder& h : Table) {
        if (h.Window != holder) continue;
        QWidget* w = h.Kind == K::Property ? &window : window.findChild<QWidget*>(h.Name);
        // A row whose control is absent from this window keeps its held value.
        if (!w) continue;
        if (const auto it = st.held.Held.find(h.Line); it != st.held.Held.end()) {
            // Keeps other listeners on the control quiet while a value that is already held is put
            // on it.
            const QSignalBlocker quiet(w);
            ShowOnControl(st, h, w, StateText(h, it->second), nullptr);
        }
        // If nothing was held for the line, the control's initial content becomes the held value.
        // Otherwise this picks up a value that the control had to limit.
        StoreControl(st, h, w);
        // The row is copied into the handler. The control is also the connection's context object,
        // so Qt drops the connection when the control is destroyed and w is not used afterwards.
        auto hold = [&st, h, w] {
            // An operator's edit of a figure a running or paused job took at its START is refused:
            // the box shows the job's value again (the window may stay open).
            if (st.held.ShowingValue == 0 && JobFigureLine(h.Line) &&
                RefuseMachineCommand(st, GuardedCommand::JobFigureEdit)) {
                if (const auto it = st.held.Held.find(h.Line); it != st.held.Held.end()) {
                    // Without the blocker, putting the old value back would enter this handler
                    // again with ShowingValue still at zero, and RefuseMachineCommand would be
                    // asked a second time for one edit.
                    const QSignalBlocker quiet(w);
                    ShowOnControl(st, h, w, StateText(h, it->second), nullptr);
                }
                return;
            }
            StoreControl(st, h, w);
        };
        // The signal is chosen by class and kind together. A combo box held by position listens
        // for the index, while one held as text listens for its text, which also catches typing in
        // an editable box. Kinds without a branch here are stored by SetHolder or SetHeldValue
        // after they write the control.
        if (auto* sb = qobject_cast<QAbstractSlider*>(w); sb && h.Kind == K::Scroll)
            QObject::connect(sb, &QAbstractSlider::valueChanged, w, hold);
        else if (auto* cb = qobject_cast<QCheckBox*>(w); cb && h.Kind == K::Check)
            QObject::connect(cb, &QCheckBox::stateChanged, w, hold);
        else if (auto* le = qobject_cast<QLineEdit*>(w); le && h.Kind == K::Text)
            QObject::connect(le, &QLineEdit::textChanged, w, hold);
        else if (auto* cmb = qobject_cast<QComboBox*>(w); cmb && h.Kind == K::ListIndex)
            QObject::connect(cmb, &QComboBox::currentIndexChanged, w, hold);
        else if (cmb && h.Kind == K::Text)
            QObject::connect(cmb, &QComboBox::currentTextChanged, w, hold);
    }
}

// Takes the loaded lines in a fixed order: lines without a control, ranges, table rows, then
// whatever depends on the finished values. Refused values are gathered along the way and reported
// together at the end.
void ShowRegisterValues(Station& st) {
    auto& c = st.core;
    // A copy, so that replacing the cycle file's text below leaves RegisterValues in the
    // register's own form.
    QStringList values = c.RegisterValues;
    // The cycle file is held by its whole path (the register keeps one in the program folder by its
    // path there).
    if (RegisterLine::BrutingCycleFile < values.size())
        values[RegisterLine::BrutingCycleFile] = CycleFileOfRegisterText(st, values[RegisterLine::BrutingCycleFile]);
    QStringList problems;
    // Lines past the end of a short register are passed over and keep what they held. A refusal is
    // reported only for a line that has a key.
    auto show = [&](const Holder& h) {
        if (h.Line >= values.size()) return;
        QString why;
        const bool named = h.Line < c.RegisterKeys.size() && !c.RegisterKeys[h.Line].isEmpty();
        // SetHolder must stay on the left of the test: with named first, a line without a key
        // would not be set at all.
        if (!SetHolder(st, h, values[h.Line], &why) && named)
            problems << QString("%1 \"%2\" (%3)").arg(h.Line).arg(Excerpt(values[h.Line]), why);
    };
    // One size test covers the four lines, which relies on M2SpeedMax being the highest of them.
    auto ranges = [&] {
        if (values.size() > RegisterLine::M2SpeedMax)
            SetSpeedRanges(st, values[RegisterLine::M1SpeedMin], values[RegisterLine::M1SpeedMax],
                           values[RegisterLine::M2SpeedMin], values[RegisterLine::M2SpeedMax]);
    };
    // The lines that no control holds are held as their texts.
    for (auto it = st.held.Held.begin(); it != st.held.Held.end();)
        it = HolderOfLine(it->first) ? std::next(it) : st.held.Held.erase(it);
    // Entries of lines without a row were dropped just before, so a shorter register does not
    // leave texts of the previous one behind.
    for (int line = 0; line < values.size(); ++line)
        if (!HolderOfLine(line)) st.held.Held[line].Text = values[line];
    // The range lines go first, so that each value meets the range its own register holds.
    ranges();
    // These lines come round again in the table pass; setting them here puts the limits in the
    // held state before the rows they apply to.
    for (int line : {RegisterLine::M1SpeedMin, RegisterLine::M1SpeedMax, RegisterLine::M2SpeedMin,
                     RegisterLine::M2SpeedMax, RegisterLine::MaximumOffTime, RegisterLine::MaximumZoetTime})
        if (line < values.size()) SetHolder(st, *HolderOfLine(line), values[line]);

    for (const auto& h : Table) {
        show(h);
        // Taken straight after its row, when the newly loaded position is held.
        if (h.Line == RegisterLine::PositionStep) TakeMoveStep(st);
        for (const auto& m : MainCopies) {
            if (m.Line != h.Line || h.Line >= values.size()) continue;
            if (auto* box = qobject_cast<QLineEdit*>(FindControl(st, 'S', m.Box)))
                box->setText(values[h.Line]);
        }
    }
    // A text that is not a 16-bit number leaves OverlayStyle unchanged.
    int16_t style = 0;
    if (RegisterLine::GraphType < values.size() && ToInt16Value(values[RegisterLine::GraphType], style))
        c.OverlayStyle = style;
    // Applied once more after the rows, so that the final ranges come from the loaded texts even
    // if showing a row has altered them.
    ranges();

    Auto_Form10& editor = st.windows.Get<Auto_Form10>(st);
    // Ticking a box from code does not emit Qt's clicked signal, so the three handlers are called
    // by hand, after the loop has put the loaded ticks in place.
    editor.CHKShowAuto_Click();
    editor.CHKShowCut_Click();
    editor.CHKShowZoet_Click();
    Tell(st.events.RegisterValuesShown);

    if (!problems.isEmpty()) {
        // While startup problems are being collected, the list goes out through ReportFileProblem;
        // at other times the user gets a message box with one line per refused value.
        if (c.CollectingStartupProblems)
            ReportFileProblem(st,
                              QString("\"%1\": lines whose values cannot be shown (the windows keep "
                                      "their own values): ")
                                      .arg(FileLabel(st, RegisterPath(st))) +
                                  problems.join("; "),
                              InformationTitle);
        else
            st.Ask().Message(
                "These settings register lines hold values that cannot be shown; the "
                "windows keep their own values:\r\n" +
                    problems.join("\r\n"),
                InformationTitle, PromptIcon::Warning);
    }
}

// The way back from the held state to the register image. It goes through HolderText, so
// guide-line colours are read from their controls first when their window is made.
void CollectRegisterValues(Station& st) {
    for (const auto& h : Table) {
        const QString held = HolderText(st, h);
        // The cycle file in the register's form; one it cannot hold leaves the line as it stands
        // (SaveRegister says so).
        QString text = held;
        // The conversion runs for the cycle file line alone and replaces text with the form to be
        // stored; for other rows the held text passes through as it is.
        if (h.Line == RegisterLine::BrutingCycleFile && !CycleFileRegisterText(st, held, text)) continue;
        reg::SetRegisterImage(st, h.Line, text);
    }
    // The row test matters: number kinds keep their value in Number, so passing on their Text
    // would overwrite what the loop above has just set.
    for (const auto& [line, v] : st.held.Held)
        if (!reg::HolderOfLine(line)) reg::SetRegisterImage(st, line, v.Text);
}

// Gives the current value, including edits not yet collected into the image, and falls back to
// RegisterValue for a line that has not been held.
QString HeldRegisterText(Station& st, int line) {
    if (const reg::Holder* h = reg::HolderOfLine(line)) return reg::HolderText(st, *h);
    // A line that no control holds is held as its text.
    const auto it = st.held.Held.find(line);
    return it == st.held.Held.end() ? RegisterValue(st, line) : it->second.Text;
}

// Text without a leading number reads as 0, so a caller cannot tell that from a stored zero.
double HeldRegisterNumber(Station& st, int line) { return num::ReadNumber(HeldRegisterText(st, line)); }

double HeldFeedSteps(Station& st) { return HeldRegisterNumber(st, RegisterLine::FeedMSteps); }

double HeldMicronsPerFeedStep(Station& st) { return HeldRegisterNumber(st, RegisterLine::FeedStepMulti); }

// Like SetHolder, but it looks only among windows already made, and it drops the reason for a
// refusal. The value may therefore end up limited or unchanged, and callers that need to know
// should use SetHolder.
void SetHeldValue(Station& st, int line, const QString& text) {
    // A negative line stands for no line and is ignored, which keeps such a key out of the held
    // map.
    if (line < 0) return;
    const reg::Holder* h = reg::HolderOfLine(line);
    if (!h) {
        st.held.Held[line].Text = text;
    } else if (QWidget* w = reg::ShownHolderControl(st, *h)) {
        ++st.held.ShowingValue;
        reg::ShowOnControl(st, *h, w, text, nullptr);
        --st.held.ShowingValue;
        reg::StoreControl(st, *h, w);
    } else {
        // The checks on an absent control's value apply here as well, so the held value stays
        // within the known limits.
        reg::StoreUnshown(st, *h, text, nullptr);
    }
}

// The image is handed the text as given, while the held value may be limited. For OffTime with its
// window not made, "75" goes to the image and 60 is held; CollectRegisterValues later passes on
// "60".
void SetHeldRegisterText(Station& st, int line, const QString& text) {
    reg::SetRegisterImage(st, line, text);
    // A window not made yet shows the value once it is made.
    SetHeldValue(st, line, text);
}

// Another name for SetHeldRegisterText, so a caller using it updates both the image and the held
// value.
void SetRegisterValue(Station& st, int line, const QString& value) { SetHeldRegisterText(st, line, value); }
