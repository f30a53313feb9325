#include "definitions/definitions_services.h"

void ApplyStartupSettings(Station& st) {
    // Read only, with no window and no operator access. The settings and both calibrations are
    // applied twice, so that the calibration set of Calibration-2 decides both factors.
    DefinitionProblems problems;
    for (int round = 0; round < 2; ++round) {
        LoadGeneralSettings(st, problems);
        LoadCalibration1(st, problems);
        LoadCalibration2(st, problems);
    }
    LoadCutClassTable(st, problems);
    LoadSymmetryTable(st, problems);
    LoadAutoPlanTable(st, problems);
    LoadStandardsTable(st, problems);
    LoadFileDefinition(st, problems);
    st.core.StepDelay[0] = st.definitions.CalibrationStepDelay;
    problems.Tell(st);
}
