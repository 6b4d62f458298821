-- wrk script: record_payment against the seeded lessees in turn, every request with a request id
-- of its own. TOKEN, FIRST_LESSEE and LAST_LESSEE come from the environment.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json; charset=utf-8"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("TOKEN")
local first = tonumber(os.getenv("FIRST_LESSEE"))
local count = tonumber(os.getenv("LAST_LESSEE")) - first + 1
local threads = 0
local id = 0
local n = 0

function setup(thread)
  threads = threads + 1
  thread:set("id", threads)
end

function request()
  n = n + 1
  local lessee = first + (id * 7919 + n * 104729) % count
  return wrk.format(nil, nil, nil, string.format(
    '{"action":"record_payment","lessee_id":%d,"amount_minor":150000,"paid_on":"2026-12-17",' ..
    '"method":"Bank transfer","reference":"TRF-%d","request_id":"%08x-0000-4000-8000-%012x",' ..
    '"today":"2026-12-17"}', lessee, n, id, n))
end

function done(summary, latency, requests)
  io.write(string.format("RESULT requests_per_second=%.0f p50_ms=%.3f p99_ms=%.3f errors=%d non2xx=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000,
    latency:percentile(99) / 1000,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.errors.status))
end
