# Shared set-up of the server load benchmarks (sourced, not run): wrk, a throwaway database,
# the server on a free port, and a JSON poster. The caller sets `name` (for messages) first.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

bench_need_wrk() {
  command -v wrk >/dev/null && return
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "$name: installing wrk"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wrk >/dev/null
}

tmp=$(mktemp -d)
pid=""
pgdir=""
bench_cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" || true; fi
  if [ -n "$pgdir" ]; then "$repo_root/server/tests/pg-cluster.sh" stop "$pgdir" || true; fi
  rm -rf "$tmp"
}
trap bench_cleanup EXIT

# Sets db (and pgdir): SQLite in $tmp, or with DOMIVO_BENCH_DB=postgresql a throwaway cluster
# (local socket, fsync off).
bench_open_db() {
  backend=${DOMIVO_BENCH_DB:-sqlite}
  case "$backend" in
  sqlite) db="sqlite:$tmp/bench.db" ;;
  postgresql)
    pgdir=$(mktemp -d /tmp/domivo-bench-pg-XXXXXX)
    local pgport
    pgport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    db=$("$repo_root/server/tests/pg-cluster.sh" start "$pgdir" "$pgport" | tail -n 1)
    ;;
  *) echo "$name: DOMIVO_BENCH_DB must be sqlite or postgresql" >&2; exit 2 ;;
  esac
}

# Starts $server on $db and sets pid, port and base.
bench_start_server() {
  "$server" --listen 127.0.0.1:0 --db "$db" ${DOMIVO_BENCH_WORKERS:+--workers "$DOMIVO_BENCH_WORKERS"} >"$tmp/stdout" 2>"$tmp/server.log" &
  pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$tmp/stdout" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^domivo-server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$tmp/stdout")
  [ -n "$port" ] || { echo "$name: server did not start" >&2; cat "$tmp/server.log" >&2; exit 1; }
  base="http://127.0.0.1:$port/domivo/zelto"
}

post() { curl -sf "$base/$1" -H "Content-Type: application/json; charset=utf-8" ${3:+-H "Authorization: Bearer $3"} -d "$2"; }

bench_login() {
  TOKEN=$(post auth.php "{\"action\":\"login\",\"email\":\"$EMAIL\",\"password\":\"$1\"}" |
    sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  [ -n "$TOKEN" ] || { echo "$name: login failed" >&2; exit 1; }
  export TOKEN
}
