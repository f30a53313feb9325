#!/usr/bin/env bash
# Installs what running needs and is missing, builds the station and its simulated controller
# (nothing of the tests; `cmake --install build` then installs both), and starts the station on the
# simulated machine and camera.
#   ./run.sh [--folder DIR] [other station options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh station station-simcontroller
exec ./build/station "$@"
