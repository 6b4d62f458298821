#!/usr/bin/env bash
# The preview table's frames (bench_preview) on an X display, as a landlord's desktop draws them:
# Xvfb with the xcb platform and the software renderer, a throwaway keyring. Extra arguments go to
# the benchmark.
#   benchmarks/import/preview.sh [build-dir] [benchmark arguments...]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
shift || true
here="$(cd "$(dirname "$0")/../.." && pwd)"

if [ -z "${DOMIVO_TEST_ENV_INNER:-}" ]; then
  exec "$here/scripts/test-env" "$0" "$build" "$@"
fi
bench="$build/benchmarks/import/bench_preview"
[ -x "$bench" ] || { echo "$bench is missing: cmake --build $build --target bench_preview" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps)" >&2; exit 1; }

# A display that is really up: a number another session holds makes Xvfb exit, so try again.
xvfb=""
for _ in 1 2 3 4 5; do
  display=":$((RANDOM % 400 + 100))"
  Xvfb "$display" -screen 0 1920x1080x24 -noreset >/dev/null 2>&1 &
  xvfb=$!
  up=""
  for _ in $(seq 1 50); do
    if DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then up=yes; break; fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$up" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$xvfb" ] || { echo "Xvfb did not start" >&2; exit 1; }
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT

echo "\$ benchmarks/import/preview.sh $build $*"
DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  QT_LOGGING_RULES="domivo.*.info=false" \
  "$bench" "$@"
