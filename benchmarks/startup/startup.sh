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
command -v Xvfb >/dev/null || { echo "startup.sh: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }

work="$(mktemp -d)"
display=":$((RANDOM % 400 + 100))"
Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
"$build/server/domivo-server" --listen 127.0.0.1:0 --db "sqlite:$work/db.sqlite" >"$work/server.out" 2>/dev/null &
server=$!
trap 'kill $server $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done
root="http://$(sed -n 's/^domivo-server listening on //p' "$work/server.out")/"
sleep 0.5

# An account, and its login stored as the program stores it: address and record in the
# settings file, the secret in the keyring (QtKeychain's attributes).
curl -s -X POST -H 'Content-Type: application/json' \
  -d '{"action":"signup","email":"bench@example.com","password":"bench pass","name":"Bench"}' \
  "${root}domivo/zelto/auth.php" >/dev/null
mkdir -p "$XDG_CONFIG_HOME/Domivo"
cat > "$XDG_CONFIG_HOME/Domivo/Domivo.conf" <<CONF
[General]
user_email=bench@example.com
user_data="{\"name\":\"Bench\",\"currency\":\"USD\",\"user_email\":\"bench@example.com\"}"
theme=false
CONF
printf '{"password":"bench pass"}' | secret-tool store --label="Domivo" user bench@example.com server Domivo type plaintext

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
