#!/usr/bin/env bash
# Resident memory of the program showing one property's page with 5,000 lessees, against a local
# server, under Xvfb. Prints VmRSS and VmHWM once the lessees have loaded.
#   benchmarks/lessees/memory.sh [build-dir] [count]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
count="${2:-5000}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${DOMIVO_TEST_ENV_INNER:-}" ]; then
  exec "$here/scripts/test-env" "$0" "$build" "$count"
fi
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-deps)" >&2; exit 1; }
source "$here/scripts/lib/local-session.sh"
session_start "$build"
work="$session_work"

/usr/bin/python3 - "$address" "$count" "$here/scripts/lib" <<'PY'
import datetime, sys
sys.path.insert(0, sys.argv[3])
from seed import Seeder
count = int(sys.argv[2])
seed = Seeder(sys.argv[1])
email = "memory@example.com"
seed.account(email, "memory pass", "Memory")
seed.must("properties.php", {"action": "add_property", "user_email": email, "property_type": "Apartment",
     "property_name": "Tower Block", "renewal_period": "Monthly", "renewal_amount": 1500,
     "address": "1 High Street"})
pid = str(seed.post("properties.php", {"action": "get_properties", "user_email": email})["properties"][0]["id"])
today = datetime.date.today()
for i in range(count):
    renewal = today + datetime.timedelta(days=i % 400 - 30)
    seed.must("lessees.php", {"action": "add_lessee", "property_id": pid,
             "name": "Tenant number %d" % i, "occupation": "Nurse" if i % 2 else "",
             "phone": "+1 555 %d" % (1000 + i), "email": "t%d@example.com" % i,
             "unit_info": "Flat %d" % (i % 211), "note": "", "rent_due_date": today.isoformat(),
             "renewal_date": renewal.isoformat()})
PY

stored_login false memory@example.com "memory pass" Memory

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/domivo" --server-root "http://$address/" \
  -qwindowgeometry 1280x860+0+0 >"$work/app.log" 2>&1 &
app=$!
for _ in $(seq 1 300); do grep -q "get_properties -> 200 success" "$work/app.log" && break; sleep 0.1; done
sleep 1
# The one property card, top left of the grid.
DISPLAY="$display" xdotool mousemove 200 160 click 1
for _ in $(seq 1 300); do grep -q "get_lessees -> 200 success" "$work/app.log" && break; sleep 0.1; done
sleep 3
echo "property page with $count lessees:"
grep -E "VmRSS|VmHWM" "/proc/$app/status"
kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
