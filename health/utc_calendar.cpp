#include "health/utc_calendar.h"

#include <cstdio>
#include <optional>

namespace {

// The date and time of a UTC second, then the milliseconds when given.
std::string IsoText(TUtcSecond second, std::optional<int64_t> millis) {
    const int64_t days = FloorDiv(second.UnixSeconds, SecondsPerDay);
    const int64_t secondOfDay = second.UnixSeconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    char text[64];
    int n =
        std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d",
                      static_cast<long long>(date.Year), date.Month, date.Day,
                      static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                      static_cast<int>(secondOfDay % 60) + (second.LeapSecond ? 1 : 0));
    if (millis) {
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ".%03d",
                           static_cast<int>(*millis));
    }
    return std::string(text, static_cast<size_t>(n)) + 'Z';
}

} // namespace

int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

bool IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days counted in eras of 400 years, each beginning on 1 March, so that the
// leap day is the last day of its year.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

TCivilDate CivilFromDays(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    TCivilDate date;
    date.Day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.Month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.Year = yearOfEra + era * 400 + (date.Month <= 2 ? 1 : 0);
    return date;
}

std::string IsoUtcMillisText(int64_t unixNanoseconds) {
    const int64_t seconds = FloorDiv(unixNanoseconds, NanosPerSecond);
    return IsoText({seconds, false}, (unixNanoseconds - seconds * NanosPerSecond) / 1'000'000);
}

std::string IsoUtcMillisText(TUtcSecond second) {
    return IsoText(second, 0);
}

std::string IsoUtcText(TUtcSecond second) {
    return IsoText(second, std::nullopt);
}
