// Operations of the machine control that the key dispatchers press and that are not built yet.
#include "bruting/bruting_services.h"

void LoadZuzClick(Station&) {}
// The running job: the first cycle step of a run and the bruting log.
void CutStep(Station&) {}
void AutoStep(Station&) {}
void AppendBrutingLog(Station&) {}
