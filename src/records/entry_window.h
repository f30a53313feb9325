#pragma once
// The Entry Window's work on the entry state (st.records.Entry): its row display, "&Go" and the
// step buttons. The window only shows the state and hands its clicks here.
#include <QString>
#include <cstdint>
#include <optional>

#include "core/station.h"
#include "records/database_services.h"

// The caption of entry box i (0 to 14), as the Entry Window and the records browser show it.
QString EntryCaption(int i);

// The step buttons of the two number groups: "I<", "<", ">", ">I".
enum class EntryStep { First, Previous, Next, Last };

// The whole text as a row number (nearest whole number, halves to even); none for a text that is
// no number.
std::optional<int64_t> RowNumberOf(const QString& text);
// "&Go": the number in TxtRec (No kept when it holds no number); 0 becomes 1 and a number above
// the highest row (TotalRec) the highest.
int64_t GoRowNumber(int64_t no, const QString& txtRec, const QString& totalRec);
// The row number a step button moves No to.
int64_t SteppedRowNumber(EntryStep step, int64_t no, const QString& txtRec, const QString& totalRec);

// The entry state as the database routines take a window, and back.
ValuesWindow EntryValuesWindow(const Station& st);
void TakeEntryValuesWindow(Station& st, const ValuesWindow& window);

// The load: the last entries, the row range, the newest row, "&Go" to it, then one data-file
// record back and on.
void LoadEntryState(Station& st);
// "&Go" (also Enter in TxtRec).
void EntryGo(Station& st);
// A step button of row A (data-file step with index 0) or row B.
void EntryStepClick(Station& st, EntryStep step, int index);
// Shows row No in the entry boxes and the panels. When the row's diameter, pavilion angle, crown
// angle, crown height and girdle are all numbers, they become the side panel's main parameters
// and go into the plan. False when there is no such row.
bool ShowEntryWindowRecord(Station& st);
// Shows the entry state in the Entry Window when it exists.
void ShowEntryBoxes(Station& st);
