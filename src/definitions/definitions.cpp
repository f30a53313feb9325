#include "definitions/definitions_services.h"

void ApplyStartupSettings(Station& st) {
    // General settings: this station is always the first bruting-machine layout; axis 1 turns
    // the other way when the "Motor" option is 0.
    st.core.MachineModel = 1;
    st.core.AxisInversion[0] = st.definitions.MotorOption == 0 ? 1 : 0;
    // Calibration: the axis-1 step delay.
    st.core.StepDelay[0] = st.definitions.CalibrationStepDelay;
}

void LoadUnloadCalibration1(Station&) {}
