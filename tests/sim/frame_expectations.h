#pragma once
// What the decoder must read from a frame the simulator encoded.

#include "decode/decoded_frame.h"
#include "tools/irigsim/irig_encoder.h"

#include <algorithm>
#include <string_view>

// Every field but the parity bit, which IsParityEven checks on the text.
inline TDecodedFrame ExpectedFrame(int year2, int day, int hours, int minutes, int seconds,
                                   const ControlFields& control = {}) {
    return TDecodedFrame{.Seconds = seconds,
                         .Minutes = minutes,
                         .Hours = hours,
                         .Day = day,
                         .Year = year2,
                         .LSP = control.leapSecondPending ? 1 : 0,
                         .LS = control.leapSecond ? 1 : 0,
                         .DSP = control.dstPending ? 1 : 0,
                         .DST = control.dst ? 1 : 0,
                         .TZS = control.offsetNegative ? 1 : 0,
                         .TZOffset = control.offsetHours,
                         .TZ30M = control.offsetHalfHour ? 1 : 0,
                         .TFOM = control.timeQuality,
                         .Parity = 0,
                         .CTQ = control.continuousTimeQuality,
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
