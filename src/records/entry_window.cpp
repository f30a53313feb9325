#include "records/entry_window.h"

#include <QLocale>
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "records/records_services.h"
#include "records/station_boxes.h"

namespace {

// "The integer of" a text for the step buttons: the row number, 0 when it is none.
int64_t RowNumberOr0(const QString& text) { return RowNumberOf(text).value_or(0); }

bool HoldsNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v);
}

}  // namespace

QString EntryCaption(int i) {
    static const char* const Captions[15] = {
        " Company",    " Machine Name",  " Operator Name", " File Name",          " Kapan Number",
        " Lot Number", " Serial Number", " User Weight",   " Expected Weight",    " Weight(%)",
        " Color",      " Clarity",       " Flourasance",   " Girdle Description", " Culet Description"};
    return i >= 0 && i < 15 ? QString::fromLatin1(Captions[i]) : QString();
}

std::optional<int64_t> RowNumberOf(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // Row numbers are 64-bit; a number beyond them is none.
    if (!ok || !std::isfinite(v) || std::fabs(v) >= 9.0e18) return std::nullopt;
    return static_cast<int64_t>(num::Nearest(v));
}

int64_t GoRowNumber(int64_t no, const QString& txtRec, const QString& totalRec) {
    if (const auto typed = RowNumberOf(txtRec)) no = *typed;
    if (no == 0) return 1;
    if (const auto highest = RowNumberOf(totalRec); highest && no > *highest) return *highest;
    return no;
}

int64_t SteppedRowNumber(EntryStep step, int64_t no, const QString& txtRec, const QString& totalRec) {
    const std::optional<int64_t> highest = RowNumberOf(totalRec);
    switch (step) {
    case EntryStep::First: return 1;
    case EntryStep::Last: return highest ? *highest : no;
    case EntryStep::Next:
        if (no == 0) return RowNumberOr0(txtRec) + 1;
        if (!highest || no < *highest) return no + 1;
        return no;
    case EntryStep::Previous: {
        int64_t back = 0;
        if (no == 0)
            back = RowNumberOr0(txtRec) - 1;
        else if (!highest || no <= *highest)
            back = no - 1;
        else
            back = *highest;  // beyond the highest row "<" comes back to it
        return back < 1 ? 1 : back;
    }
    }
    return no;
}

ValuesWindow EntryValuesWindow(const Station& st) { return ValuesWindowOf(st.records.Entry); }

void TakeEntryValuesWindow(Station& st, const ValuesWindow& window) {
    TakeValuesWindow(st.records.Entry, window);
}

bool ShowEntryWindowRecord(Station& st) {
    ValuesWindow w = EntryValuesWindow(st);
    if (!ShowEntryRecord(st, st.records.Entry.No, w)) return false;
    // The row may have put another shape into the plan: its own class tables and name apply, as
    // when a record is read back, so the plan is not graded by the tables of the shape before.
    LoadShapeClassTables(st);
    TakeEntryValuesWindow(st, w);
    ShowEntryBoxes(st);
    // The measured values replace the main parameters only when the row holds all of them.
    static const char* const Results[5] = {"ScDia", "ScBotA", "ScCrnA", "ScCrnH", "ScGrd"};
    for (const char* name : Results)
        if (!HoldsNumber(boxes::PanelText(st, name))) return true;
    for (int i = 0; i < 5; ++i)
        boxes::SetPanelText(st, QString("ScMainP(%1)").arg(i), boxes::PanelText(st, Results[i]));
    Tell(st.events.ValuesRecordShown);
    return true;
}

void EntryGo(Station& st) {
    auto& e = st.records.Entry;
    e.No = GoRowNumber(e.No, e.TxtRec, e.TotalRec);
    ShowEntryWindowRecord(st);
    e.TxtRec = QString::number(e.No);
    ShowEntryBoxes(st);
}

void EntryStepClick(Station& st, EntryStep step, int index) {
    if (index == 0) {
        switch (step) {
        case EntryStep::First:
        case EntryStep::Last: GotoResultRecord(st); break;
        case EntryStep::Next: NextResultRecord(st); break;
        case EntryStep::Previous: PreviousResultRecord(st); break;
        }
    }
    auto& e = st.records.Entry;
    e.No = SteppedRowNumber(step, e.No, e.TxtRec, e.TotalRec);
    ShowEntryWindowRecord(st);
    e.TxtRec = QString::number(e.No);
    ShowEntryBoxes(st);
}

void LoadEntryState(Station& st) {
    ValuesWindow w = EntryValuesWindow(st);
    LoadLastValuesEntries(st, w);
    ReadValuesRange(st, w);
    TakeEntryValuesWindow(st, w);
    // The newest row (on a shared table this station's own), shown by the window's own display.
    auto& e = st.records.Entry;
    if (const std::optional<QString> opening = EntryWindowOpeningRow(st, w)) {
        e.TxtRec = *opening;
        EntryGo(st);
    }
    StepBackAndOnResultRecord(st);
    ShowEntryBoxes(st);
}
