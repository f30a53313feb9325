#pragma once
// Services of the stone model that other subsystems call.
#include "core/station.h"
#include "stonemodel/stonemodel_state.h"

// Recompute and show the current plan; records the change snapshot first.
void RefreshProportions(Station& st);
// Force the current plan's shape into 1..12 and put it in force.
void ApplyPlanShape(Station& st);
// Reads "\diam_.txt" (controller port, mesh scale, offsets, counts per revolution) and the outside
// planning program's export.
void ImportRecutExport(Station& st);
// Records what the next change check compares against.
void RecordChangeSnapshot(Station& st);
