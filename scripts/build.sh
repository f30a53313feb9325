#!/usr/bin/env bash
# Configures and builds the default preset (build/; STATION_PRESET names another, such as CI's
# "ci" in build-ci/): the targets named (such as "station"), or all. The compile jobs are
# CMAKE_BUILD_PARALLEL_LEVEL when set (a machine that others share), else as many as the machine
# has cores.
set -euo pipefail
cd "$(dirname "$0")/.."
# Empty, as CMake takes it, is not set.
if [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  unset CMAKE_BUILD_PARALLEL_LEVEL
elif ! [[ "$CMAKE_BUILD_PARALLEL_LEVEL" =~ ^[1-9][0-9]*$ ]]; then
  echo "$0: CMAKE_BUILD_PARALLEL_LEVEL=\"$CMAKE_BUILD_PARALLEL_LEVEL\" is not a number of jobs (a whole" \
    "number from 1); nothing was built." >&2
  exit 2
fi
preset="${STATION_PRESET:-default}"
cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
