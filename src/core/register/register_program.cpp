// Bruting program files (".STS"): the register's line format, of which only the bruting lines
// are applied. A file is read and checked whole before anything is applied.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>

#include "core/register/auto_form10.h"
#include "core/core_services.h"
#include "core/register/program_check.h"
#include "core/register/register_file.h"
#include "core/register/register_transfer.h"
#include "core/register/register_services.h"

using namespace reg;

namespace {

// Lines are applied in this order. Each needs a holder, because the result of HolderOfLine is
// dereferenced untested, and none may lie above 199, the last index the check guarantees.
const int AppliedLines[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  18,  19,
                            20,  21,  52,  53,  115, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                            131, 132, 133, 134, 135, 139, 140, 141, 142, 145, 146, 147, 148, 151, 152, 199};

int ScrollMin(Station& st, char w, const char* name) {
    auto* sb = qobject_cast<QAbstractSlider*>(FindControl(st, w, name));
    return sb ? sb->minimum() : 0;
}
// Only a fallback for the check: the program's own time limit comes first, and this maximum counts
// when that limit is above 32000.
int ScrollMax(Station& st, char w, const char* name) {
    auto* sb = qobject_cast<QAbstractSlider*>(FindControl(st, w, name));
    return sb ? sb->maximum() : 0;
}
// A list that is missing or empty gives 0, which narrows its range to -1..-1.
int ListCount(Station& st, char w, const char* name) {
    auto* cmb = qobject_cast<QComboBox*>(FindControl(st, w, name));
    return cmb ? cmb->count() : 0;
}

// Why the program cannot be applied, or empty when every applied line is good.
QString CheckProgram(Station& st, const QStringList& v) {
    // Every default of Limits is overwritten here with what the windows hold now.
    program::Limits l;
    l.ZoetMin = ScrollMin(st, 'S', "ZoetTime");
    l.ZoetMax = ScrollMax(st, 'S', "ZoetTime");
    l.OffMin = ScrollMin(st, 'S', "OffTime");
    l.OffMax = ScrollMax(st, 'S', "OffTime");
    l.AutoOptions = ListCount(st, 'B', "OpnAuto");
    l.CutOptions = ListCount(st, 'B', "OpnCut");
    l.ZoetOptions = ListCount(st, 'B', "OpnZoet");
    l.MoveSteps = ListCount(st, 'S', "MoveStep");
    return program::CheckProgramValues(v, l);
}

// Needs ProgramValues stored and checked beforehand, as the lines are indexed without a size test.
void ApplyBrutingProgram(Station& st) {
    // A reference to the station's own list, not a copy, so nothing called below may replace that
    // list while it is being read.
    const QStringList& v = st.core.ProgramValues;
    Auto_Form10& editor = st.windows.Get<Auto_Form10>(st);
    // Ranges and time limits first, so that each value meets the range the program sets.
    SetSpeedRanges(st, v[RegisterLine::M1SpeedMin], v[RegisterLine::M1SpeedMax], v[RegisterLine::M2SpeedMin],
                   v[RegisterLine::M2SpeedMax]);
    editor.TxtMaxOffTime->setText(v[RegisterLine::MaximumOffTime]);
    editor.TxtMaxZoetTime->setText(v[RegisterLine::MaximumZoetTime]);
    for (int line : AppliedLines) {
        SetHolder(st, *HolderOfLine(line), v[line]);
        // Runs straight after its line and not after the loop, so the lines that follow meet the
        // new feed limit.
        if (line == RegisterLine::FeedRateUp) editor.ScFeedUp_Change();
        if (line == RegisterLine::PositionStep) TakeMoveStep(st);
    }
    // Set once more after the loop, so the program's speed limits are the ones that stand once all
    // holders have their values.
    SetSpeedRanges(st, v[RegisterLine::M1SpeedMin], v[RegisterLine::M1SpeedMax], v[RegisterLine::M2SpeedMin],
                   v[RegisterLine::M2SpeedMax]);
    editor.CHKShowAuto_Click();
    editor.CHKShowCut_Click();
    editor.CHKShowZoet_Click();
}

}  // namespace

// Returns true only after the program has been applied. A refused command, an unreadable file or a
// failed check returns false before the station's program lists are touched.
bool LoadBrutingProgram(Station& st, const QString& path) {
    // The program's safety, off time and feed lines are a running or paused job's.
    if (RefuseMachineCommand(st, GuardedCommand::RegisterLoad)) return false;
    const QString title = "Load My Settings";
    QStringList lines;
    QString why;
    if (!textfile::ReadLines(path, lines, &why)) {
        st.Ask().Message(
            "The bruting program file could not be read:\r\n" + QDir::toNativeSeparators(path) + "\r\n" + why,
            title, PromptIcon::Warning);
        return false;
    }
    QStringList keys, values;
    // Position alone decides what a line means; keys are not compared with any label. "[ 6  ]
    // ZOET_TIME~4" as the seventh line gives values[6] = "4".
    for (const QString& l : lines) {
        QString key, value;
        SplitLine(l, key, value);
        keys << key;
        values << value;
    }
    // Works on the local lists, so a bad file leaves the previously loaded program in place.
    const QString problem = CheckProgram(st, values);
    if (!problem.isEmpty()) {
        st.Ask().Message("The bruting program file was not loaded; nothing was changed.\r\n" +
                             QDir::toNativeSeparators(path) + "\r\n" + problem,
                         title, PromptIcon::Warning);
        return false;
    }
    // Must come before ApplyBrutingProgram, which takes its values from the station and not from a
    // parameter.
    st.core.ProgramKeys = keys;
    st.core.ProgramValues = values;
    st.windows.Get<Auto_Form10>(st).TxtProgram->setText(path);
    ApplyBrutingProgram(st);
    return true;
}
