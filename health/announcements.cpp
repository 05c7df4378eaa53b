#include "health/announcements.h"

bool DaylightSavingChangeRegular(const std::optional<TDaylightSaving>& previous,
                                 const TDaylightSaving& current, int32_t frameSeconds) {
    if (!previous || previous->active == current.active) {
        return true;
    }
    return previous->pending && frameSeconds == 0;
}

bool LeapSecondAnnouncementRegular(const TDecodedFrame& frame, TUtcSecond utc) {
    if (frame.LSP == 0 && !utc.leapSecond) {
        return true;
    }
    const int64_t days = FloorDiv(utc.unixSeconds, SecondsPerDay);
    const int64_t secondOfDay = utc.unixSeconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    const bool lastDayOfHalfYear =
        (date.month == 6 && date.day == 30) || (date.month == 12 && date.day == 31);
    return lastDayOfHalfYear && secondOfDay >= 23 * 3600 + 59 * 60;
}
