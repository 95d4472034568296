/*
 * Converts between calendar dates, tick counts since year 1 and ISO text, and maps date kinds to
 * and from their names. FromCivil is the one gate into ticks: Now and FromIsoString both hand it
 * separate fields, and it checks their ranges before counting days. ToIsoString goes the other
 * way, splitting ticks into a day number and a time of day. The day arithmetic counts from 1970,
 * so kDaysToUnixEpoch is added on the way in and subtracted on the way out.
 */
#include "state/data.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace StandardAssets {
namespace {

// Days between 0001-01-01 and 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t kDaysToUnixEpoch = 719'162;

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe
    // 135080, which gives day 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down to the
    // earlier 400-year era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. On an era's last day, 146096,
    // they leave 145999 and so year 399; plain division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0: doy 306 gives mp 10, which is January, day 1.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

constexpr bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
constexpr int daysInMonth(int y, int m) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits; on failure both `pos` and `out` keep their values.
bool readDigits(std::string_view s, std::size_t& pos, int count, int& out) {
    if (pos + static_cast<std::size_t>(count) > s.size()) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    out = v;
    return true;
}
bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<DateTime> DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second,
                                            std::int64_t subSecondTicks, DateTimeKind kind) {
    // The month test must precede daysInMonth, which indexes its table with month - 1.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        subSecondTicks < 0 || subSecondTicks >= TicksPerSecond)
        return std::nullopt;
    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysToUnixEpoch;
    DateTime t;
    t.ticks = days * TicksPerDay + (hour * 3600LL + minute * 60LL + second) * TicksPerSecond + subSecondTicks;
    t.kind = kind;
    return t;
}

DateTime DateTime::Now() {
    using namespace std::chrono;
    // One clock reading supplies both the seconds and the fraction, so they describe the same
    // instant.
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // std::localtime shares one buffer; the game reads the clock only on its main thread.
    const std::tm* tm = std::localtime(&secs);
    if (!tm) return DateTime{0, DateTimeKind::Local};
    const std::tm local = *tm;
    const auto sinceSecond = duration_cast<nanoseconds>(now - system_clock::from_time_t(secs)).count();
    // to_time_t may round up, which makes the difference negative; the fraction is then 0.
    const std::int64_t sub = sinceSecond >= 0 ? sinceSecond / 100 : 0;
    // tm_sec may read 60 on a leap second; fold it into the last second of the minute.
    auto t = FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec > 59 ? 59 : local.tm_sec, sub < TicksPerSecond ? sub : TicksPerSecond - 1,
                       DateTimeKind::Local);
    return t ? *t : DateTime{0, DateTimeKind::Local};
}

std::string DateTime::ToIsoString() const {
    // Clamping keeps the year within 1 to 9999, so it fits four digits.
    const std::int64_t t = ticks < 0 ? 0 : (ticks > MaxTicks ? MaxTicks : ticks);
    const std::int64_t days = t / TicksPerDay;
    std::int64_t rest = t % TicksPerDay;
    const Civil c = civilFromDays(days - kDaysToUnixEpoch);
    const int hour = static_cast<int>(rest / (3600 * TicksPerSecond));
    rest %= 3600 * TicksPerSecond;
    const int minute = static_cast<int>(rest / (60 * TicksPerSecond));
    rest %= 60 * TicksPerSecond;
    const int second = static_cast<int>(rest / TicksPerSecond);
    const long long fraction = rest % TicksPerSecond;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%07lld%s", static_cast<long long>(c.year),
                  c.month, c.day, hour, minute, second, fraction, kind == DateTimeKind::Utc ? "Z" : "");
    return buf;
}

// The whole text must match. Local times carry no mark, so they come back as Unspecified with the
// same ticks.
std::optional<DateTime> DateTime::FromIsoString(std::string_view s) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(s, pos, 4, year) || !expect(s, pos, '-') || !readDigits(s, pos, 2, month) ||
        !expect(s, pos, '-') || !readDigits(s, pos, 2, day) || !expect(s, pos, 'T') ||
        !readDigits(s, pos, 2, hour) || !expect(s, pos, ':') || !readDigits(s, pos, 2, minute) ||
        !expect(s, pos, ':') || !readDigits(s, pos, 2, second))
        return std::nullopt;
    std::int64_t sub = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (++digits > 7) return std::nullopt;
            sub = sub * 10 + (s[pos] - '0');
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction to ticks: ".5" reads as 5 and becomes 5,000,000, half a second.
        for (; digits < 7; ++digits) sub *= 10;
    }
    DateTimeKind kind = DateTimeKind::Unspecified;
    if (pos < s.size() && s[pos] == 'Z') {
        kind = DateTimeKind::Utc;
        ++pos;
    }
    if (pos != s.size()) return std::nullopt;
    return FromCivil(year, month, day, hour, minute, second, sub, kind);
}

const char* DateTimeKindName(DateTimeKind kind) {
    switch (kind) {
        case DateTimeKind::Utc:
            return "Utc";
        case DateTimeKind::Local:
            return "Local";
        case DateTimeKind::LocalAmbiguousDst:
            return "LocalAmbiguousDst";
        case DateTimeKind::Unspecified:
            break;
    }
    return "Unspecified";
}

// Matches exactly, including case, against DateTimeKindName. A new kind must join this list too,
// or its name gives nullopt.
std::optional<DateTimeKind> DateTimeKindFromName(std::string_view name) {
    for (auto k :
         {DateTimeKind::Unspecified, DateTimeKind::Utc, DateTimeKind::Local, DateTimeKind::LocalAmbiguousDst})
        if (name == DateTimeKindName(k)) return k;
    return std::nullopt;
}

}  // namespace StandardAssets
