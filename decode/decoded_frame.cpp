#include "decode/decoded_frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Only the first 31 characters of a bit text can carry weight: the 32nd would
// weigh 2^31, which a signed 32-bit result cannot hold. Characters after the
// 31st are therefore ignored. The decoder never passes more than 17.
constexpr size_t MaxWeightedBits = 31;

// Stripped positions 1 to 88 hold every field of a frame; whatever follows
// (bit 98, a second frame, ...) is never read.
constexpr unsigned DecodedLength = 88;

// Takes up to count bits from the text at next, skipping marker characters;
// the first bit taken is bit 0 of the result. Leaves next behind the last
// character used.
uint64_t CollectBits(const char16_t*& next, const char16_t* end, unsigned count) {
    uint64_t bits = 0;
    for (unsigned taken = 0; taken < count && next != end;) {
        const char16_t c = *next++;
        if (c == u'M' || c == u'm') {
            continue;
        }
        bits |= uint64_t{c == u'1'} << taken;
        ++taken;
    }
    return bits;
}

// The frame text with its markers removed, cut after the characters the fields
// need, held as bits in two words on the stack (stripped character k is bit
// k % 64 of word k / 64): decoding allocates nothing and reads every piece
// with a shift and a mask.
class TStrippedBits {
public:
    explicit TStrippedBits(std::u16string_view frameText) {
        const char16_t* next = frameText.data();
        const char16_t* const end = next + frameText.size();
        words_[0] = CollectBits(next, end, 64);
        words_[1] = CollectBits(next, end, DecodedLength - 64);
    }

    // The piece at a 1-based start position, weighted as BinarytoDecimal
    // weighs its text. Characters past the end of the stripped text are zero
    // bits, so a short text needs no extra check.
    int32_t Piece(unsigned start, unsigned count) const {
        const unsigned first = start - 1;
        const unsigned word = first / 64;
        const unsigned shift = first % 64;
        uint64_t bits = words_[word] >> shift;
        if (word == 0 && shift + count > 64) {
            bits |= words_[1] << (64 - shift);
        }
        return static_cast<int32_t>(bits & ((uint64_t{1} << count) - 1));
    }

private:
    uint64_t words_[2];
};

} // namespace

int32_t BinarytoDecimal(std::u16string_view strBin) {
    const size_t n = std::min(strBin.size(), MaxWeightedBits);
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        if (strBin[i] == u'1') {
            sum |= uint32_t{1} << i;
        }
    }
    return static_cast<int32_t>(sum);
}

TDecodedFrame DecodeFrame(std::u16string_view IRIGData) {
    const TStrippedBits bits(IRIGData);
    TDecodedFrame frame;
    frame.Seconds = bits.Piece(1, 4) + 10 * bits.Piece(6, 3);
    frame.Minutes = bits.Piece(9, 4) + 10 * bits.Piece(14, 3);
    frame.Hours = bits.Piece(18, 4) + 10 * bits.Piece(23, 2);
    frame.Day = bits.Piece(27, 4) + 10 * bits.Piece(32, 4) + 100 * bits.Piece(36, 2);
    frame.Year = bits.Piece(45, 4) + 10 * bits.Piece(50, 4);
    frame.LSP = bits.Piece(54, 1);
    frame.LS = bits.Piece(55, 1);
    frame.DSP = bits.Piece(56, 1);
    frame.DST = bits.Piece(57, 1);
    frame.TZS = bits.Piece(58, 1);
    frame.TZOffset = bits.Piece(59, 4);
    frame.TZ30M = bits.Piece(63, 1);
    frame.TFOM = bits.Piece(64, 4);
    frame.Parity = bits.Piece(68, 1);
    frame.CTQ = bits.Piece(69, 3);
    // One piece across the removed marker P9: its 10th character weighs 512.
    frame.SBS = bits.Piece(72, 17);
    return frame;
}
