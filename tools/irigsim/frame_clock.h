#pragma once
// The system clock as the simulator paces its frames: one frame at the start of
// every second of UTC.

#include <chrono>
#include <cstdint>
#include <optional>

int64_t NowUtcSeconds();

// Sleeps until the next whole second of the system clock and returns it (seconds
// since 1970, UTC); empty when a stop was requested meanwhile.
std::optional<int64_t> WaitForNextSecond();

// Sleeps for `duration` unless a stop is requested; false when stopped.
bool SleepUnlessStopped(std::chrono::milliseconds duration);
