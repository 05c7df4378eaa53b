#pragma once
// What the decoder must read from a frame the simulator encoded.

#include "decode/decoded_frame.h"
#include "tools/irigsim/irig_encoder.h"

#include <algorithm>
#include <string_view>

// Every field but the parity bit, which IsParityEven checks on the text.
inline TDecodedFrame ExpectedFrame(int year2, int day, int hours, int minutes, int seconds,
                                   const TControlFields& control = {}) {
    return TDecodedFrame{.Seconds = seconds,
                         .Minutes = minutes,
                         .Hours = hours,
                         .Day = day,
                         .Year = year2,
                         .LSP = control.LeapSecondPending ? 1 : 0,
                         .LS = control.LeapSecond ? 1 : 0,
                         .DSP = control.DstPending ? 1 : 0,
                         .DST = control.Dst ? 1 : 0,
                         .TZS = control.OffsetNegative ? 1 : 0,
                         .TZOffset = control.OffsetHours,
                         .TZ30M = control.OffsetHalfHour ? 1 : 0,
                         .TFOM = control.TimeQuality,
                         .Parity = 0,
                         .CTQ = control.ContinuousTimeQuality,
                         .SBS = hours * 3600 + minutes * 60 + seconds};
}

inline TDecodedFrame WithoutParity(TDecodedFrame frame) {
    frame.Parity = 0;
    return frame;
}

// Bits 1 to 75 of a frame text (bits 1..99) hold an even number of ones.
inline bool IsParityEven(std::string_view frameText) {
    return std::count(frameText.begin(), frameText.begin() + 75, '1') % 2 == 0;
}
