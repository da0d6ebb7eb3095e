#pragma once

#include <compare>

namespace quorbel::foundation {

// A moment in time as seconds since 1970-01-01 00:00:00 UTC, with sub-second precision.
class Date {
public:
    Date() : seconds_(0) {}
    explicit Date(double timeIntervalSince1970) : seconds_(timeIntervalSince1970) {}

    // The wall-clock time now (microsecond precision or better).
    static Date now();

    double timeIntervalSince1970() const { return seconds_; }
    double timeIntervalSince(const Date& other) const { return seconds_ - other.seconds_; }
    Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;

private:
    double seconds_;
};

} // namespace quorbel::foundation
