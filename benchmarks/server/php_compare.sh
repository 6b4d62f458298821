#!/usr/bin/env bash
# domivo-server against PHP-FPM + nginx + PDO SQLite doing the same get_properties, side by side.
#   benchmarks/server/php_compare.sh [BUILD_DIR] [DURATION] [ROUNDS]   (defaults: build, 10s, 5)
# Seeds one landlord with 50 properties through the server, then runs wrk (2 threads, 64
# connections, --latency) against each in turn, ROUNDS times: domivo-server, the PHP endpoint
# (benchmarks/server/php/properties.php: the same statements on the same database file) and nginx
# serving the server's reply as a static file (nginx's own ceiling). The server, nginx and
# PHP-FPM run on the same two cores, wrk on two others (bench_cpus in lib/server-bench.sh), and
# the medians of the rounds go to BUILD_DIR/php_compare.txt.
# Installs wrk, nginx-light, php8.2-fpm and php8.2-sqlite3 from Debian when missing.
# DOMIVO_BENCH_WORKERS sets the server's --workers (default: the cores it is pinned to);
# DOMIVO_BENCH_SERVER_ARGS more server options (--reply-cache-mib 0: every read computed);
# PHP_CHILDREN the PHP-FPM processes (default 8); NGINX_WORKERS nginx's (default 2).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
duration=${2:-10s}
rounds=${3:-5}
server="$build/server/domivo-server"
[ -x "$server" ] || { echo "php_compare: $server not built (cmake --build $build --target domivo-server)" >&2; exit 1; }

name=php_compare
. "$here/../lib/server-bench.sh"
bench_need_wrk
bench_need_packages nginx-light php8.2-fpm php8.2-sqlite3
bench_cpus
DOMIVO_BENCH_DB=sqlite bench_open_db
bench_start_server
bench_seed_properties 50

# nginx and PHP-FPM in the run's folder, on the server's cores.
web="$tmp/web"
mkdir -p "$web"
cp "$here/php/properties.php" "$web/"
web_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
web_user=""
[ "$(id -u)" -ne 0 ] || web_user="user root;"
fill() {
  sed -e "s|@USER@|$web_user|g" -e "s|@DIR@|$web|g" -e "s|@PORT@|$web_port|g" -e "s|@DB@|${db#sqlite:}|g" \
    -e "s|@WORKERS@|${NGINX_WORKERS:-2}|g" -e "s|@CHILDREN@|${PHP_CHILDREN:-8}|g" "$1" >"$2"
}
fill "$here/php/nginx.conf" "$web/nginx.conf"
fill "$here/php/php-fpm.conf" "$web/php-fpm.conf"
fpm_args=(-F -y "$web/php-fpm.conf")
[ "$(id -u)" -ne 0 ] || fpm_args+=(-R)
pinned "$server_cpus" php-fpm8.2 "${fpm_args[@]}" >"$web/php-fpm.out" 2>&1 &
fpm_pid=$!
pinned "$server_cpus" nginx -c "$web/nginx.conf" -p "$web" >"$web/nginx.out" 2>&1 &
nginx_pid=$!
web_cleanup() {
  kill -TERM "$nginx_pid" "$fpm_pid" 2>/dev/null || true
  wait "$nginx_pid" "$fpm_pid" 2>/dev/null || true
  bench_cleanup
}
trap web_cleanup EXIT

body="{\"action\":\"get_properties\",\"user_email\":\"$EMAIL\"}"
ours=$(post properties.php "$body" "$TOKEN")
printf '%s' "$ours" >"$web/properties.json"
php_base="http://127.0.0.1:$web_port"
theirs=""
for _ in $(seq 50); do
  theirs=$(curl -sf "$php_base/domivo/zelto/properties.php" -H "Authorization: Bearer $TOKEN" -d "$body" || true)
  [ -n "$theirs" ] && break
  sleep 0.1
done
ids() { grep -o '"id":[0-9]*' | tr '\n' ' '; }
[ -n "$theirs" ] && [ "$(echo "$ours" | ids)" = "$(echo "$theirs" | ids)" ] || {
  echo "php_compare: the PHP endpoint does not answer the same list" >&2
  echo "$theirs" | head -c 400 >&2
  cat "$web"/*.log "$web"/*.out >&2 || true
  exit 1
}

# wrk on the load cores; prints "rps p50 p99 errors".
load() {
  pinned "$load_cpus" wrk -t2 -c64 -d"$1" --latency -s "$here/get_properties.lua" "$2" |
    sed -n 's/^RESULT requests_per_second=\([0-9]*\) p50_ms=\([0-9.]*\) p99_ms=\([0-9.]*\) errors=\([0-9]*\) non2xx=\([0-9]*\)/\1 \2 \3 \4 \5/p'
}
static_lua="$tmp/static.lua"
sed 's/^wrk.method = "POST"/wrk.method = "GET"/; /^wrk.body/d' "$here/get_properties.lua" >"$static_lua"
load_static() {
  pinned "$load_cpus" wrk -t2 -c64 -d"$1" --latency -s "$static_lua" "$2" |
    sed -n 's/^RESULT requests_per_second=\([0-9]*\) p50_ms=\([0-9.]*\) p99_ms=\([0-9.]*\) errors=\([0-9]*\) non2xx=\([0-9]*\)/\1 \2 \3 \4 \5/p'
}

report="$build/php_compare.txt"
results="$tmp/results"
: >"$results"
{
  echo "# $(date -u +%FT%TZ) $0 $build $duration x $rounds rounds; server, nginx and PHP-FPM on cores $server_cpus, wrk on $load_cpus; ${DOMIVO_BENCH_WORKERS:-default} server workers ${DOMIVO_BENCH_SERVER_ARGS:-}, ${PHP_CHILDREN:-8} PHP-FPM children, ${NGINX_WORKERS:-2} nginx workers"
  echo "each: wrk -t2 -c64 -d$duration --latency -s benchmarks/server/get_properties.lua URL (get_properties, 50 properties)"
  load 2s "$base/properties.php" >/dev/null
  load 2s "$php_base/domivo/zelto/properties.php" >/dev/null
  for r in $(seq 1 "$rounds"); do
    line=$(load "$duration" "$base/properties.php"); echo "domivo $line" >>"$results"
    echo "round $r domivo-server: $line (req/s p50 p99 errors non-2xx)"
    line=$(load "$duration" "$php_base/domivo/zelto/properties.php"); echo "php $line" >>"$results"
    echo "round $r php-fpm:       $line"
    line=$(load_static "$duration" "$php_base/static/properties.json"); echo "static $line" >>"$results"
    echo "round $r nginx static:  $line"
  done
  python3 - "$results" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    kind, *figures = line.split()
    rows.setdefault(kind, []).append([float(f) for f in figures])
med = {k: [statistics.median(col) for col in zip(*v)] for k, v in rows.items()}
for k, label in (("domivo", "domivo-server"), ("php", "PHP-FPM + nginx"), ("static", "nginx static file")):
    rps, p50, p99, errors, non2xx = med[k]
    print(f"median {label}: {rps:.0f} req/s, p50 {p50:.2f} ms, p99 {p99:.2f} ms, errors {errors:.0f}, non-2xx {non2xx:.0f}")
ratios = [d[0] / p[0] for d, p in zip(rows["domivo"], rows["php"])]
print(f"domivo-server / PHP per round: {' '.join(f'{r:.2f}' for r in ratios)}; median {statistics.median(ratios):.2f}x")
PY
} | tee "$report"
echo "figures written to $report"
