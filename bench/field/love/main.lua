-- Runs the field scene and reports the time from launch to the first presented frame, measured
-- against FIELD_LAUNCH_US (epoch microseconds taken by the script just before it starts LÖVE).
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } field_timespec;
int clock_gettime(int clock, field_timespec* out);
]]
require("field")

local present, reported = love.graphics.present, false
love.graphics.present = function()
  present()
  if reported then return end
  reported = true
  local launch = tonumber(os.getenv("FIELD_LAUNCH_US") or "")
  if not launch then return end
  local now = ffi.new("field_timespec")
  ffi.C.clock_gettime(0, now)  -- CLOCK_REALTIME
  print(string.format("first_frame_ms %.1f", (tonumber(now.tv_sec) * 1e6 + tonumber(now.tv_nsec) / 1e3 - launch) / 1000))
end
