#!/usr/bin/env bash
# Configures and builds the default preset: the targets named (such as "station"), or all.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset default --target "$@"
else
  cmake --build --preset default
fi
