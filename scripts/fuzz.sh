#!/usr/bin/env bash
# Builds the file loaders' fuzz targets (clang, libFuzzer, ASan, UBSan) and runs each for a few
# seconds from its seeds in tests/data/fuzz/. Non-zero when a target crashes or a sanitizer
# reports. FUZZ_SECONDS sets the time of each target (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-6}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
status=0
for target in register window_layout program record text_items station_ini mesh_dex mesh_3ds row_notes; do
  work="$(mktemp -d)"
  log="$work/log"
  # New inputs go to the scratch folder (first); the seeds are read only.
  if build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -max_len=16384 "$work" "tests/data/fuzz/$target" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 || echo done)"
  else
    echo "fuzz $target FAILED:"
    tail -40 "$log"
    status=1
  fi
  # Keep the crashing input, if any, where the log names it.
  rm -rf "$work"
done
exit $status
