#pragma once
// A station for the bruting tests: a bruting machine on the simulated controller with its register
// loaded, both panels made, and cycle rows to run with.
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/station.h"

// The job clock's start in the run tests.
inline const QDateTime ClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));

// A small cycle table of three rows: thresholds 50, 30, 10.
inline CycleTable SmallCycle() {
    CycleTable c;
    c.Count = 3;
    c.Threshold = {50, 30, 10, 0};
    c.M1Ratio = {1, 2, 3, 0};
    c.M2Ratio = {5, 7, 11, 0};
    c.OffTimeMultiplier = {1.5, 2, 3, 0};
    c.FeedSteps = {8, 6, 4, 0};
    c.M1Maximum = 1500;
    c.M1Minimum = 1;
    c.M2Maximum = 300;
    c.M2Minimum = 1;
    return c;
}

// One cycle row of `feedSteps` feed steps, below every amount, fed each off time.
inline CycleTable OneRowCycle(double feedSteps) {
    CycleTable c = SmallCycle();
    c.Count = 1;
    c.Threshold = {0, 0};
    c.M1Ratio = {1, 0};
    c.M2Ratio = {1, 0};
    c.OffTimeMultiplier = {1, 0};
    c.FeedSteps = {feedSteps, 0};
    return c;
}

// A bruting machine on the simulated controller with its register loaded. Without the panels
// (panels false) the register's lines are held in the state, where its load would otherwise make
// the windows that show them; the run then reaches no window.
inline void OpenBrutingMachine(Station& st, bool panels = false) {
    st.core.MachineModel = 1;
    UpgradeRegister(st);
    const auto makeHolder = st.events.RegisterHolder;
    if (!panels) st.events.RegisterHolder = [makeHolder](char holder, bool) { return makeHolder(holder, false); };
    LoadRegister(st);
    st.events.RegisterHolder = makeHolder;
    if (st.core.Cycle.Count == 0) WriteDefaultCycleFile(st);
    st.core.ControllerPort = 1;
    ASSERT_TRUE(OpenControllerLink(st));
    ASSERT_NE(st.platform.SimController, nullptr);
}

inline void OpenBrutingStation(Station& st) {
    ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st, true));
    GetAuto_Form3(st);
    GetAuto_Form5(st);
}
