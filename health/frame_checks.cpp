#include "health/frame_checks.h"

#include "health/frame_time.h"
#include "health/utc_calendar.h"

#include <array>
#include <utility>

namespace {

// Bit 75 completes the ones of bits 1 to 74 to an even or an odd number.
constexpr int LastCoveredBit = 74;
constexpr int ParityBit = 75;

// First bit and width of every unassigned run.
constexpr std::array<std::pair<int, int>, 9> UnassignedRuns = {
    {{5, 1}, {14, 1}, {18, 1}, {24, 1}, {27, 2}, {34, 1}, {42, 7}, {54, 1}, {98, 1}}};

// First bit and width of every BCD digit whose field holds four bits; a
// narrower digit cannot exceed 9.
constexpr std::array<std::pair<int, int>, 7> FourBitDigits = {{
    {1, 4},  // seconds, units
    {10, 4}, // minutes, units
    {20, 4}, // hours, units
    {30, 4}, // day, units
    {35, 4}, // day, tens
    {50, 4}, // year, units
    {55, 4}, // year, tens
}};

bool AtLastMinuteOfDay(int64_t minuteOfDay) {
    return minuteOfDay == 23 * 60 + 59;
}

// A second 60 belongs to the minute 23:59 in UTC; a device may clear the
// pending flag during the leap second itself.
bool LeapSecondAllowed(const TDecodedFrame& frame, EOffsetSign sign) {
    if (frame.LSP != 0) {
        return true;
    }
    const int64_t frameMinute = frame.Hours * 60 + frame.Minutes;
    const int64_t utcMinute = frameMinute + FloorDiv(UtcMinusFrameSeconds(frame, sign), 60);
    return AtLastMinuteOfDay(frameMinute) ||
           AtLastMinuteOfDay(utcMinute - FloorDiv(utcMinute, 1440) * 1440);
}

} // namespace

EObservedParity ParityOf(const TFrameBits& bits) {
    const int ones = bits.OnesBetween(1, LastCoveredBit) + (bits.Bit(ParityBit) ? 1 : 0);
    return ones % 2 == 0 ? EObservedParity::Even : EObservedParity::Odd;
}

bool ParityMatches(EParitySense sense, EObservedParity observed) {
    switch (sense) {
    case EParitySense::Even:
        return observed == EObservedParity::Even;
    case EParitySense::Odd:
        return observed == EObservedParity::Odd;
    case EParitySense::None:
        break;
    }
    return true;
}

bool UnassignedBitsClear(const TFrameBits& bits) {
    for (const auto& [first, count] : UnassignedRuns) {
        if (bits.Field(first, count) != 0) {
            return false;
        }
    }
    return true;
}

bool TimeFieldsValid(const TFrameBits& bits, const TDecodedFrame& frame, EOffsetSign sign) {
    for (const auto& [first, count] : FourBitDigits) {
        if (bits.Field(first, count) > 9) {
            return false;
        }
    }
    const int32_t lastDay = IsLeapYear(2000 + frame.Year) ? 366 : 365;
    const bool secondsValid =
        frame.Seconds <= 59 || (frame.Seconds == 60 && LeapSecondAllowed(frame, sign));
    return secondsValid && frame.Minutes <= 59 && frame.Hours <= 23 && frame.Day >= 1 &&
           frame.Day <= lastDay && frame.TZOffset <= 15;
}

bool SbsMatches(const TDecodedFrame& frame) {
    return frame.SBS == frame.Hours * 3600 + frame.Minutes * 60 + frame.Seconds;
}
