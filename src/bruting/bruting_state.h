#pragma once
// Bruting-panel and side-panel state.
#include <QDateTime>
#include <QString>
#include <cstdint>

struct BrutingState {
    QDateTime JobStartTime;
    double OffTimeMultiplier = 1;
    int16_t BrutingRunActive = 0;
    // The run state: "START", "RUNNING", "PAUSE" or "RESET"; the bruting panel's ScAlt3 shows it.
    QString BrutingRunState = "START";
    bool ProbeOn = false;

    // ---- Side panel ----
    // The bruting panel's target option Option1: -1 none chosen, 0 TABLE, 1 PAVILION, 2 CROWN.
    int16_t BrutTargetOption = -1;
    // Plan 0 and plan 1 (the rear plan) displayed: Command11 reads "P_ON" / "P_OFF" and Command12
    // "R_ON" / "R_OFF" after them.
    bool PlanOn = true;
    bool RearPlanOn = true;
    // The main parameter box that last got the focus (-1 none).
    int16_t LastMainBox = -1;
    // The text of a box put into editing look, to restore an entry out of range.
    QString RememberedBoxText;
    // Run times that the results database reads and its row displays write back, until the
    // bruting run keeps them: the caption of the end-time label ScEndTime, and XXT1 (time since
    // the start) and XXT2 (total process time) as "hh:mm:ss".
    QString ScEndTime;
    QString XXT1;
    QString XXT2;
    // A daily log that could not be written has been reported in this run.
    bool DailyLogFailureReported = false;
};
