#include "logs/log_rotation.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int64_t SecondsPerHour = 3600;
constexpr int64_t SecondsPerDay = 86400;

int64_t FloorDiv(int64_t value, int64_t divisor) {
    return value / divisor - (value % divisor != 0 && value < 0 ? 1 : 0);
}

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

// The clock's fields counted in seconds from 1970 as if they were UTC.
int64_t FieldSeconds(const TLogTime& t) {
    return DaysFromCivil(t.Year, t.Month, t.Day) * SecondsPerDay + t.Hour * SecondsPerHour +
           t.Minute * 60 + t.Second;
}

int64_t RealMilliseconds(const TLogTime& t) {
    return (FieldSeconds(t) - t.UtcOffsetSeconds) * 1000 + t.Millisecond;
}

// The last reading of second :00 of `minute` at or before the clock's fields
// `fieldSeconds`, read with the UTC offset `offset`.
TLogTime LastMoment(int minute, int64_t fieldSeconds, int offset) {
    const int64_t at =
        FloorDiv(fieldSeconds - minute * 60, SecondsPerHour) * SecondsPerHour + minute * 60;
    const int64_t days = FloorDiv(at, SecondsPerDay);
    const int64_t ofDay = at - days * SecondsPerDay;
    TLogTime moment;
    CivilFromDays(days, moment);
    moment.Hour = static_cast<int>(ofDay / SecondsPerHour);
    moment.Minute = minute;
    moment.UtcOffsetSeconds = offset;
    return moment;
}

TLogTime LastMoment(int minute, const TLogTime& reading) {
    return LastMoment(minute, FieldSeconds(reading), reading.UtcOffsetSeconds);
}

// The last moment the clock showed in (before, now], if any. When the UTC
// offset changed in between, the change is taken to have come at the first
// whole hour after `before` on the clock as it read then (at `now` when
// none came before it), as changes of summer time do: the moment is then
// the last one read on the new offset after the change, or else the last
// one read on the old offset before it.
std::optional<TLogTime> MomentBetween(int minute, const TLogTime& before, const TLogTime& now) {
    const int64_t beforeMs = RealMilliseconds(before);
    const TLogTime onNow = LastMoment(minute, now);
    if (now.UtcOffsetSeconds == before.UtcOffsetSeconds) {
        return RealMilliseconds(onNow) > beforeMs ? std::optional(onNow) : std::nullopt;
    }
    const int64_t nextHour = (FloorDiv(FieldSeconds(before), SecondsPerHour) + 1) * SecondsPerHour;
    const int64_t changeMs =
        std::min((nextHour - before.UtcOffsetSeconds) * 1000, RealMilliseconds(now));
    if (RealMilliseconds(onNow) >= changeMs && RealMilliseconds(onNow) > beforeMs) {
        return onNow;
    }
    const TLogTime onBefore = LastMoment(
        minute, FloorDiv(changeMs - 1, 1000) + before.UtcOffsetSeconds, before.UtcOffsetSeconds);
    return RealMilliseconds(onBefore) > beforeMs ? std::optional(onBefore) : std::nullopt;
}

} // namespace

void TLogRotation::NamesMade(const TLogTime& reading) {
    last_ = reading;
}

std::optional<TLogTime> TLogRotation::Due(std::u16string_view LogStartMinute, const TLogTime& now) {
    // Judged against the reading just before, a second ago while the ticks
    // come, so that a change of the UTC offset is pinned between the two.
    const std::optional<TLogTime> before = std::exchange(last_, now);
    if (!before || !IsLogStartMinute(LogStartMinute)) {
        return std::nullopt;
    }
    const int minute = (LogStartMinute[0] - u'0') * 10 + (LogStartMinute[1] - u'0');
    if (const auto moment = MomentBetween(minute, *before, now)) {
        // At the moment itself (on now's offset), the reading as it is.
        const bool atIt =
            moment->UtcOffsetSeconds == now.UtcOffsetSeconds && IsRotationDue(LogStartMinute, now);
        return atIt ? now : *moment;
    }
    // Set back before the moment the names belong to: named after the moment now is in.
    if (RealMilliseconds(now) < RealMilliseconds(LastMoment(minute, *before))) {
        return LastMoment(minute, now);
    }
    return std::nullopt;
}
