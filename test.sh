#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen) and the loaders' fuzz
# targets. Non-zero on any failure. CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the compile jobs
# and the tests run at once (a machine that others share); else every core is used. Whatever the
# level, no more tests run at once than the cores that other work leaves idle have room for
# (scripts/test-jobs.sh). The database tests run on SQLite and on a throwaway PostgreSQL server
# started here; in CI a server that does not start fails the run, elsewhere the PostgreSQL cases
# are skipped. STATION_PRESET names the CMake preset built and tested (default: "default", in
# build/; CI's .ci/run names "ci", in build-ci/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --test
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
. scripts/pg-test-server.sh
if pg_test_start; then
  trap pg_test_stop EXIT
else
  pg_test_stop
  if [ "${CI:-}" = "true" ]; then
    echo "PostgreSQL test server: $PG_TEST_PROBLEM" >&2
    exit 1
  fi
  echo "PostgreSQL test server: $PG_TEST_PROBLEM; the PostgreSQL cases are skipped." >&2
  export STATION_TEST_PG_PROBLEM="$PG_TEST_PROBLEM"
fi
# As many tests at once as the build's compile jobs (CMAKE_BUILD_PARALLEL_LEVEL), else twice the
# cores (many tests spend their time waiting on a serial line's rate or a timer), bounded by the
# cores that other work leaves idle now.
jobs="$(scripts/test-jobs.sh)"
echo "Tests run $jobs at once."
ctest --preset "${STATION_PRESET:-default}" -j "$jobs" "$@"
# The file loaders under libFuzzer for a few seconds each.
scripts/fuzz.sh
