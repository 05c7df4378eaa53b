#pragma once
// IRIG-B frame decoding written straight from the field table, for the
// assembler fuzzer to compare DecodeFrame with: remove the markers, then read
// each field's bits at its position in the stripped text, least significant
// first; a missing character is a zero bit.

#include "decode/decoded_frame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The frame text without its markers, as far as the fields reach (stripped
// position 88); the rest of a long text is never read.
inline std::u16string StripMarkers(std::u16string_view frameText) {
    constexpr size_t FieldsEnd = 88;
    std::u16string stripped;
    for (size_t i = 0; i < frameText.size() && stripped.size() < FieldsEnd; ++i) {
        if (frameText[i] != u'M' && frameText[i] != u'm') {
            stripped += frameText[i];
        }
    }
    return stripped;
}

// The value of length characters from the 1-based position start.
inline int32_t ReferencePiece(std::u16string_view stripped, size_t start, size_t length) {
    int64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        const size_t at = start - 1 + i;
        if (at < stripped.size() && stripped[at] == u'1') {
            value += int64_t{1} << i;
        }
    }
    return static_cast<int32_t>(value);
}

inline TDecodedFrame ReferenceDecode(std::u16string_view frameText) {
    const std::u16string s = StripMarkers(frameText);
    TDecodedFrame f;
    f.Seconds = ReferencePiece(s, 1, 4) + 10 * ReferencePiece(s, 6, 3);
    f.Minutes = ReferencePiece(s, 9, 4) + 10 * ReferencePiece(s, 14, 3);
    f.Hours = ReferencePiece(s, 18, 4) + 10 * ReferencePiece(s, 23, 2);
    f.Day =
        ReferencePiece(s, 27, 4) + 10 * ReferencePiece(s, 32, 4) + 100 * ReferencePiece(s, 36, 2);
    f.Year = ReferencePiece(s, 45, 4) + 10 * ReferencePiece(s, 50, 4);
    f.LSP = ReferencePiece(s, 54, 1);
    f.LS = ReferencePiece(s, 55, 1);
    f.DSP = ReferencePiece(s, 56, 1);
    f.DST = ReferencePiece(s, 57, 1);
    f.TZS = ReferencePiece(s, 58, 1);
    f.TZOffset = ReferencePiece(s, 59, 4);
    f.TZ30M = ReferencePiece(s, 63, 1);
    f.TFOM = ReferencePiece(s, 64, 4);
    f.Parity = ReferencePiece(s, 68, 1);
    f.CTQ = ReferencePiece(s, 69, 3);
    f.SBS = ReferencePiece(s, 72, 17);
    return f;
}
