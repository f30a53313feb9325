// The controller link: open/close, sending command characters, the receive parser.
#include "core/core_services.h"

bool OpenControllerLink(Station&) { return false; }
void CloseControllerLink(Station&) {}

bool ControllerLinkOpen(const Station& st) {
    return st.platform.Controller && st.platform.Controller->IsOpen();
}

bool SendMachineCommand(Station& st, char command) {
    if (!ControllerLinkOpen(st)) return false;
    return st.platform.Controller->Write(QByteArray(1, command));
}

void HandleInput(Station&, const QString&) {}
