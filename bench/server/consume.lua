-- wrk -t N -c N -s consume.lua: durable spends (item/consume_unmanaged.php). Run with as many wrk
-- threads as connections: each thread then has exactly one connection and one account, so every
-- reply belongs to the thread's last request and carries the deal token for its next spend, as in
-- the game (get_item once, then every spend with the reply's next_deal_token).
package.path = (os.getenv("BENCH_DIR") or ".") .. "/?.lua;" .. package.path
local mp = require("multipart")
local threads = {}
local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("id", counter)
  threads[#threads + 1] = thread
end

local account, base, deal, count, seq

function init(args)
  local accounts = mp.accounts(os.getenv("BENCH_ACCOUNTS"))
  account = accounts[tonumber(id) or 1]
  base = os.getenv("BENCH_PATH")
  math.randomseed(os.time() * 1000 + (tonumber(id) or 0))
  seq = 0
  success = 0
  refused = 0
  other = 0
end

local function txid()
  -- 64 hex digits, unique per request: thread id, sequence, time and randomness.
  seq = seq + 1
  return string.format("%08x%08x%08x%08x%08x%08x%08x%08x", tonumber(id) or 0, seq, os.time(),
    math.random(0, 0x7fffffff), math.random(0, 0x7fffffff), math.random(0, 0x7fffffff),
    math.random(0, 0x7fffffff), math.random(0, 0x7fffffff))
end

function request()
  if not account then init({}) end  -- wrk also calls request() once in its main state
  if not deal then
    return mp.request(base .. "item/get_item.php",
      { { "token", account.token }, { "uid", account.uid }, { "product_id", 2 } })
  end
  return mp.request(base .. "item/consume_unmanaged.php", {
    { "token", account.token }, { "uid", account.uid }, { "product_id", -1 },
    { "transaction_id", txid() }, { "deal_token", deal } })
end

function response(status, headers, body)
  local nextToken = body:match('"next_deal_token":"(%x+)"')
  if nextToken then
    success = success + 1
    deal = nextToken
    return
  end
  local first = body:match('"deal_token":"(%x+)"')
  if first and not deal then
    deal = first
    return
  end
  if body:find("Fatal error", 1, true) then refused = refused + 1 else other = other + 1 end
  -- A lost or refused reply leaves this client without its next deal token: as the game does, it
  -- asks get_item for the open one before it spends again.
  deal = nil
end

function done(summary, latency, requests)
  mp.report("consume_unmanaged", summary, latency, threads, { "success", "refused", "other" })
end
