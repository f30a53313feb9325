#pragma once
// Result records and data files.
#include <cstdint>

struct RecordsState {
    int RecordLength = 2008;
    int64_t CurrentRecordNumber = 0;
};
