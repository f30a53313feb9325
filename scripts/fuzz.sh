#!/usr/bin/env bash
# Builds the file loaders' fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each for a few
# seconds from its seeds in tests/data/fuzz/. Non-zero when a target crashes or a sanitizer
# reports. FUZZ_SECONDS sets the time of each target (default 6). The targets run side by side, as
# many at once as the cores that the tests may use (scripts/test-jobs.sh, halved: a fuzzer keeps
# its core busy), so each still has a core of its own for its seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-6}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
at_once=$(( $(scripts/test-jobs.sh) / 2 ))
if [ "$at_once" -lt 1 ]; then at_once=1; fi
targets=(register window_layout program record text_items station_ini mesh_dex mesh_3ds row_notes)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run_target() {
  local target="$1"
  mkdir "$work/$target"
  # New inputs go to the scratch folder (first); the seeds are read only.
  if build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -max_len=16384 "$work/$target" "tests/data/fuzz/$target" >"$work/$target.log" 2>&1; then
    echo "fuzz $target: $(grep -Eo 'Done [0-9]+ runs' "$work/$target.log" | tail -1 || echo done)" >"$work/$target.said"
  else
    { echo "fuzz $target FAILED:"; tail -40 "$work/$target.log"; } >"$work/$target.said"
    return 1
  fi
}
status=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$at_once" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
# What each target said, in the order above.
for target in "${targets[@]}"; do cat "$work/$target.said"; done
exit $status
