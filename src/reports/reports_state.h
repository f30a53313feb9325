#pragma once
// Reports and printing.
#include <array>
#include <QStringList>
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
    // The view (the core's ViewFlag) of each report-picture run, in order.
    std::vector<int16_t> ReportPictureViews;
    // 1: the next composition of report pictures takes a print-screen instead (then cleared).
    int16_t PrintScreenRequest = 0;
    // 1: the report pictures are made with the outline drawn.
    int16_t OutlinePictureRequest = 0;
    int16_t MainWindowReshowAlt = 0;
    // The layout values of the two image print windows (imagform, imagfor1): kept from one
    // closing to the next opening while the program runs, 0 before the first opening.
    std::array<std::array<int32_t, 11>, 2> ImageLayouts{};
    // The digit of the batch file "dos1.BAT" .. "dos5.BAT" that reports 3 and 8 start: set by
    // reports 14 to 23, kept until the program ends; 0 before the first of them.
    int16_t ReportBatchNumber = 0;
    // A report-picture run of the current report ended in a failure (told): its picture batch is
    // not started.
    bool PictureRunFailed = false;
    // The report batch files found missing, each told once.
    QStringList MissingBatchesReported;
};
