#pragma once
// Reports and printing.
#include <cstdint>

struct ReportsState {
    // Set to 2 by what opens another window over the main window: the next click or key-up on
    // the main window shows it again.
    int16_t MainWindowReshow = 0;
    int16_t MainWindowReshowAlt = 0;
};
