#pragma once
// Services of result records and the database.
#include "core/station.h"

void OpenResultDataFile(Station& st);
void RestoreLastResult(Station& st);
void HandOffResultRecord(Station& st);

// ---- Entry Window ----
// Shows the Entry Window Auto_Form7; with focusLastEntry the focus goes into its entry
// LastEntryIndex.
void ShowEntryWindow(Station& st, bool focusLastEntry);
// True when both the kapan number and the lot number of the current stone are filled in.
bool StoneIdentityEntered(const Station& st);
