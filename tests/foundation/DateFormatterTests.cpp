/*
 * Tests DateFormatter output for English patterns, fractional seconds, time zone offsets, and
 * locale-ordered patterns built from templates. It also tests Date's clock and interval
 * arithmetic. Dates are built from UTC calendar fields with timegm, and each formatting test sets
 * the formatter's offset explicitly so the expected strings follow from those fields.
 */
#include "platform/foundation/DateFormatter.h"

#include <gtest/gtest.h>

using namespace quorbel::foundation;

namespace {

// Seconds since 1970 of a UTC date and time.
Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // The struct is zero-initialised so that fields left unset, such as tm_isdst, hold zero.
    // timegm reads the fields as UTC rather than local time.
    std::tm parts{};
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return Date(static_cast<double>(timegm(&parts)));
}

struct FormatCase {
    const char* pattern;
    Date date;
    const char* expected;
};

TEST(DateFormatterTest, PatternsFormatFieldsInEnglishAndYearsAreCalendarYears) {
    const FormatCase cases[] = {
        {"dd.MM.yyyy", utc(2024, 3, 5), "05.03.2024"},
        {"MMM d, yyyy", utc(2024, 3, 5), "Mar 5, 2024"},
        {"MMMM d, yyyy", utc(2023, 9, 21), "September 21, 2023"},
        {"HH:mm", utc(2024, 3, 5, 7, 4), "07:04"},
        {"h:mm a", utc(2024, 3, 5, 0, 30), "12:30 AM"},
        {"h:mm a", utc(2024, 3, 5, 15, 30), "3:30 PM"},
        {"EEE, EEEE", utc(2024, 3, 5), "Tue, Tuesday"},
        {"yy-M-d", utc(2007, 1, 2), "07-1-2"},
        {"'Saved' dd/MM 'o''clock' ''", utc(2024, 3, 5), "Saved 05/03 o'clock '"},
        // The last days of December lie in the next week-based year: the date must keep its own year.
        {"dd/MM/YYYY HH:mm", utc(2024, 12, 30, 23, 59), "30/12/2024 23:59"},
        {"dd.MM.yyyy", utc(2024, 12, 31), "31.12.2024"},
        {"dd.MM.YYYY", utc(2027, 1, 1), "01.01.2027"},
        {"d MMM YYYY", utc(2025, 12, 29), "29 Dec 2025"},
    };
    DateFormatter formatter;
    // An offset of 0 makes the output match the UTC fields passed to utc().
    formatter.setTimeZoneOffsetSeconds(0);
    for (const auto& [pattern, date, expected] : cases) {
        formatter.setDateFormat(pattern);
        EXPECT_EQ(formatter.string(date), expected) << pattern;
    }
}

TEST(DateFormatterTest, FractionsAndTimeZoneOffsets) {
    DateFormatter formatter;
    formatter.setDateFormat("HH:mm:ss.SSS Z");
    formatter.setTimeZoneOffsetSeconds(2 * 3600);
    // 10:00 UTC at +2 h prints 12:00, and the 0.25 s fraction prints as .250.
    EXPECT_EQ(formatter.string(utc(2024, 6, 1, 10, 0, 0).addingTimeInterval(0.25)), "12:00:00.250 +0200");
    formatter.setTimeZoneOffsetSeconds(-(5 * 3600 + 30 * 60));
    // 03:00 UTC at -5 h 30 m is 21:30 on the previous day, printed with the offset -0530.
    EXPECT_EQ(formatter.string(utc(2024, 6, 1, 3, 0, 0)), "21:30:00.000 -0530");
}

TEST(DateFormatterTest, TemplatesTakeTheLocalesOrderAndNeverTheWeekYear) {
    // en_US and C put the month first, and en_GB keeps the day first. In every case the template's
    // YYYY comes out as yyyy.
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("dd/MM/YYYY HH:mm", "en_US"), "MM/dd/yyyy, HH:mm");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("dd/MM/YYYY HH:mm", "en_GB.UTF-8"), "dd/MM/yyyy, HH:mm");
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("dd/MM/yyyy HH:mm", "C"), "MM/dd/yyyy, HH:mm");

    DateFormatter formatter;
    formatter.setLocale("en_US");
    formatter.setTimeZoneOffsetSeconds(0);
    formatter.setLocalizedDateFormatFromTemplate("dd/MM/YYYY HH:mm");
    // 30 December 2024 lies in the next week-based year, yet it prints 2024 because the template's
    // YYYY became yyyy.
    EXPECT_EQ(formatter.string(utc(2024, 12, 30, 8, 5)), "12/30/2024, 08:05");
}

TEST(DateTest, NowHasSubSecondPrecisionAndIntervalsSubtract) {
    Date a = Date::now();
    Date b = a.addingTimeInterval(1.5);
    EXPECT_DOUBLE_EQ(b.timeIntervalSince(a), 1.5);
    EXPECT_LT(a, b);
    EXPECT_GT(a.timeIntervalSince1970(), 1.7e9);
    bool sawFraction = false;
    // A single reading can land on a whole second by chance, so up to 100 readings are taken,
    // stopping at the first fractional one.
    for (int i = 0; i < 100 && !sawFraction; ++i) {
        double seconds = Date::now().timeIntervalSince1970();
        sawFraction = seconds != static_cast<double>(static_cast<long long>(seconds));
    }
    EXPECT_TRUE(sawFraction);
}

} // namespace
