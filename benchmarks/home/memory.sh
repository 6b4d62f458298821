#!/usr/bin/env bash
# Resident memory of the program showing the home page with 10,000 properties, against a local
# server, under Xvfb. Prints VmRSS and VmHWM once the list has loaded.
#   benchmarks/home/memory.sh [build-dir] [count]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
count="${2:-10000}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${DOMIVO_TEST_ENV_INNER:-}" ]; then
  exec "$here/scripts/test-env" "$0" "$build" "$count"
fi
source "$here/scripts/lib/local-session.sh"
session_start "$build"
work="$session_work"

/usr/bin/python3 - "$address" "$count" "$here/scripts/lib" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from seed import Seeder
count = int(sys.argv[2])
seed = Seeder(sys.argv[1])
email = "memory@example.com"
seed.account(email, "memory pass", "Memory")
types = ["House", "Apartment", "Vehicle"]
for i in range(count):
    seed.must("properties.php", {"action": "add_property", "user_email": email,
             "property_type": types[i % 3], "property_name": "Property number %d on Elm Street" % i,
             "renewal_period": "Monthly", "renewal_amount": 1000 + i * 1.5,
             "address": "%d Long Road, Springfield, Flat %d" % (i, i % 97)})
PY

stored_login false memory@example.com "memory pass" Memory

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/domivo" --server-root "http://$address/" \
  -qwindowgeometry 1280x860+0+0 >"$work/app.log" 2>&1 &
app=$!
for _ in $(seq 1 300); do grep -q "get_properties -> 200 success" "$work/app.log" && break; sleep 0.1; done
sleep 3
echo "home page with $count properties:"
grep -E "VmRSS|VmHWM" "/proc/$app/status"
kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
