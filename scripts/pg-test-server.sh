# A throwaway PostgreSQL server for the database tests, on 127.0.0.1 (and on ::1 where this machine
# has it, a second address the tests reach it by, as a computer that started again with a new
# address reaches its server; only local connections either way): a free port, a
# temporary data folder, a random password for the superuser "postgres" (named as on a Debian
# server, so the README's set-up steps can run against it as they stand), the results table loaded
# into the template database "station_template". Source this file, then:
#   pg_test_start   starts it and exports STATION_TEST_PG* for the tests (1, with PG_TEST_PROBLEM
#                   saying why, when it cannot start); STATION_TEST_PGHOST2 names the second
#                   address where the server answers on it, else its socket folder
#   pg_test_stop    stops it and removes its folder
# The server refuses to run as root: under root it runs as the postgres system user.

pg_test_start() {
  PG_TEST_PROBLEM=""
  local root bindir
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    PG_TEST_PROBLEM="the PostgreSQL server programs are not installed (package postgresql)"
    return 1
  fi
  local runas=()
  PG_TEST_DIR="$(mktemp -d /tmp/station-pg.XXXXXX)"
  chmod 755 "$PG_TEST_DIR"
  mkdir "$PG_TEST_DIR/sock"
  if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
      PG_TEST_PROBLEM="there is no postgres system user to run the server as"
      return 1
    fi
    chown postgres: "$PG_TEST_DIR" "$PG_TEST_DIR/sock"
    runas=(runuser -u postgres --)
  fi
  PG_TEST_RUNAS=("${runas[@]}")
  PG_TEST_BIN="$bindir"

  local password
  password="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"
  (umask 077; printf '%s\n' "$password" >"$PG_TEST_DIR/pw")
  [ ${#runas[@]} -gt 0 ] && chown postgres: "$PG_TEST_DIR/pw"
  if ! "${runas[@]}" "$bindir/initdb" -D "$PG_TEST_DIR/data" -U postgres --auth=scram-sha-256 \
      --pwfile="$PG_TEST_DIR/pw" -E UTF8 --locale=C >"$PG_TEST_DIR/initdb.log" 2>&1; then
    PG_TEST_PROBLEM="initdb failed: $(tail -n 3 "$PG_TEST_DIR/initdb.log" | tr '\n' ' ')"
    return 1
  fi
  rm -f "$PG_TEST_DIR/pw"

  # The loopback's IPv6 address as a second one, where this machine has it (initdb's pg_hba.conf
  # lets ::1 in as it lets 127.0.0.1). The kernel lists it in /proc/net/if_inet6, which needs no
  # iproute2 (a minimal image has no `ip`).
  local listen=127.0.0.1 second=""
  if grep -qs '^0\{31\}1 .* lo$' /proc/net/if_inet6; then
    second="::1"
    listen="127.0.0.1,::1"
  fi
  local attempt port started=""
  for attempt in 1 2 3 4 5; do
    port=$(( 20000 + (RANDOM % 20000) ))
    # Skip a port something already listens on.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
    if [ -n "$second" ] && (exec 3<>"/dev/tcp/$second/$port") 2>/dev/null; then continue; fi
    if "${runas[@]}" "$bindir/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/server.log" -w -t 30 \
        -o "-c listen_addresses=$listen -c port=$port -c unix_socket_directories=$PG_TEST_DIR/sock -c fsync=off -c synchronous_commit=off -c max_connections=200" \
        start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    PG_TEST_PROBLEM="the server did not start: $(tail -n 3 "$PG_TEST_DIR/server.log" 2>/dev/null | tr '\n' ' ')"
    return 1
  fi

  # The clients' password file (pgpass format, owner only).
  (umask 077; printf '127.0.0.1:%s:*:postgres:%s\n' "$port" "$password" >"$PG_TEST_DIR/client.pgpass")
  if ! PGPASSFILE="$PG_TEST_DIR/client.pgpass" psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres \
        -v ON_ERROR_STOP=1 -c 'CREATE DATABASE station_template' >"$PG_TEST_DIR/schema.log" 2>&1 ||
     ! PGPASSFILE="$PG_TEST_DIR/client.pgpass" psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d station_template \
        -v ON_ERROR_STOP=1 -f "$root/share/station/DBases/Values0.postgresql.sql" >>"$PG_TEST_DIR/schema.log" 2>&1; then
    PG_TEST_PROBLEM="the schema did not load: $(tail -n 3 "$PG_TEST_DIR/schema.log" | tr '\n' ' ')"
    return 1
  fi
  export STATION_TEST_PGHOST=127.0.0.1
  # The second address only where this server answers on it (the server starts without an
  # address it cannot take). Else its socket folder: the server shows a connection through it with
  # no address, which is not 127.0.0.1 either (a container whose loopback has no IPv6).
  unset STATION_TEST_PGHOST2
  if [ -n "$second" ] && PGPASSWORD="$password" psql -X -q -h "$second" -p "$port" -U postgres -d postgres \
        -c 'SELECT 1' >/dev/null 2>&1; then
    export STATION_TEST_PGHOST2="$second"
  elif PGPASSWORD="$password" psql -X -q -h "$PG_TEST_DIR/sock" -p "$port" -U postgres -d postgres \
        -c 'SELECT 1' >/dev/null 2>&1; then
    export STATION_TEST_PGHOST2="$PG_TEST_DIR/sock"
  fi
  export STATION_TEST_PGPORT="$port"
  export STATION_TEST_PGUSER=postgres
  export STATION_TEST_PGPASSFILE="$PG_TEST_DIR/client.pgpass"
  export STATION_TEST_PGTEMPLATE=station_template
  echo "PostgreSQL test server on 127.0.0.1:$port"
}

pg_test_stop() {
  if [ -n "${PG_TEST_DIR:-}" ] && [ -d "$PG_TEST_DIR/data" ]; then
    "${PG_TEST_RUNAS[@]}" "$PG_TEST_BIN/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  [ -n "${PG_TEST_DIR:-}" ] && rm -rf "$PG_TEST_DIR"
  PG_TEST_DIR=""
}
