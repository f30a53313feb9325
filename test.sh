#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen) and the loaders' fuzz
# targets. Non-zero on any failure. The database tests run on SQLite and on a throwaway
# PostgreSQL server started here; in CI a server that does not start fails the run, elsewhere
# the PostgreSQL cases are skipped.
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
ctest --preset default -j "$(nproc)" "$@"
# The file loaders under libFuzzer for a few seconds each.
scripts/fuzz.sh
