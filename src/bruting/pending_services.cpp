// Operations of the machine control that the key dispatchers press and that are not built yet.
#include "bruting/bruting_services.h"

void BtnStart_Click(Station&) {}
void BtnPause_Click(Station&) {}
void ModeAuto_Click(Station&) {}
void ModeCut_Click(Station&) {}
void ModeZoet_Click(Station&) {}
void ToggleZoomButton(Station&) {}
void ToggleOpaqueButton(Station&) {}
void LoadZuzClick(Station&) {}
void tmic_MouseDown(Station&, int, int, double, double) {}
void tmic_DblClick(Station&) {}
