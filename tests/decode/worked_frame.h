#pragma once
// The worked example frame as the decoder must read it, a builder of frames
// with chosen bits, and readable failure messages for decoded frames.

#include "decode/decoded_frame.h"
#include "support/test_frames.h"

#include <initializer_list>
#include <ostream>
#include <string>

// What WorkedFrameText holds.
inline const TDecodedFrame WorkedFrame{.Seconds = 56,
                                       .Minutes = 34,
                                       .Hours = 12,
                                       .Day = 28,
                                       .Year = 18,
                                       .LSP = 0,
                                       .LS = 0,
                                       .DSP = 0,
                                       .DST = 1,
                                       .TZS = 1,
                                       .TZOffset = 5,
                                       .TZ30M = 0,
                                       .TFOM = 0,
                                       .Parity = 1,
                                       .CTQ = 0,
                                       .SBS = 45296};

// What a text of nothing but ones decodes to: every BCD digit at the most its
// bits hold (at face value, beyond 9), every flag set, SBS all 17 bits.
inline const TDecodedFrame AllOnesFrame{.Seconds = 85,
                                        .Minutes = 85,
                                        .Hours = 45,
                                        .Day = 465,
                                        .Year = 165,
                                        .LSP = 1,
                                        .LS = 1,
                                        .DSP = 1,
                                        .DST = 1,
                                        .TZS = 1,
                                        .TZOffset = 15,
                                        .TZ30M = 1,
                                        .TFOM = 15,
                                        .Parity = 1,
                                        .CTQ = 7,
                                        .SBS = 131071};

// A 99-character frame text (bits 1 to 99) with "M" at every tenth bit, "1" at
// the given IRIG-B bit numbers and "0" elsewhere.
inline std::u16string FrameWithBits(std::initializer_list<int> ones) {
    std::u16string text;
    for (int bit = 1; bit <= 99; ++bit) {
        text += bit % 10 == 9 ? u'M' : u'0';
    }
    for (const int bit : ones) {
        text[static_cast<size_t>(bit - 1)] = u'1';
    }
    return text;
}

// Readable failure messages for frame comparisons.
inline void PrintTo(const TDecodedFrame& f, std::ostream* os) {
    *os << "{Seconds " << f.Seconds << ", Minutes " << f.Minutes << ", Hours " << f.Hours
        << ", Day " << f.Day << ", Year " << f.Year << ", LSP " << f.LSP << ", LS " << f.LS
        << ", DSP " << f.DSP << ", DST " << f.DST << ", TZS " << f.TZS << ", TZOffset "
        << f.TZOffset << ", TZ30M " << f.TZ30M << ", TFOM " << f.TFOM << ", Parity " << f.Parity
        << ", CTQ " << f.CTQ << ", SBS " << f.SBS << "}";
}
