#include "logs/log_naming.h"

#include <ctime>

TLogTime GetLogTime(bool UseUTC) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    if (UseUTC) {
        gmtime_r(&now.tv_sec, &parts);
    } else {
        localtime_r(&now.tv_sec, &parts);
    }
    TLogTime t;
    t.Year = parts.tm_year + 1900;
    t.Month = parts.tm_mon + 1;
    t.Day = parts.tm_mday;
    t.Hour = parts.tm_hour;
    t.Minute = parts.tm_min;
    t.Second = parts.tm_sec;
    t.Millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

namespace {

void AppendTwoDigits(std::u16string& out, int value) {
    value %= 100;
    if (value < 0) {
        value += 100;
    }
    out += static_cast<char16_t>(u'0' + value / 10);
    out += static_cast<char16_t>(u'0' + value % 10);
}

} // namespace

std::u16string FormatLogTime(std::u16string_view pattern, const TLogTime& time) {
    std::u16string out;
    out.reserve(pattern.size());
    size_t i = 0;
    while (i < pattern.size()) {
        const std::u16string_view pair = pattern.substr(i, 2);
        if (pair == u"yy") {
            AppendTwoDigits(out, time.Year);
        } else if (pair == u"mm") {
            AppendTwoDigits(out, time.Month);
        } else if (pair == u"dd") {
            AppendTwoDigits(out, time.Day);
        } else if (pair == u"hh") {
            AppendTwoDigits(out, time.Hour);
        } else if (pair == u"nn") {
            AppendTwoDigits(out, time.Minute);
        } else if (pair == u"ss") {
            AppendTwoDigits(out, time.Second);
        } else {
            out += pattern[i]; // not a pair: taken as it stands
            ++i;
            continue;
        }
        i += 2;
    }
    return out;
}

std::u16string FileNameSafe(std::u16string_view identity) {
    std::u16string safe(identity);
    for (char16_t& c : safe) {
        if (c == u'/' || c == u'\0') {
            c = u'_';
        }
    }
    return safe;
}

std::u16string LogBaseName(std::u16string_view DataDirectory, const TLogTime& now,
                           const TLogIdentity& identity) {
    std::u16string name(DataDirectory);
    name += FormatLogTime(u"yymmdd", now);
    name += u',';
    name += FormatLogTime(u"hhnn", now);
    name += u",0,";
    name += FileNameSafe(identity.Location);
    name += u',';
    name += FileNameSafe(identity.DeviceName);
    name += u',';
    name += FileNameSafe(identity.Company);
    return name;
}

bool IsRotationDue(std::u16string_view LogStartMinute, const TLogTime& now) {
    std::u16string target(LogStartMinute);
    target += u"00";
    return FormatLogTime(u"nnss", now) == target;
}

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, TLogTime& t) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.Year = static_cast<int>(yoe + era * 400 + (t.Month <= 2));
}

} // namespace

bool IsLogStartMinute(std::u16string_view text) {
    return text.size() == 2 && text[0] >= u'0' && text[0] <= u'5' && text[1] >= u'0' &&
           text[1] <= u'9';
}

std::optional<TRotationPeriod> RotationPeriod(std::u16string_view LogStartMinute,
                                              const TLogTime& now) {
    if (!IsLogStartMinute(LogStartMinute)) {
        return std::nullopt;
    }
    const int minute = (LogStartMinute[0] - u'0') * 10 + (LogStartMinute[1] - u'0');
    // Counted in wall-clock hours: the clock's own reading decides, as it does
    // for the names themselves.
    int64_t hour = DaysFromCivil(now.Year, now.Month, now.Day) * 24 + now.Hour;
    if (now.Minute < minute) {
        --hour;
    }
    TRotationPeriod period;
    period.Index = hour;
    CivilFromDays(hour >= 0 ? hour / 24 : (hour - 23) / 24, period.Start);
    period.Start.Hour = static_cast<int>(hour - (hour >= 0 ? hour / 24 : (hour - 23) / 24) * 24);
    period.Start.Minute = minute;
    return period;
}
