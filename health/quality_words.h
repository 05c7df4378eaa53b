#pragma once
// The time quality codes of a frame in words, and the mark they earn.

#include <cstdint>
#include <string_view>

// IEEE 1344 time figure of merit (bits 71-74): "locked", "within 1 ns", ...
// "within 10 s", "fault: time not reliable"; codes 0xC to 0xE and anything
// outside 0..15 give "no defined meaning".
std::u16string_view TfomWord(int32_t tfom);

// C37.118 continuous time quality (bits 76-78): "not used", "within 100 ns",
// ... "within 10 ms", "over 10 ms or unknown"; anything outside 0..7 gives
// "no defined meaning".
std::u16string_view CtqWord(int32_t ctq);

// Green, amber and red.
enum class EQualityLevel : uint8_t { Good, Degraded, Bad };

// Good: locked or within 1 us, what synchrophasors ask for. Degraded: within
// 10 us to 1 ms. Bad: worse than 1 ms, a fault, or a code with no meaning.
EQualityLevel QualityFromTfom(int32_t tfom);

// "good", "degraded", "bad".
std::string_view QualityLevelName(EQualityLevel level);
