// The stone's row in the results database, written by the save from the Entry Window's boxes.
#include "records/auto_form7.h"
#include "records/database_services.h"
#include "records/entry_window.h"
#include "records/records_services.h"

// The save's last step: the row is written from the entry boxes as they stand, then the focus
// goes back into the Entry Window's remembered box.
void WriteResultDatabaseRow(Station& st) {
    ValuesWindow window = EntryValuesWindow(st);
    if (WriteValuesRecord(st, window)) TakeEntryValuesWindow(st, window);
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) w->BtnSave1_Click();
}
