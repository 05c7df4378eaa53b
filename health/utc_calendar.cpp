#include "health/utc_calendar.h"

#include <optional>

namespace {

// The date and time of a UTC second, then the milliseconds when given. Built
// digit by digit: this runs for every health line and event.
void AppendIsoText(std::string& out, TUtcSecond second, std::optional<int64_t> millis) {
    const int64_t days = FloorDiv(second.UnixSeconds, SecondsPerDay);
    const int64_t secondOfDay = second.UnixSeconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    AppendDecimal(out, date.Year, 4);
    out += '-';
    AppendDecimal(out, date.Month, 2);
    out += '-';
    AppendDecimal(out, date.Day, 2);
    out += 'T';
    AppendDecimal(out, secondOfDay / 3600, 2);
    out += ':';
    AppendDecimal(out, secondOfDay / 60 % 60, 2);
    out += ':';
    AppendDecimal(out, secondOfDay % 60 + (second.LeapSecond ? 1 : 0), 2);
    if (millis) {
        out += '.';
        AppendDecimal(out, *millis, 3);
    }
    out += 'Z';
}

std::string IsoText(TUtcSecond second, std::optional<int64_t> millis) {
    std::string text;
    text.reserve(32);
    AppendIsoText(text, second, millis);
    return text;
}

} // namespace

void AppendDecimal(std::string& out, int64_t value, int width) {
    // Negated as unsigned, so that the most negative value has its digits too.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Written from the end backwards, then added in one piece.
    char text[48];
    char* const end = text + sizeof text;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const int digits = value < 0 ? width - 1 : width;
    while (end - first < digits && first > text + 1) {
        *--first = '0';
    }
    if (value < 0) {
        *--first = '-';
    }
    out.append(first, end);
}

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
    std::string text;
    text.reserve(32);
    AppendIsoUtcMillisText(text, unixNanoseconds);
    return text;
}

void AppendIsoUtcMillisText(std::string& out, int64_t unixNanoseconds) {
    const int64_t seconds = FloorDiv(unixNanoseconds, NanosPerSecond);
    AppendIsoText(out, {seconds, false}, (unixNanoseconds - seconds * NanosPerSecond) / 1'000'000);
}

void AppendIsoUtcMillisText(std::string& out, TUtcSecond second) {
    AppendIsoText(out, second, 0);
}

std::string IsoUtcMillisText(TUtcSecond second) {
    return IsoText(second, 0);
}

std::string IsoUtcText(TUtcSecond second) {
    return IsoText(second, std::nullopt);
}
