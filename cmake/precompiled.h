// The Qt and standard headers nearly every source of the station includes, parsed once per
// target (clang loads from the precompiled file only what a source uses).
#pragma once
#include <QtSql>
#include <QtWidgets>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
