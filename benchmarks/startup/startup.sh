#!/usr/bin/env bash
# Start to first frame and to first content (the home page with its cards) of the program with
# a stored login against a local server, warm.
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
token="$(account bench@example.com "bench pass" Bench)"
for i in 1 2 3 4 5 6; do
  api properties.php "{\"action\":\"add_property\",\"user_email\":\"bench@example.com\",\"property_type\":\"House\",\"property_name\":\"House $i\",\"renewal_period\":\"Monthly\",\"renewal_amount\":1500,\"address\":\"$i Elm Road\"}" "$token" >/dev/null
done
stored_login false bench@example.com "bench pass" Bench

times=()
contents=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%3N)
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/domivo" --server-root "$root" >"$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 1 400); do grep -q "first content" "$work/app.log" && break; sleep 0.02; done
  kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
  at=$(sed -n 's/.*at epoch ms \([0-9]*\).*/\1/p' "$work/app.log" | head -n1)
  [ -n "$at" ] || { echo "run $i: no first frame"; cat "$work/app.log"; exit 1; }
  t=$((at - start))
  times+=("$t")
  content=$(sed -n 's/.*first content.*at epoch ms \([0-9]*\).*/\1/p' "$work/app.log" | head -n1)
  [ -n "$content" ] || { echo "run $i: no first content"; cat "$work/app.log"; exit 1; }
  c=$((content - start))
  contents+=("$c")
  echo "run $i: first frame ${t} ms, first content ${c} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start to first frame, median of $runs warm runs: ${median} ms (budget 400 ms)"
median=$(printf '%s\n' "${contents[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start to first content (home page with its cards), median of $runs warm runs: ${median} ms (budget 400 ms)"
