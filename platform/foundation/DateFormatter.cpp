/*
 * Turns a Date into text by expanding a pattern of letter runs and quoted literals, and derives
 * locale patterns through ICU's DateTimePatternGenerator. setLocalizedDateFormatFromTemplate
 * stores what dateFormatFromTemplate returns in pattern_, and string() then walks that pattern one
 * run at a time. locale_ chooses the ICU locale, and timeZoneOffset_ chooses the zone the fields
 * are computed in. Every pattern that dateFormatFromTemplate returns has its unquoted 'Y'
 * rewritten to 'y'. Month and weekday names come from fixed English tables whatever the locale.
 */
#include "platform/foundation/DateFormatter.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quorbel::foundation {

namespace {

// Indexed by std::tm::tm_mon, 0 for January through 11.
constexpr const char* monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
// Indexed by std::tm::tm_wday, where 0 is Sunday.
constexpr const char* weekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};

// Zero-pads the magnitude to `width` digits and puts the sign in front, so padded(-7, 3) gives
// "-007". A value wider than `width` is never cut.
std::string padded(long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

// A count of 4 gives the full name, 5 or more gives the first letter, and 1 to 3 give the first
// three letters, so "EEE" and "E" both print "Mon".
std::string name(const char* full, int count) {
    std::string text(full);
    if (count == 4) {
        return text;
    }
    if (count >= 5) {
        return text.substr(0, 1);
    }
    return text.substr(0, 3);
}

// The week-based year ('Y') differs from the calendar year in the last days of December and the first
// of January; nobody wants that on a date, so every year field prints the calendar year.
std::string calendarYearPattern(std::string pattern) {
    bool quoted = false;
    for (char& c : pattern) {
        // A doubled quote toggles twice, so an escaped '' leaves the quoted state as it was.
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted && c == 'Y') {
            c = 'y';
        }
    }
    return pattern;
}

// Drops the codeset and modifier, so "de_DE.UTF-8" becomes "de_DE" and "sr_RS@latin" becomes
// "sr_RS". Empty, "C" and "POSIX" map to en_US.
std::string icuLocaleName(std::string_view locale) {
    std::string name(locale);
    auto cut = name.find_first_of(".@");
    if (cut != std::string::npos) {
        name.erase(cut);
    }
    if (name.empty() || name == "C" || name == "POSIX") {
        return "en_US";
    }
    return name;
}

} // namespace

DateFormatter::DateFormatter() = default;

std::string DateFormatter::currentLocale() {
    // The first variable that is set and non-empty wins, in POSIX precedence order, so LC_ALL
    // overrides LC_TIME and LANG.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return icuLocaleName(value);
        }
    }
    return "en_US";
}

std::string DateFormatter::dateFormatFromTemplate(std::string_view dateTemplate, std::string_view locale) {
    // A template only names fields; separators and order come from the locale.
    std::string skeleton;
    // The skeleton keeps only ASCII letters, so "dd/MM/yyyy HH:mm" becomes "ddMMyyyyHHmm". ICU
    // then supplies the order and separators.
    for (char c : calendarYearPattern(std::string(dateTemplate))) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            skeleton.push_back(c);
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    // An explicit locale and the environment's locale both pass through icuLocaleName, so "C" or
    // "en_GB.UTF-8" reach ICU as en_US or en_GB.
    icu::Locale icuLocale(icuLocaleName(locale.empty() ? currentLocale() : std::string(locale)).c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    // If ICU cannot build a generator, the template itself serves as the pattern, with only its
    // year letters changed.
    if (U_FAILURE(status) || !generator) {
        return calendarYearPattern(std::string(dateTemplate));
    }
    icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) {
        return calendarYearPattern(std::string(dateTemplate));
    }
    std::string pattern;
    best.toUTF8String(pattern);
    // ICU may use a narrow no-break space before AM/PM; a plain space reads the same in every font.
    for (std::string::size_type at; (at = pattern.find("\xE2\x80\xAF")) != std::string::npos;) {
        pattern.replace(at, 3, " ");
    }
    // Also applied to ICU's result, so a week-based year chosen by the locale still prints the
    // calendar year.
    return calendarYearPattern(pattern);
}

void DateFormatter::setLocalizedDateFormatFromTemplate(std::string_view dateTemplate) {
    // An empty locale_ is resolved from the environment at this call, not when the formatter was
    // made.
    pattern_ = dateFormatFromTemplate(dateTemplate, locale_);
}

