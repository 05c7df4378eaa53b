#pragma once
// The mark a frame's time quality code earns. Each front end words the codes
// themselves.

#include <cstdint>

// Green, amber and red.
enum class EQualityLevel : uint8_t { Good, Degraded, Bad };

// Good: locked or within 1 us (IEEE 1344 time figure of merit 0 to 4), what
// synchrophasors ask for. Degraded: within 10 us to 1 ms. Bad: worse than
// 1 ms, a fault, or a code with no meaning.
EQualityLevel QualityFromTfom(int32_t tfom);
