#pragma once
// Raw access to the bits of one frame text by their IRIG-B bit numbers.

#include <cstdint>
#include <string_view>

// The frame's bits 1 to 98, read the way the decoder reads them: marker
// characters ("M", "m") are skipped wherever they stand, "1" is a one bit and
// every other character a zero bit, and the k-th remaining character (from 1)
// is IRIG-B bit k + k / 9. Bits the text does not reach are zero; marker
// positions (9, 19, ... 99) and bit 0 always read zero.
class TFrameBits {
public:
    explicit TFrameBits(std::u16string_view frameText);
    // Bit b of the frame is bit b % 64 of words[b / 64].
    TFrameBits(uint64_t low, uint64_t high) : words_{low, high} {}

    bool Bit(int bit) const { return Field(bit, 1) != 0; }

    // `count` bits (at most 32) from `firstBit` on, the first the least
    // significant, as the frame's binary fields are weighed.
    uint32_t Field(int firstBit, int count) const {
        const int word = firstBit / 64;
        const int shift = firstBit % 64;
        uint64_t bits = words_[word] >> shift;
        if (word == 0 && shift + count > 64) {
            bits |= words_[1] << (64 - shift);
        }
        return static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
    }

    // How many of the bits from `firstBit` to `lastBit` are set.
    int OnesBetween(int firstBit, int lastBit) const;

private:
    // Bit b of the frame is bit b % 64 of words_[b / 64].
    uint64_t words_[2] = {0, 0};
};
