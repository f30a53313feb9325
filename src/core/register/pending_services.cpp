// Cycle-file services that the register calls and that are not built yet.
#include "core/register/register_services.h"

void LoadCycleFile(Station&, const QString&) {}
void WriteDefaultCycleFile(Station&) {}
