#pragma once
// The system clock as the simulator paces its frames: one frame at the start of
// every second of UTC.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

int64_t NowUtcSeconds();

// Sleeps until the next whole second of the system clock and returns it (seconds
// since 1970, UTC); empty when a stop was requested meanwhile. `whileWaiting`
// runs every few tens of milliseconds during the wait.
std::optional<int64_t> WaitForNextSecond(const std::function<void()>& whileWaiting);

// Sleeps for `duration` unless a stop is requested; false when stopped.
bool SleepUnlessStopped(std::chrono::milliseconds duration);
