-- wrk -s get_item.lua: item/get_item.php for the accounts of $BENCH_ACCOUNTS, cycled.
package.path = (os.getenv("BENCH_DIR") or ".") .. "/?.lua;" .. package.path
local mp = require("multipart")
local threads = {}
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("id", counter)
  threads[#threads + 1] = thread
end

local accounts, i, base

function init(args)
  accounts = mp.accounts(os.getenv("BENCH_ACCOUNTS"))
  base = os.getenv("BENCH_PATH")
  i = (tonumber(id) or 0) * 7
  bad = 0
end

function request()
  if not accounts then init({}) end  -- wrk also calls request() once in its main state
  i = i % #accounts + 1
  local a = accounts[i]
  return mp.request(base .. "item/get_item.php", { { "token", a.token }, { "uid", a.uid }, { "product_id", 2 } })
end

function response(status, headers, body)
  if status ~= 200 or not body:find('"deal_token":"', 1, true) then bad = bad + 1 end
end

function done(summary, latency, requests)
  mp.report("get_item", summary, latency, threads, { "bad" })
end
