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

inline void OpenBrutingStation(Station& st) {
    st.core.MachineModel = 1;
    UpgradeRegister(st);
    LoadRegister(st);
    if (st.core.Cycle.Count == 0) WriteDefaultCycleFile(st);
    st.core.ControllerPort = 1;
    ASSERT_TRUE(OpenControllerLink(st));
    ASSERT_NE(st.platform.SimController, nullptr);
    GetAuto_Form3(st);
    GetAuto_Form5(st);
}
