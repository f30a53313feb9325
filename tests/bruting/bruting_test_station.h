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

// A bruting machine on the simulated controller with its register loaded. Without the panels
// (panels false) the register's lines are held in the state, where its load would otherwise make
// the windows that show them; the run then reaches no window.
inline void OpenBrutingMachine(Station& st, bool panels = false) {
    st.core.MachineModel = 1;
    UpgradeRegister(st);
    const auto makeHolder = st.hooks.RegisterHolder;
    if (!panels) st.hooks.RegisterHolder = [makeHolder](char holder, bool) { return makeHolder(holder, false); };
    LoadRegister(st);
    st.hooks.RegisterHolder = makeHolder;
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
