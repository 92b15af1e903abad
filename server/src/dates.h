#pragma once
// Calendar dates as the game writes them: eight digits YYYYMMDD.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace br {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
// The day number of an eight-digit YYYYMMDD text, or nullopt when it is no real date.
std::optional<int64_t> parseYmd(std::string_view s);
// Today's day number in the server's local time zone (the process's TZ).
int64_t localDayNumber(std::time_t now);

} // namespace br
