#include "logs/log_naming.h"

#include <ctime>

TLogTime GetLogTime(bool UseUTC) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LogTimeAt(int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000, UseUTC);
}

TLogTime LogTimeAt(int64_t unixMilliseconds, bool UseUTC) {
    const int64_t seconds = unixMilliseconds / 1000 - (unixMilliseconds % 1000 < 0 ? 1 : 0);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (UseUTC) {
        gmtime_r(&when, &parts);
    } else {
        localtime_r(&when, &parts);
    }
    TLogTime t;
    t.Year = parts.tm_year + 1900;
    t.Month = parts.tm_mon + 1;
    t.Day = parts.tm_mday;
    t.Hour = parts.tm_hour;
    t.Minute = parts.tm_min;
    t.Second = parts.tm_sec;
    t.Millisecond = static_cast<int>(unixMilliseconds - seconds * 1000);
    t.UtcOffsetSeconds = static_cast<int>(parts.tm_gmtoff);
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

bool IsLogStartMinute(std::u16string_view text) {
    return text.size() == 2 && text[0] >= u'0' && text[0] <= u'5' && text[1] >= u'0' &&
           text[1] <= u'9';
}
