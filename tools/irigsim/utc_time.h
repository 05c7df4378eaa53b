#pragma once
// UTC calendar arithmetic for the simulator: seconds since 1970-01-01T00:00:00Z
// to the calendar fields an IRIG-B frame carries, and a timestamp text to seconds.
// Proleptic Gregorian calendar, no leap seconds, independent of the local time zone.

#include <cstdint>
#include <optional>
#include <string_view>

struct UtcTime {
    int year = 1970;   // full year, e.g. 2024
    int dayOfYear = 1; // 1..366
    int hour = 0;
    int minute = 0;
    int second = 0; // 0..59; 60 only in a leap second, which UtcTimeFromSeconds never gives
};

UtcTime UtcTimeFromSeconds(int64_t secondsSinceEpoch);

// "YYYY-MM-DDTHH:MM:SSZ" (years 0000 to 9999; the trailing Z may be left out).
// Empty when the text is malformed or names no real date and time of day.
std::optional<int64_t> ParseUtcTimestamp(std::string_view text);
