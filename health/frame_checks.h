#pragma once
// The checks that look at one frame on its own: its parity bit, its BCD
// digits and ranges, and its straight binary seconds (its shape: frame_shape.h).

#include "decode/decoded_frame.h"
#include "health/frame_bits.h"
#include "health/health_settings.h"

#include <string_view>

// Which sense the frame's bit 75 completes over bits 1 to 74 (Unknown when the
// text was not read: it has no frame shape).
enum class EObservedParity : uint8_t { Unknown, Even, Odd };
EObservedParity ParityOf(const TFrameBits& bits);
// False when the frame fails the sense set; None passes every frame.
bool ParityMatches(EParitySense sense, EObservedParity observed);

// Bits that IRIG-B with the IEEE 1344 and C37.118 extensions leaves unassigned
// and must send as zeros: 5, 14, 18, 24, 27, 28, 34, 42-48, 54 and 98.
bool UnassignedBitsClear(const TFrameBits& bits);

// Every BCD digit of the time and date is a decimal digit and the fields are
// within the calendar: seconds 0-59 (60 while a leap second is pending, or at
// 23:59:60 in frame time or in UTC), minutes 0-59, hours 0-23, day 1-365 (366
// in leap years of 20yy), offset hours 0-15. A frame whose time fields pass
// can be turned into UTC.
bool TimeFieldsValid(const TFrameBits& bits, const TDecodedFrame& frame, EOffsetSign sign);

// The straight binary seconds agree with the BCD time of day.
bool SbsMatches(const TDecodedFrame& frame);
