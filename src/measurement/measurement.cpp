/*
 * Clears FrozenFlag; at 0 TraceCurrentView works on a new frame.
 */
#include "measurement/measurement_services.h"

void ResumeLiveVideo(Station& st) { st.measurement.FrozenFlag = 0; }
