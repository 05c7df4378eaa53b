#pragma once
// Whether a frame text has the shape of a complete frame, and its bits when it has.

#include "health/frame_bits.h"

#include <cstddef>
#include <optional>
#include <string_view>

// The device sends bits 1 to 99 with a marker at bits 9, 19, ... 99; the
// reference marker of bit 0 travels as the boundary packet. A device that cuts
// its frames one marker earlier sends bit 0 (its reference marker) first and
// bits 1 to 98 behind it, the end marker going out as the boundary instead.
// Both are 99 characters of "0", "1" and "M", with the markers at their places.
inline constexpr size_t FrameTextLength = 99;
bool HasFrameShape(std::u16string_view frameText);

// The bits of a text with the frame's shape, read in one pass; empty for any
// other text. They equal what TFrameBits reads from the same text.
std::optional<TFrameBits> ReadShapedFrame(std::u16string_view frameText);
