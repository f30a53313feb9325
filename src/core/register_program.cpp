// Bruting program files (".STS"): the register's line format, of which only the bruting lines
// are applied. A file is read and checked whole before anything is applied.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>

#include "core/auto_form10.h"
#include "core/core_services.h"
#include "core/register_file.h"
#include "core/register_transfer.h"

using namespace reg;

namespace {

const int AppliedLines[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,
                            12,  13,  18,  19,  20,  21,  52,  53,  115, 120, 121, 122,
                            123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
                            135, 139, 140, 141, 142, 145, 146, 147, 148, 151, 152, 199};
constexpr int LastAppliedLine = 199;

// The maximum a time-limit text gives its scroll bar (as the editor's limit boxes set it).
int TimeLimit(const QString& text, int current, int notANumber, bool zeroIsOne) {
    // This comes before the number test, so with zeroIsOne any text that ReadNumber takes for 0
    // gives 1, not notANumber.
    if (zeroIsOne && num::ReadNumber(text) == 0) return 1;
    double v = 0;
    if (!WholeNumber(text, v)) return notANumber;
    bool ok = false;
    const int16_t n = num::ToInt16(v, &ok);
    // "250" gives 250; "32500" fits an int16_t but passes 32000, so the current maximum stands.
    return ok && v <= 32000 ? n : current;
}

int ScrollMin(Station& st, char w, const char* name) {
    auto* sb = qobject_cast<QAbstractSlider*>(FindControl(st, w, name));
    // A control that is not found, or is no slider, counts as 0.
    return sb ? sb->minimum() : 0;
}
int ScrollMax(Station& st, char w, const char* name) {
    auto* sb = qobject_cast<QAbstractSlider*>(FindControl(st, w, name));
    return sb ? sb->maximum() : 0;
}
int ListCount(Station& st, char w, const char* name) {
    auto* cmb = qobject_cast<QComboBox*>(FindControl(st, w, name));
    // Without the list the count is 0, so the highest index CheckProgram allows becomes -1 and no
    // entry can be chosen.
    return cmb ? cmb->count() : 0;
}

// Why the program cannot be applied, or empty when every applied line is good.
QString CheckProgram(Station& st, const QStringList& v) {
    if (v.size() <= LastAppliedLine)
        return QString("The file has %1 lines; a bruting program has at least %2.")
            .arg(v.size())
            .arg(LastAppliedLine + 1);
    auto bad = [&](int line, const QString& why) {
        return QString("Line %1 \"%2\": %3.").arg(line).arg(v[line], why);
    };
    // Filled by number() under the line's own index. The ranges are built from it, so the four
    // speed limits have to be read before the table.
    int16_t n[LastAppliedLine + 1] = {};
    auto number = [&](int line) { return ToInt16Value(v[line], n[line]); };
    for (int line : {120, 121, 122, 123})
        if (!number(line)) return bad(line, "not a whole number");
    struct Range {
        int Line, Min, Max;
    };
    const int feedUp = number(2) ? n[2] : 0;
    // The speed limits come from the program being checked, not from the controls. std::max keeps
    // a range from turning inside out: limits of 100 and 50 give 100..100.
    const Range ranges[] = {
        {0, n[120], std::max(n[120], n[121])},
        {1, n[122], std::max(n[122], n[123])},
        {2, 0, 20},
        {3, 0, feedUp > 0 ? feedUp - 1 : 0},
        {4, 0, 1000},
        {5, 0, 100},
        {6, ScrollMin(st, 'S', "ZoetTime"),
         TimeLimit(v[152], ScrollMax(st, 'S', "ZoetTime"), 2000, true)},
        {8, 0, 2}, {9, 0, 2}, {10, 0, 2},
        {11, -1, ListCount(st, 'B', "OpnAuto") - 1},
        {12, -1, ListCount(st, 'B', "OpnCut") - 1},
        {13, -1, ListCount(st, 'B', "OpnZoet") - 1},
        {18, -1, ListCount(st, 'S', "MoveStep") - 1},
        {140, 0, 2}, {141, 0, 2}, {142, 0, 2}, {146, 0, 2}, {147, 0, 2}, {148, 0, 2}, {199, 0, 2},
    };
    for (const Range& r : ranges) {
        if (!number(r.Line)) return bad(r.Line, "not a number");
        if (n[r.Line] < r.Min || n[r.Line] > r.Max)
            return bad(r.Line, QString("outside %1..%2").arg(r.Min).arg(r.Max));
    }
    // The off time is taken as a number directly.
    double off = 0;
    // number(7) runs only after WholeNumber has accepted the text, and fills n[7] for the range
    // test below.
    if (!WholeNumber(v[7], off) || !number(7)) return bad(7, "not a number");
    const int offMin = ScrollMin(st, 'S', "OffTime");
    const int offMax = TimeLimit(v[151], ScrollMax(st, 'S', "OffTime"), 60, false);
    if (n[7] < offMin || n[7] > offMax) return bad(7, QString("outside %1..%2").arg(offMin).arg(offMax));
    return QString();
}

void ApplyBrutingProgram(Station& st) {
    // This refers to the stored list itself, so nothing called from here may replace ProgramValues
    // before the loop ends.
    const QStringList& v = st.core.ProgramValues;
    Auto_Form10& editor = GetAuto_Form10(st);
    // Ranges and time limits first, so that each value meets the range the program sets.
    SetSpeedRanges(st, v[120], v[121], v[122], v[123]);
    editor.TxtMaxOffTime->setText(v[151]);
    editor.TxtMaxZoetTime->setText(v[152]);
    for (int line : AppliedLines) {
        SetHolder(st, *HolderOfLine(line), v[line]);
        if (line == 2) editor.ScFeedUp_Change();
        if (line == 18) TakeMoveStep(st);
    }
    SetSpeedRanges(st, v[120], v[121], v[122], v[123]);
    editor.CHKShowAuto_Click();
    editor.CHKShowCut_Click();
    editor.CHKShowZoet_Click();
}

}  // namespace

bool LoadBrutingProgram(Station& st, const QString& path) {
    const QString title = "Load My Settings";
    QStringList lines;
    if (!textfile::ReadLines(path, lines)) {
        st.Ask().Message("The bruting program file could not be read:\r\n" +
                             QDir::toNativeSeparators(path),
                         title, PromptIcon::Warning);
        return false;
    }
    QStringList keys, values;
    for (const QString& l : lines) {
        QString key, value;
        SplitLine(l, key, value);
        keys << key;
        values << value;
    }
    // The check works on the local lists, so a refused file leaves the earlier program in st.core.
    const QString problem = CheckProgram(st, values);
    if (!problem.isEmpty()) {
        st.Ask().Message("The bruting program file was not loaded; nothing was changed.\r\n" +
                             QDir::toNativeSeparators(path) + "\r\n" + problem,
                         title, PromptIcon::Warning);
        return false;
    }
    // Stored before the call of ApplyBrutingProgram, which takes its values from here and not from
    // a parameter.
    st.core.ProgramKeys = keys;
    st.core.ProgramValues = values;
    GetAuto_Form10(st).TxtProgram->setText(path);
    ApplyBrutingProgram(st);
    return true;
}
