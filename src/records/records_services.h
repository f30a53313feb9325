#pragma once
// Services of result records and the database.
#include "core/station.h"

void OpenResultDataFile(Station& st);
void RestoreLastResult(Station& st);
void HandOffResultRecord(Station& st);
