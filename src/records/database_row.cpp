// The stone's row in the results database, written by the save from the Entry Window's boxes.
#include "records/database_services.h"
#include "records/records_services.h"

void WriteResultDatabaseRow(Station& st) {
    auto& entry = st.records.Entry;
    ValuesWindow window;
    window.TxtEntries = entry.TxtEntries;
    window.TxtRec = entry.TxtRec;
    if (WriteValuesRecord(st, window)) entry.TxtRec = window.TxtRec;
}
