#pragma once
// UTC calendar arithmetic for the simulator: seconds since 1970-01-01T00:00:00Z
// to the calendar fields an IRIG-B frame carries, and a timestamp text to seconds.
// Proleptic Gregorian calendar, no leap seconds, independent of the local time zone.

#include <cstdint>
#include <optional>
#include <string_view>

struct TUtcTime {
    int Year = 1970;   // full year, e.g. 2024
    int DayOfYear = 1; // 1..366
    int Hour = 0;
    int Minute = 0;
    int Second = 0; // 0..59; 60 only in a leap second, which UtcTimeFromSeconds never gives
};

TUtcTime UtcTimeFromSeconds(int64_t secondsSinceEpoch);

// "YYYY-MM-DDTHH:MM:SSZ" (years 0000 to 9999; the trailing Z may be left out).
// Empty when the text is malformed or names no real date and time of day.
std::optional<int64_t> ParseUtcTimestamp(std::string_view text);
