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

/usr/bin/python3 - "$address" "$count" <<'PY'
import http.client, json, sys
host, port = sys.argv[1].rsplit(":", 1)
count = int(sys.argv[2])
conn = http.client.HTTPConnection(host, int(port))
def post(endpoint, body, token=None):
    headers = {"Content-Type": "application/json; charset=utf-8"}
    if token:
        headers["Authorization"] = "Bearer " + token
    conn.request("POST", "/domivo/zelto/" + endpoint, json.dumps(body), headers)
    return json.loads(conn.getresponse().read())
email = "memory@example.com"
post("auth.php", {"action": "signup", "email": email, "password": "memory pass", "name": "Memory"})
token = post("auth.php", {"action": "login", "email": email, "password": "memory pass"})["token"]
types = ["House", "Apartment", "Vehicle"]
for i in range(count):
    r = post("properties.php", {"action": "add_property", "user_email": email,
             "property_type": types[i % 3], "property_name": "Property number %d on Elm Street" % i,
             "renewal_period": "Monthly", "renewal_amount": 1000 + i * 1.5,
             "address": "%d Long Road, Springfield, Flat %d" % (i, i % 97)}, token)
    if not r.get("success"):
        sys.exit("seeding failed: %r" % r)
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
