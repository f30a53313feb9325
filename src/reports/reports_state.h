#pragma once
// Reports and printing.
#include <cstdint>

struct ReportsState {
    int16_t MainWindowReshow = 0;
    // 1: the next composition of report pictures takes a print-screen instead (then cleared).
    int16_t PrintScreenRequest = 0;
    // 1: the report pictures are made with the outline drawn.
    int16_t OutlinePictureRequest = 0;
};
