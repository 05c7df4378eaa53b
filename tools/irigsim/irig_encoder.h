#pragma once
// Encoding of one IRIG-B frame with the IEEE 1344 control functions, the C37.118
// continuous time quality and the straight binary seconds, as the device's text:
// one character per bit from bit 1 to bit 99, "1" a one bit, "0" a zero bit and
// "M" a position marker (P1..P9 at bits 9, 19, ... 89 and P0 at bit 99).
// The reference marker of bit 0 is not part of the text: the device reports the
// frame boundary as a packet of its own.

#include "tools/irigsim/utc_time.h"

#include <string>
#include <vector>

inline constexpr int kFrameTextLength = 99;

// The IEEE 1344 and C37.118 fields. Numbers wider than their field are cut to
// the field's width.
struct TControlFields {
    bool LeapSecondPending = false; // bit 60
    bool LeapSecond = false;        // bit 61: 1 for a negative leap second
    bool DstPending = false;        // bit 62
    bool Dst = false;               // bit 63
    bool OffsetNegative = false;    // bit 64: sign of the time offset, 1 for minus
    int OffsetHours = 0;            // bits 65-68, 0..15
    bool OffsetHalfHour = false;    // bit 70
    int TimeQuality = 0;            // bits 71-74, 0..15
    int ContinuousTimeQuality = 0;  // bits 76-78, 0..7
};

// Errors a faulty device makes in one frame, on request.
struct TEncodingFaults {
    bool OddParity = false;         // bit 75 makes the ones in bits 1 to 75 odd instead of even
    bool BadSecondsBcd = false;     // the seconds field carries the impossible BCD 7B (see below)
    std::vector<int> FlippedBits{}; // bits among 1..74 sent inverted (markers stay markers)
    bool ParityBeforeFlips = false; // bit 75 fits the bits before the flips, not as sent
};

// The bits of the BCD time fields: seconds, minutes, hours, day of year and year.
// A flip there changes only the time a frame carries.
bool IsTimeFieldBit(int bit);

// The seconds field of a frame with bad BCD: tens digit 7 and units digit 0xB, no
// decimal digit and no second of a minute; it decodes as 7 * 10 + 11.
inline constexpr int kBadBcdSecondsTens = 7;
inline constexpr int kBadBcdSecondsUnits = 0xB;
inline constexpr int kBadBcdDecodedSeconds = kBadBcdSecondsTens * 10 + kBadBcdSecondsUnits;

// The frame carries `time` as it is (hours, minutes, seconds, day of year, the year's
// last two digits and the seconds of the day); a second of 60 is a leap second.
// Bit 75 is even parity over bits 1 to 74 (odd on request), taken over the bits
// as sent, so a bad BCD digit or a flipped bit keeps the parity right unless
// `parityBeforeFlips` asks for the parity of the bits before their flips. The
// straight binary seconds always carry `time`.
std::string EncodeFrame(const TUtcTime& time, const TControlFields& control,
                        const TEncodingFaults& faults = {});
