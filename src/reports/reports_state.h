#pragma once
// Reports and printing.
#include <cstdint>

struct ReportsState {
    int16_t MainWindowReshow = 0;
    // Set while the report pictures are composed: the overlay prints no plan number.
    int16_t ReportPictureFlag = 0;
};
