-- wrk script: add_lessee to the seeded landlord's properties in turn (a property holds at most
-- 10,000 lessees). TOKEN and PROPERTY_IDS (comma-separated) come from the environment.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json; charset=utf-8"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("TOKEN")
local ids = {}
for id in string.gmatch(os.getenv("PROPERTY_IDS"), "[^,]+") do
  ids[#ids + 1] = id
end
local rest = '"name":"Ada Obi","occupation":"Engineer","phone":"+234 800 000 0000",' ..
  '"email":"ada@example.com","unit_info":"Flat 3","note":"","rent_due_date":"2026-01-01",' ..
  '"renewal_date":"2027-01-01"}'
local n = 0

function request()
  n = n + 1
  return wrk.format(nil, nil, nil,
    '{"action":"add_lessee","property_id":"' .. ids[n % #ids + 1] .. '",' .. rest)
end

function done(summary, latency, requests)
  io.write(string.format("RESULT requests_per_second=%.0f p50_ms=%.3f p99_ms=%.3f errors=%d non2xx=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000,
    latency:percentile(99) / 1000,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.errors.status))
end
