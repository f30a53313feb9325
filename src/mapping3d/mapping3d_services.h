#pragma once
// Services of 3D mapping and shape fitting.
#include "core/station.h"

void ClearFitterDrawTable(Station& st);
