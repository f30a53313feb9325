#!/usr/bin/env bash
# Installs what running needs and is missing, builds the station (nothing of the tests), and
# starts it on the simulated machine and camera.
#   ./run.sh [--folder DIR] [other station options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh station
exec ./build/station "$@"
