#!/usr/bin/env bash
# Start to first content of the program with a stored login (the home page with the cards of 20
# properties) against a local server, warm, beside a bare Qt Quick Controls window's first frame
# in the same run. Each run starts the bare window, then the program; the program's phases come
# from its domivo.startup lines. Runs under Xvfb with a throwaway keyring.
# Prints each run and the medians; the same figures, with the command, go to
# BUILD_DIR/startup.txt. With a second build directory, each run starts both programs (in turns
# first and second) against the same server and display, so that a change is measured side by
# side with the build before it.
#   benchmarks/startup/startup.sh [build-dir] [runs] [other-build-dir]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-10}"
other="${3:+$(cd "$3" && pwd)}"
here="$(cd "$(dirname "$0")/../.." && pwd)"

if [ -z "${DOMIVO_TEST_ENV_INNER:-}" ]; then
  exec "$here/scripts/test-env" "$0" "$build" "$runs" ${other:+"$other"}
fi
bare="$build/benchmarks/startup/bare_window"
[ -x "$bare" ] || { echo "$bare is missing: cmake --build $build --target bare_window" >&2; exit 1; }
source "$here/scripts/lib/local-session.sh"
session_start "$build"
work="$session_work"
token="$(account bench@example.com "bench pass" Bench)"
for i in $(seq 1 20); do
  api properties.php "{\"action\":\"add_property\",\"user_email\":\"bench@example.com\",\"property_type\":\"House\",\"property_name\":\"House $i\",\"renewal_period\":\"Monthly\",\"renewal_amount\":1500,\"address\":\"$i Elm Road\"}" "$token" >/dev/null
done
stored_login false bench@example.com "bench pass" Bench

phases=("process start" "login sent" "engine ready" "first frame" "login done" "properties reply" "first content")
declare -A series
bares=()
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The wall clock of one phase's line in the program's log, less the launch time.
phase_at() { # phase start
  local at
  at=$(sed -n "s/.*phase $1 [0-9]* ms after main, at epoch ms \([0-9]*\).*/\1/p" "$work/app.log" | head -n1)
  [ -n "$at" ] && echo $((at - $2))
}

builds=("$build")
[ -n "$other" ] && builds+=("$other")
label() { [ "$1" = "$build" ] && echo "this build" || echo "other build"; }

# One start of the program of this build: its phases, from launch, into series.
run_program() { # build run-number
  local start app line t p name
  name="$(label "$1")"
  start=$(date +%s%3N)
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$1/app/domivo" --server-root "$root" >"$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 1 500); do grep -q "phase first content" "$work/app.log" && break; sleep 0.02; done
  kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
  line="run $2${other:+ ($name)}: bare window ${bares[-1]} ms;"
  for p in "${phases[@]}"; do
    t=$(phase_at "$p" "$start") || { echo "run $2: no '$p'"; cat "$work/app.log"; exit 1; }
    series["$name/$p"]+="$t "
    line+=" $p $t,"
  done
  echo "${line%,} ms"
}

report="$build/startup.txt"
{
echo "\$ benchmarks/startup/startup.sh $build $runs${other:+ $other}"
for i in $(seq 1 "$runs"); do
  start=$(date +%s%3N)
  DISPLAY="$display" QT_QPA_PLATFORM=xcb "$bare" >"$work/bare.log" 2>&1
  at=$(sed -n 's/.*first frame at epoch ms \([0-9]*\).*/\1/p' "$work/bare.log" | head -n1)
  [ -n "$at" ] || { echo "run $i: the bare window drew nothing"; cat "$work/bare.log"; exit 1; }
  bares+=($((at - start)))
  if [ $((i % 2)) = 0 ] && [ -n "$other" ]; then
    run_program "$other" "$i"; run_program "$build" "$i"
  else
    for b in "${builds[@]}"; do run_program "$b" "$i"; done
  fi
done
echo
echo "medians of $runs warm runs, ms from launch:"
bare_median=$(median "${bares[@]}")
echo "  bare Qt Quick Controls window, first frame: $bare_median"
for b in "${builds[@]}"; do
  name="$(label "$b")"
  [ -n "$other" ] && echo "  $name ($b):"
  for p in "${phases[@]}"; do
    # shellcheck disable=SC2086
    echo "  ${other:+  }$p: $(median ${series["$name/$p"]})"
  done
  # shellcheck disable=SC2086
  content=$(median ${series["$name/first content"]})
  echo "${other:+  $name: }first content / bare first frame: $(awk -v a="$content" -v b="$bare_median" 'BEGIN {printf "%.2f", a / b}') (goal: at most 2)"
done
} | tee "$report"
