#!/usr/bin/env bash
# Load benchmark of domivo-server on loopback with wrk.
#   benchmarks/server_load.sh [BUILD_DIR] [DURATION]      (defaults: build, 30s)
# Starts the server on a free port with a temporary SQLite database, seeds one landlord with 50
# properties through the HTTP API, then runs wrk (2 threads, 64 connections) against
# get_properties and then add_lessee. Prints requests/s, latency and the server's resident
# memory before and after; the same figures go to BUILD_DIR/server_load.txt.
# DOMIVO_BENCH_DB=postgresql runs the server against a throwaway PostgreSQL cluster
# (server/tests/pg-cluster.sh: local socket, fsync off) instead of SQLite.
# DOMIVO_BENCH_WORKERS=N sets the server's --workers. wrk runs on the same machine: with two cores,
# one worker leaves wrk a core of its own (17.5k req/s, p99 6 ms here); two workers fight wrk for
# both cores (24k req/s, but p99 near 100 ms from scheduling alone).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
duration=${2:-30s}
server="$build/server/domivo-server"
[ -x "$server" ] || { echo "server_load: $server not built (cmake --build $build --target domivo-server)" >&2; exit 1; }

name=server_load
. "$here/lib/server-bench.sh"
bench_need_wrk
bench_open_db
bench_start_server

bench_seed_properties 50

rss() { awk '/^VmRSS/ {print $2 " " $3}' "/proc/$pid/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Busy and total jiffies of the whole machine: other work running beside the benchmark shows here.
machine() { awk '/^cpu / {print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9}' /proc/stat; }

# Runs wrk with a script and prints its figures, the server's CPU time per request and how busy
# the machine was (the server and wrk included).
run() {
  local name=$1 script=$2 url=$3
  local t0 m0 t1 m1 out requests
  t0=$(cpu_ticks); m0=$(machine)
  out=$(wrk -t2 -c64 -d"$duration" --latency -s "$here/server/$script" "$url")
  t1=$(cpu_ticks); m1=$(machine)
  echo "$out" | grep -E '^RESULT|Latency  |Req/Sec|requests in'
  requests=$(echo "$out" | awk '/requests in/ {print $1}')
  awk -v name="$name" -v t="$((t1 - t0))" -v r="$requests" -v hz="$(getconf CLK_TCK)" -v m0="$m0" -v m1="$m1" 'BEGIN {
    split(m0, a, " "); split(m1, b, " ");
    printf "%s: server CPU %.1f us per request; machine busy %.0f%% during the run\n", name, t / hz * 1e6 / r, 100 * (b[1] - a[1]) / (b[2] - a[2]) }'
}

report="$build/server_load.txt"
{
  echo "# $(date -u +%FT%TZ) $0 $build $duration on $(nproc) cores, $backend, ${DOMIVO_BENCH_WORKERS:-default} workers"
  echo "server RSS before: $(rss)"
  echo "get_properties (50 properties): wrk -t2 -c64 -d$duration --latency -s benchmarks/server/get_properties.lua $base/properties.php"
  run get_properties get_properties.lua "$base/properties.php"
  echo "server RSS after get_properties: $(rss)"
  echo "add_lessee: wrk -t2 -c64 -d$duration --latency -s benchmarks/server/add_lessee.lua $base/lessees.php"
  run add_lessee add_lessee.lua "$base/lessees.php"
  echo "server RSS after add_lessee: $(rss)"
} | tee "$report"
echo "figures written to $report"
