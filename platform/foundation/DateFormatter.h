#pragma once

#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorbel::foundation {

// Formats dates with a pattern ("dd.MM.yyyy", "MMM d, yyyy", "HH:mm"). Supported fields: y/Y (year),
// M/L (month: 1-2 digits, 3 short name, 4 full name), d, E (weekday: 1-3 short, 4 full), a (AM/PM),
// H, h, k, K, m, s, S (fraction); 'quoted' text and '' for a quote; any other letter is an error-free
// literal. Names are English.
//
// 'Y' (week-based year) is always printed as the calendar year: a date in the last days of December never
// shows the next year.
class DateFormatter {
public:
    // Uses the local time zone and the current locale (LANG/LC_ALL/LC_TIME; "C"/"POSIX" count as en_US).
    DateFormatter();

    const std::string& dateFormat() const { return pattern_; }
    void setDateFormat(std::string pattern) { pattern_ = std::move(pattern); }

    // Picks the locale's pattern for the fields a template asks for, e.g. "dd/MM/yyyy HH:mm" gives
    // "MM/dd/yyyy, HH:mm" for en_US and "dd/MM/yyyy, HH:mm" for en_GB.
    void setLocalizedDateFormatFromTemplate(std::string_view dateTemplate);
    static std::string dateFormatFromTemplate(std::string_view dateTemplate, std::string_view locale);

    // Locale identifier such as "en_US"; an empty one means the current locale.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string locale) { locale_ = std::move(locale); }

    // Offset from UTC in seconds used for formatting; none means the local time zone (with its DST rules).
    std::optional<int> timeZoneOffsetSeconds() const { return timeZoneOffset_; }
    void setTimeZoneOffsetSeconds(std::optional<int> offset) { timeZoneOffset_ = offset; }

    std::string string(const Date& date) const;

    static std::string currentLocale();

private:
    std::string pattern_;
    std::string locale_;
    std::optional<int> timeZoneOffset_;
};

} // namespace quorbel::foundation
