#pragma once
// The clocks the simulator paces its output by: the system clock for the time
// of a run without --start, and sleeps that a stop request ends early.

#include <chrono>
#include <cstdint>

int64_t NowUtcSeconds();

// Sleeps for `duration` unless a stop is requested; false when stopped.
bool SleepUnlessStopped(std::chrono::milliseconds duration);
