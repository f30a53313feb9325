// Operations of the machine control that the key dispatchers press and that are not built yet.
#include "bruting/bruting_services.h"

void ToggleZoomButton(Station&) {}
void ToggleOpaqueButton(Station&) {}
void LoadZuzClick(Station&) {}
// The running job: the first cycle step of a run and the bruting log.
void CutStep(Station&) {}
void AutoStep(Station&) {}
void AppendBrutingLog(Station&) {}
// The live bruting chart.
void RepaintBrutingChart(Station&, bool) {}
void ResetBrutingChart(Station&) {}
void tmic_MouseDown(Station&, int, int, double, double) {}
void tmic_DblClick(Station&) {}
