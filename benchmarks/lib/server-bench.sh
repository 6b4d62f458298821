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

# The cores a benchmark pins the server and the load generator to (taskset lists), so that other
# work on the machine disturbs less: DOMIVO_BENCH_SERVER_CPUS and DOMIVO_BENCH_LOAD_CPUS, by
# default the last four cores, two each, on a machine with at least six; otherwise unpinned.
bench_cpus() {
  local n
  n=$(nproc --all)
  if [ "$n" -ge 6 ]; then
    server_cpus=${DOMIVO_BENCH_SERVER_CPUS:-$((n - 4))-$((n - 3))}
    load_cpus=${DOMIVO_BENCH_LOAD_CPUS:-$((n - 2))-$((n - 1))}
  else
    server_cpus=${DOMIVO_BENCH_SERVER_CPUS:-}
    load_cpus=${DOMIVO_BENCH_LOAD_CPUS:-}
  fi
}
# Becomes the command, on the given cores ("" runs it as it is). It replaces the shell it runs in,
# so call it only where that is a subshell of its own: with &, in a pipeline or inside ( ). Then
# $! after & is the command's own pid, which a kill reaches.
pinned() {
  local cpus=$1
  shift
  if [ -n "$cpus" ]; then exec taskset -c "$cpus" "$@"; else exec "$@"; fi
}

# Starts $server on $db and sets pid, port and base; on $server_cpus when bench_cpus ran.
# DOMIVO_BENCH_SERVER_ARGS adds options (for example --reply-cache-mib 0).
bench_start_server() {
  # shellcheck disable=SC2086 # DOMIVO_BENCH_SERVER_ARGS: more options, split at blanks
  pinned "${server_cpus:-}" "$server" --listen 127.0.0.1:0 --db "$db" ${DOMIVO_BENCH_WORKERS:+--workers "$DOMIVO_BENCH_WORKERS"} ${DOMIVO_BENCH_SERVER_ARGS:-} >"$tmp/stdout" 2>"$tmp/server.log" &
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

# Signs up $EMAIL, logs in (TOKEN) and adds N properties of mixed types and periods, without
# lessees; PROPERTY_IDS lists their ids, joined by commas.
bench_seed_properties() {
  local count=$1 i body reply id listed
  export EMAIL="bench@example.com"
  post auth.php "{\"action\":\"signup\",\"email\":\"$EMAIL\",\"password\":\"benchmark-password\",\"name\":\"Bench\"}" >/dev/null
  bench_login benchmark-password
  local types=(House Apartment Vehicle)
  local periods=(Daily Monthly Quarterly Yearly)
  PROPERTY_IDS=""
  for i in $(seq 1 "$count"); do
    body="{\"action\":\"add_property\",\"user_email\":\"$EMAIL\",\"property_type\":\"${types[i % 3]}\","
    body+="\"property_name\":\"Property number $i\",\"renewal_period\":\"${periods[i % 4]}\","
    body+="\"renewal_amount\":$((i * 125)).5,\"address\":\"$i Broad Street, Lagos Island, Lagos 101231\"}"
    reply=$(post properties.php "$body" "$TOKEN")
    id=$(echo "$reply" | sed -n 's/.*"property":{"id":\([0-9]*\).*/\1/p')
    PROPERTY_IDS+="${PROPERTY_IDS:+,}$id"
  done
  # add_lessee spreads its lessees over all of them: one property holds at most 10,000.
  export PROPERTY_IDS
  listed=$(post properties.php "{\"action\":\"get_properties\",\"user_email\":\"$EMAIL\"}" "$TOKEN" | grep -o '"property_type"' | wc -l)
  [ "$listed" -eq "$count" ] || { echo "$name: seeding failed ($listed properties)" >&2; exit 1; }
}

# Installs the named Debian packages that are missing (benchmarks only, never the tests).
bench_need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "$name: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