std::string DateFormatter::string(const Date& date) const {
    double seconds = date.timeIntervalSince1970();
    // Flooring keeps the fraction in [0, 1) for dates before 1970 too: -1.25 gives whole -2 and
    // fraction 0.75.
    double whole = std::floor(seconds);
    double fraction = seconds - whole;
    auto time = static_cast<std::time_t>(whole);
    std::tm parts{};
    long offset = 0;
    // With a fixed offset, the instant is shifted and broken down as UTC, so the fields show wall
    // time at that offset with no DST. For example, offset 3600 turns 00:30 UTC into 01:30.
    if (timeZoneOffset_) {
        offset = *timeZoneOffset_;
        std::time_t shifted = time + offset;
        gmtime_r(&shifted, &parts);
    } else {
        localtime_r(&time, &parts);
        // The local zone's offset at this instant, DST included, is kept for the 'Z' field.
        offset = parts.tm_gmtoff;
    }

    std::string out;
    const std::string& pattern = pattern_;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        // A '' outside quotes prints one quote. Any other quote opens literal text that runs to
        // the next lone quote, or to the end of the pattern when none follows.
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out.push_back('\'');
                i += 2;
                continue;
            }
            std::size_t close = pattern.find('\'', i + 1);
            // A quote followed by another quote is an escaped quote inside the literal, not its
            // end, so the search continues past the pair.
            while (close != std::string::npos && close + 1 < pattern.size() && pattern[close + 1] == '\'') {
                // '' inside quoted text is a quote
                close = pattern.find('\'', close + 2);
            }
            std::string literal =
                pattern.substr(i + 1, (close == std::string::npos ? pattern.size() : close) - i - 1);
            for (std::size_t at; (at = literal.find("''")) != std::string::npos;) {
                literal.replace(at, 2, "'");
            }
            out += literal;
            i = close == std::string::npos ? pattern.size() : close + 1;
            continue;
        }
        // Digits, punctuation and spaces are copied through unchanged.
        bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isLetter) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The length of the run of one letter selects the field width or style, so "yyyy" gives
        // count 4.
        int count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c) {
            ++count;
        }
        i += count;
        int year = parts.tm_year + 1900;
        switch (c) {
        case 'y':
        case 'Y':
        case 'u':
            // Exactly two letters give the last two digits, so 2024 prints "24". Any other count
            // pads the full year, so "yyyyy" prints "02024".
            out += count == 2 ? padded(((year % 100) + 100) % 100, 2) : padded(year, count);
            break;
        case 'M':
        case 'L':
            // One or two letters give the month number, 1 to 12. Three or more give its name
            // through name().
            out += count <= 2 ? padded(parts.tm_mon + 1, count) : name(monthNames[parts.tm_mon], count);
            break;
        case 'd':
            out += padded(parts.tm_mday, count);
            break;
        case 'D':
            // The day of the year is 1-based, from tm_yday + 1.
            out += padded(parts.tm_yday + 1, count);
            break;
        case 'E':
            out += name(weekdayNames[parts.tm_wday], count);
            break;
        case 'a':
            // Always English, with midnight through 11:59 giving AM.
            out += parts.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'H':
            out += padded(parts.tm_hour, count);
            break;
        case 'k':
            // The hour runs 1 to 24, so midnight prints 24.
            out += padded(parts.tm_hour == 0 ? 24 : parts.tm_hour, count);
            break;
        case 'h':
            // The hour runs 1 to 12, so both 0 and 12 print 12.
            out += padded(parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12, count);
            break;
        case 'K':
            // The hour runs 0 to 11, so noon prints 0.
            out += padded(parts.tm_hour % 12, count);
            break;
        case 'm':
            out += padded(parts.tm_min, count);
            break;
        case 's':
            out += padded(parts.tm_sec, count);
            break;
        case 'S': {
            // The count sets how many fraction digits are kept, truncated rather than rounded. For
            // example, a fraction of 0.1234 with "SSS" gives floor(123.4), which is "123".
            auto scaled = static_cast<long>(std::floor(fraction * std::pow(10.0, count)));
            out += padded(scaled, count);
            break;
        }
        case 'Z': {
            // Prints as ±HHMM. An offset of 19800 s gives 330 minutes and "+0530", and -18000
            // gives "-0500".
            long minutes = std::labs(offset) / 60;
            out += (offset < 0 ? "-" : "+") + padded(minutes / 60, 2) + padded(minutes % 60, 2);
            break;
        }
        default:
            // An unsupported letter run is echoed as written, so "QQ" prints "QQ".
            out.append(static_cast<std::size_t>(count), c);
            break;
        }
    }
    return out;
}

} // namespace quorbel::foundation
