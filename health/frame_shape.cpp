#include "health/frame_shape.h"

#include <cstddef>
#include <cstdint>

namespace {

// A 99-character text as two words per character class: character i is bit
// i % 64 of word i / 64.
struct TCharacterMasks {
    uint64_t ones[2] = {0, 0};
    uint64_t markers[2] = {0, 0};
    bool foreign = false; // a character other than 0, 1 and M
};

template <size_t First, size_t Last>
void ScanInto(const char16_t* text, uint64_t& ones, uint64_t& markers, bool& foreign) {
    for (size_t i = First; i < Last; ++i) {
        const char16_t c = text[i];
        const bool one = c == u'1';
        const bool marker = c == u'M';
        ones |= uint64_t{one} << (i - First);
        markers |= uint64_t{marker} << (i - First);
        foreign |= !one && !marker && c != u'0';
    }
}

TCharacterMasks Scan(const char16_t* text) {
    TCharacterMasks masks;
    ScanInto<0, 64>(text, masks.ones[0], masks.markers[0], masks.foreign);
    ScanInto<64, FrameTextLength>(text, masks.ones[1], masks.markers[1], masks.foreign);
    return masks;
}

// Character positions of the markers in the two placements.
constexpr TCharacterMasks MarkerPlaces(bool referenceFirst) {
    TCharacterMasks places;
    for (size_t i = 0; i < FrameTextLength; ++i) {
        const bool marker = referenceFirst ? (i == 0 || i % 10 == 9) : i % 10 == 8;
        places.markers[i / 64] |= uint64_t{marker} << (i % 64);
    }
    return places;
}
constexpr TCharacterMasks BitsFromOne = MarkerPlaces(false); // bits 1 to 99
constexpr TCharacterMasks BitsFromZero = MarkerPlaces(true); // bits 0 to 98

bool SameMarkers(const TCharacterMasks& a, const TCharacterMasks& b) {
    return a.markers[0] == b.markers[0] && a.markers[1] == b.markers[1];
}

} // namespace

bool HasFrameShape(std::u16string_view frameText) {
    return ReadShapedFrame(frameText).has_value();
}

std::optional<TFrameBits> ReadShapedFrame(std::u16string_view frameText) {
    if (frameText.size() != FrameTextLength) {
        return std::nullopt;
    }
    const TCharacterMasks masks = Scan(frameText.data());
    if (masks.foreign) {
        return std::nullopt;
    }
    if (SameMarkers(masks, BitsFromOne)) {
        // Character i is bit i + 1.
        return TFrameBits(masks.ones[0] << 1, masks.ones[1] << 1 | masks.ones[0] >> 63);
    }
    if (SameMarkers(masks, BitsFromZero)) {
        return TFrameBits(masks.ones[0], masks.ones[1]);
    }
    return std::nullopt;
}
