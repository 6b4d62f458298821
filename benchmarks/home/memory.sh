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
work="$(mktemp -d)"
display=":$((RANDOM % 400 + 100))"
Xvfb "$display" -screen 0 1400x1000x24 >/dev/null 2>&1 &
xvfb=$!
"$build/server/domivo-server" --listen 127.0.0.1:0 --db "sqlite:$work/db.sqlite" >"$work/server.out" 2>/dev/null &
server=$!
trap 'kill $server $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done
address="$(sed -n 's/^domivo-server listening on //p' "$work/server.out")"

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

mkdir -p "$XDG_CONFIG_HOME/Domivo"
cat > "$XDG_CONFIG_HOME/Domivo/Domivo.conf" <<CONF
[General]
user_email=memory@example.com
user_data="{\"name\":\"Memory\",\"currency\":\"USD\",\"user_email\":\"memory@example.com\"}"
theme=false
CONF
printf '{"password":"memory pass"}' | secret-tool store --label=Domivo user memory@example.com server Domivo type plaintext

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/domivo" --server-root "http://$address/" \
  -qwindowgeometry 1280x860+0+0 >"$work/app.log" 2>&1 &
app=$!
for _ in $(seq 1 300); do grep -q "get_properties -> 200 success" "$work/app.log" && break; sleep 0.1; done
sleep 3
echo "home page with $count properties:"
grep -E "VmRSS|VmHWM" "/proc/$app/status"
kill $app 2>/dev/null || true; wait $app 2>/dev/null || true
