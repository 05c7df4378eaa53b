#include "health/announcements.h"

bool DaylightSavingChangeRegular(const std::optional<TDaylightSaving>& previous,
                                 const TDaylightSaving& current, int32_t frameSeconds) {
    if (!previous || previous->Active == current.Active) {
        return true;
    }
    return previous->Pending && frameSeconds == 0;
}

bool LeapSecondAnnouncementRegular(const TDecodedFrame& frame, TUtcSecond utc) {
    if (frame.LSP == 0 && !utc.LeapSecond) {
        return true;
    }
    const int64_t days = FloorDiv(utc.UnixSeconds, SecondsPerDay);
    const int64_t secondOfDay = utc.UnixSeconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    const bool lastDayOfHalfYear =
        (date.Month == 6 && date.Day == 30) || (date.Month == 12 && date.Day == 31);
    return lastDayOfHalfYear && secondOfDay >= 23 * 3600 + 59 * 60;
}
