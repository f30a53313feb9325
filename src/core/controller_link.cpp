// Placeholder until the controller link lands.
#include "core/core_services.h"
bool OpenControllerLink(Station&) { return false; }
void CloseControllerLink(Station&) {}
bool ControllerLinkOpen(const Station&) { return false; }
bool SendMachineCommand(Station&, char) { return false; }
void HandleInput(Station&, const QString&) {}
