#!/usr/bin/env bash
# One headless renewal check (`domivo --check-renewals`) over 40 properties with 25 lessees each,
# against a local server: the requests it sends (four in flight at most) and the wall
# time of the whole run (start, keyring, login, the rent book, the notification, exit).
#   benchmarks/reminders/check.sh [build-dir] [runs]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-5}"
here="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${DOMIVO_TEST_ENV_INNER:-}" ]; then
  exec "$here/scripts/test-env" "$0" "$build" "$runs"
fi
source "$here/scripts/lib/local-session.sh"
session_start "$build"
work="$session_work"

/usr/bin/python3 - "$address" "$here/scripts/lib" <<'PY'
import datetime, sys
sys.path.insert(0, sys.argv[2])
from seed import Seeder
seed = Seeder(sys.argv[1])
email = "reminders@example.com"
seed.account(email, "reminders pass", "Reminders")
for p in range(40):
    seed.must("properties.php", {"action": "add_property", "user_email": email,
         "property_type": "Apartment", "property_name": "Block %02d" % p,
         "renewal_period": "Monthly", "renewal_amount": 1500, "address": "%d High Street" % p})
ids = [str(x["id"]) for x in
       seed.post("properties.php", {"action": "get_properties", "user_email": email})["properties"]]
today = datetime.date.today()
for p, pid in enumerate(ids):
    for i in range(25):
        # About one lease in ten due or due soon, the rest months away.
        renewal = today + datetime.timedelta(days=(p * 25 + i) % 300 - 10)
        seed.must("lessees.php", {"action": "add_lessee", "property_id": pid,
                 "name": "Tenant %d-%d" % (p, i), "occupation": "", "phone": "+1 555 %d" % i,
                 "email": "", "unit_info": "Flat %d" % i, "note": "",
                 "rent_due_date": today.isoformat(), "renewal_date": renewal.isoformat()})
PY

stored_login false reminders@example.com "reminders pass" Reminders
echo "alerts=true" >> "$XDG_CONFIG_HOME/Domivo/Domivo.conf"

echo "renewal check, 40 properties x 25 lessees, $runs runs (fresh state folder each):"
for run in $(seq 1 "$runs"); do
  state="$work/state-$run"
  start=$(date +%s%N)
  env -u QT_QPA_PLATFORM -u DISPLAY XDG_STATE_HOME="$state" \
    QT_LOGGING_RULES="domivo.api.debug=true" \
    "$build/app/domivo" --check-renewals --server-root "$root" --reminder-click-wait 0 \
    >"$work/check-$run.log" 2>&1
  end=$(date +%s%N)
  requests=$(grep -cE "(get_properties|get_lessees|login) -> " "$work/check-$run.log" || true)
  summary=$(sed -n 's/.*renewal reminder shown: //p' "$work/check-$run.log")
  book=$(sed -n 's/.*renewal check read //p' "$work/check-$run.log")
  echo "run $run: process $(( (end - start) / 1000000 )) ms, $requests requests, \"$summary\"" \
    "(check: $book)"
done
grep -E "get_properties|get_lessees|login" "$work/check-1.log" | head -3 | sed 's/^/  first run: /'
