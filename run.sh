#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station on the simulated machine and camera.
#   ./run.sh [--folder DIR] [other station options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec ./build/station "$@"
