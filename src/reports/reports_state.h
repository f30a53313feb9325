#pragma once
// Reports and printing.
#include <array>
#include <cstdint>
#include <vector>

struct ReportsState {
    // Set to 2 by what opens another window over the main window: the next click or key-up on
    // the main window shows it again.
    int16_t MainWindowReshow = 0;
    // Set while the report pictures are composed: the overlay prints no plan number.
    int16_t ReportPictureFlag = 0;
    // 1 after a report that comes with pictures (3, 4, 14 to 18): every save then makes the
    // report pictures first. Kept until the next report.
    int16_t PictureReportFlag = 0;
    // The view (the core's ViewFlag) of each report-picture run, until the pictures are made.
    std::vector<int16_t> ReportPictureViews;
    // 1: the next composition of report pictures takes a print-screen instead (then cleared).
    int16_t PrintScreenRequest = 0;
    // 1: the report pictures are made with the outline drawn.
    int16_t OutlinePictureRequest = 0;
    int16_t MainWindowReshowAlt = 0;
    // The layout values of the two image print windows (imagform, imagfor1): kept from one
    // closing to the next opening while the program runs, 0 before the first opening.
    std::array<std::array<int32_t, 11>, 2> ImageLayouts{};
};
