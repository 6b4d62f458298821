#!/usr/bin/env bash
# Peak resident memory and time of one large "get_lessees" reply, read as a whole document and
# read straight into records, each in a fresh process (the reply is served by a child of its own).
#   benchmarks/replies/memory.sh [build-dir] [megabytes] [runs]
# Budget: peak above the start under 3x the reply plus the records.
set -euo pipefail
build="${1:-build}"
megabytes="${2:-50}"
runs="${3:-3}"
bench="$build/benchmarks/replies/bench_reply_memory"
if [ ! -x "$bench" ]; then
  echo "build it first: cmake --build $build -j1 --target bench_reply_memory" >&2
  exit 1
fi
for path in dom stream; do
  for _ in $(seq 1 "$runs"); do
    QT_LOGGING_RULES="domivo.*=false" "$bench" "$path" "$megabytes"
  done
done
