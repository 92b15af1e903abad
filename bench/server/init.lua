-- wrk -s init.lua: user/init.php for the accounts of $BENCH_ACCOUNTS, cycled.
package.path = (os.getenv("BENCH_DIR") or ".") .. "/?.lua;" .. package.path
local mp = require("multipart")
local threads = {}
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("id", counter)
  threads[#threads + 1] = thread
end

local requests, i

-- Every request is built once, up front: the load generator then spends its time on the wire, not
-- on building bodies (a sign-in's body is the same every time for one account).
function init(args)
  local accounts = mp.accounts(os.getenv("BENCH_ACCOUNTS"))
  local base = os.getenv("BENCH_PATH")
  requests = {}
  for n, a in ipairs(accounts) do
    requests[n] = mp.request(base .. "user/init.php", {
      { "token", a.token }, { "uid", a.uid }, { "app_ver", "1" }, { "platform", "Android" },
      { "model", "Pixel 7" }, { "platform_ver", "14" }, { "device_id", "bench-device" } })
  end
  i = (tonumber(id) or 0) * 7
  bad = 0
end

function request()
  if not requests then init({}) end  -- wrk also calls request() once in its main state
  i = i % #requests + 1
  return requests[i]
end

function response(status, headers, body)
  if status ~= 200 or not body:find('"result":true', 1, true) then bad = bad + 1 end
end

function done(summary, latency, requests)
  mp.report("init", summary, latency, threads, { "bad" })
end
