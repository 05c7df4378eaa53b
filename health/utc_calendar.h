#pragma once
// UTC calendar arithmetic with room for a leap second, and the ISO 8601 texts
// of UTC instants. Proleptic Gregorian calendar; no time zone is involved.

#include <cstdint>
#include <string>

// One second of UTC. A leap second 23:59:60 is the second after 23:59:59 and
// before 00:00:00; it is held as 23:59:59 with leapSecond set, so that
// unixSeconds always counts like a POSIX clock (86400 a day).
struct TUtcSecond {
    int64_t UnixSeconds = 0;
    bool LeapSecond = false;

    friend bool operator==(const TUtcSecond&, const TUtcSecond&) = default;
};

struct TCivilDate {
    int64_t Year = 1970;
    int Month = 1; // 1..12
    int Day = 1;   // 1..31
};

inline constexpr int64_t SecondsPerDay = 86400;
inline constexpr int64_t NanosPerSecond = 1'000'000'000;

// Rounds towards minus infinity, for instants before 1970.
int64_t FloorDiv(int64_t value, int64_t divisor);

bool IsLeapYear(int64_t year);
// Days from 1970-01-01 to the date, and back.
int64_t DaysFromCivil(int64_t year, int month, int day);
TCivilDate CivilFromDays(int64_t days);

// "2026-12-16T07:13:42.123Z": milliseconds cut, not rounded.
std::string IsoUtcMillisText(int64_t unixNanoseconds);
// The same text added to the end of `out`.
void AppendIsoUtcMillisText(std::string& out, int64_t unixNanoseconds);
void AppendIsoUtcMillisText(std::string& out, TUtcSecond second);
// The decimal digits of `value`, at least `width` of them after any minus
// sign, as printf's "%0*lld" writes them.
void AppendDecimal(std::string& out, int64_t value, int width = 1);
// "2016-12-31T23:59:60.000Z" for a leap second.
std::string IsoUtcMillisText(TUtcSecond second);
// "2016-12-31T23:59:60Z": whole seconds only.
std::string IsoUtcText(TUtcSecond second);
