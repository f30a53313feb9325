#!/usr/bin/env bash
# Installs what running needs and is missing, builds the station and its simulated controller
# (nothing of the tests; `cmake --install build` then installs both), and starts the station on the
# simulated machine and camera. CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the compile jobs (a
# machine that others share); else every core is used.
#   ./run.sh [--folder DIR] [other station options]
set -euo pipefail
# The station starts in the folder run.sh was started in: a relative --folder is the caller's.
here="$PWD"
cd "$(dirname "$0")"
# It builds and starts the station of build/ (which `cmake --install build` installs), whatever preset
# STATION_PRESET names for ./test.sh.
unset STATION_PRESET
scripts/install-deps.sh
scripts/build.sh station station-simcontroller
station="$PWD/build/station"
cd "$here"
exec "$station" "$@"
