/*
 * Maps calendar dates to plain day numbers, so that dates can be compared and shifted by simple
 * arithmetic. parseYmd and localDayNumber both end in daysFromCivil, which does no checking
 * itself.
 */
#include "dates.h"

namespace br {

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Howard Hinnant's algorithm.
    y -= m <= 2;
    // Years start in March here, putting the leap day last. For 1970-01-01 y is 1969, era 4, yoe
    // 369, doy 306 and doe 135080, giving 584388 + 135080 - 719468 = 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::optional<int64_t> parseYmd(std::string_view s) {
    if (s.size() != 8) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    unsigned m = static_cast<unsigned>((s[4] - '0') * 10 + (s[5] - '0'));
    unsigned d = static_cast<unsigned>((s[6] - '0') * 10 + (s[7] - '0'));
    // Month is checked before it indexes kDays.
    if (y < 1970 || m < 1 || m > 12 || d < 1) return std::nullopt;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    unsigned maxDay = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > maxDay) return std::nullopt;
    return daysFromCivil(y, m, d);
}

int64_t localDayNumber(std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    return daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

} // namespace br
