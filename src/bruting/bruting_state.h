#pragma once
// Bruting-panel and side-panel state.
#include <QDateTime>
#include <cstdint>

struct BrutingState {
    QDateTime JobStartTime;
    double OffTimeMultiplier = 1;
    int16_t BrutingRunActive = 0;
    QString BrutingRunState = "START";
    bool ProbeOn = false;
};
