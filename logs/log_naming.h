#pragma once
// Log file names: the log clock, the base name built from the data directory,
// the clock and the three identity settings, and the hourly rotation test.
// When the names change is logs/log_rotation.h's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A reading of the log clock, broken down (month 1-12, day 1-31).
struct TLogTime {
    int Year = 0;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    // How far the reading is ahead of UTC, 0 for UTC: what tells the two
    // readings of a local hour that summer time's end repeats apart.
    int UtcOffsetSeconds = 0;
};

// The log clock: UTC when the flag is set, local time otherwise.
using TLogClock = std::function<TLogTime(bool useUtc)>;

// The system clock.
TLogTime GetLogTime(bool UseUTC);
// The log clock's reading at a moment given in milliseconds since 1970 (UTC),
// local time in the process's time zone unless UseUTC.
TLogTime LogTimeAt(int64_t unixMilliseconds, bool UseUTC);

// Formats with "yymmdd", "hhnn" or "nnss" (any mix of the pairs yy, mm, dd, hh,
// nn, ss; "mm" is the month): two ASCII digits per pair, nothing else.
std::u16string FormatLogTime(std::u16string_view pattern, const TLogTime& time);

// An identity setting made safe for a file name: '/' and NUL become '_'.
std::u16string FileNameSafe(std::u16string_view identity);

// The three identity settings that go into every log name.
struct TLogIdentity {
    std::u16string Location;
    std::u16string DeviceName;
    std::u16string Company;
};

// The log base name, full path without extension:
// DataDirectory + yymmdd "," hhnn ",0," Location "," Device Name "," Company,
// each identity made safe for a file name.
std::u16string LogBaseName(std::u16string_view DataDirectory, const TLogTime& now,
                           const TLogIdentity& identity);

// Two digits, 00 to 59: anything else never matches a clock's minute, and the
// logs would never rotate.
bool IsLogStartMinute(std::u16string_view text);

// True when the clock's "nnss" equals LogStartMinute followed by "00".
bool IsRotationDue(std::u16string_view LogStartMinute, const TLogTime& now);
