#pragma once
// Reports and printing.
#include <cstdint>

struct ReportsState {
    int16_t MainWindowReshow = 0;
};
