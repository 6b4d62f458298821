#!/usr/bin/env bash
# Builds the dispatcher fuzzer with clang (libFuzzer, ASan, UBSan) and runs it.
#   server/fuzz/run.sh [SECONDS] [BUILD_DIR]       (defaults: 60, build-fuzz)
# Installs clang from Debian when it is missing. The corpus grows in BUILD_DIR/fuzz-corpus and is
# reused by the next run; crashes land in BUILD_DIR/fuzz-artifacts.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-$root/build-fuzz}
here="$root/server/fuzz"

if ! command -v clang++ >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "fuzz: installing clang"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDOMIVO_FUZZ=ON -DDOMIVO_BUILD_APP=OFF >/dev/null
cmake --build "$build" --target domivo_dispatch_fuzz -j "${JOBS:-2}"

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
"$build/server/fuzz/domivo_dispatch_fuzz" \
  -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$here/domivo.dict" -artifact_prefix="$build/fuzz-artifacts/" \
  "$build/fuzz-corpus" "$here/seeds"
