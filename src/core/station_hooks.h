#pragma once
// The station's hooks: typed seams through which a lower room tells a higher one what happened
// (set by app/ when it wires the station), and through which tests stand in for services.
// Every hook may be empty; its caller then does without it.
#include <functional>

struct StationHooks {
};
