#include "health/quality_words.h"

namespace {

// The highest codes of each mark.
constexpr int32_t LastGoodTfom = 0x4;     // within 1 us
constexpr int32_t LastDegradedTfom = 0x7; // within 1 ms

} // namespace

EQualityLevel QualityFromTfom(int32_t tfom) {
    if (tfom >= 0 && tfom <= LastGoodTfom) {
        return EQualityLevel::Good;
    }
    if (tfom > LastGoodTfom && tfom <= LastDegradedTfom) {
        return EQualityLevel::Degraded;
    }
    return EQualityLevel::Bad;
}
