// The multi-view measuring runs come with their own issue; until then they do nothing.
#include "measurement/measurement_services.h"

void MeasureAllFacets(Station&) {}
void MeasureAllFacetsFrozen(Station&) {}
void MeasureGMinima(Station&) {}
void MeasureDiaDeviation(Station&) {}
void RemeasureDiaDeviation(Station&) {}
void ComputeProportionStatistics(Station&) {}
void CopyRawMeasurements(Station&) {}
bool MeasuringRunActive(const Station&) { return false; }
