#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen) and the loaders' fuzz
# targets. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --preset default -j "$(nproc)" "$@"
# The file loaders under libFuzzer for a few seconds each.
scripts/fuzz.sh
