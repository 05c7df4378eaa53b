#pragma once
// Decoding of one IRIG-B frame (with the IEEE 1344 control functions and the
// C37.118 continuous time quality) from the device's frame text.

#include <cstdint>
#include <string_view>

// The sixteen values of one frame, in transmission order of their fields.
// Nothing is validated: BCD digits above 9 are taken at face value.
struct TDecodedFrame {
    int32_t Seconds = 0;
    int32_t Minutes = 0;
    int32_t Hours = 0;
    int32_t Day = 0;
    int32_t Year = 0;
    int32_t LSP = 0;
    int32_t LS = 0;
    int32_t DSP = 0;
    int32_t DST = 0;
    int32_t TZS = 0;
    int32_t TZOffset = 0;
    int32_t TZ30M = 0;
    int32_t TFOM = 0;
    int32_t Parity = 0;
    int32_t CTQ = 0;
    int32_t SBS = 0;

    friend bool operator==(const TDecodedFrame&, const TDecodedFrame&) = default;
};

// Least significant bit first: the character at index i adds 2^i when it is
// exactly '1'; every other character adds nothing.
int32_t BinarytoDecimal(std::u16string_view strBin);

// Frame text: one character per bit, "1" a one bit, "M"/"m" a marker (removed
// before the fields are read), anything else a zero bit. Cannot fail.
TDecodedFrame DecodeFrame(std::u16string_view IRIGData);
