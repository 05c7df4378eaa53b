#include "health/frame_bits.h"

#include <algorithm>
#include <bit>

namespace {

// Ten groups of nine data bits, the last of which ends at bit 98.
constexpr int DataBits = 89;

uint64_t MaskFrom(int first, int count) {
    const uint64_t ones = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    return ones << first;
}

} // namespace

TFrameBits::TFrameBits(std::u16string_view frameText) {
    int taken = 0;
    for (const char16_t c : frameText) {
        if (c == u'M' || c == u'm') {
            continue;
        }
        ++taken;
        if (c == u'1') {
            const int bit = taken + taken / 9;
            words_[bit / 64] |= uint64_t{1} << (bit % 64);
        }
        if (taken == DataBits) {
            break;
        }
    }
}

int TFrameBits::OnesBetween(int firstBit, int lastBit) const {
    int ones = 0;
    for (int word = 0; word < 2; ++word) {
        const int lo = std::max(firstBit, word * 64) - word * 64;
        const int hi = std::min(lastBit, word * 64 + 63) - word * 64;
        if (lo <= hi) {
            ones += std::popcount(words_[word] & MaskFrom(lo, hi - lo + 1));
        }
    }
    return ones;
}
