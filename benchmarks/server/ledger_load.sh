#!/usr/bin/env bash
# Load benchmark of the rent ledger on loopback with wrk.
#   benchmarks/server/ledger_load.sh [BUILD_DIR] [DURATION]      (defaults: build, 20s)
# Seeds a portfolio of 5,000 lessees (10 properties of 500) with 24 payments each
# (bench_server_ledger --seed), starts the server on it, then runs wrk: record_payment with
# 32 connections (2 threads), and get_lessees with balances for one 500-lessee property with one
# connection (its latency alone). Figures also go to BUILD_DIR/ledger_load.txt.
# DOMIVO_BENCH_DB=postgresql runs against a throwaway PostgreSQL cluster (server/tests/pg-cluster.sh:
# local socket, fsync off) instead of SQLite; DOMIVO_BENCH_WORKERS=N sets --workers.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
duration=${2:-20s}
server="$build/server/domivo-server"
seeder="$build/benchmarks/server/bench_server_ledger"
for f in "$server" "$seeder"; do
  [ -x "$f" ] || { echo "ledger_load: $f not built (cmake --build $build --target domivo-server bench_server_ledger)" >&2; exit 1; }
done
if ! command -v wrk >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "ledger_load: installing wrk"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wrk >/dev/null
fi

tmp=$(mktemp -d)
pid=""
pgdir=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -TERM "$pid"; wait "$pid" || true; fi
  if [ -n "$pgdir" ]; then "$here/../../server/tests/pg-cluster.sh" stop "$pgdir" || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

backend=${DOMIVO_BENCH_DB:-sqlite}
case "$backend" in
sqlite) db="sqlite:$tmp/ledger.db" ;;
postgresql)
  pgdir=$(mktemp -d /tmp/domivo-bench-pg-XXXXXX)
  pgport=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  db=$("$here/../../server/tests/pg-cluster.sh" start "$pgdir" "$pgport" | tail -n 1)
  ;;
*) echo "ledger_load: DOMIVO_BENCH_DB must be sqlite or postgresql" >&2; exit 2 ;;
esac

export EMAIL="bench@example.com"
read -r _ FIRST_LESSEE LAST_LESSEE < <("$seeder" --seed "$db" "$EMAIL" benchmark-password)
export FIRST_LESSEE LAST_LESSEE

"$server" --listen 127.0.0.1:0 --db "$db" ${DOMIVO_BENCH_WORKERS:+--workers "$DOMIVO_BENCH_WORKERS"} >"$tmp/stdout" 2>"$tmp/server.log" &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$tmp/stdout" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^domivo-server listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$tmp/stdout")
[ -n "$port" ] || { echo "ledger_load: server did not start" >&2; cat "$tmp/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port/domivo/zelto"
post() { curl -sf "$base/$1" -H "Content-Type: application/json; charset=utf-8" ${3:+-H "Authorization: Bearer $3"} -d "$2"; }
TOKEN=$(post auth.php "{\"action\":\"login\",\"email\":\"$EMAIL\",\"password\":\"benchmark-password\"}" |
  sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
[ -n "$TOKEN" ] || { echo "ledger_load: login failed" >&2; exit 1; }
PROPERTY=$(post properties.php "{\"action\":\"get_properties\",\"user_email\":\"$EMAIL\"}" "$TOKEN" |
  sed -n 's/.*"properties":\[{"id":\([0-9]*\).*/\1/p')
export TOKEN PROPERTY

count_payments() {
  post payments.php "{\"action\":\"get_payments\",\"property_id\":$PROPERTY}" "$TOKEN" | grep -o '"receipt_number"' | wc -l
}

report="$build/ledger_load.txt"
{
  echo "# $(date -u +%FT%TZ) $0 $build $duration on $(nproc) cores, $backend, ${DOMIVO_BENCH_WORKERS:-default} workers"
  echo "portfolio: 10 properties x 500 lessees x 24 payments (lessees $FIRST_LESSEE-$LAST_LESSEE)"
  echo "get_lessees (500 lessees, balances): wrk -t1 -c1 -d$duration --latency -s benchmarks/server/get_lessees.lua $base/lessees.php"
  wrk -t1 -c1 -d"$duration" --latency -s "$here/get_lessees.lua" "$base/lessees.php" | grep -E '^RESULT'
  before=$(count_payments)
  echo "record_payment: wrk -t2 -c32 -d$duration --latency -s benchmarks/server/record_payment.lua $base/payments.php"
  wrk -t2 -c32 -d"$duration" --latency -s "$here/record_payment.lua" "$base/payments.php" | grep -E '^RESULT|requests in'
  echo "payments of property $PROPERTY: $before before, $(count_payments) after"
} | tee "$report"
echo "figures written to $report"
