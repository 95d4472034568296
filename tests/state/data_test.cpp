/*
 * Checks how DateTime turns calendar fields, tick counts and ISO text into one another. A table of
 * known dates runs the conversions in both directions, so a mistake in one form shows against the
 * other two. Further tests cover input that must be refused and a current time that must lie near
 * the system clock.
 */
#include "state/data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using StandardAssets::DateTime;
using StandardAssets::DateTimeKind;

TEST(DateTime, CalendarTicksAndIsoTextAgree) {
    struct Case {
        int y, mo, d, h, mi, s;
        std::int64_t sub;
        DateTimeKind kind;
        std::int64_t ticks;  // as .NET's DateTime.Ticks gives them
        const char* iso;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, DateTimeKind::Unspecified, 0, "0001-01-01T00:00:00.0000000"},
        {1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc, 621'355'968'000'000'000, "1970-01-01T00:00:00.0000000Z"},
        {2023, 5, 6, 7, 8, 9, 0, DateTimeKind::Local, 638'189'536'890'000'000, "2023-05-06T07:08:09.0000000"},
        {2024, 2, 29, 23, 59, 58, 1'234'567, DateTimeKind::Utc, 638'448'479'981'234'567,
         "2024-02-29T23:59:58.1234567Z"},
        {9999, 12, 31, 23, 59, 59, 9'999'999, DateTimeKind::Unspecified, DateTime::MaxTicks,
         "9999-12-31T23:59:59.9999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iso);
        const auto t = DateTime::FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s, c.sub, c.kind);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->ticks, c.ticks);
        EXPECT_EQ(t->ToIsoString(), c.iso);
        const auto parsed = DateTime::FromIsoString(c.iso);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->ticks, c.ticks);
        // A trailing Z marks UTC and the other two kinds print alike, so the text can only say
        // whether a date was UTC.
        EXPECT_EQ(parsed->kind == DateTimeKind::Utc, c.kind == DateTimeKind::Utc);
    }
    // A short fraction counts from the left: .5 is half a second, 5,000,000 ticks, not 5.
    EXPECT_EQ(DateTime::FromIsoString("2024-02-29T10:00:00.5")->ticks,
              DateTime::FromCivil(2024, 2, 29, 10, 0, 0, 5'000'000)->ticks);
}

TEST(DateTime, RejectsImpossibleDates) {
    EXPECT_FALSE(DateTime::FromCivil(2023, 2, 29, 0, 0, 0));
    EXPECT_FALSE(DateTime::FromCivil(0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(DateTime::FromCivil(2023, 13, 1, 0, 0, 0));
    EXPECT_FALSE(DateTime::FromCivil(2023, 1, 1, 24, 0, 0));
    for (const char* bad :
         {"", "2023-02-29T00:00:00", "2023-1-01T00:00:00", "2023-01-01 00:00:00", "2023-01-01T00:00:00.",
          "2023-01-01T00:00:00.12345678", "2023-01-01T00:00:00+02:00", "2023-01-01T00:00:00Zjunk"})
        EXPECT_FALSE(DateTime::FromIsoString(bad)) << bad;
}

TEST(DateTime, NowIsLocalAndWithinADayOfTheClock) {
    const auto now = DateTime::Now();
    EXPECT_EQ(now.kind, DateTimeKind::Local);
    // The constant is the tick count of 1970-01-01, as in the table above.
    const auto unixTicks =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count() *
            DateTime::TicksPerSecond +
        621'355'968'000'000'000;
    // Now holds local wall time while the clock counts in UTC, so the two may differ by the zone's
    // offset, which is less than a day.
    EXPECT_LT(std::abs(now.ticks - unixTicks), DateTime::TicksPerDay);
}

}  // namespace
