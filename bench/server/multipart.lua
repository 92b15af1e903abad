-- Builds request bodies exactly as the game's client does: a preamble of two CR LF,
-- one part per field, the last value without its own line end, then CR LF "--" boundary "--" CR LF.
local M = {}

M.boundary = "MPFD-" .. string.rep("0123456789abcdef", 3):sub(1, 40)

function M.body(fields)
  local parts = { "\r\n\r\n" }
  for i, f in ipairs(fields) do
    parts[#parts + 1] = "--" .. M.boundary .. "\r\n"
    parts[#parts + 1] = 'Content-Disposition: form-data; name="' .. f[1] .. '"\r\n\r\n'
    if i < #fields then
      parts[#parts + 1] = tostring(f[2]) .. "\r\n"
    else
      parts[#parts + 1] = (tostring(f[2]):gsub("\r\n", ""))
    end
  end
  parts[#parts + 1] = "\r\n--" .. M.boundary .. "--\r\n"
  return table.concat(parts)
end

function M.request(path, fields)
  local body = M.body(fields)
  return wrk.format("POST", path, {
    ["MIME-Version"] = "1.0",
    ["Content-Type"] = "multipart/form-data; boundary=" .. M.boundary,
  }, body)
end

-- Accounts written by run.sh: one "uid token" per line.
function M.accounts(file)
  local list = {}
  for line in io.lines(file) do
    local uid, token = line:match("^(%d+)%s+(%x+)$")
    if uid then list[#list + 1] = { uid = uid, token = token } end
  end
  return list
end

-- Shared report: requests/s, p50, p99 in one parseable line, plus per-thread counters.
function M.report(name, summary, latency, threads, counters)
  local secs = summary.duration / 1e6
  local extra = ""
  for _, c in ipairs(counters or {}) do
    local total = 0
    for _, t in ipairs(threads) do total = total + (tonumber(t:get(c)) or 0) end
    extra = extra .. string.format(" %s=%d", c, total)
  end
  io.write(string.format(
    "RESULT %s requests=%d rps=%.0f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f errors=%d%s\n",
    name, summary.requests, summary.requests / secs, latency:percentile(50) / 1000,
    latency:percentile(99) / 1000, latency.max / 1000,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status +
      summary.errors.timeout, extra))
end

return M
