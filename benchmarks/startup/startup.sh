#!/usr/bin/env bash
# Start to first frame of the program with a stored login against a local server, warm.
# Runs under Xvfb with a throwaway keyring; prints each run and the median.
#   benchmarks/startup/startup.sh [build-dir] [runs]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-10}"
here="$(cd "$(dirname "$0")/../.." && pwd)"

if [ -z "${DOMIVO_TEST_ENV_INNER:-}" ]; then
  exec "$here/scripts/test-env" "$0" "$build" "$runs"
fi
source "$here/scripts/lib/local-session.sh"
session_start "$build"
work="$session_work"
account bench@example.com "bench pass" Bench >/dev/null
stored_login false bench@example.com "bench pass" Bench

times=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%3N)
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/domivo" --server-root "$root" >"$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 1 200); do grep -q "first frame" "$work/app.log" && break; sleep 0.02; done
  kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
  at=$(sed -n 's/.*at epoch ms \([0-9]*\).*/\1/p' "$work/app.log" | head -n1)
  [ -n "$at" ] || { echo "run $i: no first frame"; cat "$work/app.log"; exit 1; }
  t=$((at - start))
  times+=("$t")
  echo "run $i: ${t} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start to first frame, median of $runs warm runs: ${median} ms (budget 400 ms)"
