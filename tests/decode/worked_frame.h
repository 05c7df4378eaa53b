#pragma once
// A complete frame as the device sends it, and a builder of frames with chosen bits.

#include "decode/decoded_frame.h"

#include <initializer_list>
#include <ostream>
#include <string>

// Markers P1..P9 and the end marker at bits 9, 19, ... 99; bits 1 to 98 otherwise.
inline const std::u16string WorkedFrameText = u"01100101M"
                                              u"001001100M"
                                              u"010001000M"
                                              u"000100100M"
                                              u"000000000M"
                                              u"000101000M"
                                              u"000111010M"
                                              u"000001000M"
                                              u"000011110M"
                                              u"000110100M";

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
