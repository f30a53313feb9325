#!/usr/bin/env bash
# Prints how many tests to run at once: CMAKE_BUILD_PARALLEL_LEVEL when set, else twice the cores
# this process may use (many tests spend their time waiting on a line's rate or a timer); but never
# more than twice the cores that other work leaves idle as the tests start, and at least two (or
# the level, when it is 1), so that a machine that others load gets no more tests than it has room
# for and a run on a machine with no core idle still goes on. The idle cores are measured over
# half a second from the kernel's own count of each core's idle time, among the cores this process
# may run on (taskset).
set -euo pipefail
cores="$(nproc)"
most="${CMAKE_BUILD_PARALLEL_LEVEL:-$((cores * 2))}"
if ! [[ "$most" =~ ^[1-9][0-9]*$ ]]; then most=$((cores * 2)); fi

# The idle time of each core this process may use, as /proc/stat counts it: "cpuN idle".
idle_times() {
  awk -v allowed="$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)" '
    BEGIN {
      n = split(allowed, parts, ",")
      for (i = 1; i <= n; i++) {
        if (split(parts[i], r, "-") == 2) { for (c = r[1]; c <= r[2]; c++) use["cpu" c] = 1 }
        else use["cpu" parts[i]] = 1
      }
    }
    ($1 in use) { total = 0; for (i = 2; i <= NF; i++) total += $i; print $1, $5 + $6, total }
  ' /proc/stat
}

idle=""
if before="$(idle_times 2>/dev/null)" && [ -n "$before" ]; then
  sleep 0.5
  after="$(idle_times)"
  # The share of each core's time it stood idle, summed: the cores left idle, rounded.
  idle="$(awk 'NR == FNR { idle[$1] = $2; total[$1] = $3; next }
               ($1 in idle) && $3 > total[$1] { free += ($2 - idle[$1]) / ($3 - total[$1]) }
               END { printf "%d\n", free + 0.5 }' <(echo "$before") <(echo "$after"))"
fi

jobs="$most"
if [ -n "$idle" ] && [ $((idle * 2)) -lt "$jobs" ]; then jobs=$((idle * 2)); fi
least=2
if [ "$most" -lt "$least" ]; then least="$most"; fi
if [ "$jobs" -lt "$least" ]; then jobs="$least"; fi
echo "$jobs"
