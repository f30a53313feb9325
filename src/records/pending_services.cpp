// Record services that the key dispatchers call and that are not built yet.
#include "records/records_services.h"

void ShowEntryWindow(Station&, bool) {}
void GotoResultRecord(Station&) {}
void PreviousResultRecord(Station&) {}
void NextResultRecord(Station&) {}
void FindResultRecord(Station&) {}
void SaveRecordFromMenu(Station&) {}
void LoadRecordFromMenu(Station&) {}
void NextRecordFromMenu(Station&) {}
void GotoRecordFromMenu(Station&) {}
void ShowRecordsBrowserAt(Station&, int, int) {}
